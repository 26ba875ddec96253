/*
 * Loads a log's settings from a JSON file in the application folder, writing a default file first
 * when none can be opened. LoadDebugLogSettings drives the rest: it reads the bytes, parses them,
 * has DebugLogSettingsFromJson fill the struct key by key, then makes the log folder and falls
 * back to one under the temporary folder when that fails. A result with applied still false tells
 * the caller that no settings were read. Text that does not parse counts as applied and yields the
 * defaults.
 */
#include "base_log/debug_log_settings.h"

#include <limits>
#include <memory>

#include "base/file_system.h"
#include "base/string_utils.h"
#include "base/system_utils.h"
#include "json/parsing_builder.h"
#include "json/value.h"

namespace {

const wchar_t* const kTestStreamId = L"TestLogStreamId";

// OpenFile hands out a raw pointer that the code here owns; FilePtr frees it on every return path.
struct FileDeleter {
  void operator()(fs::IFile* f) const { delete f; }
};
using FilePtr = std::unique_ptr<fs::IFile, FileDeleter>;

// The whole content, or "" when the size does not fit 32 bits or a byte is missing.
std::string ReadAll(fs::IFile& file) {
  uint64_t size = 0;
  if (!file.GetSize(&size) || size > std::numeric_limits<uint32_t>::max()) return {};
  std::string data(static_cast<size_t>(size), '\0');
  uint32_t done = 0;
  // An empty file skips the read and gives the same "" as a failure; LoadDebugLogSettings treats
  // both as no settings.
  if (size != 0 && (!file.Read(data.data(), static_cast<uint32_t>(size), &done) || done != size)) return {};
  return data;
}

// Reports nothing: the caller learns whether it worked by opening the file again.
void WriteDefaultFile(const std::wstring& path, const std::wstring& tempFolder) {
  std::string text = DefaultDebugLogSettingsText(tempFolder, {});
  fs::FSRef fsRef;
  FilePtr file(fsRef->OpenFile(path.c_str(), fs::OpenWrite | fs::OpenTruncate | fs::OpenNoFollow, 0));
  if (!file) return;
  uint32_t done = 0;
  file->Write(text.data(), static_cast<uint32_t>(text.size()), &done);
  file->Flush();
  file->Close();
}

// Makes every missing level of the folder, each private to this user; 0 when each level was made or
// was there, else the error of the first that could not be made.
uint32_t MakeFolderLevels(const std::wstring& folder) {
  fs::FSRef fsRef;
  // The search starts at 1 so that the root of an absolute path is not taken for an empty level.
  // For /tmp/prog.logs the levels are /tmp and then the whole path, because substr with npos
  // returns everything.
  for (size_t at = folder.find_first_of(L"/\\", 1);; at = folder.find_first_of(L"/\\", at + 1)) {
    const std::wstring level = folder.substr(0, at);
    // A level left by an earlier run is no error. A plain file in the middle of the path also
    // passes here, but making the level below it then fails.
    if (!fsRef->CreateDir(level.c_str(), 0700) && fsRef->GetLastError() != fs::kErrAlreadyExists)
      return fsRef->GetLastError();
    if (at == std::wstring::npos) return 0;
  }
}

}  // namespace

std::wstring DebugLogSettingsFilePath(const std::wstring& appFolder, const std::wstring& logName) {
  std::wstring path = appFolder + L"/" + logName + L".log_settings.json";
  cmn::NormalizePath(path);
  return path;
}

std::wstring MakeLogFolderAbsolute(const std::wstring& appFolder, const std::wstring& folder) {
  std::wstring result;
  if (folder.empty() || folder == L".")
    result = appFolder;
  else if (cmn::IsPathSeparator(folder.front()))
    result = folder;
  else
    result = cmn::AddTrailingSeparator(appFolder) + folder;
  cmn::NormalizePath(result);
  // A lone separator is the root and has to stay, or the path would become empty.
  if (result.size() > 1) cmn::RemoveTrailingSeparator(result);
  return result;
}

// Reads one element of LogStates, an object with exactly one key: {"A":1} gives A switched on. Any
// other shape, or an exception, gives the test id switched off, so one bad element does not lose
// the rest of the list.
std::pair<std::wstring, bool> LogStateFromJson(const JSON::Value& element) {
  try {
    if (element.GetType() == JSON::ValueType::Object && element.ObjectSize() == 1) {
      std::pair<std::wstring, bool> result;
      element.ForEachItem([&](const std::wstring& name, const JSON::Value& value) {
        // Only true and a nonzero integer switch a stream on; null, a text such as "yes" and other
        // types leave it off.
        bool on = false;
        if (value.GetType() == JSON::ValueType::Literal)
          on = value.GetLiteral() == JSON::LiteralTrue;
        else if (value.GetType() == JSON::ValueType::Integer)
          on = value.GetInt64() != 0;
        result = {name, on};
      });
      return result;
    }
  } catch (const std::exception&) {
  }
  return {kTestStreamId, false};
}

