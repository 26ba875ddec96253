#include "base/whole_file.h"

#include <cstring>
#include <limits>
#include <memory>

#include "base/file_system.h"
#include "base/string_utils.h"

namespace fs {
namespace {

std::wstring Quoted(const wchar_t* label, const wchar_t* path) {
  std::wstring t(label);
  t += L"\"";
  t += path ? path : L"";
  t += L"\"";
  return t;
}

struct FileCloser {
  void operator()(IFile* f) const { delete f; }
};
using FilePtr = std::unique_ptr<IFile, FileCloser>;

}  // namespace

ErrInfo ReadWholeFile(const wchar_t* path, std::string& data) {
  ErrInfo err = ERR_INFO_HERE("fs::ReadWholeFile");
  FSRef fsRef;
  IFS* fs = fsRef.Get();
  data.clear();
  FilePtr file(fs->OpenFile(path, OpenRead, 0));
  if (!file) {
    err.SetError(fs->GetLastError(), Quoted(L"open error: file ", path));
    return err;
  }
  uint64_t size = 0;
  if (!file->GetSize(&size)) {
    err.SetError(file->GetLastError(), Quoted(L"getsize error: file ", path));
    return err;
  }
  if (size > std::numeric_limits<uint32_t>::max()) {
    // One read carries a 32-bit count: a larger file cannot be read whole.
    err.SetError(EFBIG, Quoted(L"read error: file ", path));
    return err;
  }
  data.resize(static_cast<size_t>(size));
  if (size != 0) {
    uint32_t done = 0;
    if (!file->Read(data.data(), static_cast<uint32_t>(size), &done) || done != size) {
      err.SetError(file->GetLastError(), Quoted(L"read error: file ", path));
      return err;
    }
    data.resize(done);
  }
  return err;
}

ErrInfo ReadWholeFile(const std::wstring& path, std::string& data) {
  return ReadWholeFile(path.c_str(), data);
}

ErrInfo ReadTextFile(const wchar_t* path, std::wstring& text) {
  std::string data;
  ErrInfo err = ReadWholeFile(path, data);
  text = cmn::Utf8ToWide(data);
  return err;
}

ErrInfo ReadTextFile(const std::wstring& path, std::wstring& text) {
  return ReadTextFile(path.c_str(), text);
}

ErrInfo WriteToFile(const wchar_t* path, const char* data, size_t size, bool truncate, bool flush) {
  ErrInfo err = ERR_INFO_HERE("fs::WriteToFile");
  FSRef fsRef;
  IFS* fs = fsRef.Get();
  FilePtr file(fs->OpenFile(path, truncate ? (OpenWrite | OpenTruncate) : OpenWrite, 0));
  if (!file) {
    err.SetError(fs->GetLastError(), Quoted(L"open error: file ", path));
    return err;
  }
  if (!truncate && !file->Seek(0, 2)) {
    err.SetError(file->GetLastError(), Quoted(L"SetPointer error: file ", path));
    return err;
  }
  if (size > std::numeric_limits<uint32_t>::max()) {
    err.SetError(EFBIG, Quoted(L"write error: file ", path));
    return err;
  }
  uint32_t done = 0;
  if (!file->Write(data, static_cast<uint32_t>(size), &done) || done != size) {
    err.SetError(file->GetLastError(), Quoted(L"write error: file ", path));
    return err;
  }
  if (flush && !file->Flush()) {
    err.SetError(file->GetLastError(), Quoted(L"flush error: file ", path));
    return err;
  }
  return err;
}

ErrInfo WriteToFile(const wchar_t* path, const char* data, size_t size) {
  return WriteToFile(path, data, size, true, true);
}

ErrInfo WriteToFile(const wchar_t* path, const std::string& data) {
  return WriteToFile(path, data.data(), data.size(), true, true);
}

ErrInfo WriteToFile(const wchar_t* path, const char* text) {
  return WriteToFile(path, text, text ? std::strlen(text) : 0, true, true);
}

ErrInfo WriteTextFile(const wchar_t* path, const wchar_t* text) {
  std::string utf8 = cmn::WideToUtf8(std::wstring_view(text ? text : L""));
  return WriteToFile(path, utf8.c_str());
}

ErrInfo WriteTextFile(const wchar_t* path, const std::wstring& text) {
  return WriteTextFile(path, text.c_str());
}

ErrInfo WriteTextFile(const std::wstring& path, const std::wstring& text) {
  return WriteTextFile(path.c_str(), text.c_str());
}

}  // namespace fs
