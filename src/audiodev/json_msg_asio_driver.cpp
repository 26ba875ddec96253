/*
 * Converts the network units' control messages between typed objects and JSON trees, and builds
 * the right object for a message name. Each Serialize and Deserialize runs the JsonMsg base
 * version first and stops at its error, so a message's own keys are touched only once the shared
 * part has succeeded. The helpers at the top set the tolerance: mandatory readers fail the whole
 * message, optional and list readers settle for a default or a shorter list. Per-input lists are
 * positional, so an entry with nothing to say is still written or read as a placeholder. A
 * receiver looks a name up through the factory and then calls Deserialize on the object it gets.
 */
#include "audiodev/json_msg_asio_driver.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <functional>
#include <limits>
#include <unordered_map>

#include "json/value.h"

namespace Network {

namespace {

using JSON::Value;
using JSON::ValueType;

// The range test is made on the signed 64-bit value before narrowing, so 4294967295 is accepted
// while -1 and 4294967296 are refused instead of wrapping. out is written only on success, which
// lets callers keep a default in it.
bool ReadUInt32(const Value& v, uint32_t& out) {
  if (v.GetType() != ValueType::Integer) return false;
  const int64_t n = v.GetInt64();
  if (n < 0 || n > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) return false;
  out = static_cast<uint32_t>(n);
  return true;
}

// A missing key, another JSON type and an out-of-range number all give the same false, so the
// caller cannot tell them apart.
bool ReadMandatoryUInt32(const Value& source, const wchar_t* key, uint32_t& out) {
  const Value* v = source.FindItem(key);
  return v && ReadUInt32(*v, out);
}

bool ReadMandatoryText(const Value& source, const wchar_t* key, std::wstring& out) {
  const Value* v = source.FindItem(key);
  if (!v || v->GetType() != ValueType::String) return false;
  out = v->GetWString();
  return true;
}

// Present as an integer: must fit 32 bits (false otherwise). Absent or of another type: kept.
bool ReadOptionalUInt32(const Value& source, const wchar_t* key, uint32_t& out) {
  const Value* v = source.FindItem(key);
  if (!v || v->GetType() != ValueType::Integer) return true;
  return ReadUInt32(*v, out);
}

// Elements up to the first that is not a 32-bit signed integer.
std::vector<int32_t> ReadIntList(const Value& source, const wchar_t* key) {
  std::vector<int32_t> out;
  const Value* v = source.FindItem(key);
  if (!v || v->GetType() != ValueType::Array) return out;
  for (size_t i = 0; i < v->ArraySize(); ++i) {
    const Value& e = (*v)[i];
    // Reading stops here rather than skipping the element, because positions are input numbers:
    // [1, 2, "x", 4] gives {1, 2}, whereas skipping would move 4 to index 2. Callers must
    // therefore expect a list shorter than the unit's input count.
    if (e.GetType() != ValueType::Integer) break;
    const int64_t n = e.GetInt64();
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) break;
    out.push_back(static_cast<int32_t>(n));
  }
  return out;
}

// Follows the same rule as ReadIntList: the list ends at the first element that is not a string,
// and an absent key or another type gives an empty list.
std::vector<std::wstring> ReadTextList(const Value& source, const wchar_t* key) {
  std::vector<std::wstring> out;
  const Value* v = source.FindItem(key);
  if (!v || v->GetType() != ValueType::Array) return out;
  for (size_t i = 0; i < v->ArraySize(); ++i) {
    const Value& e = (*v)[i];
    if (e.GetType() != ValueType::String) break;
    out.push_back(e.GetWString());
  }
  return out;
}

// The key is written even for an empty list, as an empty array. Elements are assigned in ascending
// order, so each index is one past the last element written and the array grows by one at a time.
void WriteIntList(Value& target, const wchar_t* key, const std::vector<int32_t>& items) {
  Value& array = target[key];
  array.MakeArray();
  for (size_t i = 0; i < items.size(); ++i) array[i] = static_cast<int>(items[i]);
}

void WriteTextList(Value& target, const wchar_t* key, const std::vector<std::wstring>& items) {
  Value& array = target[key];
  array.MakeArray();
  for (size_t i = 0; i < items.size(); ++i) array[i] = items[i];
}

// a.b.c.d:port in digits only: a unit's text never starts a name lookup.
bool ParseNumericAddr(const std::wstring& text, SockAddr& out) {
  // Cleared first, so a text refused by the checks below leaves the address unset; the callers in
  // this file rely on that and ignore the return value.
  out.Clear();
  uint32_t parts[5] = {};
  size_t part = 0, digits = 0;
  for (wchar_t c : text) {
    if (c >= L'0' && c <= L'9') {
      // Five digits are enough for the largest port and cap a part at 99999, so the multiplication
      // below cannot overflow however long the text is.
      if (++digits > 5) return false;
      // part never passes 4 here: a dot advances it only below 3 and the colon only at exactly 3,
      // so a second colon falls through to the refusal.
      parts[part] = parts[part] * 10 + static_cast<uint32_t>(c - L'0');
    } else if ((c == L'.' && part < 3) || (c == L':' && part == 3)) {
      // Refuses empty parts such as "10..0.7:5000"; the last part has no separator after it, so
      // its own empty case is tested after the loop.
      if (digits == 0) return false;
      ++part;
      digits = 0;
    } else {
      return false;
    }
  }
  // part is 4 only when three dots and the colon were seen, so an address without a port is
  // refused. Port 0 passes this test.
  if (part != 4 || digits == 0 || parts[4] > 65535) return false;
  for (size_t i = 0; i < 4; ++i)
    if (parts[i] > 255) return false;
  const std::wstring host = text.substr(0, text.find(L':'));
  return out.Set(host, static_cast<int>(parts[4]));
}

// The address list of "inputs" and "set_inputs": absent is empty, anything but an array is an error.
const Value* AddressList(const Value& source, bool& ok) {
  // A null return has two meanings, so callers must look at ok first: true with null is an absent
  // list, false is a list of the wrong type.
  ok = true;
  const Value* v = source.FindItem(L"inputs");
  if (!v) return nullptr;
  if (v->GetType() != ValueType::Array) ok = false;
  return ok ? v : nullptr;
}

// Null for InputSelectNone and for unknown codes, which makes the serializer leave the key out.
// These are the codes of this namespace, where analog is 2; the InputSelect enumeration of the
// Dravlink namespace gives analog 0, so values must be translated before they are stored in an
// InputState.
const wchar_t* SelectText(int32_t code) {
  return code == InputSelectAes ? L"aes" : code == InputSelectAnalog ? L"analog" : nullptr;
}
// Same rule as SelectText, and the same caution: +4 dBu is 2 here but 0 in the Dravlink
// enumeration.
const wchar_t* GainText(int32_t code) {
  return code == InputGainMinus10dBu ? L"-10dBu" : code == InputGainPlus4dBu ? L"+4dBu" : nullptr;
}

// Gives every message class a creator with one common signature, so that the factory can keep
// plain function pointers in its table.
template <class Msg>
std::unique_ptr<JsonMsg> Make() {
  return std::make_unique<Msg>();
}

}  // namespace

