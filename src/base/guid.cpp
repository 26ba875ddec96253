/*
 * Builds GUIDs from a time value, a counter and a random number, converts them to and from text,
 * and folds them into a 32-bit hash. Text shows the leading groups with their bytes reversed, and
 * ParseGuid undoes that, so printed text parses back to the same bytes. The state shared between
 * calls is an atomic counter and a generator behind a mutex.
 */
#include "base/guid.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "base/random_generator.h"
#include "base/string_utils.h"
#include "base/time_utils.h"

namespace cmn {
namespace {

// 100 ns units between 1601-01-01 and 1970-01-01.
constexpr uint64_t kEpochDelta1601 = 116444736000000000ull;

uint64_t NextRandom() {
  struct Shared {
    std::mutex mutex;
    RandomGenerator64 generator{true};
  };
  // Never destroying the object keeps it usable from destructors that run at process exit.
  static Shared* shared = new Shared;  // lives until the process ends
  std::lock_guard<std::mutex> lock(shared->mutex);
  return shared->generator.Next();
}

// The terminator also yields -1, which lets ParseGuid stop before reading past the end.
int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

}  // namespace

void CreateGuid(Guid* out) {
  static std::atomic<uint32_t> counter{0};
  // Only the low 14 bits reach the GUID, six in byte 8 and eight in byte 9, so this part repeats
  // after 16,384 calls.
  const uint32_t c = counter.fetch_add(1);
  uint64_t t = static_cast<uint64_t>(GetUtcTime100ns()) + kEpochDelta1601;
  const uint64_t f = GetPerfFrequency();
  // A frequency of 0 keeps the system time and avoids the division. With f = 1,000,000 and a
  // remainder of 250,000 ticks, the fraction is 2,500,000 units, a quarter of a second.
  if (f != 0) {
    // Whole seconds from the system time, the fraction from the performance counter.
    t = (t / 10'000'000) * 10'000'000 + ((GetPerfCounter() % f) * 10'000'000) / f;
  }
  const uint64_t r = NextRandom();
  uint8_t* b = out->bytes;
  b[0] = static_cast<uint8_t>(t >> 24);
  b[1] = static_cast<uint8_t>(t >> 16);
  b[2] = static_cast<uint8_t>(t >> 8);
  b[3] = static_cast<uint8_t>(t);
  b[4] = static_cast<uint8_t>(t >> 40);
  b[5] = static_cast<uint8_t>(t >> 32);
  // The high digit 4 is the version; only bits 56 to 59 of the time fit beside it.
  b[6] = static_cast<uint8_t>(0x40 | ((t >> 56) & 0x0F));
  b[7] = static_cast<uint8_t>(t >> 48);
  // The top two bits are fixed to 10, so the first digit is 8, 9, A or B.
  b[8] = static_cast<uint8_t>(0x80 | ((c >> 8) & 0x3F));
  b[9] = static_cast<uint8_t>(c);
  for (int i = 0; i < 6; ++i) b[10 + i] = static_cast<uint8_t>(r >> (8 * (5 - i)));
}

// The buffer needs 36 characters: 32 digits, three dashes and the terminator.
wchar_t* GuidToText(const Guid& guid, wchar_t* buffer) {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  static const int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  wchar_t* p = buffer;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8) *p++ = L'-';
    const uint8_t v = guid.bytes[kOrder[i]];
    *p++ = kDigits[v >> 4];
    *p++ = kDigits[v & 0xF];
  }
  *p = 0;
  return buffer;
}

// Adds four big-endian words in memory order; the sum wraps modulo 2^32.
uint32_t GuidHash(const Guid& guid) {
  uint32_t sum = 0;
  for (int w = 0; w < 4; ++w) {
    const uint8_t* b = guid.bytes + 4 * w;
    sum += (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  }
  return sum;
}

std::wstring NewGuidString(Guid* out) {
  Guid g;
  CreateGuid(&g);
  if (out) *out = g;
  wchar_t text[36];
  return GuidToText(g, text);
}

bool ParseGuid(const wchar_t* text, Guid* out, const wchar_t** end) {
  Guid result;
  size_t stored = 0;
  int group = 0;
  const wchar_t* p = text;
  bool ok = false;
  bool invalid = false;
  if (!p) {
    invalid = true;
  } else {
    for (;;) {
      const size_t groupStart = stored;
      while (stored < 16) {
        const int hi = HexValue(*p);
        if (hi < 0) {
          if (*p != L'-' && *p != 0) invalid = true;
          break;
        }
        const int lo = HexValue(p[1]);
        if (lo < 0) {
          invalid = true;
          // Moves to the character that failed, so end points at it.
          ++p;
          break;
        }
        result.bytes[stored++] = static_cast<uint8_t>(hi << 4 | lo);
        p += 2;
      }
      if (invalid) break;
      if (stored == groupStart) break;  // empty group
      // "04030201" is stored as 04 03 02 01 and turned into 01 02 03 04; the last group keeps its
      // order.
      if (group != 3) std::reverse(result.bytes + groupStart, result.bytes + stored);
      if (stored == 16) {
        ok = true;
        break;
      }
      if (*p == 0) break;
      ++p;  // the '-'
      ++group;
    }
  }
  if (invalid) {
    result = Guid{};
  } else if (!ok) {
    // Text that merely stops early keeps the bytes already read, unlike invalid text.
    std::fill(result.bytes + stored, result.bytes + 16, uint8_t{0});
  }
  if (out) *out = result;
  if (end) *end = p;
  return ok;
}

}  // namespace cmn

namespace CorvaneCommon {

std::wstring NewGuidString() { return cmn::NewGuidString(nullptr); }

std::wstring NewShortUniqueId() {
  cmn::Guid g;
  cmn::CreateGuid(&g);
  // Eight digits and the terminator. Different GUIDs can share a hash, so this id is weaker than a
  // full GUID.
  wchar_t hex[9];
  return L"#" + std::wstring(cmn::UInt32ToHex8(cmn::GuidHash(g), hex));
}

}  // namespace CorvaneCommon
