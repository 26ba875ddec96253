/*
 * Converts an abonent reference to and from JSON; reading always reports success, and a missing
 * "Type" goes through the name of AbonentType::Abonent.
 */
#include "intercom/abonent_ref.h"

#include "json/value.h"

namespace CorvaneCommon {

void IntercomAbonentRef::ToJson(JSON::Value& target) const {
  target.Clear();
  target[L"Type"] = AbonentTypeToString(Type);
  target[L"Id"] = Id;
}

bool IntercomAbonentRef::FromJson(const JSON::Value& source) {
  Type = AbonentTypeFromString(source.GetWStringOr(L"Type", AbonentTypeToString(AbonentType::Abonent)));
  Id = source.GetWStringOr(L"Id", L"");
  return true;
}

}  // namespace CorvaneCommon