DateTimeFields DateTimeFields::FromUtc(cmn::Clock::UtcTime time, bool local) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  // Rounds down for times before 1970, where integer division would round towards zero: -1 ms
  // becomes second -1, and the remainder below becomes 999, which together mean 23:59:59.999 of
  // the day before.
  const std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  std::tm parts{};
  if (local)
    localtime_r(&seconds, &parts);
  else
    gmtime_r(&seconds, &parts);
  DateTimeFields f;
  // std::tm counts years from 1900 and months from 0, while the fields hold calendar numbers.
  f.year = static_cast<uint16_t>(parts.tm_year + 1900);
  f.month = static_cast<uint16_t>(parts.tm_mon + 1);
  f.dayOfWeek = static_cast<uint16_t>(parts.tm_wday);
  f.day = static_cast<uint16_t>(parts.tm_mday);
  f.hour = static_cast<uint16_t>(parts.tm_hour);
  f.minute = static_cast<uint16_t>(parts.tm_min);
  f.second = static_cast<uint16_t>(parts.tm_sec);
  // The remainder of a negative value is negative in C++, so 1000 is added and the result reduced
  // again; this keeps the field in 0 to 999 and matches the rounded-down seconds.
  f.milliseconds = static_cast<uint16_t>(((ms % 1000) + 1000) % 1000);
  return f;
}

