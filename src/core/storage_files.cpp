// On-disk form of a storage folder: batches written as transactions, loading with repair.

#include "core/storage_filer.h"

#include "base/dir.h"
#include "base/file_system.h"
#include "base/string_utils.h"
#include "base/time_utils.h"
#include "base/whole_file.h"
#include "core_log.h"
#include "json/parser.h"
#include "json/value.h"
#include "storage_file_io.h"

#include <cerrno>

namespace Storage {

namespace {

// Returns the replacement for a character that must not appear in a file name, or null when the
// character is used as it is. Escaping the slashes keeps a key from reaching into another folder.
const wchar_t* EscapeOf(wchar_t c) {
  switch (c) {
    case L'"':
      return L".q";
    case L'%':
      return L".P";
    case L'\'':
      return L".a";
    case L'*':
      return L".A";
    case L',':
      return L".c";
    case L'/':
      return L".S";
    case L':':
      return L".C";
    case L';':
      return L".s";
    case L'?':
      return L".Q";
    case L'\\':
      return L".B";
    case L'^':
      return L".u";
    case L'`':
      return L".b";
    case L'~':
      return L".T";
    default:
      return nullptr;
  }
}

void AppendEscaped(std::wstring& out, const std::wstring& text) {
  for (wchar_t c : text) {
    if (const wchar_t* e = EscapeOf(c))
      out += e;
    else
      out += c;
  }
}

std::wstring CopyFolder(const std::wstring& folder) {
  return cmn::AddTrailingSeparator(cmn::CombinePaths(folder, kCopyFolderName));
}

std::wstring MarkerPath(const std::wstring& folder) {
  return cmn::CombinePaths(CopyFolder(folder), kTransactionFileName);
}

int64_t Ticks(bool on) { return on ? int64_t(cmn::GetPerfCounter()) : 0; }

std::shared_ptr<fs::Dir::Set> ListFiles(const std::wstring& folder, const std::wstring& pattern) {
  fs::DirSetMatching listing(folder, pattern, fs::Dir::Files);
  return listing.GetEntries();
}

// The marker tells the next load which set of files to believe: on means the main files may be
// half written, off means they are complete.
void WriteMarker(const std::wstring& folder, bool on, const wchar_t* failureText) {
  ErrInfo err = detail::WritePrivateFile(MarkerPath(folder), on ? kTransactionOnText : kTransactionOffText);
  if (!err.IsOk()) err.AddErrorText(failureText);
}

}  // namespace

// For type "TestNumber" and key "a/b:c" the name is "TestNumber-a.Sb.Cc.json". The same name
// serves the main folder and the copy folder, which is how the two files of a record are paired.
// Changing the escapes would detach records already on disk from their keys.
std::wstring MakeValueFileName(const std::wstring& typeId, const std::wstring& key) {
  std::wstring name;
  name.reserve(typeId.size() + key.size() + 8);
  AppendEscaped(name, typeId);
  name += L'-';
  AppendEscaped(name, key);
  name += L".json";
  return name;
}

void KeyStorageFiler::RunHook(size_t step) {
  if (_timing.TransactionHook) _timing.TransactionHook(step);
}

void KeyStorageFiler::WriteBatch(const Queue& batch) {
  // Read once, so that each timer's Start and Step stay paired even if statistics are switched
  // while a batch is being written.
  const bool timed = _statisticsOn;
  if (timed) _writeTotal.Start(Ticks(true));
  std::shared_ptr<const std::wstring> groupFolder;
  std::vector<WriteItem> items;
  // Ends the current group as one transaction. It does nothing for an empty group, so neither the
  // first folder nor a group whose items were all skipped touches the marker.
  auto flush = [&] {
    if (groupFolder && !items.empty()) WriteTransaction(*groupFolder, items);
    items.clear();
  };
  for (const auto& [pending, value] : batch) {
    const std::wstring& folder = pending.folder ? *pending.folder : std::wstring();
    // Only neighbouring entries of the same folder share a transaction. A batch ordered A, A, B, A
    // gives three transactions, and the order of the writes is kept.
    if (!groupFolder || *groupFolder != folder) {
      flush();
      groupFolder = pending.folder;
    }
    const std::wstring name = MakeValueFileName(pending.typeId, pending.key);
    // The text starts empty, and an empty text means deletion to WriteValue. A queue entry without
    // a value therefore deletes both files of its key.
    WriteItem item{cmn::CombinePaths(folder, name), cmn::CombinePaths(CopyFolder(folder), name), {}};
    if (value) {
      if (timed) _serialize.Start(Ticks(true));
      item.text = value->ToRecordText(&pending.key);
      if (timed) _serialize.Step(Ticks(true));
      if (item.text.empty()) {
        // An empty text would read as a deletion: the files keep the previous record.
        ERR_INFO_HERE("Storage::KeyStorageFiler::WriteBatch")
            .SetErrorText(L"Cannot serialize Storage item, its files are kept: " + name);
        continue;
      }
    }
    items.push_back(std::move(item));
  }
  flush();
  if (timed) _writeTotal.Step(Ticks(true));
}

// Writes the main files under a raised marker and the mirrors after it is lowered, so that at each
// moment one of the two sets is complete. A stop during the first loop leaves the marker on and
// the untouched mirrors are used; a stop during the second leaves it off and the main files are
// used. Changing the order of these steps breaks that guarantee.
void KeyStorageFiler::WriteTransaction(const std::wstring& folder, const std::vector<WriteItem>& items) {
  size_t step = 0;
  // Steps are numbered through the transaction for the hook. With two items, 0 comes before the
  // marker is raised, 1 and 2 before the main files, 3 before it is lowered, 4 and 5 before the
  // mirrors, and 6 at the end.
  RunHook(step++);
  WriteMarker(folder, true, L"Error writing transaction state file (on)");
  for (const WriteItem& item : items) {
    RunHook(step++);
    WriteValue(item.mainPath, item.text);
  }
  // New and deleted names must be durable before the marker declares the main files complete.
  detail::SyncFolder(folder);
  RunHook(step++);
  WriteMarker(folder, false, L"Error writing transaction state file (off)");
  for (const WriteItem& item : items) {
    RunHook(step++);
    WriteValue(item.mirrorPath, item.text);
  }
  // Makes new and deleted mirror names durable before the next transaction relies on the mirrors
  // as its fallback.
  detail::SyncFolder(CopyFolder(folder));
  RunHook(step);
}

void KeyStorageFiler::WriteValue(const std::wstring& path, const std::string& text) {
  const bool timed = _statisticsOn;
  if (!text.empty()) {
    if (timed) _writeFile.Start(Ticks(true));
    ErrInfo err = detail::WritePrivateFile(path, text);
    if (timed) _writeFile.Step(Ticks(true));
    if (!err.IsOk()) err.AddErrorText(L"Error writing Storage item");
    return;
  }
  if (timed) _delFile.Start(Ticks(true));
  fs::FSRef fs;
  const bool deleted = fs->DeleteFile(path.c_str());
  // The error code is fetched right after the deletion, before the timer calls could replace it.
  const uint32_t code = deleted ? 0 : fs->GetLastError();
  if (timed) _delFile.Step(Ticks(true));
  if (!deleted)
    ERR_INFO_HERE("Storage::KeyStorageFiler::_WriteValue")
        .SetError(code, L"Error deleting Storage item: " + path);
}

void KeyStorageFiler::DeleteValueFiles(const std::wstring& folder) {
  fs::FSRef fs;
  // The pattern is anchored at the end, so the ".json.err" files kept for diagnosis and the
  // transaction marker are left alone.
  const auto files = ListFiles(folder, L".*\\.json$");
  for (const std::wstring& path : *files) fs->DeleteFile(path.c_str());
  detail::SyncFolder(folder);
}

// Picks the set of files to believe, loads each record from it with the other set as fallback, and
// brings both sets into line. A record unreadable in both places makes the result false, but the
// remaining records are still loaded.
bool KeyStorageFiler::LoadStorageFolder(const std::wstring& folderIn,
                                        const std::shared_ptr<IKeyStorage>& storage) {
  std::wstring folder = folderIn;
  cmn::NormalizePath(folder);
  cmn::AppendSeparator(folder);
  const std::wstring copy = CopyFolder(folder);
  fs::FSRef fs;
  // On later starts the folder exists already, so the result is not looked at.
  fs->CreateDir(cmn::CombinePaths(folder, kCopyFolderName).c_str(), 0700);

  std::wstring primary = folder, secondary = copy;
  JSON::Value marker;
  const bool markerRead = JSON::ParseFile(MarkerPath(folder), marker);
  // A raised marker means that the last transaction stopped among the main files. Swapping the
  // roles makes the mirrors primary, which undoes the whole transaction, including files it had
  // newly created.
  if (markerRead && marker.GetBoolOr(L"transaction", false)) {
    WriteMarker(folder, false, L"Error restoring transaction state file (off)");
    // From here on "primary" is the copy folder, and the repairs below overwrite the main files
    // from it.
    std::swap(primary, secondary);
  } else if (!markerRead) {
    // Without a readable marker, as in a new folder, the main files are taken as primary and a
    // fresh marker is written for the next start.
    WriteMarker(folder, false, L"Error restoring transaction state file (off)");
    const auto leftOvers = ListFiles(copy, L".*\\.json.copy$");
    for (const std::wstring& path : *leftOvers) fs->DeleteFile(path.c_str());
  }

  const auto primaryFiles = ListFiles(primary, L".*\\.json$");
  const auto secondaryFiles = ListFiles(secondary, L".*\\.json$");
  bool result = true;
  // Holds bare names, because the same record has a different path in each folder.
  fs::Dir::Set primaryNames;
  for (const std::wstring& path : *primaryFiles) {
    const std::wstring name = cmn::GetLastPathComponent(path);
    primaryNames.insert(name);
    if (!ReadValueFileWithCopy(path, cmn::CombinePaths(secondary, name), storage)) result = false;
  }
  // A name found only in the secondary set is a record that the primary set does not have, for
  // example one whose deletion had not yet reached the mirror. Keeping it would let it return as
  // soon as the roles are swapped.
  for (const std::wstring& path : *secondaryFiles)
    if (!primaryNames.count(cmn::GetLastPathComponent(path))) fs->DeleteFile(path.c_str());
  detail::SyncFolder(folder);
  detail::SyncFolder(copy);
  return result;
}

bool KeyStorageFiler::ReadValueFileWithCopy(const std::wstring& mainPath, const std::wstring& copyPath,
                                            const std::shared_ptr<IKeyStorage>& storage) {
  std::string textP, textS;
  const bool okP = ReadTextFromFile(mainPath, textP);
  const bool okS = ReadTextFromFile(copyPath, textS);
  // Compares the texts before either is parsed, so a healthy pair costs no write. A missing or
  // empty file on one side counts as a difference and is restored.
  const bool same = okP == okS && textP == textS;
  // The first text that parses wins, and LoadValue has then already been called with it. The copy
  // is therefore not parsed at all when the main text is good, even if the two differ.
  if (okP && ReadKeyValueFromStringToStorage(mainPath, textP, storage)) {
    if (!same) {
      ErrInfo err = detail::WritePrivateFile(copyPath, textP);
      if (!err.IsOk()) {
        Core::detail::LogWriteAlways(L"Error restoring Storage file copy. file:" +
                                     cmn::GetLastPathComponent(copyPath) + L" err:" +
                                     err.ToStringNoLocation());
        // A failed repair is only logged: the value has been loaded, so the record still counts as
        // read.
        err.SetChecked();
      }
    }
    return true;
  }
  if (okS && ReadKeyValueFromStringToStorage(copyPath, textS, storage)) {
    if (!same) {
      ErrInfo err = detail::WritePrivateFile(mainPath, textS);
      if (!err.IsOk()) {
        Core::detail::LogWriteAlways(L"Error restoring Storage file from copy. file:" +
                                     cmn::GetLastPathComponent(mainPath) + L" err:" +
                                     err.ToStringNoLocation());
        err.SetChecked();
      }
    }
    return true;
  }
  Core::detail::LogWriteAlways(L"Error reading Storage file and file copy. file:" +
                               cmn::GetLastPathComponent(mainPath));
  return false;
}

bool KeyStorageFiler::ReadTextFromFile(const std::wstring& path, std::string& text) {
  ErrInfo err = fs::ReadWholeFile(path, text);
  if (!err.IsOk()) return false;
  if (!text.empty()) return true;
  ERR_INFO_HERE("Storage::KeyStorageFiler::_ReadTextFromFromFile")
      .SetErrorText(L"Cannot parse JSON file '" + path + L"' because its empty, removing it'");
  const std::wstring errPath = path + L".err";
  ErrInfo written = detail::WritePrivateFile(errPath, std::string());
  if (written.IsOk()) {
    fs::FSRef fs;
    fs->DeleteFile(path.c_str());
  } else {
    Core::detail::LogWriteAlways(L"Error writing empty storage error file. file:" +
                                 cmn::GetLastPathComponent(errPath) + L" err:" +
                                 written.ToStringNoLocation());
    written.SetChecked();
  }
  return false;
}

bool KeyStorageFiler::ReadKeyValueFromStringToStorage(const std::wstring& path, const std::string& text,
                                                      const std::shared_ptr<IKeyStorage>& storage) {
  std::wstring key;
  ValueBase* raw = ValueFromRecordText(text, &key);
  // LoadValue gets the key stored inside the record, not one derived from the file name. The
  // ValuePtr takes over the raw pointer.
  if (raw) {
    storage->LoadValue(key, ValuePtr(raw));
    return true;
  }
  ERR_INFO_HERE("Storage::KeyStorageFiler::_ReadKeyValueFromStringToStorage")
      .SetErrorText(L"Cannot parse JSON file '" + path + L"' because it contains syntax errors'");
  // Keeps the rejected text beside the original. The added suffix keeps the file from matching the
  // ".json" pattern on the next load.
  const std::wstring errPath = path + L".err";
  ErrInfo written = detail::WritePrivateFile(errPath, text);
  if (!written.IsOk()) {
    Core::detail::LogWriteAlways(L"Error writing Storage error file. file:" +
                                 cmn::GetLastPathComponent(errPath) + L" err:" +
                                 written.ToStringNoLocation());
    written.SetChecked();
  }
  return false;
}

}  // namespace Storage
