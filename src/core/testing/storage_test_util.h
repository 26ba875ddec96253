#pragma once
// File helpers for the storage filer tests.

#include "base_testing/temp_folder.h"
#include "core/key_storage.h"
#include "core/key_storage_filer.h"
#include "testing/test_records.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace CoreTest {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// File name -> bytes of every regular file directly in the folder.
inline std::map<std::string, std::string> FolderFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.is_regular_file()) files[e.path().filename().string()] = ReadFile(e.path().string());
  return files;
}

inline std::string NumRecordText(const std::string& key, int n) {
  return "{\"key\":\"" + key + "\",\"type\":\"TestNumber\",\"value\":{\"N\":" + std::to_string(n) + "}}";
}

inline std::string NumFileName(const std::string& key) { return "TestNumber-" + key + ".json"; }

// One whole generation of number records: main files and mirrors alike, the marker clear.
inline void WriteGeneration(const testing_support::TempFolder& dir, const std::map<std::string, int>& values) {
  std::filesystem::create_directories(dir.File("copy"));
  for (const auto& [key, n] : values) {
    WriteFile(dir.File(NumFileName(key)), NumRecordText(key, n));
    WriteFile(dir.File("copy/" + NumFileName(key)), NumRecordText(key, n));
  }
  WriteFile(dir.File("copy/_transaction.state"), Storage::kTransactionOffText);
}

// Key -> N of every number value in the storage.
inline std::map<std::wstring, int> Numbers(Storage::IKeyStorage& s) {
  std::map<std::wstring, int> out;
  s.ForEachValue([&](const std::wstring& k, Storage::ValuePtr v) {
    out[k] = NumOf(v);
    return true;
  });
  return out;
}

}  // namespace CoreTest