// Each key falls back on its own, so a wrong type in one does not disturb the others. An empty
// value is accepted too and gives every default, which LoadDebugLogSettings uses to find the
// default folder.
DebugLogSettings DebugLogSettingsFromJson(const JSON::Value& json, const std::wstring& appFolder,
                                          const std::wstring& logName, const std::wstring& tempFolder) {
  DebugLogSettings s;
  s.applied = true;
  std::wstring folder = json.GetWStringOr(L"LogFolderPath", tempFolder);
  // An empty text means the application folder, as "." does (a lone "/" would be the root).
  if (folder.empty()) folder = L".";
  cmn::AppendSeparator(folder);
  // For "." the folder part is ./prog.logs, which becomes /app/prog.logs once it is joined to /app
  // and normalized.
  s.logFolder = MakeLogFolderAbsolute(appFolder, folder + logName + L".logs");

  s.logSegmentSize = json.GetUInt64Or(L"LogSegmentSize", s.logSegmentSize);
  s.totalBytesLimit = json.GetUInt64Or(L"TotalBytesLimit", s.totalBytesLimit);
  s.maxDaysKeepAlive = json.GetUInt32Or(L"MaxDaysKeepAlive", s.maxDaysKeepAlive);
  s.loggingLevel = json.GetInt32Or(L"LoggingLevel", s.loggingLevel);
  s.timeLogging = json.GetBoolOr(L"TimeLogging", s.timeLogging);
  s.threadIdLogging = json.GetBoolOr(L"ThreadIdLogging", s.threadIdLogging);
  s.useFilesFilter = json.GetBoolOr(L"UseFilesFilter", s.useFilesFilter);
  s.entriesPerMinute = json.GetUInt32Or(L"EntriesPerMinute", s.entriesPerMinute);
  s.writeToDisk = json.GetBoolOr(L"WriteToDisk", s.writeToDisk);
  s.stackDumpInDebug = json.GetBoolOr(L"StackDumpInDebug", s.stackDumpInDebug);

  // Filled inside the try but assigned after it, so states read before an exception are kept.
  std::vector<std::pair<std::wstring, bool>> states;
  try {
    const JSON::Value* array =
        json.GetType() == JSON::ValueType::Object ? json.FindItem(L"LogStates") : nullptr;
    if (array && array->GetType() == JSON::ValueType::Array) {
      for (size_t i = 0; i < array->ArraySize(); ++i) {
        auto state = LogStateFromJson((*array)[i]);
        // An element whose only key is empty is dropped; order and repeated ids are kept.
        if (!state.first.empty()) states.push_back(std::move(state));
      }
    }
  } catch (const std::exception&) {
  }
  s.logStates = std::move(states);
  return s;
}

// LoadDebugLogSettings reads this text back right after writing it, so on a first run these values
// take effect and not the struct's own defaults.
std::string DefaultDebugLogSettingsText(const std::wstring& tempFolder,
                                        const std::map<std::wstring, bool>& switches) {
  JSON::Value v;
  v[L"LogFolderPath"] = tempFolder;
  v[L"LogSegmentSize"] = static_cast<int64_t>(1048576);
  v[L"TotalBytesLimit"] = static_cast<int64_t>(31457280);
  v[L"MaxDaysKeepAlive"] = 30;
  v[L"LoggingLevel"] = 2;
  v[L"TimeLogging"] = true;
  v[L"ThreadIdLogging"] = true;
  v[L"UseFilesFilter"] = true;
  v[L"EntriesPerMinute"] = 10000;
  v[L"WriteToDisk"] = true;
  JSON::Value& states = v[L"LogStates"];
  states.MakeArray();
  if (switches.empty()) {
    states[0][kTestStreamId] = false;
  } else {
    int i = 0;
    for (const auto& [id, on] : switches) states[i++][std::wstring_view(id)] = on;
  }
  return cmn::WideToUtf8(v.ToString());
}

DebugLogSettings LoadDebugLogSettings(const std::wstring& appFolder, const std::wstring& logName,
                                      const std::wstring& tempFolder) {
  std::wstring path = DebugLogSettingsFilePath(appFolder, logName);
  fs::FSRef fsRef;
  FilePtr file(fsRef->OpenFile(path.c_str(), fs::OpenRead, 0));
  if (!file) {
    WriteDefaultFile(path, tempFolder);
    file.reset(fsRef->OpenFile(path.c_str(), fs::OpenRead, 0));
    if (!file) return {};
  }
  std::string content = ReadAll(*file);
  file.reset();
  // Stops before any folder is made, with applied still false.
  if (content.empty()) return {};

  JSON::Value json;
  // Clearing makes broken text give every default, whatever the parser had already stored.
  if (!JSON::ParseUtf8Text(content, json)) json.Clear();
  DebugLogSettings s = DebugLogSettingsFromJson(json, appFolder, logName, tempFolder);
  if (const uint32_t error = MakeFolderLevels(s.logFolder)) {
    const DebugLogSettings defaults = DebugLogSettingsFromJson(JSON::Value(), appFolder, logName, tempFolder);
    // GetParentPath takes off the last level, prog.logs, so the notice names the folder as it was
    // configured.
    s.folderNotice = L"Log folder " + cmn::GetParentPath(s.logFolder) + L" cannot be made (" +
                     cmn::GetSystemErrorText(error) + L"), the log goes to " + defaults.logFolder;
    s.logFolder = defaults.logFolder;
    // Makes one level only, so tempFolder itself has to exist.
    fsRef->CreateDir(s.logFolder.c_str(), 0700);
  }
  return s;
}
