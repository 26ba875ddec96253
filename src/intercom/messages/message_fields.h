#pragma once
// Field readers shared by the catalogue messages.

#include "intercom/abonent_ref.h"
#include "intercom/json_record_helpers.h"

namespace Network::Corvane {

// Cleared, then read when the key is present.
inline void ReadAbonentRef(const JSON::Value& source, const wchar_t* key,
                           CorvaneCommon::IntercomAbonentRef& ref) {
  ref.Clear();
  if (const JSON::Value* item = CorvaneCommon::FindMember(source, key)) ref.FromJson(*item);
}

}  // namespace Network::Corvane
