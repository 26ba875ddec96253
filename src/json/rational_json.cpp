/*
 * Stores a ratio as a JSON array of two integers, numerator first, and reads it back from that
 * exact shape alone.
 */
#include "json/rational_json.h"

#include "json/value.h"

namespace cmn {

void RationalToJson(const Rational& ratio, JSON::Value& value) {
  value.Clear();
  value.MakeArray();
  value[0] = ratio.numerator;
  value[1] = ratio.denominator;
}

bool RationalFromJson(Rational& ratio, const JSON::Value& value) {
  if (value.GetType() != JSON::ValueType::Array || value.ArraySize() != 2) return false;
  const JSON::Value& num = value[0];
  const JSON::Value& den = value[1];
  if (num.GetType() != JSON::ValueType::Integer || den.GetType() != JSON::ValueType::Integer) {
    return false;
  }
  // Both getters run before ratio is assigned, so if one throws, the caller's ratio is unchanged.
  Rational read{num.GetUInt32(), den.GetUInt32()};
  ratio = read;
  return true;
}

}  // namespace cmn
