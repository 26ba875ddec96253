/*
 * Reads a 16-bit number from a JSON object, giving the default for a non-object, a missing key or
 * a failed read.
 */
#include "intercom/json_record_helpers.h"

namespace CorvaneCommon {

uint16_t GetUInt16Or(const JSON::Value& source, std::wstring_view key, uint16_t def) noexcept {
  try {
    const JSON::Value* item = source.GetType() == JSON::ValueType::Object ? source.FindItem(key) : nullptr;
    return item ? item->GetUInt16() : def;
  } catch (...) {
    // An exception leaving a noexcept function would end the program.
    return def;
  }
}

}  // namespace CorvaneCommon
