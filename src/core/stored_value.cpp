/*
 * Turns typed storage values into JSON records and back, choosing the C++ type at run time. Types
 * enter a factory in a process-wide registry under their type id; reading a record looks up its
 * "type", creates a value of that type and lets it read the "value" member. A type must therefore
 * be registered before its records are read. A failure at any step gives null, and a non-null
 * result belongs to the caller. The remaining functions describe where a write came from and
 * convert the redundancy enums to and from their stored texts.
 */
#include "core/stored_value.h"

#include "base/guid.h"
#include "base/string_utils.h"
#include "json/parsing_builder.h"
#include "json/value.h"

#include <map>
#include <mutex>

namespace Storage {

namespace {

using Registry = std::map<std::wstring, ValueFactory>;

// Created on the first registration and never destroyed, so exit-time unregistrations stay safe.
Registry*& RegistryPtr() {
  // A plain pointer starts as null before any dynamic initialization, so registrations from other
  // translation units work in whatever order they run.
  static Registry* registry = nullptr;
  return registry;
}

}  // namespace

void RegisterValueType(const wchar_t* typeId, ValueFactory factory) {
  if (!typeId) return;
  // The reference lets the first registration store the new map in the static pointer. Registering
  // an id again replaces its factory.
  Registry*& registry = RegistryPtr();
  if (!registry) registry = new Registry();
  (*registry)[typeId] = factory;
}

void UnregisterValueType(const wchar_t* typeId) {
  Registry* registry = RegistryPtr();
  if (registry && typeId) registry->erase(typeId);
}

ValueBase* CreateValue(const std::wstring& typeId) {
  Registry* registry = RegistryPtr();
  if (!registry) return nullptr;
  // Going through c_str() cuts the id at its first NUL, which matches ids registered from C
  // strings.
  auto it = registry->find(std::wstring(typeId.c_str()));
  if (it == registry->end() || !it->second) return nullptr;
  return it->second();
}

void ValueBase::ToRecordJson(JSON::Value& target, const std::wstring* key) const {
  target.Clear();
  target[L"type"] = TypeId();
  if (key) target[L"key"] = *key;
  ToJson(target[L"value"]);
}

std::string ValueBase::ToRecordText(const std::wstring* key) const {
  JSON::Value record;
  ToRecordJson(record, key);
  std::wstring text;
  // An empty result stands for failure. WriteBatch depends on this to keep the files of a value
  // that could not be serialized.
  try {
    record.AppendText(text);
  } catch (const std::exception&) {
    return {};
  }
  return cmn::WideToUtf8(text);
}

bool ValueBase::FromRecordJson(const JSON::Value& record) {
  try {
    if (record.GetType() != JSON::ValueType::Object) return false;
    const JSON::Value* type = record.FindItem(L"type");
    // The value does not adopt a foreign record: the stored type must equal its own before
    // FromJson is called.
    if (!type || type->GetType() != JSON::ValueType::String || type->GetWString() != TypeId()) return false;
    const JSON::Value* value = record.FindItem(L"value");
    if (!value) return false;
    JSON::UnfitItems unfit;
    // The collector is active only inside this block, so it gathers just the items that this
    // FromJson could not take. They are kept in _unfit even when the read itself fails.
    bool read;
    {
      const JSON::UnfitItems::Collect collect(unfit);
      read = FromJson(*value);
    }
    _unfit = unfit.Items();
    return read;
  } catch (...) {
    return false;
  }
}

ValueBase* ValueFromRecordJson(const JSON::Value& record, std::wstring* keyOut) {
  if (record.GetType() != JSON::ValueType::Object) return nullptr;
  ValueBase* value = CreateValue(record.GetWStringOr(L"type", std::wstring()));
  if (!value) return nullptr;
  if (!value->FromRecordJson(record)) {
    delete value;
    return nullptr;
  }
  // Set only on success, and to an empty key when the record has none, so a caller's old text
  // never passes for the key of a new value.
  if (keyOut) *keyOut = record.GetWStringOr(L"key", std::wstring());
  return value;
}

ValueBase* ValueFromRecordText(const std::string& utf8, std::wstring* keyOut) {
  JSON::Value record;
  JSON::ParsingBuilder builder(&record);
  JSON::Parser parser(&builder);
  const std::wstring text = cmn::Utf8ToWide(utf8);
  // Stops at the end of the first complete value; whatever follows is ignored.
  if (!JSON::Parser::ParseText(parser, text, true)) return nullptr;
  return ValueFromRecordJson(record, keyOut);
}

// Unlike ValueFromRecordText, accepts only whitespace after the record, and takes UTF-8 directly
// so that pos stays a byte offset into the input.
ValueBase* ValueFromWholeRecordText(const std::string& utf8, std::wstring* keyOut) {
  JSON::Value record;
  JSON::ParsingBuilder builder(&record);
  JSON::Parser parser(&builder);
  size_t pos = 0;
  try {
    while (pos < utf8.size() && !parser.IsDone()) {
      const size_t used = parser.PutUtf8Chars(utf8.data() + pos, utf8.size() - pos);
      // A parser that consumes nothing would keep this loop running forever, so that counts as an
      // error.
      if (parser.HasError() || used == 0) return nullptr;
      pos += used;
    }
  } catch (const std::exception&) {
    return nullptr;
  }
  if (!parser.IsDone() || utf8.find_first_not_of(" \t\r\n", pos) != std::string::npos) return nullptr;
  return ValueFromRecordJson(record, keyOut);
}

OperationInfo::OperationInfo() {
  cmn::Guid guid;
  cmn::CreateGuid(&guid);
  wchar_t buffer[36];
  Id = cmn::GuidToText(guid, buffer);
}

std::wstring WriteOrigin(const OperationInfoPtr& info) {
  if (!info) return L"a write";
  // The import names its file at the end of its description.
  constexpr std::wstring_view kFrom = L"from file: ";
  // Searches from the end, so a description that contains the phrase twice yields the last name:
  // "import from file: a.json" gives "the edit file a.json".
  if (const size_t at = info->Description.rfind(kFrom); at != std::wstring::npos)
    return L"the edit file " + info->Description.substr(at + kFrom.size());
  return info->Operation.empty() ? std::wstring(L"a write") : info->Operation;
}

OperationInfoPtr MakeOperationInfo(const std::wstring& operation) {
  static const std::wstring kSystem = L"System";
  auto info = std::make_shared<OperationInfo>();
  info->Section = kSystem;
  info->Operation = operation;
  return info;
}

}  // namespace Storage

