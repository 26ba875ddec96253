#pragma once

#include <cstdint>
#include <string>

namespace media {

// Kinds by which media metadata groups its user attributes: 1 "Categories", 2 "Artists", 3 "Authors".
// The empty text for any other number. Usable at any time, before and after the media library.
std::wstring UserAttributeKindToString(uint32_t kind);

}  // namespace media
