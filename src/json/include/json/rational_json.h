#pragma once
#include "base/rational.h"

namespace JSON {
class Value;
}

namespace cmn {

// JSON form of a ratio: an array of exactly two unsigned integers [numerator, denominator].
void RationalToJson(const Rational& ratio, JSON::Value& value);

// True only for an array of exactly two integers; otherwise false and the ratio is unchanged.
// An element above 0xFFFFFFFF throws JSON::Exception, as every strict getter does.
bool RationalFromJson(Rational& ratio, const JSON::Value& value);

}  // namespace cmn