std::wstring DateTimeFields::ToText() const {
  wchar_t buffer[64];
  // The widths are minimums: the text has the 23 characters FromText demands as long as the year
  // has at most four digits and the other fields stay in their calendar ranges. The buffer holds
  // even the largest 16-bit values.
  std::swprintf(buffer, 64, L"%04u/%02u/%02u %02u:%02u:%02u.%03u", unsigned{year}, unsigned{month},
                unsigned{day}, unsigned{hour}, unsigned{minute}, unsigned{second}, unsigned{milliseconds});
  return buffer;
}

bool DateTimeFields::FromText(const std::wstring& text) {
  // A '0' in the layout stands for any digit; every other character must match exactly. The whole
  // text is checked before a field is written, so a refused text leaves the object as it was.
  static constexpr wchar_t kLayout[] = L"0000/00/00 00:00:00.000";
  if (text.size() != 23) return false;
  for (size_t i = 0; i < 23; ++i) {
    const bool digit = text[i] >= L'0' && text[i] <= L'9';
    if (kLayout[i] == L'0' ? !digit : text[i] != kLayout[i]) return false;
  }
  // Relies on the loop above having proved that these positions hold digits. At most four are
  // read, so the value stays within 9999 and fits 16 bits.
  auto number = [&](size_t at, size_t count) {
    uint16_t n = 0;
    for (size_t i = at; i < at + count; ++i) n = static_cast<uint16_t>(n * 10 + (text[i] - L'0'));
    return n;
  };
  year = number(0, 4);
  month = number(5, 2);
  day = number(8, 2);
  hour = number(11, 2);
  minute = number(14, 2);
  second = number(17, 2);
  milliseconds = number(20, 3);
  // The day of the week is not on the wire: it follows from the date, whatever the fields held.
  const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
  // Only the layout was checked, so a date like 2024/02/30 gets this far; it is kept as given,
  // with day of week 0. A real date such as 2024/01/01, a Monday, gives 1.
  dayOfWeek = date.ok() ? static_cast<uint16_t>(std::chrono::weekday(std::chrono::sys_days(date)).c_encoding()) : 0;
  return true;
}

// The bounds that Deserialize enforces are not checked here, so the sender must fill in counts and
// a port that the receiver will accept.
ErrInfo JsonMsgDevInfo::Serialize(Value& target) const {
  ErrInfo result = JsonMsg::Serialize(target);
  if (!result.IsOk()) return result;
  target[L"unit_id"] = unit_id;
  target[L"unit_type"] = unit_type;
  target[L"hardware"] = hardware;
  target[L"firmware"] = firmware;
  target[L"software"] = software;
  target[L"audio_protocol"] = audio_protocol;
  target[L"control_protocol"] = control_protocol;
  target[L"rtp_port"] = rtp_port;
  target[L"inputs"] = inputs;
  target[L"outputs"] = outputs;
  return ERR_INFO_HERE("Network::JsonMsgDevInfo::Serialize");
}

