#pragma once
// The debug log settings file "<log name>.log_settings.json" beside the program: read once when
// the process log is made; a missing file is written with the defaults.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base_log/debug_log.h"

namespace JSON {
class Value;
}

// What the settings file decides, with the defaults of a missing or unusable key.
struct DebugLogSettings : DebugLogOptions {
  std::wstring logFolder;  // the log's own folder ("<LogFolderPath>/<log name>.logs")
  // Stream switches in file order; a later element with the same id wins.
  std::vector<std::pair<std::wstring, bool>> logStates;
  // False when the file was empty or unreadable: nothing above was applied.
  bool applied = false;
  // Set when "LogFolderPath" could not be made and the log went to the default folder instead: the
  // one line that says so (for stderr and the log).
  std::wstring folderNotice;
};

// "<appFolder>/<logName>.log_settings.json", normalised.
std::wstring DebugLogSettingsFilePath(const std::wstring& appFolder, const std::wstring& logName);

// Folder rule: "" or "." is the application folder, an absolute path is used unchanged, anything
// else is appended to the application folder; then normalised without a trailing separator.
std::wstring MakeLogFolderAbsolute(const std::wstring& appFolder, const std::wstring& folder);

// Reads the settings of a parsed file (an unusable value keeps its default). The log folder is
// made from "LogFolderPath" (default tempFolder), the log name and ".logs", absolute against
// appFolder; it is not created here.
DebugLogSettings DebugLogSettingsFromJson(const JSON::Value& json, const std::wstring& appFolder,
                                          const std::wstring& logName, const std::wstring& tempFolder);

// One "LogStates" element: an object with exactly one member gives {name, value is true or a
// non-zero integer}; anything else gives {"TestLogStreamId", false}.
std::pair<std::wstring, bool> LogStateFromJson(const JSON::Value& element);

// The compact one-line text a new settings file gets; switches empty: {"TestLogStreamId": false}.
std::string DefaultDebugLogSettingsText(const std::wstring& tempFolder,
                                        const std::map<std::wstring, bool>& switches);

// Opens the file; when missing writes the default file and opens it again; reads and parses it.
// Returns settings with applied = false when the content is empty or unreadable. A missing
// "LogFolderPath" is made (each new level private); one that cannot be made gives way to the default
// folder under tempFolder, with folderNotice set.
DebugLogSettings LoadDebugLogSettings(const std::wstring& appFolder, const std::wstring& logName,
                                      const std::wstring& tempFolder);
