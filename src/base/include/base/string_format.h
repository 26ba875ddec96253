#pragma once
#include <string>
#include <type_traits>

namespace detail {
std::wstring StringFormatImpl(const wchar_t* format, ...);
std::string StringFormatImpl(const char* format, ...);
}  // namespace detail

// printf-style formatting of a wide (or narrow) format text ("%ls", "%d", "%08X", "%zu", ...) into a new
// string; "" when the formatter fails.
template <class... Args>
std::wstring StringFormat(const wchar_t* format, Args... args) {
  static_assert((std::is_trivially_copyable_v<Args> && ...), "pass texts as .c_str()");
  return detail::StringFormatImpl(format, args...);
}

template <class... Args>
std::string StringFormat(const char* format, Args... args) {
  static_assert((std::is_trivially_copyable_v<Args> && ...), "pass texts as .c_str()");
  return detail::StringFormatImpl(format, args...);
}
