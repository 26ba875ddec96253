#include "base/string_utils.h"

#include <sstream>

namespace cmn {
namespace {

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

size_t FindSeparator(const std::wstring& path, size_t from) {
  for (size_t i = from; i < path.size(); ++i) {
    if (path[i] == L'/') return i;
  }
  return path.size();
}

}  // namespace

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
        path.erase(b - 1, 2);
      } else {
        path.erase(b, 1);
      }
    } else if (d - b == 2 && path[b] == L'.' && path[b + 1] == L'.') {
      if (starts.empty()) {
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
    path = L"/";
  } else if (!rooted && !path.empty() && path[0] == L'/') {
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

std::string WideToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    uint32_t c = static_cast<uint32_t>(wc);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      if (c >= 0xD800 && c <= 0xDFFF) return {};
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c <= 0x10FFFF) {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      return {};
    }
  }
  return out;
}

std::wstring Utf8ToWide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const uint8_t b0 = static_cast<uint8_t>(text[i]);
    if (b0 < 0x80) {
      out.push_back(static_cast<wchar_t>(b0));
      ++i;
      continue;
    }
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
      out.push_back(L'?');
      ++i;
      continue;
    }
    bool ok = i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      const uint8_t bk = static_cast<uint8_t>(text[i + k]);
      if ((bk & 0xC0) != 0x80) {
        ok = false;
      } else {
        c = (c << 6) | (bk & 0x3F);
      }
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
    if (ok && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(L'?');
      ++i;
      continue;
    }
    out.push_back(static_cast<wchar_t>(c));
    i += len;
  }
  return out;
}

std::vector<std::wstring> SplitString(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> pieces;
  std::wistringstream in(text);
  std::wstring piece;
  while (std::getline(in, piece, separator)) pieces.push_back(piece);
  return pieces;
}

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