// Fields are read straight into the members and the chain stops at the first bad key, so after an
// error the object may hold a mixture of new and old values and must not be used.
ErrInfo JsonMsgDevInfo::Deserialize(const Value& source) {
  ErrInfo result = JsonMsg::Deserialize(source);
  if (!result.IsOk()) return result;
  result = ERR_INFO_HERE("Network::JsonMsgDevInfo::Deserialize");
  const bool read = ReadMandatoryText(source, L"unit_id", unit_id) &&
                    ReadMandatoryText(source, L"unit_type", unit_type) &&
                    ReadMandatoryUInt32(source, L"hardware", hardware) &&
                    ReadMandatoryUInt32(source, L"firmware", firmware) &&
                    ReadMandatoryUInt32(source, L"software", software) &&
                    ReadMandatoryUInt32(source, L"audio_protocol", audio_protocol) &&
                    ReadMandatoryUInt32(source, L"control_protocol", control_protocol) &&
                    ReadMandatoryUInt32(source, L"rtp_port", rtp_port) &&
                    ReadMandatoryUInt32(source, L"inputs", inputs) &&
                    ReadMandatoryUInt32(source, L"outputs", outputs);
  if (!read) return result.SetErrorText(L"Bad 'dev_info' message");
  // The counts are limited before the port test. That test works in 64 bits so that a large
  // rtp_port cannot wrap: port 65533 with two outputs ends at 65535 and passes, with three it
  // would reach 65537 and is refused.
  if (inputs > kMaxChannels || outputs > kMaxChannels)
    return result.SetErrorText(L"Too many inputs or outputs in 'dev_info' message");
  // Each output's stream goes to rtp_port + 2i: none of them may wrap or be port 0.
  if (outputs > 0 && (rtp_port == 0 || uint64_t{rtp_port} + 2 * (uint64_t{outputs} - 1) > 65535))
    return result.SetErrorText(L"Bad 'rtp_port' in 'dev_info' message");
  return result;
}

ErrInfo JsonMsgStateBase::Serialize(Value& target) const {
  ErrInfo result = JsonMsg::Serialize(target);
  if (!result.IsOk()) return result;
  // Zero means "not given" for the rate, as it does for an input's freq, so neither is written; an
  // empty input list leaves its key out too. A "set_state" can thus change one setting without
  // mentioning the others.
  if (device_freq != 0) target[L"device_freq"] = device_freq;
  if (!inputs.empty()) {
    Value& array = target[L"inputs"];
    array.MakeArray();
    for (size_t i = 0; i < inputs.size(); ++i) {
      Value& entry = array[i];
      // Made an object even when no key follows, so that an input without settings still holds its
      // place in the list.
      entry.MakeObject();
      if (const wchar_t* select = SelectText(inputs[i].select)) entry[L"select"] = select;
      if (const wchar_t* gain = GainText(inputs[i].gain)) entry[L"gain"] = gain;
      if (inputs[i].freq != 0) entry[L"freq"] = inputs[i].freq;
    }
  }
  return ERR_INFO_HERE("Network::JsonMsgState::Serialize");
}

ErrInfo JsonMsgStateBase::Deserialize(const Value& source) {
  ErrInfo result = JsonMsg::Deserialize(source);
  if (!result.IsOk()) return result;
  result = ERR_INFO_HERE("Network::JsonMsgState::Deserialize");
  // An absent rate keeps the member's present value, which is 0 in a fresh message.
  if (!ReadOptionalUInt32(source, L"device_freq", device_freq))
    return result.SetErrorText(L"Bad 'device_freq' value");
  const Value* list = source.FindItem(L"inputs");
  // Without an input array the message is still valid and the list stays as it was; with one,
  // every entry is reset to "absent" before it is read.
  if (!list || list->GetType() != ValueType::Array) return result;
  inputs.assign(list->ArraySize(), InputState{});
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Value& entry = (*list)[i];
    // A malformed entry keeps its default state instead of being dropped, so the entries after it
    // still belong to the right inputs.
    if (entry.GetType() != ValueType::Object) continue;
    InputState& state = inputs[i];
    if (const Value* select = entry.FindItem(L"select"); select && select->GetType() == ValueType::String) {
      const std::wstring& text = select->GetWString();
      // An unknown word counts as an absent key rather than an error; only an integer freq outside
      // 32 bits makes an entry fail the message.
      state.select = text == L"aes" ? InputSelectAes : text == L"analog" ? InputSelectAnalog : InputSelectNone;
    }
    if (const Value* gain = entry.FindItem(L"gain"); gain && gain->GetType() == ValueType::String) {
      const std::wstring& text = gain->GetWString();
      state.gain = text == L"-10dBu" ? InputGainMinus10dBu : text == L"+4dBu" ? InputGainPlus4dBu : InputGainNone;
    }
    if (!ReadOptionalUInt32(entry, L"freq", state.freq)) return result.SetErrorText(L"Bad 'freq' value");
  }
  return result;
}

