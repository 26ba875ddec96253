/*
 * Converts panel messages to and from JSON through a table that maps a key to a pointer to member.
 * The derived constructors fill the table, and the base class walks it in both directions,
 * choosing the conversion by the member's type. Derived overrides call the base first, return its
 * error if it fails, and then handle what the table cannot express: the optional device_id and the
 * signed reads of the button event. The table holds pointers to members and not addresses, so it
 * works on whichever object the call is made on.
 */
#include "intercom/messages/panel_messages.h"

#include "json/value.h"
#include "message_fields.h"

namespace Network::Corvane {

namespace {

// Merges several lambdas into one callable by inheriting their call operators, so std::visit can
// select a branch by the type of the member pointer. A kind added to the variant without a
// matching branch in a visit fails to compile.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
// Deduction guide that lets Overloaded{...} work out its base classes from the lambdas, which have
// no names to spell out.
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// Assigns in any case, so a device id held from an earlier read is dropped when the new text has
// no string under the key. An empty string still counts as present.
void ReadDeviceId(const JSON::Value& source, std::optional<std::wstring>& deviceId) {
  deviceId = source.GetOptionalWString(L"device_id");
}

// Leaves the key out when the id is unset, while an id that is set but empty is still written as
// "".
void WriteDeviceId(JSON::Value& target, const std::optional<std::wstring>& deviceId) {
  if (deviceId) target[L"device_id"] = *deviceId;
}

}  // namespace

// A key given twice keeps the last member bound to it, because insert_or_assign overwrites the
// earlier entry.
EasySerializableMsgBase::EasySerializableMsgBase(std::wstring name, std::initializer_list<Field> fields)
    : JsonMsg(std::move(name)) {
  for (const Field& f : fields) fields_.insert_or_assign(f.key, f.member);
}

ErrInfo EasySerializableMsgBase::Serialize(JSON::Value& target) const {
  // The envelope is written first, and if that fails none of the table's fields are added to
  // target.
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  for (const auto& [key, member] : fields_) {
    JSON::Value& item = target[key];
    std::visit(Overloaded{
                   [&](std::wstring EasySerializableMsgBase::*m) { item = this->*m; },
                   [&](uint8_t EasySerializableMsgBase::*m) { item = static_cast<unsigned int>(this->*m); },
                   [&](uint16_t EasySerializableMsgBase::*m) { item = static_cast<unsigned int>(this->*m); },
                   [&](int32_t EasySerializableMsgBase::*m) { item = AsUnsigned(this->*m); },
                   [&](Number EasySerializableMsgBase::*m) {
                     // The alternative held decides the JSON kind: an int32_t of -7 is written as
                     // a signed integer, unlike the plain int32_t members, and a float of 1.5 as a
                     // real number. Deserialize uses that kind to pick the alternative again.
                     const Number& n = this->*m;
                     if (const int32_t* i = std::get_if<int32_t>(&n)) {
                       item = static_cast<int>(*i);
                     } else {
                       item = static_cast<double>(std::get<float>(n));
                     }
                   },
               },
               member);
  }
  return ERR_INFO_HERE("Network::Corvane::EasySerializableMsgBase::Serialize");
}

// Reads every registered field after the envelope. A missing or mistyped key resets strings to
// empty and integers to 0, so values from an earlier read do not linger; Number members are the
// exception and keep what they held.
ErrInfo EasySerializableMsgBase::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  for (const auto& field : fields_) {
    // Named references, not a structured binding: clang 14 cannot capture one in the lambdas.
    const auto& key = field.first;
    const auto& member = field.second;
    std::visit(
        Overloaded{
            [&](std::wstring EasySerializableMsgBase::*m) { this->*m = source.GetWStringOr(key, L""); },
            [&](uint8_t EasySerializableMsgBase::*m) {
              // The value is read as 32 bits unsigned and then cut to its low 8 bits: 300 becomes
              // 300 - 256 = 44. A negative item does not reach the cast as a value; it takes the
              // default, so -1 gives 0 and not 255.
              this->*m = static_cast<uint8_t>(source.GetUInt32Or(key, 0));
            },
            [&](uint16_t EasySerializableMsgBase::*m) {
              // Keeps the low 16 bits, so 65537 becomes 1.
              this->*m = static_cast<uint16_t>(source.GetUInt32Or(key, 0));
            },
            [&](int32_t EasySerializableMsgBase::*m) {
              // Reverses AsUnsigned: 4294967291 turns back into -5. A literal -5 in the text is
              // not an unsigned value and ends as 0, so a peer has to send the unsigned form.
              this->*m = static_cast<int32_t>(source.GetUInt32Or(key, 0));
            },
            [&](Number EasySerializableMsgBase::*m) {
              // A missing key yields a default JSON value, which is neither Integer nor Real, so
              // neither branch runs and the member is left alone.
              const JSON::Value item = source.GetValueOr(key, JSON::Value());
              if (item.GetType() == JSON::ValueType::Integer) {
                // An integer outside the int32_t range, such as 2147483648, throws from GetInt32
                // instead of falling back to a default, so it leaves Deserialize as an exception
                // and not as an ErrInfo.
                this->*m = item.GetInt32();
              } else if (item.GetType() == JSON::ValueType::Real) {
                // Narrows to float: 2.25 is kept exactly, while a value such as 0.1 is rounded to
                // the nearest float.
                this->*m = static_cast<float>(item.GetDouble());
              }
            },
        },
        member);
  }
  return ERR_INFO_HERE("Network::Corvane::EasySerializableMsgBase::Deserialize");
}

