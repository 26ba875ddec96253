#pragma once
// Calendar fields of a UTC time given in seconds; backups name their archives with them.

#include "base/time_utils.h"

#include <cstdint>

namespace Storage::detail {

// UTC fields of seconds since 1970.
UnpackedValue UtcFields(int64_t secondsSince1970);

}  // namespace Storage::detail
