#pragma once
// Stored values: records that know their type id and their JSON form, the process-wide
// value-type registry, and the change descriptor every storage write carries.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "json/unfit_items.h"

namespace JSON {
class Value;
}

namespace Storage {

// A record text, a record file and each ".err" side file are at most this large: a storage refuses
// a bigger record and a loader does not read a bigger file.
inline constexpr uint64_t kMaxRecordBytes = 16u << 20;

class ValueBase {
 public:
  explicit ValueBase(const wchar_t* typeId) : _typeId(typeId ? typeId : L"") {}
  virtual ~ValueBase() = default;

  virtual const std::wstring& TypeId() const { return _typeId; }
  // Whether the value may be persisted.
  virtual bool IsValid() const = 0;
  virtual void ToJson(JSON::Value& target) const = 0;
  virtual bool FromJson(const JSON::Value& source) = 0;

  // {"key", "type", "value"}; "key" only when a key is given.
  void ToRecordJson(JSON::Value& target, const std::wstring* key) const;
  // Compact UTF-8 record text; empty when the record leaves a member undefined.
  std::string ToRecordText(const std::wstring* key) const;
  // True only for an object whose "type" equals this type id and whose "value" reads.
  bool FromRecordJson(const JSON::Value& record);
  // The items of the record text this value was read from (FromRecordJson) that its reader could
  // not take; whoever stores the value refuses them and says so.
  const std::vector<JSON::UnfitItem>& UnfitItems() const { return _unfit; }

 protected:
  ValueBase(const ValueBase&) = default;
  ValueBase& operator=(const ValueBase&) = default;

 private:
  std::wstring _typeId;
  std::vector<JSON::UnfitItem> _unfit;
};

using ValuePtr = std::shared_ptr<const ValueBase>;

// Each record type names its one type-id text by specialising this trait (STORAGE_VALUE_TYPE).
template <typename T>
struct ValueTraits;

// A record type T as a stored value. T provides `void ToJson(JSON::Value&) const` and
// `bool FromJson(const JSON::Value&)`; its readers keep the current member when a key is missing.
template <typename T>
class Value final : public ValueBase, public T {
 public:
  static constexpr const wchar_t* TypeIdText() { return ValueTraits<T>::TypeId; }

  Value() : ValueBase(TypeIdText()) {}
  explicit Value(const T& record) : ValueBase(TypeIdText()), T(record) {}
  explicit Value(T&& record) : ValueBase(TypeIdText()), T(std::move(record)) {}
  Value(const Value&) = default;
  Value& operator=(const Value&) = default;

  using ValueBase::TypeId;
  bool IsValid() const override { return true; }
  void ToJson(JSON::Value& target) const override { T::ToJson(target); }
  bool FromJson(const JSON::Value& source) override { return T::FromJson(source); }

  const T& Record() const { return *this; }
  T& Record() { return *this; }
  bool operator==(const Value& other) const { return Record() == other.Record(); }
};

template <typename T>
std::shared_ptr<Value<T>> MakeValue(const T& record = T()) {
  return std::make_shared<Value<T>>(record);
}

using ValueFactory = ValueBase* (*)();

template <typename T>
ValueBase* ValueFactoryOf() {
  return new Value<T>();
}

// Written while the process is single-threaded (static initialisation and destruction).
void RegisterValueType(const wchar_t* typeId, ValueFactory factory);
void UnregisterValueType(const wchar_t* typeId);
// New default value, or null for an unregistered type id (text taken up to its first NUL).
ValueBase* CreateValue(const std::wstring& typeId);

template <typename T>
std::shared_ptr<Value<T>> CreateValue() {
  ValueBase* v = CreateValue(std::wstring(Value<T>::TypeIdText()));
  auto* typed = dynamic_cast<Value<T>*>(v);
  if (!typed) {
    delete v;
    return {};
  }
  return std::shared_ptr<Value<T>>(typed);
}

// Same type id (exact code units) gives the typed value; anything else gives empty.
template <typename T>
std::shared_ptr<const Value<T>> ValueCast(std::shared_ptr<const ValueBase> value) {
  if (!value || value->TypeId() != Value<T>::TypeIdText()) return {};
  return std::dynamic_pointer_cast<const Value<T>>(value);
}

// Registers T's factory before main and removes it at exit.
template <typename T>
class ValueTypeRegistration {
 public:
  ValueTypeRegistration() { RegisterValueType(Value<T>::TypeIdText(), &ValueFactoryOf<T>); }
  ~ValueTypeRegistration() { UnregisterValueType(Value<T>::TypeIdText()); }
  ValueTypeRegistration(const ValueTypeRegistration&) = delete;
  ValueTypeRegistration& operator=(const ValueTypeRegistration&) = delete;
};

// Null when the record is rejected; the caller owns the result. The key output may be null.
ValueBase* ValueFromRecordJson(const JSON::Value& record, std::wstring* keyOut);
ValueBase* ValueFromRecordText(const std::string& utf8, std::wstring* keyOut);
// As ValueFromRecordText, but the text must hold the record and nothing after it except blanks.
ValueBase* ValueFromWholeRecordText(const std::string& utf8, std::wstring* keyOut);

// The description of one logical change, shared by every value change it causes.
struct OperationInfo {
  OperationInfo();
  std::wstring Id;
  std::wstring Section;
  std::wstring Operation;
  std::wstring Description;
};

using OperationInfoPtr = std::shared_ptr<OperationInfo>;

// Section "System", the given operation name, a new Id.
OperationInfoPtr MakeOperationInfo(const std::wstring& operation);

// Where a write's values came from, as a line names it: "the edit file <path>" for the import,
// else the write's operation ("a write" without one).
std::wstring WriteOrigin(const OperationInfoPtr& info);

}  // namespace Storage

// Names the type-id constant of a record type; use at global scope.
#define STORAGE_VALUE_TYPE(RecordType, TypeIdConstant)       \
  template <>                                                \
  struct Storage::ValueTraits<RecordType> {                  \
    static constexpr const wchar_t* TypeId = TypeIdConstant; \
  }

namespace Redundancy {

enum Role : int { RoleA = 0, RoleB = 1 };
enum OperationMode : int {
  OperationModeOffline = 0,
  OperationModeStandalone = 1,
  OperationModeRedundancy = 2
};
enum ServerState : int { ServerStateInactive = 0, ServerStateStandby = 1, ServerStateActive = 2 };

const std::wstring& RoleToString(int role);
int RoleFromString(const std::wstring& text);
const std::wstring& OperationModeToString(int mode);
int OperationModeFromString(const std::wstring& text);
const std::wstring& ServerStateToString(int state);
int ServerStateFromString(const std::wstring& text);

}  // namespace Redundancy