// An input without an address is written as an empty string to keep the positions, and an empty
// list writes no key, which Deserialize reads back as an empty list.
ErrInfo JsonMsgInputs::Serialize(Value& target) const {
  ErrInfo result = JsonMsg::Serialize(target);
  if (!result.IsOk()) return result;
  if (!inputs.empty()) {
    Value& array = target[L"inputs"];
    array.MakeArray();
    for (size_t i = 0; i < inputs.size(); ++i)
      array[i] = inputs[i].IsAddrSet() ? inputs[i].ToString() : std::wstring();
  }
  return ERR_INFO_HERE("Network::JsonMsgInputs::Serialize");
}

ErrInfo JsonMsgInputs::Deserialize(const Value& source) {
  ErrInfo result = JsonMsg::Deserialize(source);
  if (!result.IsOk()) return result;
  result = ERR_INFO_HERE("Network::JsonMsgInputs::Deserialize");
  inputs.clear();
  bool ok = true;
  const Value* list = AddressList(source, ok);
  if (!ok) return result.SetErrorText(L"'inputs' is not an array");
  if (!list) return result;
  inputs.resize(list->ArraySize());
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Value& entry = (*list)[i];
    // A text that is not a numeric address, or an entry that is not a string, leaves this input's
    // address unset and the message valid.
    if (entry.GetType() == ValueType::String) ParseNumericAddr(entry.GetWString(), inputs[i]);
  }
  return result;
}

ErrInfo JsonMsgSetInputs::Serialize(Value& target) const {
  ErrInfo result = JsonMsg::Serialize(target);
  if (!result.IsOk()) return result;
  if (!inputs.empty()) {
    Value& array = target[L"inputs"];
    array.MakeArray();
    for (size_t i = 0; i < inputs.size(); ++i) {
      const InputEndpoint& e = inputs[i];
      // Three cases share one string: empty for an input the message says nothing about, "off" for
      // an enabled input without an address, otherwise the address that is to receive the stream.
      array[i] = !e.enabled ? std::wstring() : e.address.IsAddrSet() ? e.address.ToString() : std::wstring(L"off");
    }
  }
  return ERR_INFO_HERE("Network::JsonMsgSetInputs::Serialize");
}

ErrInfo JsonMsgSetInputs::Deserialize(const Value& source) {
  ErrInfo result = JsonMsg::Deserialize(source);
  if (!result.IsOk()) return result;
  result = ERR_INFO_HERE("Network::JsonMsgSetInputs::Deserialize");
  inputs.clear();
  bool ok = true;
  const Value* list = AddressList(source, ok);
  if (!ok) return result.SetErrorText(L"'inputs' is not an array");
  if (!list) return result;
  inputs.resize(list->ArraySize());
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Value& entry = (*list)[i];
    if (entry.GetType() != ValueType::String) continue;
    const std::wstring& text = entry.GetWString();
    // Leaves enabled false, the "no statement" case; treating it like "off" would stop streams the
    // sender did not mention.
    if (text.empty()) continue;
    inputs[i].enabled = true;
    // The address stays unset for "off", and also for a text that ParseNumericAddr refuses, so
    // both reach the user as enabled without an address.
    if (text != L"off") ParseNumericAddr(text, inputs[i].address);
  }
  return result;
}