namespace Redundancy {

namespace {
// The conversions below return references to these strings, so they must outlive the calls and
// cannot be locals.
const std::wstring kA = L"A", kB = L"B";
const std::wstring kOffline = L"Offline", kStandalone = L"Standalone", kRedundancy = L"Redundancy";
const std::wstring kInactive = L"Inactive", kStandby = L"Standby", kActive = L"Active";
const std::wstring kInvalid = L"Invalid";
}  // namespace

const std::wstring& RoleToString(int role) { return role == RoleB ? kB : kA; }

// The comparison is exact, and every text other than "B" gives RoleA.
int RoleFromString(const std::wstring& text) { return text == kB ? RoleB : RoleA; }

const std::wstring& OperationModeToString(int mode) {
  switch (mode) {
    case OperationModeOffline:
      return kOffline;
    case OperationModeStandalone:
      return kStandalone;
    case OperationModeRedundancy:
      return kRedundancy;
    // "Invalid" is for output only. Read back, it is an unknown text and becomes offline, so an
    // out-of-range mode does not survive a round trip.
    default:
      return kInvalid;
  }
}

int OperationModeFromString(const std::wstring& text) {
  if (text == kStandalone) return OperationModeStandalone;
  if (text == kRedundancy) return OperationModeRedundancy;
  return OperationModeOffline;
}

const std::wstring& ServerStateToString(int state) {
  switch (state) {
    case ServerStateInactive:
      return kInactive;
    case ServerStateStandby:
      return kStandby;
    case ServerStateActive:
      return kActive;
    default:
      return kInvalid;
  }
}

int ServerStateFromString(const std::wstring& text) {
  if (text == kStandby) return ServerStateStandby;
  if (text == kActive) return ServerStateActive;
  // Unknown texts fall back to inactive, so a damaged record cannot make a server active.
  return ServerStateInactive;
}

}  // namespace Redundancy
