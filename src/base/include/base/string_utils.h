#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cmn {

// Paths use '/'; a '\' in a path given to us is read as '/'.
constexpr wchar_t GetPathSeparator() { return L'/'; }
constexpr char GetPathSeparatorNarrow() { return '/'; }
constexpr bool IsPathSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// Turns '\' into '/', drops "." components and resolves ".." without climbing above the root or
// a leading ".."; trailing and doubled separators stay.
void NormalizePath(std::wstring& path);
// Drops one final NUL, then one final separator.
void RemoveTrailingSeparator(std::wstring& path);
void RemoveTrailingSeparator(std::string& path);
// An empty text becomes "/"; otherwise a separator is appended unless there is one.
void AppendSeparator(std::wstring& path);
std::wstring AddTrailingSeparator(std::wstring path);
std::string AddTrailingSeparator(std::string path);
// The text before the last separator; empty when there is none.
std::wstring GetParentPath(const std::wstring& path);
// The last component ("a/b/" gives "b"); empty for a text without a separator.
std::wstring GetLastPathComponent(const std::wstring& path);
// Joins with exactly one separator and drops one final separator.
std::wstring CombinePaths(const std::wstring& a, const std::wstring& b);

// Our own UTF-8 codec; a character above U+FFFF is one wchar_t. A text with a character that
// UTF-8 cannot carry (a surrogate or above U+10FFFF) gives "".
std::string WideToUtf8(std::wstring_view text);
// Every byte that does not belong to a valid sequence becomes '?'.
std::wstring Utf8ToWide(std::string_view text);
// The same conversions appending to out; AppendWideToUtf8 leaves out unchanged and returns false
// where WideToUtf8 gives "".
bool AppendWideToUtf8(std::wstring_view text, std::string& out);
void AppendUtf8ToWide(std::string_view text, std::wstring& out);
// Decodes text as Utf8ToWide does into out, which has room for text.size() characters; returns the
// end of what was written.
wchar_t* DecodeUtf8(std::string_view text, wchar_t* out);

// Pieces as std::getline reads them: "" gives none, "a;;b" gives an empty middle piece, a final
// separator gives no empty last piece.
std::vector<std::wstring> SplitString(const std::wstring& text, wchar_t separator);

// Number texts into a caller buffer, NUL-terminated; each returns the buffer.
// Int64ToText and UInt64ToText need 21 characters, UInt32ToText 11, UInt32ToHex8 9.
wchar_t* Int64ToText(int64_t value, wchar_t* buffer);
wchar_t* UInt32ToText(uint32_t value, wchar_t* buffer);
wchar_t* UInt64ToText(uint64_t value, wchar_t* buffer);
// Exactly 8 upper-case hexadecimal digits.
wchar_t* UInt32ToHex8(uint32_t value, wchar_t* buffer);

}  // namespace cmn