JsonMsgCurTime::JsonMsgCurTime() : JsonMsgCurTime(cmn::SystemClock()) {}

JsonMsgCurTime::JsonMsgCurTime(const cmn::Clock& clock) : JsonMsg(L"cur_time") {
  // Read once and converted twice, so both fields describe the same instant; two readings could
  // differ in their milliseconds.
  const cmn::Clock::UtcTime now = clock.UtcNow();
  td = DateTimeFields::FromUtc(now, true);
  utc = DateTimeFields::FromUtc(now, false);
}

ErrInfo JsonMsgCurTime::Serialize(Value& target) const {
  ErrInfo result = JsonMsg::Serialize(target);
  if (!result.IsOk()) return result;
  target[L"td"] = td.ToText();
  target[L"utc"] = utc.ToText();
  return ERR_INFO_HERE("Network::JsonMsgCurTime::Serialize");
}

ErrInfo JsonMsgCurTime::Deserialize(const Value& source) {
  ErrInfo result = JsonMsg::Deserialize(source);
  if (!result.IsOk()) return result;
  result = ERR_INFO_HERE("Network::JsonMsgCurTime::Deserialize");
  const Value* local = source.FindItem(L"td");
  const Value* universal = source.FindItem(L"utc");
  // Tests presence, type and length only. Digits and separators are checked by FromText, which
  // leaves its time unchanged when they do not fit.
  auto valid = [](const Value* v) { return v && v->GetType() == ValueType::String && v->GetWString().size() == 23; };
  if (!valid(local) || !valid(universal))
    return result.SetErrorText(L"Both time string parameters are mandatory for 'cur_time' message");
  td.FromText(local->GetWString());
  utc.FromText(universal->GetWString());
  return result;
}

ErrInfo JsonMsgBypassBase::Serialize(Value& target) const {
  ErrInfo result = JsonMsg::Serialize(target);
  if (!result.IsOk()) return result;
  target[L"bypass"] = bypass ? L"on" : L"off";
  return ERR_INFO_HERE("Network::JsonMsgBypass::Serialize");
}

ErrInfo JsonMsgBypassBase::Deserialize(const Value& source) {
  ErrInfo result = JsonMsg::Deserialize(source);
  if (!result.IsOk()) return result;
  const Value* v = source.FindItem(L"bypass");
  // Only the exact text "on" switches the flag on; an absent key, another type or any other
  // spelling reads as off and is not an error.
  bypass = v && v->GetType() == ValueType::String && v->GetWString() == L"on";
  return ERR_INFO_HERE("Network::JsonMsgBypass::Deserialize");
}

ErrInfo JsonMsgFmFreqBase::Serialize(Value& target) const {
  ErrInfo result = JsonMsg::Serialize(target);
  if (!result.IsOk()) return result;
  WriteIntList(target, L"freq", freq);
  return ERR_INFO_HERE("Network::JsonMsgFmFreq::Serialize");
}

ErrInfo JsonMsgFmFreqBase::Deserialize(const Value& source) {
  ErrInfo result = JsonMsg::Deserialize(source);
  if (!result.IsOk()) return result;
  // Replaces the old list in any case, so a message without the key ends with an empty list and
  // still succeeds.
  freq = ReadIntList(source, L"freq");
  return ERR_INFO_HERE("Network::JsonMsgFmFreq::Deserialize");
}

ErrInfo JsonMsgFmQuality::Serialize(Value& target) const {
  ErrInfo result = JsonMsg::Serialize(target);
  if (!result.IsOk()) return result;
  WriteIntList(target, L"rssi", rssi);
  WriteIntList(target, L"snr", snr);
  WriteIntList(target, L"multipath", multipath);
  WriteIntList(target, L"pilot", pilot);
  WriteIntList(target, L"valid", valid);
  return ERR_INFO_HERE("Network::JsonMsgFmQuality::Serialize");
}

