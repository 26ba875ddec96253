/*
 * Maps a stretch buffer type number to its name, and numbers past the table to an empty string.
 */
#include "rtp/sync_stretch_buffer.h"

#include <array>

namespace Network {

const std::wstring& StretchBufferTypeToString(uint32_t type) {
  static const std::array<std::wstring, 4> kNames = {L"DD", L"Soxr", L"Bypass", L"Channels"};
  static const std::wstring kNone;
  return type < kNames.size() ? kNames[type] : kNone;
}

}  // namespace Network
