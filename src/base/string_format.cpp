#include "base/string_format.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace detail {
namespace {

// vswprintf cannot measure on glibc (it returns -1 both for a short buffer and for a failure),
// so the buffer grows until the text fits, up to this many characters.
constexpr size_t kMaxChars = size_t{1} << 26;

}  // namespace

std::wstring StringFormatImpl(const wchar_t* format, ...) {
  if (!format) return {};
  wchar_t small[512];
  std::vector<wchar_t> big;
  wchar_t* buf = small;
  size_t size = sizeof(small) / sizeof(small[0]);
  for (;;) {
    va_list args;
    va_start(args, format);
    errno = 0;
    int n = vswprintf(buf, size, format, args);
    va_end(args);
    if (n >= 0) return std::wstring(buf, static_cast<size_t>(n));
    // A conversion failure is final; only a short buffer is worth another try.
    if (errno == EILSEQ || errno == EINVAL || errno == EOVERFLOW) return {};
    if (size >= kMaxChars) return {};
    size *= 4;
    big.assign(size, 0);
    buf = big.data();
  }
}

std::string StringFormatImpl(const char* format, ...) {
  if (!format) return {};
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<size_t>(n));
    if (vsnprintf(out.data(), out.size() + 1, format, again) != n) out.clear();
  }
  va_end(again);
  return out;
}

}  // namespace detail
