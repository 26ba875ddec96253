#pragma once
// Messages of a device panel (key event, LED colour, screen geometry, intercom state pair), read
// and written through a registry that maps each JSON key to a member of the message.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>

#include "json_transport/json_msg.h"

namespace Network::Corvane {

class EasySerializableMsgBase : public JsonMsg {
 public:
  // A signed integer or a float; a new member holds the integer 0.
  using Number = std::variant<int32_t, float>;

  // Member kinds, in this order: wide string, unsigned 8-bit, unsigned 16-bit, 32-bit (written as
  // its unsigned value), number. The members are held relative to the message, so that a copied
  // message reads and writes its own members.
  using FieldRef = std::variant<std::wstring EasySerializableMsgBase::*, uint8_t EasySerializableMsgBase::*,
                                uint16_t EasySerializableMsgBase::*, int32_t EasySerializableMsgBase::*,
                                Number EasySerializableMsgBase::*>;

  struct Field {
    std::wstring key;
    FieldRef member;
  };

  // Writes the envelope and every registered member.
  ErrInfo Serialize(JSON::Value& target) const override;
  // Reads the envelope and every registered member: strings, unsigned and 32-bit members take
  // their defaults (empty, 0) when the item is missing or does not fit; the low bits of an
  // unsigned 32-bit item are kept. A number member keeps its value unless the item is an integer
  // or a real; an integer outside 32 bits throws JSON::Exception.
  ErrInfo Deserialize(const JSON::Value& source) override;

 protected:
  EasySerializableMsgBase(std::wstring name, std::initializer_list<Field> fields);

  // A registry entry for a member of the derived message D.
  template <class D, class T>
  static Field Bind(const wchar_t* key, T D::*member) {
    static_assert(std::is_base_of_v<EasySerializableMsgBase, D>);
    return Field{key, static_cast<T EasySerializableMsgBase::*>(member)};
  }

 private:
  std::unordered_map<std::wstring, FieldRef> fields_;
};

class JsonMsgButtonEvent : public EasySerializableMsgBase {
 public:
  JsonMsgButtonEvent();
  // Adds "device_id" when it is set.
  ErrInfo Serialize(JSON::Value& target) const override;
  // The three numbers are read once more as signed 32-bit values (anything else gives 0), and
  // "device_id" is set only when it is a string.
  ErrInfo Deserialize(const JSON::Value& source) override;

  int32_t btn_id = 0;
  int32_t direction_id = 0;
  int32_t action = 0;
  std::optional<std::wstring> device_id;
};

class JsonMsgLed : public EasySerializableMsgBase {
 public:
  JsonMsgLed();

  int32_t led_id = 0;
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

class JsonMsgScreen : public EasySerializableMsgBase {
 public:
  JsonMsgScreen();
  // Adds "device_id" when it is set.
  ErrInfo Serialize(JSON::Value& target) const override;
  // "device_id" is set only when it is a string.
  ErrInfo Deserialize(const JSON::Value& source) override;

  int32_t screen_id = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::optional<std::wstring> device_id;
};

class JsonMsgPartnerInfoList : public EasySerializableMsgBase {
 public:
  JsonMsgPartnerInfoList();

  int32_t intercom_self_state = 0;
  int32_t intercom_partner_state = 0;
};

}  // namespace Network::Corvane