// The base is constructed before btn_id and the other members exist. That is fine here, because a
// pointer to member names a position in the class and reads nothing from the object.
JsonMsgButtonEvent::JsonMsgButtonEvent()
    : EasySerializableMsgBase(L"btn", {Bind(L"btn_id", &JsonMsgButtonEvent::btn_id),
                                       Bind(L"direction_id", &JsonMsgButtonEvent::direction_id),
                                       Bind(L"action", &JsonMsgButtonEvent::action)}) {}

ErrInfo JsonMsgButtonEvent::Serialize(JSON::Value& target) const {
  ErrInfo base = EasySerializableMsgBase::Serialize(target);
  if (!base.IsOk()) return base;
  // Negative numbers go out as their unsigned pattern, so an action of -3 is written as
  // 4294967293.
  target[L"btn_id"] = AsUnsigned(btn_id);
  target[L"direction_id"] = AsUnsigned(direction_id);
  target[L"action"] = AsUnsigned(action);
  WriteDeviceId(target, device_id);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgButtonEvent::Serialize");
}

ErrInfo JsonMsgButtonEvent::Deserialize(const JSON::Value& source) {
  // The base pass is still needed for the envelope and its error check, although the three numbers
  // it assigns are overwritten below.
  ErrInfo base = EasySerializableMsgBase::Deserialize(source);
  if (!base.IsOk()) return base;
  // The signed read replaces the unsigned one of the base: -1 comes through, 4294967295 does not.
  btn_id = source.GetInt32Or(L"btn_id", 0);
  // A value that does not fit int32_t, such as 2147483648, falls back to 0, as does a missing key.
  direction_id = source.GetInt32Or(L"direction_id", 0);
  action = source.GetInt32Or(L"action", 0);
  ReadDeviceId(source, device_id);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgButtonEvent::Deserialize");
}

// Needs no overrides, since the table covers all its fields. Colour values follow the
// narrow-integer rule of the base: a green of 300 is stored as 44.
JsonMsgLed::JsonMsgLed()
    : EasySerializableMsgBase(L"led",
                              {Bind(L"led_id", &JsonMsgLed::led_id), Bind(L"red", &JsonMsgLed::red),
                               Bind(L"green", &JsonMsgLed::green), Bind(L"blue", &JsonMsgLed::blue)}) {}

// The coordinates and sizes use the base's unsigned form in both directions, so an x of -5
// survives a write and a read. device_id is absent from this table because no field kind stands
// for an optional string; the two overrides below add it.
JsonMsgScreen::JsonMsgScreen()
    : EasySerializableMsgBase(L"screen",
                              {Bind(L"screen_id", &JsonMsgScreen::screen_id), Bind(L"x", &JsonMsgScreen::x),
                               Bind(L"y", &JsonMsgScreen::y), Bind(L"width", &JsonMsgScreen::width),
                               Bind(L"height", &JsonMsgScreen::height)}) {}

ErrInfo JsonMsgScreen::Serialize(JSON::Value& target) const {
  ErrInfo base = EasySerializableMsgBase::Serialize(target);
  if (!base.IsOk()) return base;
  // Added after the base has succeeded, so a failed envelope does not leave a device_id in target.
  WriteDeviceId(target, device_id);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgScreen::Serialize");
}

ErrInfo JsonMsgScreen::Deserialize(const JSON::Value& source) {
  ErrInfo base = EasySerializableMsgBase::Deserialize(source);
  if (!base.IsOk()) return base;
  // Runs even when the text has no device_id, which is what clears an id held from an earlier
  // message.
  ReadDeviceId(source, device_id);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgScreen::Deserialize");
}

// Both states follow the integer rules of the base, so a real number such as 2.5 is not rounded
// but read as 0.
JsonMsgPartnerInfoList::JsonMsgPartnerInfoList()
    : EasySerializableMsgBase(
          L"partner-info-list",
          {Bind(L"intercom_self_state", &JsonMsgPartnerInfoList::intercom_self_state),
           Bind(L"intercom_partner_state", &JsonMsgPartnerInfoList::intercom_partner_state)}) {}

}  // namespace Network::Corvane
