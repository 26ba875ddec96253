#pragma once
#include <cstdint>
#include <string>

namespace cmn {

struct Guid {
  uint8_t bytes[16] = {};
  bool operator==(const Guid&) const = default;
};

// Time-based identifier with a counter and a random tail; version '4' at text position 16 and a
// variant digit 8-B at position 19. Any thread.
void CreateGuid(Guid* out);
// 35 upper-case hexadecimal characters in groups 8-4-4-16; buffer of 36 wide characters.
wchar_t* GuidToText(const Guid& guid, wchar_t* buffer);
constexpr size_t GetGuidTextLength() { return 35; }
// Sum of the four big-endian 32-bit words.
uint32_t GuidHash(const Guid& guid);
std::wstring NewGuidString(Guid* out = nullptr);
// Reads '-'-separated groups of hexadecimal pairs (the fourth group in order, the others
// reversed). True only when 16 bytes were read; on false the bytes not read are zero, and an
// invalid character zeroes all of them. end receives where reading stopped.
bool ParseGuid(const wchar_t* text, Guid* out, const wchar_t** end = nullptr);

}  // namespace cmn

namespace CorvaneCommon {

std::wstring NewGuidString();
// '#' and 8 upper-case hexadecimal digits of the hash of a new identifier.
std::wstring NewShortUniqueId();

}  // namespace CorvaneCommon
