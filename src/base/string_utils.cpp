/*
 * Edits paths as plain text, converts between wide strings and UTF-8, splits strings and writes
 * numbers into caller-supplied buffers. The path functions look at characters only and do not ask
 * the file system. The two UTF-8 directions treat bad input differently: encoding refuses the
 * whole text, while decoding puts '?' for a bad byte and goes on.
 */
#include "base/string_utils.h"

#include <cstring>
#include <sstream>

namespace cmn {
namespace {

// Drops one zero character stored at the end, then at most one separator: "a//" becomes "a/", and
// "/" becomes empty.
template <class Str>
void RemoveTrailingSeparatorT(Str& path) {
  if (path.empty()) return;
  if (path.back() == 0) path.pop_back();
  if (!path.empty() && IsPathSeparator(static_cast<wchar_t>(path.back()))) path.pop_back();
}

template <class Str>
Str AddTrailingSeparatorT(Str path) {
  if (path.empty()) {
    path.push_back('/');
    return path;
  }
  if (path.back() == 0) path.pop_back();
  if (!path.empty() && !IsPathSeparator(static_cast<wchar_t>(path.back()))) path.push_back('/');
  return path;
}

size_t FindLastSeparator(const std::wstring& path, size_t before) {
  for (size_t i = before; i > 0; --i) {
    if (IsPathSeparator(path[i - 1])) return i - 1;
  }
  return std::wstring::npos;
}

// Looks for '/' alone, as NormalizePath has already converted backslashes. Returning the length
// instead of npos lets the last component end there.
size_t FindSeparator(const std::wstring& path, size_t from) {
  for (size_t i = from; i < path.size(); ++i) {
    if (path[i] == L'/') return i;
  }
  return path.size();
}

}  // namespace

// Resolves "." and ".." in place. starts is a stack of the offsets of kept components; ".." pops
// the last one and erases from there through itself, so "a/b/../c" becomes "a/c".
void NormalizePath(std::wstring& path) {
  if (path.empty()) return;
  for (wchar_t& c : path) {
    if (c == L'\\') c = L'/';
  }
  const bool rooted = path[0] == L'/';
  const size_t root = rooted ? 1 : 0;
  std::vector<size_t> starts;
  size_t b = root;
  while (b < path.size()) {
    size_t d = FindSeparator(path, b);
    if (d - b == 1 && path[b] == L'.') {
      if (b > 0 && path[b - 1] == L'/') {
        // The separator before the dot goes too, and b then stands on the next component: "a/./b"
        // becomes "a/b" with b still 2.
        path.erase(b - 1, 2);
      } else {
        path.erase(b, 1);
      }
    } else if (d - b == 2 && path[b] == L'.' && path[b + 1] == L'.') {
      if (starts.empty()) {
        // Not pushed, so a later ".." cannot cancel this one: "../../a" keeps both.
        b = d + 1;
      } else {
        size_t s = starts.back();
        starts.pop_back();
        if (s > 0 && path[s - 1] == L'/') {
          path.erase(s - 1, d - (s - 1));
        } else {
          // A first component takes its following separator along; left in place it would read
          // as an empty component that a later ".." could pop.
          path.erase(s, d < path.size() ? d + 1 - s : d - s);
        }
        b = s;
      }
    } else {
      starts.push_back(b);
      b = d + 1;
    }
  }
  if (rooted && path.empty()) {
    // "/a/.." has lost its root separator as well by now.
    path = L"/";
  } else if (!rooted && !path.empty() && path[0] == L'/') {
    // A removed first component can leave its separator in front, which would make a relative path
    // rooted: "./a" is "/a" here.
    path.erase(0, 1);
  }
}

void RemoveTrailingSeparator(std::wstring& path) { RemoveTrailingSeparatorT(path); }
void RemoveTrailingSeparator(std::string& path) { RemoveTrailingSeparatorT(path); }

void AppendSeparator(std::wstring& path) { path = AddTrailingSeparatorT(std::move(path)); }
std::wstring AddTrailingSeparator(std::wstring path) { return AddTrailingSeparatorT(std::move(path)); }
std::string AddTrailingSeparator(std::string path) { return AddTrailingSeparatorT(std::move(path)); }

std::wstring GetParentPath(const std::wstring& path) {
  size_t pos = FindLastSeparator(path, path.size());
  return pos == std::wstring::npos ? std::wstring() : path.substr(0, pos);
}

// Ignores one trailing separator, so "a/b/" and "a/b" both give "b". A name with no separator
// before it gives an empty string.
std::wstring GetLastPathComponent(const std::wstring& path) {
  if (path.empty()) return {};
  size_t end = path.size();
  if (IsPathSeparator(path.back())) --end;
  size_t pos = FindLastSeparator(path, end);
  if (pos == std::wstring::npos) return {};
  return path.substr(pos + 1, end - pos - 1);
}

std::wstring CombinePaths(const std::wstring& a, const std::wstring& b) {
  std::wstring result = AddTrailingSeparator(a) + AddTrailingSeparator(b);
  RemoveTrailingSeparator(result);
  return result;
}

namespace {

// Decodes the sequence at p (a lead byte from 0x80 up); returns the bytes it takes, 1 with '?'
// for a byte that does not start a valid sequence.
inline size_t DecodeUtf8Sequence(const uint8_t* p, const uint8_t* end, wchar_t& out) {
  const uint8_t b0 = p[0];
  size_t len;
  uint32_t c;
  uint32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    out = L'?';
    return 1;
  }
  // Tested before any further byte is read, so a sequence cut off by the end is not read past it.
  if (static_cast<size_t>(end - p) < len) {
    out = L'?';
    return 1;
  }
  for (size_t k = 1; k < len; ++k) {
    if ((p[k] & 0xC0) != 0x80) {
      out = L'?';
      return 1;
    }
    c = (c << 6) | (p[k] & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    out = L'?';
    return 1;
  }
  out = static_cast<wchar_t>(c);
  return len;
}

constexpr uint64_t kHighBits = 0x8080808080808080ull;

}  // namespace

// Two passes: the exact length first, so the text is written once into its final buffer.
bool AppendWideToUtf8(std::wstring_view text, std::string& out) {
  size_t length = 0;
  for (wchar_t wc : text) {
    const uint32_t c = static_cast<uint32_t>(wc);
    if (c < 0x80) {
      length += 1;
    } else if (c < 0x800) {
      length += 2;
    } else if (c < 0x10000) {
      // Surrogates have no UTF-8 form. Refusing them in the measuring pass leaves out unchanged on
      // failure.
      if (c >= 0xD800 && c <= 0xDFFF) return false;
      length += 3;
    } else if (c <= 0x10FFFF) {
      length += 4;
    } else {
      return false;
    }
  }
  const size_t at = out.size();
  out.resize(at + length);
  char* o = out.data() + at;
  for (wchar_t wc : text) {
    const uint32_t c = static_cast<uint32_t>(wc);
    if (c < 0x80) {
      *o++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *o++ = static_cast<char>(0xC0 | (c >> 6));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *o++ = static_cast<char>(0xE0 | (c >> 12));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *o++ = static_cast<char>(0xF0 | (c >> 18));
      *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return true;
}

std::string WideToUtf8(std::wstring_view text) {
  std::string out;
  if (!AppendWideToUtf8(text, out)) out.clear();
  return out;
}

// Returns the position after the last character written and adds no terminator. The buffer needs
// room for text.size() characters.
wchar_t* DecodeUtf8(std::string_view text, wchar_t* o) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t* const end = p + text.size();
  while (p < end) {
    const uint8_t b0 = *p;
    if (b0 < 0x80) {
      // Eight bytes at a time, all widened (the out buffer has room for every byte left) and
      // kept up to the first byte from 0x80 up.
      while (end - p >= 8) {
        uint64_t block;
        std::memcpy(&block, p, 8);
        for (int k = 0; k < 8; ++k) o[k] = static_cast<wchar_t>(p[k]);
        const uint64_t high = block & kHighBits;
        // With little-endian byte order the lowest set bit marks the first non-ASCII byte: for
        // byte 3 it is bit 31, and 31 / 8 = 3 characters are kept. Zero is handled apart because
        // __builtin_ctzll is undefined for it.
        const size_t ascii = high ? static_cast<size_t>(__builtin_ctzll(high)) / 8 : 8;
        o += ascii;
        p += ascii;
        if (ascii < 8) break;
      }
      // Finishes a tail shorter than a block. With eight or more bytes left, the loop above
      // stopped at a non-ASCII byte, which the next round decodes.
      if (end - p < 8)
        while (p < end && *p < 0x80) *o++ = static_cast<wchar_t>(*p++);
      continue;
    }
    // Well-formed two- and three-byte forms inline; anything else by the full check.
    if (b0 >= 0xC2 && b0 <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
      *o++ = static_cast<wchar_t>(((b0 & 0x1Fu) << 6) | (p[1] & 0x3Fu));
      p += 2;
      continue;
    }
    if ((b0 & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
      const uint32_t c = ((b0 & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
      // Overlong forms and surrogates fall through to the full check, which gives '?'.
      if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
        *o++ = static_cast<wchar_t>(c);
        p += 3;
        continue;
      }
    }
    // A bad sequence advances by one byte and the rest is judged anew, so E2 82 at the end of the
    // text gives two '?'.
    p += DecodeUtf8Sequence(p, end, *o++);
  }
  return o;
}

// Every byte gives at most one character, so the buffer is sized once and trimmed at the end.
void AppendUtf8ToWide(std::string_view text, std::wstring& out) {
  const size_t at = out.size();
  out.resize(at + text.size());
  wchar_t* const o = DecodeUtf8(text, out.data() + at);
  out.resize(static_cast<size_t>(o - out.data()));
}

std::wstring Utf8ToWide(std::string_view text) {
  std::wstring out;
  AppendUtf8ToWide(text, out);
  return out;
}

// An empty piece between separators is kept, but none follows a final separator: "a,,b," gives
// "a", "" and "b".
std::vector<std::wstring> SplitString(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> pieces;
  std::wistringstream in(text);
  std::wstring piece;
  while (std::getline(in, piece, separator)) pieces.push_back(piece);
  return pieces;
}

// Digits come out lowest first, so they are collected in tmp and reversed. The largest value has
// 20 digits, so the buffer needs 21 characters with the terminator.
wchar_t* UInt64ToText(uint64_t value, wchar_t* buffer) {
  wchar_t tmp[21];
  int n = 0;
  do {
    tmp[n++] = static_cast<wchar_t>(L'0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = 0; i < n; ++i) buffer[i] = tmp[n - 1 - i];
  buffer[n] = 0;
  return buffer;
}

wchar_t* Int64ToText(int64_t value, wchar_t* buffer) {
  if (value < 0) {
    buffer[0] = L'-';
    // Negating in unsigned arithmetic keeps INT64_MIN exact.
    UInt64ToText(0 - static_cast<uint64_t>(value), buffer + 1);
    return buffer;
  }
  return UInt64ToText(static_cast<uint64_t>(value), buffer);
}

wchar_t* UInt32ToText(uint32_t value, wchar_t* buffer) { return UInt64ToText(value, buffer); }

// Fills from the right, so small values get leading zeros: 0xABC gives "00000ABC". The buffer
// needs 9 characters.
wchar_t* UInt32ToHex8(uint32_t value, wchar_t* buffer) {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  for (int i = 7; i >= 0; --i) {
    buffer[i] = kDigits[value & 0xF];
    value >>= 4;
  }
  buffer[8] = 0;
  return buffer;
}

}  // namespace cmn
