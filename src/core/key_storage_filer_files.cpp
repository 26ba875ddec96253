// On-disk form of a storage folder: batches written as transactions, loading with repair.

#include "core/key_storage_filer.h"

#include "base/dir.h"
#include "base/file_system.h"
#include "base/string_utils.h"
#include "base/time_utils.h"
#include "base/system_utils.h"
#include "base/whole_file.h"
#include "core_log.h"
#include "json/parsing_builder.h"
#include "json/value.h"

#include <cerrno>

namespace Storage {

namespace {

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

// Every entry bearing a record name, folders included, so that none of them is taken for absent.
// False when the folder cannot be listed.
bool ListRecordEntries(const std::wstring& folder, fs::Dir::Set& names, std::wstring& error) {
  fs::DirSetMatching listing(folder, L".*\\.json$", fs::Dir::Files | fs::Dir::Folders);
  if (listing.GetLastError() != int(fs::kErrNoMoreFiles)) {
    error = cmn::GetSystemErrorText(uint32_t(listing.GetLastError()));
    return false;
  }
  names.clear();
  for (const std::wstring& path : *listing.GetEntries()) names.insert(cmn::GetLastPathComponent(path));
  return true;
}

bool DeleteIfPresent(const std::wstring& path, uint32_t& code) {
  fs::FSRef fs;
  if (fs->DeleteFile(path.c_str())) return true;
  code = fs->GetLastError();
  return code == fs::kErrFileNotFound;
}

// The bytes of a regular record file that parses into a value of its own name; no log lines.
bool ReadUsableRecord(const std::wstring& path, std::string& text) {
  fs::RegularFileRead kind{};
  fs::ReadRegularFile(path, text, kMaxRecordBytes, false, &kind).SetChecked();
  if (kind != fs::RegularFileRead::Ok || text.empty()) return false;
  std::wstring key;
  std::unique_ptr<ValueBase> value(ValueFromWholeRecordText(text, &key));
  return value && MakeValueFileName(value->TypeId(), key) == cmn::GetLastPathComponent(path);
}

enum class MarkerState { Set, Clear, Unusable };

MarkerState ReadMarker(const std::wstring& folder) {
  std::string text;
  fs::RegularFileRead kind{};
  fs::ReadRegularFile(MarkerPath(folder), text, 4096, false, &kind).SetChecked();
  if (kind != fs::RegularFileRead::Ok) return MarkerState::Unusable;
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  JSON::Value marker;
  if (text.empty() || !JSON::ParseUtf8Text(text, marker)) return MarkerState::Unusable;
  return marker.GetBoolOr(L"transaction", false) ? MarkerState::Set : MarkerState::Clear;
}

// Renames an entry no batch could ever write to a free name the loader ignores, one line each, and
// writes the replacement record under the entry's name. False, logged, when it could not be moved or
// the replacement not written (the entry is then back where it was).
bool SetAside(const std::wstring& path, const std::string* replacement) {
  fs::FSRef fs;
  for (int n = 1; n <= 100; ++n) {
    const std::wstring aside = path + (n == 1 ? std::wstring(L".aside") : L".aside" + std::to_wstring(n));
    if (!fs->MoveFile(path.c_str(), aside.c_str(), 0)) {
      if (fs->GetLastError() == fs::kErrAlreadyExists) continue;
      Core::detail::LogWrite(0, L"Storage folder entry cannot be written nor set aside: " + path + L" err:" +
                                    cmn::GetSystemErrorText(fs->GetLastError()));
      return false;
    }
    if (replacement) {
      ErrInfo written = fs::WritePrivateFile(path, *replacement);
      if (!written.IsOk()) {
        // The name must not lose its entry: with the marker clear, a missing main file deletes the value.
        fs->MoveFile(aside.c_str(), path.c_str(), 0);
        Core::detail::LogWrite(0, L"Storage folder entry cannot be written nor replaced: " + path + L" err:" +
                                      written.ToStringNoLocation());
        written.SetChecked();
        return false;
      }
    }
    Core::detail::LogWrite(0,
                           L"Storage folder entry cannot be written, set aside: " + path + L" -> " + aside);
    return true;
  }
  Core::detail::LogWrite(0, L"Storage folder entry cannot be written nor set aside (no free name): " + path);
  return false;
}

// The line logged once for a storage folder that no write can change, empty while it can be written.
std::wstring ReadOnlyNotice(const std::wstring& folder) {
  for (const std::wstring& f : {folder, CopyFolder(folder)}) {
    const uint32_t code = fs::FolderWriteError(f);
    if (code == EROFS || code == EACCES || code == EPERM) {
      std::wstring bare = folder;
      cmn::RemoveTrailingSeparator(bare);
      return L"Storage is read-only, changes are kept in memory only: " + bare + L" (" +
             cmn::GetSystemErrorText(code) + L")";
    }
  }
  return {};
}

void KeepFirst(std::wstring* target, const std::wstring& text) {
  if (target && target->empty()) *target = text;
}

// What keeps an entry from giving its record, worded for the operator who must mend it.
std::wstring WhyUnusable(const std::wstring& path) {
  std::string text;
  fs::RegularFileRead kind{};
  fs::ReadRegularFile(path, text, kMaxRecordBytes, false, &kind).SetChecked();
  switch (kind) {
    case fs::RegularFileRead::Ok:
      break;
    case fs::RegularFileRead::Missing:
      return L"is missing";
    case fs::RegularFileRead::NotRegular:
      return fs::IsRealFolder(path) ? L"is a folder" : L"is not a regular file";
    case fs::RegularFileRead::TooLarge:
      return L"is above the bound of " + std::to_wstring(kMaxRecordBytes) + L" bytes";
    default:
      return L"cannot be read";
  }
  if (text.empty()) return L"is empty";
  std::wstring key;
  if (std::unique_ptr<ValueBase> value(ValueFromWholeRecordText(text, &key)); value)
    return L"holds the record of another name, " + MakeValueFileName(value->TypeId(), key);
  JSON::Value json;
  return JSON::ParseUtf8Text(text, json) ? L"is no record of a known type" : L"is not valid JSON";
}

}  // namespace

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

void KeyStorageFiler::RunFileHook(const std::wstring& path, bool deletion) {
  if (_timing.FileOperationHook) _timing.FileOperationHook(path, deletion);
}

bool KeyStorageFiler::WriteMarker(const std::wstring& folder, bool on, const wchar_t* failureText,
                                  std::wstring* error) {
  const std::wstring path = MarkerPath(folder);
  RunFileHook(path, false);
  ErrInfo err = fs::WritePrivateFile(path, on ? kTransactionOnText : kTransactionOffText);
  if (err.IsOk()) return true;
  err.AddErrorText(failureText);
  KeepFirst(error, err.ToStringNoLocation());
  return false;
}

void KeyStorageFiler::WriteBatch(const Queue& batch, Queue& failed, std::wstring& error) {
  const bool timed = _statisticsOn;
  if (timed) _writeTotal.Start(Ticks(true));
  std::shared_ptr<const std::wstring> groupFolder;
  std::vector<WriteItem> items;
  Queue::const_iterator groupBegin = batch.begin();
  auto flush = [&](Queue::const_iterator groupEnd) {
    DCHECK_RUN_ON(&_filerSequence);
    if (groupFolder && !items.empty() && !WriteTransaction(*groupFolder, items, error))
      failed.insert(groupBegin, groupEnd);
    items.clear();
    groupBegin = groupEnd;
  };
  for (auto it = batch.begin(); it != batch.end(); ++it) {
    const auto& [pending, value] = *it;
    const std::wstring& folder = pending.folder ? *pending.folder : std::wstring();
    if (!groupFolder || *groupFolder != folder) {
      flush(it);
      groupFolder = pending.folder;
    }
    const std::wstring name = MakeValueFileName(pending.typeId, pending.key);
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
  flush(batch.end());
  if (timed) _writeTotal.Step(Ticks(true));
}

bool KeyStorageFiler::WriteTransaction(const std::wstring& folder, const std::vector<WriteItem>& items,
                                       std::wstring& error) {
  if (StillReadOnly(folder, error) || !RunPendingRepair(folder, error)) return false;
  size_t step = 0;
  RunHook(step++);
  // Until the marker is set, no main file may change; after a failed main write the marker stays
  // set, so that loading rolls back to the mirrors.
  if (!WriteMarker(folder, true, L"Error writing transaction state file (on)", &error)) return false;
  for (const WriteItem& item : items) {
    RunHook(step++);
    if (!WriteValue(item.mainPath, item.text, error)) return false;
  }
  // New and deleted names must be durable before the marker declares the main files complete.
  fs::SyncFolder(folder).SetChecked();
  RunHook(step++);
  if (!WriteMarker(folder, false, L"Error writing transaction state file (off)", &error)) return false;
  for (const WriteItem& item : items) {
    RunHook(step++);
    if (!WriteValue(item.mirrorPath, item.text, error)) {
      // The mirrors must match the main files before the next batch may set the marker.
      os::MutexLock lock(_queueMutex);
      _pendingRepairs.emplace(folder, false);
      return false;
    }
  }
  fs::SyncFolder(CopyFolder(folder)).SetChecked();
  RunHook(step);
  return true;
}

bool KeyStorageFiler::WriteValue(const std::wstring& path, const std::string& text, std::wstring& error) {
  const bool timed = _statisticsOn;
  RunFileHook(path, text.empty());
  if (!text.empty()) {
    if (timed) _writeFile.Start(Ticks(true));
    ErrInfo err = fs::WritePrivateFile(path, text);
    if (timed) _writeFile.Step(Ticks(true));
    if (err.IsOk()) return true;
    err.AddErrorText(L"Error writing Storage item");
    KeepFirst(&error, err.ToStringNoLocation());
    return false;
  }
  if (timed) _delFile.Start(Ticks(true));
  uint32_t code = 0;
  // A file that is not there is already deleted (a key made and removed within one batch).
  const bool deleted = DeleteIfPresent(path, code);
  if (timed) _delFile.Step(Ticks(true));
  if (deleted) return true;
  ErrInfo err = ERR_INFO_HERE("Storage::KeyStorageFiler::_WriteValue");
  err.SetError(code, L"Error deleting Storage item: " + path);
  KeepFirst(&error, err.ToStringNoLocation());
  return false;
}

bool KeyStorageFiler::RunPendingRepair(const std::wstring& folder, std::wstring& error) {
  bool rollBack = false;
  {
    os::MutexLock lock(_queueMutex);
    auto it = _pendingRepairs.find(folder);
    if (it == _pendingRepairs.end()) return true;
    rollBack = it->second;
  }
  const bool done = rollBack ? RollBackFolder(folder, &error) && RollForwardFolder(folder, &error)
                             : RollForwardFolder(folder, &error);
  if (done) {
    os::MutexLock lock(_queueMutex);
    _pendingRepairs.erase(folder);
  }
  return done;
}

bool KeyStorageFiler::StillReadOnly(const std::wstring& folder, std::wstring& error) {
  {
    os::MutexLock lock(_queueMutex);
    if (!_readOnlyFolders.count(folder)) return false;
  }
  const std::wstring notice = ReadOnlyNotice(folder);
  os::MutexLock lock(_queueMutex);
  if (notice.empty()) {
    _readOnlyFolders.erase(folder);
    return false;
  }
  KeepFirst(&error, notice);
  return true;
}

bool KeyStorageFiler::RollBackFolder(const std::wstring& folder, std::wstring* error) {
  const std::wstring copy = CopyFolder(folder);
  fs::Dir::Set mains, mirrors;
  std::wstring listError;
  if (!ListRecordEntries(folder, mains, listError) || !ListRecordEntries(copy, mirrors, listError)) {
    KeepFirst(error, L"Cannot read Storage folder. folder:" + folder + L" err:" + listError);
    return false;
  }
  bool ok = true;
  for (const std::wstring& name : mirrors) {
    std::string text, mainText;
    const std::wstring mainPath = cmn::CombinePaths(folder, name);
    // An unusable mirror has nothing to give back; an entry that is not a regular file is never replaced.
    if (!ReadUsableRecord(cmn::CombinePaths(copy, name), text)) continue;
    if (mains.count(name) && !fs::IsRegularFile(mainPath)) continue;
    fs::RegularFileRead kind{};
    fs::ReadRegularFile(mainPath, mainText, kMaxRecordBytes, false, &kind).SetChecked();
    if (kind == fs::RegularFileRead::Ok && mainText == text) continue;
    RunFileHook(mainPath, false);
    ErrInfo err = fs::WritePrivateFile(mainPath, text);
    if (!err.IsOk()) {
      Core::detail::LogWriteAlways(L"Error restoring Storage file from copy. file:" + name + L" err:" +
                                   err.ToStringNoLocation());
      KeepFirst(error, err.ToStringNoLocation());
      err.SetChecked();
      ok = false;
    }
  }
  for (const std::wstring& name : mains) {
    const std::wstring mainPath = cmn::CombinePaths(folder, name);
    if (mirrors.count(name) || !fs::IsRegularFile(mainPath)) continue;
    RunFileHook(mainPath, true);
    uint32_t code = 0;
    if (!DeleteIfPresent(mainPath, code)) {
      ErrInfo err = ERR_INFO_HERE("Storage::KeyStorageFiler::RollBackFolder");
      err.SetError(code, L"Error deleting Storage item: " + mainPath);
      KeepFirst(error, err.ToStringNoLocation());
      ok = false;
    }
  }
  if (!ok) return false;
  fs::SyncFolder(folder).SetChecked();
  return WriteMarker(folder, false, L"Error restoring transaction state file (off)", error);
}

bool KeyStorageFiler::RollForwardFolder(const std::wstring& folder, std::wstring* error) {
  const std::wstring copy = CopyFolder(folder);
  fs::Dir::Set mains, mirrors;
  std::wstring listError;
  if (!ListRecordEntries(folder, mains, listError) || !ListRecordEntries(copy, mirrors, listError)) {
    KeepFirst(error, L"Cannot read Storage folder. folder:" + folder + L" err:" + listError);
    return false;
  }
  bool ok = true;
  auto restore = [&](const std::wstring& path, const std::string& text) {
    RunFileHook(path, false);
    ErrInfo err = fs::WritePrivateFile(path, text);
    if (err.IsOk()) return;
    KeepFirst(error, err.ToStringNoLocation());
    ok = false;
  };
  for (const std::wstring& name : mains) {
    const std::wstring mainPath = cmn::CombinePaths(folder, name), mirrorPath = cmn::CombinePaths(copy, name);
    std::string mainText, mirrorText;
    const bool mainOk = ReadUsableRecord(mainPath, mainText);
    const bool mirrorOk = ReadUsableRecord(mirrorPath, mirrorText);
    const bool mirrorWritable = !mirrors.count(name) || fs::IsRegularFile(mirrorPath);
    if (mainOk && !(mirrorOk && mirrorText == mainText) && mirrorWritable)
      restore(mirrorPath, mainText);
    else if (!mainOk && mirrorOk && fs::IsRegularFile(mainPath))
      restore(mainPath, mirrorText);
  }
  for (const std::wstring& name : mirrors) {
    const std::wstring mirrorPath = cmn::CombinePaths(copy, name);
    if (mains.count(name) || !fs::IsRegularFile(mirrorPath)) continue;
    RunFileHook(mirrorPath, true);
    uint32_t code = 0;
    if (!DeleteIfPresent(mirrorPath, code)) {
      KeepFirst(error, L"Error deleting Storage item: " + mirrorPath + L" err:" + cmn::GetSystemErrorText(code));
      ok = false;
    }
  }
  fs::SyncFolder(copy).SetChecked();
  return ok;
}

void KeyStorageFiler::DeleteValueFiles(const std::wstring& folder) {
  fs::FSRef fs;
  const auto files = ListFiles(folder, L".*\\.json$");
  for (const std::wstring& path : *files)
    if (fs::IsRegularFile(path)) fs->DeleteFile(path.c_str());
  fs::SyncFolder(folder).SetChecked();
}

bool KeyStorageFiler::LoadStorageFolder(const std::wstring& folderIn, const std::shared_ptr<IKeyStorage>& storage,
                                        std::wstring* failure) {
  if (failure) failure->clear();
  std::wstring folder = folderIn;
  cmn::NormalizePath(folder);
  cmn::AppendSeparator(folder);
  const std::wstring copy = CopyFolder(folder);
  fs::FSRef fs;
  std::wstring bare = folder;
  cmn::RemoveTrailingSeparator(bare);
  fs->CreateDir(bare.c_str(), 0700);
  std::wstring copyBare = copy;
  cmn::RemoveTrailingSeparator(copyBare);
  fs->CreateDir(copyBare.c_str(), 0700);
  // A folder no write can change is read as it stands: nothing is set aside or repaired now; the
  // repair runs before the first batch that finds the folder writable again.
  const std::wstring readOnly = ReadOnlyNotice(folder);
  const bool writable = readOnly.empty();
  if (!writable) {
    Core::detail::LogWriteAlways(readOnly);
    os::MutexLock lock(_queueMutex);
    _readOnlyFolders[folder] = readOnly;
  }
  // A mirror folder that is a file or a link is never followed: it goes aside and the main files load.
  // One missing on a read-only folder holds no mirrors.
  if (fs::IsRealFolder(folder) && fs::ProbeWritableFile(copyBare) != fs::WritableEntry::Missing &&
      !fs::IsRealFolder(copy)) {
    if (!writable || !SetAside(copyBare, nullptr)) {
      const std::wstring line = L"Storage mirror folder is not a folder and cannot be set aside: " + copyBare;
      Core::detail::LogWriteAlways(line);
      KeepFirst(failure, line);
      return false;
    }
    fs->CreateDir(copyBare.c_str(), 0700);
  }
  const bool haveCopy = fs::IsRealFolder(copy);

  // A folder that cannot be listed is a failed load, never an empty storage.
  fs::Dir::Set mains, mirrors;
  std::wstring listError;
  auto list = [&] {
    for (const std::wstring* f : std::initializer_list<const std::wstring*>{&folder, &copy}) {
      if (f == &copy && !haveCopy) continue;
      if (!ListRecordEntries(*f, f == &folder ? mains : mirrors, listError)) {
        const std::wstring line = L"Cannot read Storage folder. folder:" + *f + L" err:" + listError;
        Core::detail::LogWriteAlways(line);
        KeepFirst(failure, line);
        return false;
      }
    }
    return true;
  };
  if (!list()) return false;
  // An entry bearing a record's or the marker's name that no write can replace would fail every
  // later batch of this folder: it goes aside when its name then gets a record again (its own, or the
  // other side's), or when it is a mirror entry and no record at all (not a regular file, no main
  // entry). Otherwise it stays, and the load reports the record it cannot read: a main entry without
  // a mirror is the record's only trace, whatever kind of entry it is.
  bool setAside = false;
  auto setAsideIfUnwritable = [&](const std::wstring& path, const std::wstring& other, bool otherExists,
                                  bool main) {
    if (fs::ProbeWritableFile(path) != fs::WritableEntry::Unwritable) return;
    std::string text;
    const bool replaced = ReadUsableRecord(path, text) || ReadUsableRecord(other, text);
    if (!replaced && (otherExists || main || fs::IsRegularFile(path))) return;
    setAside = SetAside(path, replaced ? &text : nullptr) || setAside;
  };
  if (writable) {
    // The marker is written again below.
    if (fs::ProbeWritableFile(MarkerPath(folder)) == fs::WritableEntry::Unwritable)
      setAside = SetAside(MarkerPath(folder), nullptr) || setAside;
    for (const std::wstring& name : mains)
      setAsideIfUnwritable(cmn::CombinePaths(folder, name), cmn::CombinePaths(copy, name),
                           mirrors.count(name) != 0, true);
    for (const std::wstring& name : mirrors)
      setAsideIfUnwritable(cmn::CombinePaths(copy, name), cmn::CombinePaths(folder, name),
                           mains.count(name) != 0, false);
    if (setAside && !list()) return false;
  }

  // An interrupted batch is undone before anything else changes: main files first, the marker last.
  bool fromMirrors = false;
  const MarkerState marker = haveCopy ? ReadMarker(folder) : MarkerState::Unusable;
  if (marker == MarkerState::Set) {
    std::wstring error;
    if (!writable || !RollBackFolder(folder, &error)) {
      fromMirrors = true;
      os::MutexLock lock(_queueMutex);
      _pendingRepairs[folder] = true;
    }
    ListRecordEntries(folder, mains, listError);
  } else if (marker == MarkerState::Unusable && writable) {
    WriteMarker(folder, false, L"Error restoring transaction state file (off)", nullptr);
    const auto leftOvers = ListFiles(copy, L".*\\.json.copy$");
    for (const std::wstring& path : *leftOvers) {
      RunFileHook(path, true);
      fs->DeleteFile(path.c_str());
    }
  }

  // Rolled back, or never interrupted: the main files hold the generation and the mirrors follow
  // them. A rollback that could not be written leaves everything as it is and reads the mirrors.
  const std::wstring& primary = fromMirrors ? copy : folder;
  const std::wstring& secondary = fromMirrors ? folder : copy;
  const fs::Dir::Set& primaryNames = fromMirrors ? mirrors : mains;
  const fs::Dir::Set& secondaryNames = fromMirrors ? mains : mirrors;
  const bool repair = writable && !fromMirrors;
  bool repairFailed = false;
  size_t unreadable = 0;
  for (const std::wstring& name : primaryNames) {
    // Whatever bears a record's name must give it, from one side or the other: a folder with no
    // mirror beside it fails the load as a file that does not parse does.
    if (ReadValueFileWithCopy(cmn::CombinePaths(primary, name), cmn::CombinePaths(secondary, name), storage,
                              repair, writable, repairFailed))
      continue;
    if (unreadable++ == 0)
      KeepFirst(failure, L"record " + name + L": its file " + WhyUnusable(cmn::CombinePaths(folder, name)) +
                             L", its copy " + WhyUnusable(cmn::CombinePaths(copy, name)));
  }
  if (unreadable > 1 && failure)
    *failure += L" (and " + std::to_wstring(unreadable - 1) + L" more, see the log)";
  if (repair) {
    for (const std::wstring& name : secondaryNames) {
      const std::wstring path = cmn::CombinePaths(secondary, name);
      if (primaryNames.count(name) || !fs::IsRegularFile(path)) continue;
      RunFileHook(path, true);
      uint32_t code = 0;
      if (!DeleteIfPresent(path, code)) repairFailed = true;
    }
    fs::SyncFolder(folder).SetChecked();
    fs::SyncFolder(copy).SetChecked();
  }
  if (repairFailed || (!writable && !fromMirrors)) {
    os::MutexLock lock(_queueMutex);
    _pendingRepairs.emplace(folder, false);
  }
  return unreadable == 0;
}

bool KeyStorageFiler::ReadValueFileWithCopy(const std::wstring& mainPath, const std::wstring& copyPath,
                                            const std::shared_ptr<IKeyStorage>& storage, bool repair,
                                            bool sideFiles, bool& repairFailed) {
  std::string textP, textS;
  const bool okP = ReadTextFromFile(mainPath, textP, sideFiles);
  const bool okS = ReadTextFromFile(copyPath, textS, sideFiles);
  const bool same = okP == okS && textP == textS;
  // Overwrites an unusable or differing copy; an entry that is not a regular file stays as it is.
  auto restore = [&](const std::wstring& path, const std::string& text, const wchar_t* line) {
    if (same || !repair) return;
    fs::RegularFileRead kind{};
    std::string probe;
    fs::ReadRegularFile(path, probe, 0, false, &kind).SetChecked();
    ErrInfo err;
    if (kind == fs::RegularFileRead::NotRegular) {
      err = ERR_INFO_HERE("Storage::KeyStorageFiler::ReadValueFileWithCopy");
      err.SetErrorText(L"not a regular file, left alone: " + path);
    } else {
      RunFileHook(path, false);
      err = fs::WritePrivateFile(path, text);
    }
    if (err.IsOk()) return;
    Core::detail::LogWriteAlways(line + cmn::GetLastPathComponent(path) + L" err:" + err.ToStringNoLocation());
    err.SetChecked();
    if (kind != fs::RegularFileRead::NotRegular) repairFailed = true;
  };
  if (okP && ReadKeyValueFromStringToStorage(mainPath, textP, storage, sideFiles)) {
    restore(copyPath, textP, L"Error restoring Storage file copy. file:");
    return true;
  }
  if (okS && ReadKeyValueFromStringToStorage(copyPath, textS, storage, sideFiles)) {
    restore(mainPath, textS, L"Error restoring Storage file from copy. file:");
    return true;
  }
  Core::detail::LogWriteAlways(L"Error reading Storage file and file copy. file:" +
                               cmn::GetLastPathComponent(mainPath));
  return false;
}

bool KeyStorageFiler::ReadTextFromFile(const std::wstring& path, std::string& text, bool sideFile) {
  fs::RegularFileRead kind{};
  ErrInfo err = fs::ReadRegularFile(path, text, kMaxRecordBytes, false, &kind);
  if (!err.IsOk()) {
    // A file not written yet (a mirror after a kill) is no error; the loader falls back on its own.
    if (kind == fs::RegularFileRead::Missing) err.SetChecked();
    return false;
  }
  if (!text.empty()) return true;
  // The empty file stays until the mirror's text replaces it, so that a crash cannot lose the key.
  ERR_INFO_HERE("Storage::KeyStorageFiler::_ReadTextFromFromFile")
      .SetErrorText(L"Cannot parse JSON file '" + path + L"' because its empty, removing it'");
  if (!sideFile) return false;
  const std::wstring errPath = path + L".err";
  RunFileHook(errPath, false);
  ErrInfo written = fs::WritePrivateFile(errPath, std::string());
  if (!written.IsOk()) {
    Core::detail::LogWriteAlways(L"Error writing empty storage error file. file:" +
                                 cmn::GetLastPathComponent(errPath) + L" err:" +
                                 written.ToStringNoLocation());
    written.SetChecked();
  }
  return false;
}

bool KeyStorageFiler::ReadKeyValueFromStringToStorage(const std::wstring& path, const std::string& text,
                                                      const std::shared_ptr<IKeyStorage>& storage,
                                                      bool sideFile) {
  std::wstring key;
  std::unique_ptr<ValueBase> value(ValueFromWholeRecordText(text, &key));
  // A record stands only under its own name: a copied or renamed file would load another key.
  if (value && MakeValueFileName(value->TypeId(), key) == cmn::GetLastPathComponent(path)) {
    storage->LoadValue(key, ValuePtr(value.release()));
    return true;
  }
  ERR_INFO_HERE("Storage::KeyStorageFiler::_ReadKeyValueFromStringToStorage")
      .SetErrorText(L"Cannot parse JSON file '" + path + L"' because it contains syntax errors'");
  if (!sideFile) return false;
  // One side file per record name, the newest; the text is already within the record bound.
  const std::wstring errPath = path + L".err";
  RunFileHook(errPath, false);
  ErrInfo written = fs::WritePrivateFile(errPath, text);
  if (!written.IsOk()) {
    Core::detail::LogWriteAlways(L"Error writing Storage error file. file:" +
                                 cmn::GetLastPathComponent(errPath) + L" err:" +
                                 written.ToStringNoLocation());
    written.SetChecked();
  }
  return false;
}

}  // namespace Storage