ErrInfo JsonMsgFmQuality::Deserialize(const Value& source) {
  ErrInfo result = JsonMsg::Deserialize(source);
  if (!result.IsOk()) return result;
  // The five lists are read independently and each may end early at a bad element, so their
  // lengths can differ; check each size before indexing them by the same receiver number.
  rssi = ReadIntList(source, L"rssi");
  snr = ReadIntList(source, L"snr");
  multipath = ReadIntList(source, L"multipath");
  pilot = ReadIntList(source, L"pilot");
  valid = ReadIntList(source, L"valid");
  return ERR_INFO_HERE("Network::JsonMsgFmQuality::Deserialize");
}

ErrInfo JsonMsgRdsData::Serialize(Value& target) const {
  ErrInfo result = JsonMsg::Serialize(target);
  if (!result.IsOk()) return result;
  WriteTextList(target, L"psrv", psrv);
  WriteTextList(target, L"text", text);
  WriteTextList(target, L"time", time);
  return ERR_INFO_HERE("Network::JsonMsgRdsData::Serialize");
}

ErrInfo JsonMsgRdsData::Deserialize(const Value& source) {
  ErrInfo result = JsonMsg::Deserialize(source);
  if (!result.IsOk()) return result;
  // As with the quality lists, each may have its own length.
  psrv = ReadTextList(source, L"psrv");
  text = ReadTextList(source, L"text");
  time = ReadTextList(source, L"time");
  return ERR_INFO_HERE("Network::JsonMsgRdsData::Deserialize");
}

AsioDriverJsonMsgFactory::~AsioDriverJsonMsgFactory() = default;

std::unique_ptr<JsonMsg> AsioDriverJsonMsgFactory::Create(const std::wstring& name) {
  using Maker = std::unique_ptr<JsonMsg> (*)();
  // Built once, on the first call, and only read afterwards. Each key must equal the name that the
  // class passes to its JsonMsg constructor, and a new message class needs an entry here or
  // received messages of that name yield null.
  static const std::unordered_map<std::wstring, Maker> makers = {
      {L"dev_find", &Make<JsonMsgDevFind>},
      {L"get_dev_info", &Make<JsonMsgGetDevInfo>},
      {L"dev_info", &Make<JsonMsgDevInfo>},
      {L"get_state", &Make<JsonMsgGetState>},
      {L"set_state", &Make<JsonMsgSetState>},
      {L"state", &Make<JsonMsgState>},
      {L"get_inputs", &Make<JsonMsgGetInputs>},
      {L"set_inputs", &Make<JsonMsgSetInputs>},
      {L"inputs", &Make<JsonMsgInputs>},
      {L"get_fm_freq", &Make<JsonMsgGetFmFreq>},
      {L"set_fm_freq", &Make<JsonMsgSetFmFreq>},
      {L"fm_freq", &Make<JsonMsgFmFreq>},
      {L"get_fm_quality", &Make<JsonMsgGetFmQuality>},
      {L"fm_quality", &Make<JsonMsgFmQuality>},
      {L"get_rds_data", &Make<JsonMsgGetRdsData>},
      {L"rds_data", &Make<JsonMsgRdsData>},
      {L"get_time", &Make<JsonMsgGetTime>},
      {L"cur_time", &Make<JsonMsgCurTime>},
      {L"bypass", &Make<JsonMsgBypass>},
      {L"get_bypass", &Make<JsonMsgGetBypass>},
      {L"set_bypass", &Make<JsonMsgSetBypass>},
  };
  const auto it = makers.find(name);
  return it == makers.end() ? nullptr : it->second();
}

AsioDriverJsonMsgFactory& AsioDriverJsonMsgFactory::Instance() {
  // Allocated on first use and deliberately not deleted, so no destructor runs for it among the
  // other statics at exit and references handed out earlier remain valid.
  static AsioDriverJsonMsgFactory* factory = new AsioDriverJsonMsgFactory;  // used until process end
  return *factory;
}

}  // namespace Network
