#pragma once
// Whole-file read and write through the file-system layer; failures come back as OS-error
// ErrInfo values ("open error: file "<path>"" and the like).
#include <cstddef>
#include <string>

#include "base/err_info.h"

namespace fs {

// data becomes the exact bytes of the file.
ErrInfo ReadWholeFile(const wchar_t* path, std::string& data);
ErrInfo ReadWholeFile(const std::wstring& path, std::string& data);

// The file's bytes converted from UTF-8; no byte-order mark is removed. Empty after a failure.
ErrInfo ReadTextFile(const wchar_t* path, std::wstring& text);
ErrInfo ReadTextFile(const std::wstring& path, std::wstring& text);

// Writes size bytes: truncating (create or replace) or appending (create when missing), then
// optionally flushes them to the device.
ErrInfo WriteToFile(const wchar_t* path, const char* data, size_t size, bool truncate, bool flush);
// Truncate and flush.
ErrInfo WriteToFile(const wchar_t* path, const char* data, size_t size);
ErrInfo WriteToFile(const wchar_t* path, const std::string& data);
ErrInfo WriteToFile(const wchar_t* path, const char* text);

// The text up to its first NUL as UTF-8, truncating and flushing; no byte-order mark.
ErrInfo WriteTextFile(const wchar_t* path, const wchar_t* text);
ErrInfo WriteTextFile(const wchar_t* path, const std::wstring& text);
ErrInfo WriteTextFile(const std::wstring& path, const std::wstring& text);

}  // namespace fs
