// Idle steps of the filer thread: periodic backups through the owner's archive writer and the
// import of hand-edited record files.

#include "core/key_storage_filer.h"

#include "base/dir.h"
#include "base/file_system.h"
#include "base/string_format.h"
#include "base/string_utils.h"
#include "base/time_utils.h"
#include "core_log.h"
#include "json/parsing_builder.h"
#include "json/value.h"
#include "base/whole_file.h"
#include "utc_fields.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <thread>
#include <tuple>

namespace Storage {

// Two per-slot steps, each called with a slot index, and the cleanup that the first one runs. Both
// copy what they need from the slot under the slots lock and do the file work after releasing it,
// so slow disks don't hold up other users of the slots. BackupStep returns false only when the
// index is past the last slot, and true whether or not it wrote an archive. StorageEditStep
// signals the same end with -1, returns 1 when there was nothing to look at, and 0 after going
// through a listing.
bool KeyStorageFiler::BackupStep(uint64_t index) {
  // The only place that holds both: slots first, then the policy.
  os::MutexLock slotsLock(_slotsMutex);
  os::MutexLock policyLock(_policyMutex);

  if (index >= _slots.size()) return false;
  if (!_archiveWriter || !_policy.Enabled) return true;
  StorageSlot& slot = _slots[index];
  const int64_t now = NowSeconds();
  // A configured period of 0 counts as 1 hour, which also keeps the divisions below from dividing
  // by zero.
  const int64_t period = int64_t(_policy.PeriodHours ? _policy.PeriodHours : 1);
  if (!slot.backupDue) {
    const int64_t day = now / 86400, lastDay = slot.lastBackup / 86400;
    const int64_t hour = now % 86400 / 3600, lastHour = slot.lastBackup % 86400 / 3600;
    // Hours are grouped into UTC blocks counted from midnight, so a backup falls due when a block
    // boundary is crossed, not when a full period has elapsed. With a period of 6, a last backup
    // at 05:50 is in block 0 and 06:00 is in block 1, so it is due after ten minutes; from 06:00
    // to 11:59 it is not. A lastBackup of 0 is due at once, through the day comparison.
    if (day > lastDay || hour / period > lastHour / period) {
      slot.backupDue = true;
      slot.dueSince = now;
    }
    if (!slot.backupDue) return true;
  }
  // A slot that never changed counts as quiet.
  const bool quiet = slot.lastChange == 0 || now - slot.lastChange > _timing.BackupQuiet.count();
  // A due backup waits for a pause in changes, but only until it has been due for longer than
  // BackupOverdue; a slot that changes constantly is still backed up.
  if (!quiet && now - slot.dueSince <= _timing.BackupOverdue.count()) return true;

  auto access = slot.access;
  auto backupFolder = slot.backupFolder;
  auto excluded = slot.excludedTypes;
  auto writer = _archiveWriter;
  // The slot is marked as done before the locks go, because the reference into _slots must not be
  // used afterwards. The next attempt therefore comes with the next period, whatever happens to
  // this archive.
  slot.lastBackup = now;
  slot.backupDue = false;
  slot.dueSince = 0;
  const int32_t keepDays = _policy.KeepDays;
  policyLock.Unlock();
  slotsLock.Unlock();

  if (!access || !backupFolder) return true;

  wchar_t stamp[32];
  detail::UtcFields(now).FormatDateTimeCompact(stamp);
  const std::wstring path = cmn::CombinePaths(*backupFolder, std::wstring(stamp) + L".zip");
  const int64_t t0 = cmn::GetPerfTimeUs();
  std::unique_ptr<IArchive> archive(writer->CreateArchive());
  if (archive) {
    ErrInfo opened = archive->Open(path);
    std::vector<std::tuple<std::wstring, std::wstring, ValuePtr>> entries;
    // The enumeration only gathers the values; turning them into text and archiving them happens
    // after it has ended. Types listed in excludedTypes are left out.
    access->ForEachValue([&](const std::wstring& key, ValuePtr value) {
      if (value && !(excluded && excluded->count(value->TypeId())))
        entries.emplace_back(value->TypeId(), key, value);
      return true;
    });
    for (const auto& [typeId, key, value] : entries) {
      const std::string text = value->ToRecordText(&key);
      ErrInfo added = archive->AddFile(text.data(), text.size(), MakeValueFileName(typeId, key));
    }
    ErrInfo closed = archive->Close();
  }
  Core::detail::LogWriteAlways(L"Backup to " + path + L" elapsed: " +
                               std::to_wstring((cmn::GetPerfTimeUs() - t0) / 1000) + L" ms");
  const int64_t t1 = cmn::GetPerfTimeUs();
  // On day 20000 with KeepDays 30 the cutoff is 19970: archives of day 19969 and earlier go, those
  // of day 19970 stay.
  DeleteOldBackups(*backupFolder, now / 86400 - keepDays);
  Core::detail::LogWriteAlways(L"Cleanup in " + *backupFolder + L" elapsed: " +
                               std::to_wstring((cmn::GetPerfTimeUs() - t1) / 1000) + L" ms");
  return true;
}

void KeyStorageFiler::DeleteOldBackups(const std::wstring& folder, int64_t cutoffDay) {
  fs::DirSetMatching listing(folder, L".*\\.zip$", fs::Dir::Files);
  auto files = listing.GetEntries();
  if (files->size() < 2) return;
  std::map<std::wstring, int64_t> dated;  // name -> day number
  for (const std::wstring& path : *files) {
    const std::wstring name = cmn::GetLastPathComponent(path);
    // Only names that begin with eight digits forming a valid date are candidates. Other zip files
    // in the folder are neither deleted nor taken for the newest archive.
    bool digits = name.size() >= 8;
    for (size_t i = 0; digits && i < 8; ++i) digits = name[i] >= L'0' && name[i] <= L'9';
    UnpackedValue date;
    if (!digits || !date.ParseDateCompact(name)) continue;
    try {
      dated[name] = int64_t(date.GetDateAsInteger());
    } catch (const std::exception&) {
    }
  }
  if (dated.empty()) return;
  // The newest archive (the names sort by their time) stays whatever its date.
  dated.erase(std::prev(dated.end()));
  fs::FSRef fs;
  for (const auto& [name, day] : dated)
    if (day < cutoffDay) fs->DeleteFile(cmn::CombinePaths(folder, name).c_str());
}

int KeyStorageFiler::StorageEditStep(uint64_t index) {
  // _refusedEditFiles is used here without a lock, so this step has to stay on the idle sequence.
  DCHECK_RUN_ON(&_idleSequence);
  std::shared_ptr<IKeyStorage> access;
  std::shared_ptr<const std::wstring> editFolder;
  bool exists = false;
  {
    os::MutexLock lock(_slotsMutex);
    if (index >= _slots.size()) return -1;
    access = _slots[index].access;
    editFolder = _slots[index].editFolder;
    exists = _slots[index].editFolderExists;
  }
  if (!exists || !access || !editFolder) return 1;
  fs::DirSetMatching listing(*editFolder, L".*\\.json$", fs::Dir::Files);
  auto files = listing.GetEntries();
  if (files->empty()) return 1;
  fs::FSRef fs;
  // A file that cannot be applied is logged once, moved to "refused/" and passed over, so that it
  // never blocks the files after it.
  auto refuse = [&](const std::wstring& path, const std::wstring& reason) {
    DCHECK_RUN_ON(&_idleSequence);
    const std::wstring folder = cmn::CombinePaths(*editFolder, kRefusedEditFolderName);
    fs->CreateDir(folder.c_str(), 0700);
    // An earlier refused file of the same name stays: the later one takes the next free number.
    const std::wstring name = cmn::GetLastPathComponent(path);
    // The listing pattern requires a name ending in .json, so a dot is always found. A second
    // refused a.json becomes a.2.json, the next one a.3.json.
    const size_t dot = name.rfind(L'.');
    std::wstring target;
    bool moved = false;
    for (int n = 1; n <= 1000 && !moved; ++n) {
      target = cmn::CombinePaths(
          folder, n == 1 ? name : name.substr(0, dot) + L"." + std::to_wstring(n) + name.substr(dot));
      moved = fs->MoveFile(path.c_str(), target.c_str(), 0);
      // Only a name already in use is worth another number; any other error would recur, so the
      // loop stops and the file stays where it is.
      if (!moved && fs->GetLastError() != fs::kErrAlreadyExists) break;
    }
    if (moved) {
      Core::detail::LogWriteAlways(L"Storage edit file refused (" + reason + L"), moved to: " + target);
      // The set holds files that could not be moved. They are listed and refused again on each
      // pass, but only the first insertion logs. Forgetting the path here lets a later file of
      // that name be reported again.
      _refusedEditFiles.erase(path);
    } else if (_refusedEditFiles.insert(path).second) {
      Core::detail::LogWriteAlways(L"Storage edit file refused (" + reason + L"): " + path);
    }
  };
  for (const std::wstring& path : *files) {
    std::string data;
    fs::RegularFileRead read{};
    ErrInfo readErr = fs::ReadRegularFile(path, data, kMaxRecordBytes, true, &read);
    readErr.SetChecked();
    // Gone meanwhile: nothing to apply or to keep.
    if (read == fs::RegularFileRead::Missing) continue;
    // Someone else's file, a link, a special or oversized file is never applied, nor read; the entry
    // itself is moved, never what a link names.
    if (read != fs::RegularFileRead::Ok) {
      refuse(path, readErr.ToStringNoLocation());
      continue;
    }
    // Some editors put a UTF-8 byte order mark in front of the text; it is dropped before parsing.
    if (data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);
    JSON::Value json;
    if (!JSON::ParseUtf8Text(data, json)) {
      refuse(path, L"not JSON");
      continue;
    }
    std::wstring key;
    ValueBase* raw = ValueFromRecordJson(json, &key);
    if (!raw) {
      refuse(path, L"not a record of a known type: \"" + json.GetWStringOr(L"type", L"") + L"\"");
      continue;
    }
    ValuePtr value(raw);
    auto info = std::make_shared<OperationInfo>();
    info->Operation = L"StorageEdit";
    info->Description = StringFormat(L"Editing storage %ls from file: %ls", key.c_str(), path.c_str());
    if (!access->SetValue(key, value, info)) {
      refuse(path, L"not stored");
      continue;
    }
    // The file is deleted only after SetValue has accepted the value. If the process stops between
    // the two, the file is still there and is applied again on a later pass.
    fs->DeleteFile(path.c_str());
    _refusedEditFiles.erase(path);
  }
  return 0;
}

}  // namespace Storage
