#pragma once
// The reference by which the protocol names one abonent or group.

#include <string>

#include "intercom/abonent_enums.h"

namespace JSON {
class Value;
}

namespace CorvaneCommon {

struct IntercomAbonentRef {
  AbonentType Type = AbonentType::Abonent;
  std::wstring Id;

  void Clear() {
    Type = AbonentType::Abonent;
    Id.clear();
  }
  // Replaces whatever the target held.
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const IntercomAbonentRef&) const = default;
};

}  // namespace CorvaneCommon
