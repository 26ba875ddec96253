#include "core/key_storage_filer.h"

#include "json/value.h"
#include "base_testing/fake_process_log.h"
#include "testing/storage_test_util.h"
#include "base/string_utils.h"
#include "base_testing/temp_folder.h"
#include "testing/test_records.h"
#include "base/mutex.h"
#include "base_testing/wait_until.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <limits>
#include <mutex>
#include <vector>

namespace {

using namespace CoreTest;
using testing_support::TempFolder;
using Storage::KeyStorage;
using Storage::KeyStorageFiler;

// A record whose JSON leaves a member undefined, so its record text comes out empty.
struct BrokenRecord {
  void ToJson(JSON::Value& target) const {
    target.Clear();
    target[L"never"];
  }
  bool FromJson(const JSON::Value&) { return true; }
};

// A gain and a name; a gain beyond every number (infinite) has no JSON text.
struct GainRecord {
  double Gain = 0;
  std::wstring Name;
  void ToJson(JSON::Value& target) const {
    target.Clear();
    target[L"Gain"] = Gain;
    target[L"Name"] = Name;
  }
  bool FromJson(const JSON::Value& source) {
    Gain = source.GetDoubleOr(L"Gain", Gain);
    Name = source.GetWStringOr(L"Name", Name);
    return true;
  }
};

}  // namespace

STORAGE_VALUE_TYPE(BrokenRecord, L"TestBroken");
STORAGE_VALUE_TYPE(GainRecord, L"TestGain");

namespace {

const Storage::ValueTypeRegistration<TextRecord> g_textRegistration;
const Storage::ValueTypeRegistration<BrokenRecord> g_brokenRegistration;
const Storage::ValueTypeRegistration<GainRecord> g_gainRegistration;

// Blocks the filer thread at the start of its first transaction until opened.
class Gate {
 public:
  void Wait() {
    std::unique_lock<os::Mutex> lock(_m);
    _cv.wait(lock, [&] { return _open; });
  }
  void Open() {
    os::MutexLock lock(_m);
    _open = true;
    _cv.notify_all();
  }

 private:
  os::Mutex _m;
  std::condition_variable_any _cv;
  bool _open = false;
};

int NumberIn(const std::string& text) {
  auto pos = text.find("\"N\":");
  return pos == std::string::npos ? -1 : std::atoi(text.c_str() + pos + 4);
}

// "on|A2 B1|A1 B1": marker, then main and mirror files by key and number.
std::string Signature(const TempFolder& dir) {
  auto part = [](const std::map<std::string, std::string>& files) {
    std::string s;
    for (const auto& [name, text] : files) {
      if (name.rfind("TestNumber-", 0) != 0 || name.size() < 16 || name.substr(name.size() - 5) != ".json")
        continue;
      if (!s.empty()) s += ' ';
      s += name.substr(11, name.size() - 16) + std::to_string(NumberIn(text));
    }
    return s;
  };
  const std::string marker = ReadFile(dir.File("copy/_transaction.state"));
  return std::string(marker == Storage::kTransactionOnText ? "on" : "off") + "|" +
         part(FolderFiles(dir.path())) + "|" + part(FolderFiles(dir.File("copy")));
}

struct Attached {
  explicit Attached(const TempFolder& dir, Storage::FilerTiming timing = {})
      : storage(KeyStorage::Create()), filer(KeyStorageFiler::Create(std::move(timing))) {
    index = filer->AddStorage(storage, dir.wpath().c_str(), dir.WFile("backup").c_str(),
                              dir.WFile("storage-edit").c_str(), storage);
  }
  ~Attached() { Detach(); }
  void Detach() {
    if (index >= 0) filer->RemoveStorage(uint64_t(index));
    index = -1;
  }

  std::shared_ptr<KeyStorage> storage;
  std::shared_ptr<KeyStorageFiler> filer;
  int64_t index = -1;
};

TEST(StorageFiler, FileNamesEscapeThirteenCharacters) {
  const struct {
    const wchar_t* type;
    const wchar_t* key;
    const wchar_t* name;
  } cases[] = {
      {L"Audio:Config", L"a/b", L"Audio.CConfig-a.Sb.json"},
      {L"DesktopConfig", L"DesktopConfig0", L"DesktopConfig-DesktopConfig0.json"},
      {L"T", L"x.y-z", L"T-x.y-z.json"},
      {L"T", L"\"%'*,/:;?\\^`~", L"T-.q.P.a.A.c.S.C.s.Q.B.u.b.T.json"},
      {L"T", L"<>|", L"T-<>|.json"},
  };
  for (const auto& c : cases) EXPECT_EQ(Storage::MakeValueFileName(c.type, c.key), c.name) << c.key;
}

TEST(StorageFiler, AddStorageRefusesMissingTexts) {
  KeyStorageFiler filer(Storage::FilerTiming{});
  auto s = KeyStorage::Create();
  EXPECT_EQ(filer.AddStorage(nullptr, L"/tmp/x", L"/tmp/x", L"/tmp/x", s), -1);
  EXPECT_EQ(filer.AddStorage(s, L"/tmp/x", L"/tmp/x", L"", s), -1);
  EXPECT_EQ(filer.AddStorage(s, nullptr, L"/tmp/x", L"/tmp/x", s), -1);
  EXPECT_TRUE(filer.WaitWriteQueueEmpty());
  EXPECT_FALSE(filer.ReloadStorage(0));
}

TEST(StorageFiler, BatchWritesMarkerMainFilesMarkerMirrors) {
  TempFolder dir;
  WriteGeneration(dir, {{"A", 1}, {"B", 1}, {"C", 1}});
  os::Mutex m;
  std::vector<std::string> snapshots;
  Storage::FilerTiming timing;
  timing.TransactionHook = [&](size_t) {
    os::MutexLock lock(m);
    snapshots.push_back(Signature(dir));
  };
  Attached a(dir, timing);
  ASSERT_TRUE(a.filer->ReloadStorage(0));
  a.storage->SetValues({{L"A", Num(2)}, {L"B", Num(2)}, {L"C", nullptr}}, nullptr);
  a.Detach();
  const std::vector<std::string> expected = {
      "off|A1 B1 C1|A1 B1 C1", "on|A1 B1 C1|A1 B1 C1", "on|A2 B1 C1|A1 B1 C1",
      "on|A2 B2 C1|A1 B1 C1",  "on|A2 B2|A1 B1 C1",    "off|A2 B2|A1 B1 C1",
      "off|A2 B2|A2 B1 C1",    "off|A2 B2|A2 B2 C1",   "off|A2 B2|A2 B2",
  };
  EXPECT_EQ(snapshots, expected);
}

TEST(StorageFiler, ChangesOfOneKeyCoalesceAndSetThenDeleteOnlyDeletes) {
  testing_support::ScopedFakeLog log;
  TempFolder dir;
  Gate gate;
  os::Mutex m;
  std::vector<size_t> hookSteps;
  Storage::FilerTiming timing;
  timing.TransactionHook = [&](size_t step) {
    {
      os::MutexLock lock(m);
      hookSteps.push_back(step);
    }
    gate.Wait();
  };
  Attached a(dir, timing);
  a.storage->SetValue(L"X", Num(1), nullptr);
  // The thread now waits inside the first transaction; these queue behind it.
  while (true) {
    os::MutexLock lock(m);
    if (!hookSteps.empty()) break;
  }
  a.storage->SetValue(L"A", Num(1), nullptr);
  a.storage->SetValue(L"A", Num(2), nullptr);
  a.storage->SetValue(L"D", Num(5), nullptr);
  a.storage->SetValue(L"D", nullptr, nullptr);
  gate.Open();
  a.Detach();
  // First transaction one file (5 hooks), second two items: A written and D deleted (7 hooks).
  EXPECT_EQ(hookSteps.size(), 12u);
  EXPECT_EQ(ReadFile(dir.File(NumFileName("A"))), NumRecordText("A", 2));
  EXPECT_EQ(ReadFile(dir.File("copy/" + NumFileName("A"))), NumRecordText("A", 2));
  EXPECT_FALSE(Exists(dir.File(NumFileName("D"))));
  // D never reached the disk: deleting its absent files is no error.
  size_t deletes = 0;
  for (const auto& line : log->Lines())
    deletes += line.find(L"Error deleting Storage item: ") != std::wstring::npos;
  EXPECT_EQ(deletes, 0u);
}

TEST(StorageFiler, ExcludedTypesAndEmptyRecordTextsAreNeverWritten) {
  testing_support::ScopedFakeLog log;
  TempFolder dir;
  WriteFile(dir.File("TestBroken-K.json"), "kept");
  {
    Attached a(dir);
    a.filer->AddExcludedType(uint64_t(a.index), TextRecordTypeId);
    a.filer->AddExcludedType(99, TextRecordTypeId);  // ignored
    a.storage->SetValue(L"T", Text(L"t"), nullptr);
    a.storage->SetValue(L"N", Num(3), nullptr);
    a.storage->SetValue(L"K", std::make_shared<Storage::Value<BrokenRecord>>(), nullptr);
    EXPECT_TRUE(a.filer->SaveStorage(uint64_t(a.index)));
    EXPECT_FALSE(a.filer->SaveStorage(5));
  }
  const auto files = FolderFiles(dir.path());
  EXPECT_EQ(files.count("TestText-T.json"), 0u);
  EXPECT_EQ(files.at("TestNumber-N.json"), NumRecordText("N", 3));
  EXPECT_EQ(files.at("TestBroken-K.json"), "kept");
  EXPECT_FALSE(Exists(dir.File("copy/TestBroken-K.json")));
  // The storage refuses a record no file can hold before the filer sees it.
  size_t reports = 0;
  for (const auto& line : log->Lines())
    reports += line.find(L"Storage item cannot be written, refused") != std::wstring::npos;
  EXPECT_GE(reports, 1u);
}

// A value no file can hold never reaches the storage, so it cannot hold back the writes after it.
TEST(StorageFiler, AWriteAfterAnUnwritableValueIsStored) {
  testing_support::ScopedFakeLog log;
  TempFolder dir;
  auto gain = [](double value, const wchar_t* name) {
    auto record = Storage::MakeValue<GainRecord>();
    record->Gain = value;
    record->Name = name;
    return record;
  };
  {
    Attached a(dir);
    EXPECT_TRUE(a.storage->SetValue(L"g", gain(1.5, L"first"), nullptr));
    EXPECT_FALSE(a.storage->SetValue(L"g", gain(std::numeric_limits<double>::infinity(), L"first"), nullptr));
    // As a program's later change does: the held record with one field changed.
    const auto held = Storage::ValueCast<GainRecord>(a.storage->GetValue(L"g"));
    EXPECT_TRUE(a.storage->SetValue(L"g", gain(held->Gain, L"later"), nullptr));
    EXPECT_TRUE(a.filer->SaveStorage(uint64_t(a.index)));
  }
  const std::string text = ReadFile(dir.File("TestGain-g.json"));
  EXPECT_NE(text.find("\"Name\":\"later\""), std::string::npos) << text;
  EXPECT_EQ(ReadFile(dir.File("copy/TestGain-g.json")), text);
}

TEST(StorageFiler, FilesArePrivateAndHoldTheRecordText) {
  TempFolder dir;
  {
    Attached a(dir);
    a.storage->SetValue(L"k", Num(7), nullptr);
  }
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("TestNumber-k.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(dir.File("copy").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(ReadFile(dir.File("TestNumber-k.json")), NumRecordText("k", 7));
  EXPECT_EQ(ReadFile(dir.File("copy/_transaction.state")), Storage::kTransactionOffText);
}

TEST(StorageFiler, ReloadKeepsTheFilesItLoadsAndRemoveWritesTheQueue) {
  TempFolder dir;
  WriteGeneration(dir, {{"A", 1}, {"B", 2}});
  Attached a(dir);
  ASSERT_TRUE(a.filer->ReloadStorage(0));
  ASSERT_TRUE(a.filer->ReloadStorage(0));  // a storage holding values
  EXPECT_EQ(Numbers(*a.storage), (std::map<std::wstring, int>{{L"A", 1}, {L"B", 2}}));
  a.storage->SetValue(L"C", Num(3), nullptr);
  a.Detach();
  EXPECT_TRUE(a.filer->WaitWriteQueueEmpty());
  EXPECT_EQ(Signature(dir), "off|A1 B2 C3|A1 B2 C3");

  // A storage cleared through the filer loses its files.
  Attached b(dir);
  ASSERT_TRUE(b.filer->ReloadStorage(0));
  EXPECT_TRUE(b.filer->ClearStorage(0));
  EXPECT_FALSE(b.filer->ClearStorage(3));
  b.Detach();
  EXPECT_EQ(Signature(dir), "off||");
}

// Loading repairs each state an interrupted batch or a hand edit can leave.
class StorageLoad : public ::testing::Test {
 protected:
  bool Load() {
    KeyStorageFiler filer(Storage::FilerTiming{});
    return filer.LoadStorageFolder(dir.wpath(), storage);
  }
  testing_support::ScopedFakeLog log;
  TempFolder dir;
  std::shared_ptr<KeyStorage> storage = KeyStorage::Create();
};

TEST_F(StorageLoad, MarkerSetRollsBack) {
  WriteGeneration(dir, {{"A", 1}});
  WriteFile(dir.File(NumFileName("A")), NumRecordText("A", 2));
  WriteFile(dir.File(NumFileName("B")), NumRecordText("B", 2));
  WriteFile(dir.File("copy/_transaction.state"), Storage::kTransactionOnText);
  EXPECT_TRUE(Load());
  EXPECT_EQ(Numbers(*storage), (std::map<std::wstring, int>{{L"A", 1}}));
  EXPECT_EQ(Signature(dir), "off|A1|A1");
}

TEST_F(StorageLoad, MarkerClearRollsForward) {
  WriteGeneration(dir, {{"A", 1}, {"C", 1}});
  WriteFile(dir.File(NumFileName("A")), NumRecordText("A", 2));
  std::filesystem::remove(dir.File(NumFileName("C")));
  EXPECT_TRUE(Load());
  EXPECT_EQ(Numbers(*storage), (std::map<std::wstring, int>{{L"A", 2}}));
  EXPECT_EQ(Signature(dir), "off|A2|A2");
}

TEST_F(StorageLoad, MissingMarkerIsCreatedAndCopyLeftOversRemoved) {
  std::filesystem::create_directories(dir.File("copy"));
  WriteFile(dir.File(NumFileName("A")), NumRecordText("A", 4));
  WriteFile(dir.File("copy/X.json.copy"), "old");
  EXPECT_TRUE(Load());
  EXPECT_EQ(ReadFile(dir.File("copy/_transaction.state")), Storage::kTransactionOffText);
  EXPECT_FALSE(Exists(dir.File("copy/X.json.copy")));
  EXPECT_EQ(Signature(dir), "off|A4|A4");
}

TEST_F(StorageLoad, EmptyOrBrokenMainIsRestoredFromItsMirror) {
  WriteGeneration(dir, {{"E", 1}, {"J", 2}});
  WriteFile(dir.File(NumFileName("E")), "");
  WriteFile(dir.File(NumFileName("J")), "{\"key\":\"J\",");
  EXPECT_TRUE(Load());
  EXPECT_EQ(Numbers(*storage), (std::map<std::wstring, int>{{L"E", 1}, {L"J", 2}}));
  EXPECT_EQ(Signature(dir), "off|E1 J2|E1 J2");
  EXPECT_TRUE(Exists(dir.File(NumFileName("E") + ".err")));
  EXPECT_EQ(ReadFile(dir.File(NumFileName("E") + ".err")), "");
  EXPECT_EQ(ReadFile(dir.File(NumFileName("J") + ".err")), "{\"key\":\"J\",");
}

TEST_F(StorageLoad, BothBrokenOrUnknownTypeFails) {
  WriteGeneration(dir, {{"A", 1}});
  WriteFile(dir.File(NumFileName("A")), "broken main");
  WriteFile(dir.File("copy/" + NumFileName("A")), "broken copy");
  const std::string unknown = "{\"key\":\"u\",\"type\":\"NoSuchType\",\"value\":{}}";
  WriteFile(dir.File("NoSuchType-u.json"), unknown);
  EXPECT_FALSE(Load());
  EXPECT_TRUE(storage->IsEmpty());
  EXPECT_EQ(ReadFile(dir.File(NumFileName("A"))), "broken main");
  EXPECT_EQ(ReadFile(dir.File(NumFileName("A") + ".err")), "broken main");
  EXPECT_EQ(ReadFile(dir.File("copy/" + NumFileName("A") + ".err")), "broken copy");
  EXPECT_EQ(ReadFile(dir.File("NoSuchType-u.json.err")), unknown);
  EXPECT_EQ(log->CountStartingWith(L"Error reading Storage file and file copy. file:"), 2u);
}

TEST_F(StorageLoad, EmptyFolderLoadsEmpty) {
  EXPECT_TRUE(Load());
  EXPECT_TRUE(storage->IsEmpty());
  EXPECT_EQ(ReadFile(dir.File("copy/_transaction.state")), Storage::kTransactionOffText);
}

// Whatever bears a record's name in the main folder, a good mirror gives the value and stays.
TEST_F(StorageLoad, UnusableMainFilesFallBackToTheirKeptMirror) {
  enum Kind { Bytes, Link, Fifo, Socket, Folder };
  const std::string record = NumRecordText("K", 1);
  const struct {
    const char* name;
    Kind kind;
    std::string bytes;
  } cases[] = {
      {"empty", Bytes, ""},
      {"truncated", Bytes, record.substr(0, record.size() / 2)},
      {"invalid", Bytes, "{\"key\": oops}"},
      {"array", Bytes, "[1,2,3]"},
      {"string", Bytes, "\"text\""},
      {"otherKey", Bytes, NumRecordText("Other", 1)},
      {"otherType", Bytes, "{\"key\":\"otherType\",\"type\":\"TestText\",\"value\":{\"Text\":\"t\"}}"},
      {"garbage", Bytes, NumRecordText("garbage", 1) + "}x"},
      {"nul", Bytes, NumRecordText("nul", 1) + std::string(1, '\0')},
      {"oversize", Bytes, NumRecordText("oversize", 1) + std::string(Storage::kMaxRecordBytes, ' ')},
      {"link", Link, ""},
      {"fifo", Fifo, ""},
      {"socket", Socket, ""},
      {"folder", Folder, ""},
  };
  std::filesystem::create_directories(dir.File("copy"));
  WriteFile(dir.File("copy/_transaction.state"), Storage::kTransactionOffText);
  WriteFile(dir.File("elsewhere.txt"), NumRecordText("link", 666));
  std::vector<int> sockets;
  std::map<std::wstring, int> expected;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::string file = NumFileName(c.name), main = dir.File(file);
    WriteFile(dir.File("copy/" + file), NumRecordText(c.name, int(i)));
    expected[cmn::Utf8ToWide(c.name)] = int(i);
    switch (c.kind) {
      case Bytes:
        WriteFile(main, c.bytes);
        break;
      case Link:
        ASSERT_EQ(::symlink(dir.File("elsewhere.txt").c_str(), main.c_str()), 0);
        break;
      case Fifo:
        ASSERT_EQ(::mkfifo(main.c_str(), 0600), 0);
        break;
      case Socket: {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        ASSERT_LT(main.size(), sizeof addr.sun_path);
        std::copy(main.begin(), main.end(), addr.sun_path);
        sockets.push_back(::socket(AF_UNIX, SOCK_STREAM, 0));
        ASSERT_EQ(::bind(sockets.back(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        break;
      }
      case Folder:
        ASSERT_EQ(::mkdir(main.c_str(), 0700), 0);
        break;
    }
  }
  EXPECT_TRUE(Load());
  for (int fd : sockets) ::close(fd);
  EXPECT_EQ(Numbers(*storage), expected);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::string file = NumFileName(c.name), main = dir.File(file);
    EXPECT_EQ(ReadFile(dir.File("copy/" + file)), NumRecordText(c.name, int(i))) << c.name;
    if (c.kind == Bytes) {
      // A regular file is restored from the mirror; its bad bytes are kept beside it, within the bound.
      EXPECT_EQ(ReadFile(main), NumRecordText(c.name, int(i))) << c.name;
      struct stat st {};
      if (::stat((main + ".err").c_str(), &st) == 0) { EXPECT_LE(uint64_t(st.st_size), Storage::kMaxRecordBytes); }
    } else {
      // An entry no write could replace goes aside, and the mirror's record takes its name.
      EXPECT_EQ(ReadFile(main), NumRecordText(c.name, int(i))) << c.name;
      struct stat st {};
      ASSERT_EQ(::lstat((main + ".aside").c_str(), &st), 0) << c.name;
      EXPECT_FALSE(S_ISREG(st.st_mode)) << c.name;
      EXPECT_FALSE(Exists(main + ".err")) << c.name;
    }
  }
  EXPECT_EQ(ReadFile(dir.File("elsewhere.txt")), NumRecordText("link", 666));
  EXPECT_EQ(ReadFile(dir.File(NumFileName("empty") + ".err")), "");
  EXPECT_EQ(ReadFile(dir.File(NumFileName("garbage") + ".err")), NumRecordText("garbage", 1) + "}x");
  EXPECT_FALSE(Exists(dir.File(NumFileName("oversize") + ".err")));
  EXPECT_EQ(log->CountStartingWith(L"Storage folder entry cannot be written, set aside: "), 4);
}

// Whatever bears a record's or the marker's name and can never be written goes aside at load, one
// line each, so that later batches of the folder can be written; a readable record keeps its value.
TEST_F(StorageLoad, UnwritableEntriesAreSetAsideSoLaterBatchesSucceed) {
  WriteGeneration(dir, {{"A", 1}, {"D", 2}, {"R", 3}});
  std::filesystem::remove(dir.File(NumFileName("D")));
  ASSERT_EQ(::mkdir(dir.File(NumFileName("D")).c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(dir.File(NumFileName("D") + ".aside").c_str(), 0700), 0);  // name taken: the next one
  ASSERT_EQ(::mkdir(dir.File("copy/" + NumFileName("E")).c_str(), 0700), 0);
  std::filesystem::remove(dir.File("copy/" + NumFileName("A")));
  ASSERT_EQ(::mkfifo(dir.File("copy/" + NumFileName("A")).c_str(), 0600), 0);
  std::filesystem::remove(dir.File("copy/_transaction.state"));
  ASSERT_EQ(::mkdir(dir.File("copy/_transaction.state").c_str(), 0700), 0);
  // Root writes a read-only file anyway: that case exists only for other users.
  const bool readOnlyCounts = ::geteuid() != 0;
  ASSERT_EQ(::chmod(dir.File(NumFileName("R")).c_str(), 0400), 0);
  EXPECT_TRUE(Load());
  EXPECT_EQ(Numbers(*storage), (std::map<std::wstring, int>{{L"A", 1}, {L"D", 2}, {L"R", 3}}));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File(NumFileName("D") + ".aside2")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("copy/" + NumFileName("E") + ".aside")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("copy/_transaction.state.aside")));
  EXPECT_EQ(log->CountStartingWith(L"Storage folder entry cannot be written, set aside: "),
            readOnlyCounts ? 5 : 4);
  EXPECT_EQ(Signature(dir), "off|A1 D2 R3|A1 D2 R3");

  // Every key of the folder, the set-aside names included, is written by the next batch.
  Attached a(dir);
  ASSERT_TRUE(a.filer->ReloadStorage(0));
  a.storage->SetValues({{L"A", Num(2)}, {L"D", Num(4)}, {L"E", Num(5)}, {L"R", Num(6)}}, nullptr);
  EXPECT_TRUE(a.filer->WaitWriteQueueEmpty());
  a.Detach();
  EXPECT_FALSE(a.filer->GetWriteErrorState().Failing);
  EXPECT_EQ(Signature(dir), "off|A2 D4 E5 R6|A2 D4 E5 R6");
}

// When neither the main file nor its mirror gives a record, the load fails naming it and what is
// wrong with each side; neither entry goes aside, so that no key silently disappears and nothing is
// lost for the operator who mends it. A main entry with no mirror is the record's only trace.
TEST_F(StorageLoad, NeitherCopyGivesTheRecordFailsAndLeavesBothInPlace) {
  enum Kind { Folder, Fifo, Broken, Missing };
  const struct {
    Kind main, mirror;
    const wchar_t* why;
  } cases[] = {
      {Folder, Folder, L"its file is a folder, its copy is a folder"},
      {Folder, Broken, L"its file is a folder, its copy is not valid JSON"},
      {Fifo, Folder, L"its file is not a regular file, its copy is a folder"},
      {Broken, Fifo, L"its file is not valid JSON, its copy is not a regular file"},
      {Folder, Missing, L"its file is a folder, its copy is missing"},
      {Fifo, Missing, L"its file is not a regular file, its copy is missing"},
      {Broken, Missing, L"its file is not valid JSON, its copy is missing"},
  };
  auto make = [](const std::string& path, Kind kind) {
    if (kind == Missing) return true;
    if (kind == Folder) return ::mkdir(path.c_str(), 0700) == 0;
    if (kind == Fifo) return ::mkfifo(path.c_str(), 0600) == 0;
    WriteFile(path, "{\"key\": broken");
    return true;
  };
  auto is = [](const std::string& path, Kind kind) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return kind == Missing;
    return kind == Folder ? S_ISDIR(st.st_mode) : kind == Fifo ? S_ISFIFO(st.st_mode) : S_ISREG(st.st_mode);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "main " << c.main << ", mirror " << c.mirror);
    TempFolder store;
    WriteGeneration(store, {{"A", 1}});
    const std::string main = store.File(NumFileName("K")), mirror = store.File("copy/" + NumFileName("K"));
    ASSERT_TRUE(make(main, c.main) && make(mirror, c.mirror));
    auto loaded = KeyStorage::Create();
    KeyStorageFiler filer(Storage::FilerTiming{});
    std::wstring failure;
    EXPECT_FALSE(filer.LoadStorageFolder(store.wpath(), loaded, &failure));
    EXPECT_EQ(failure, L"record " + cmn::Utf8ToWide(NumFileName("K")) + L": " + c.why);
    EXPECT_EQ(Numbers(*loaded), (std::map<std::wstring, int>{{L"A", 1}}));
    EXPECT_TRUE(is(main, c.main));
    EXPECT_TRUE(is(mirror, c.mirror));
    EXPECT_FALSE(Exists(main + ".aside"));
    EXPECT_FALSE(Exists(mirror + ".aside"));
  }
  EXPECT_EQ(log->Count(L"set aside"), 0);
  EXPECT_EQ(log->CountStartingWith(L"Error reading Storage file and file copy. file:" +
                                   cmn::Utf8ToWide(NumFileName("K"))),
            int(std::size(cases)));
}

// A reload gives the first unreadable record and how many more there are; a good one clears it.
TEST(StorageFiler, FailedReloadNamesTheRecord) {
  testing_support::ScopedFakeLog log;
  TempFolder dir;
  WriteGeneration(dir, {{"A", 1}, {"B", 2}});
  for (const char* key : {"A", "B"}) {
    std::filesystem::remove(dir.File(NumFileName(key)));
    std::filesystem::remove(dir.File("copy/" + NumFileName(key)));
    ASSERT_EQ(::mkdir(dir.File(NumFileName(key)).c_str(), 0700), 0);
  }
  Attached a(dir);
  EXPECT_FALSE(a.filer->ReloadStorage(0));
  EXPECT_EQ(a.filer->GetLoadFailure(), L"record " + cmn::Utf8ToWide(NumFileName("A")) +
                                           L": its file is a folder, its copy is missing (and 1 more, see the log)");
  for (const char* key : {"A", "B"}) std::filesystem::remove(dir.File(NumFileName(key)));
  EXPECT_TRUE(a.filer->ReloadStorage(0));
  EXPECT_EQ(a.filer->GetLoadFailure(), L"");
}

// The mirror folder is never followed: a link or a file of that name goes aside and the main files load.
TEST_F(StorageLoad, MirrorFolderThatIsALinkOrAFileGoesAside) {
  for (const char* kind : {"link", "file"}) {
    SCOPED_TRACE(kind);
    TempFolder store, elsewhere;
    WriteFile(store.File(NumFileName("A")), NumRecordText("A", 1));
    WriteFile(elsewhere.File(NumFileName("A")), NumRecordText("A", 9));
    if (std::string(kind) == "link")
      ASSERT_EQ(::symlink(elsewhere.path().c_str(), store.File("copy").c_str()), 0);
    else
      WriteFile(store.File("copy"), "x");
    auto loaded = KeyStorage::Create();
    KeyStorageFiler filer(Storage::FilerTiming{});
    EXPECT_TRUE(filer.LoadStorageFolder(store.wpath(), loaded));
    EXPECT_EQ(Numbers(*loaded), (std::map<std::wstring, int>{{L"A", 1}}));
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(store.File("copy"))));
    EXPECT_EQ(ReadFile(store.File("copy/" + NumFileName("A"))), NumRecordText("A", 1));
    EXPECT_TRUE(Exists(store.File("copy.aside")) || std::filesystem::is_symlink(store.File("copy.aside")));
    // Nothing was written through the link.
    EXPECT_EQ(FolderFiles(elsewhere.path()).size(), 1u);
    EXPECT_EQ(ReadFile(elsewhere.File(NumFileName("A"))), NumRecordText("A", 9));
  }
  EXPECT_EQ(log->CountStartingWith(L"Storage folder entry cannot be written, set aside: "), 2);
}

// A mirror missing after a kill is read as missing, without a misleading open error.
TEST_F(StorageLoad, MissingMirrorLogsNoOpenError) {
  WriteGeneration(dir, {{"A", 1}});
  WriteFile(dir.File(NumFileName("B")), NumRecordText("B", 2));
  EXPECT_TRUE(Load());
  EXPECT_EQ(Numbers(*storage), (std::map<std::wstring, int>{{L"A", 1}, {L"B", 2}}));
  EXPECT_EQ(log->Count(L"open error"), 0) << log->Count(L"");
  EXPECT_EQ(Signature(dir), "off|A1 B2|A1 B2");
}

TEST_F(StorageLoad, MissingFolderIsCreatedPrivateAndAnUnlistableOneFails) {
  KeyStorageFiler filer(Storage::FilerTiming{});
  EXPECT_TRUE(filer.LoadStorageFolder(dir.WFile("store"), storage));
  for (const char* sub : {"store", "store/copy"}) {
    struct stat st {};
    ASSERT_EQ(::stat(dir.File(sub).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << sub;
  }
  // A storage folder that is a file cannot be listed.
  WriteFile(dir.File("plain"), "x");
  EXPECT_FALSE(filer.LoadStorageFolder(dir.WFile("plain"), storage));
  EXPECT_EQ(log->CountStartingWith(L"Cannot read Storage folder. folder:"), 1);
  EXPECT_TRUE(storage->IsEmpty());
}

// A main file that cannot be written stops the batch with the marker set; the changes stay queued
// and are written once the obstacle is gone.
// A record the loader would refuse is refused when it is set: nothing reaches the disk, the previous
// value stays in memory and in its files, and one line says why.
TEST(StorageFiler, RecordAboveTheReadBoundIsRefusedAndThePreviousKept) {
  testing_support::ScopedFakeLog log;
  TempFolder dir;
  {
    Attached a(dir);
    EXPECT_TRUE(a.storage->SetValue(L"T", Text(L"small"), nullptr));
    // The caller learns of the refusal; the rest of the batch is applied.
    EXPECT_FALSE(a.storage->SetValues(
        {{L"T", Text(std::wstring(Storage::kMaxRecordBytes, L'x'))}, {L"N", Num(1)}}, nullptr));
    EXPECT_FALSE(a.storage->SetValue(L"T", Text(std::wstring(Storage::kMaxRecordBytes + 1, L'y')), nullptr));
    EXPECT_TRUE(a.storage->SetValues({{L"N", Num(1)}, {L"gone", nullptr}}, nullptr));
    EXPECT_EQ(a.storage->GetValue(L"T")->ToRecordText(nullptr), Text(L"small")->ToRecordText(nullptr));
    EXPECT_EQ(NumOf(a.storage->GetValue(L"N")), 1);
    EXPECT_TRUE(a.filer->WaitWriteQueueEmpty());
    EXPECT_FALSE(a.filer->GetWriteErrorState().Failing);
  }
  EXPECT_EQ(log->CountStartingWith(
                L"Storage item too large, refused (the previous value is kept): type:TestText key:T "),
            2);
  auto loaded = KeyStorage::Create();
  KeyStorageFiler filer(Storage::FilerTiming{});
  EXPECT_TRUE(filer.LoadStorageFolder(dir.wpath(), loaded));
  ASSERT_TRUE(loaded->GetValue(L"T"));
  EXPECT_EQ(loaded->GetValue(L"T")->ToRecordText(nullptr), Text(L"small")->ToRecordText(nullptr));
  EXPECT_EQ(NumOf(loaded->GetValue(L"N")), 1);
}

TEST(StorageFiler, FailedWriteKeepsTheMarkerSetAndIsRetried) {
  testing_support::ScopedFakeLog log;
  TempFolder dir;
  WriteGeneration(dir, {{"A", 1}, {"B", 1}, {"C", 1}});
  Storage::FilerTiming timing;
  timing.RetryFirstWait = std::chrono::milliseconds(5);
  timing.RetryMostWait = std::chrono::milliseconds(20);
  Attached a(dir, timing);
  ASSERT_TRUE(a.filer->ReloadStorage(0));
  // B's main file becomes a folder: its write fails, A's main file is already new.
  std::filesystem::remove(dir.File(NumFileName("B")));
  ASSERT_EQ(::mkdir(dir.File(NumFileName("B")).c_str(), 0700), 0);
  a.storage->SetValues({{L"A", Num(2)}, {L"B", Num(2)}, {L"C", nullptr}}, nullptr);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return a.filer->GetWriteErrorState().Failing; }));
  // The retried changes stay queued: a wait for an empty queue returns instead of hanging on them.
  a.filer->WaitWriteQueueEmpty();
  const Storage::WriteErrorState failing = a.filer->GetWriteErrorState();
  EXPECT_TRUE(failing.Failing);
  EXPECT_GE(failing.FailedAttempts, 1u);
  EXPECT_NE(failing.LastError.find(L"Error writing Storage item"), std::wstring::npos);
  ASSERT_TRUE(log->WaitForStart(L"Storage write error: changes are kept in memory and retried. err:"));
  // Let a few retries fail, each with one error line, then look at the folder as a restart would.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return a.filer->GetWriteErrorState().FailedAttempts >= 3; }));
  const int errorLines = log->Count(L"Error writing Storage item");
  EXPECT_LE(errorLines, a.filer->GetWriteErrorState().FailedAttempts + 1);
  EXPECT_GE(errorLines, 3);
  EXPECT_EQ(ReadFile(dir.File("copy/_transaction.state")), Storage::kTransactionOnText);
  EXPECT_EQ(ReadFile(dir.File("copy/" + NumFileName("A"))), NumRecordText("A", 1));
  {
    TempFolder restart;
    std::filesystem::copy(dir.path(), restart.path(), std::filesystem::copy_options::recursive |
                                                      std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(restart.File(NumFileName("B")));
    auto loaded = KeyStorage::Create();
    KeyStorageFiler other(Storage::FilerTiming{});
    EXPECT_TRUE(other.LoadStorageFolder(restart.wpath(), loaded));
    EXPECT_EQ(Numbers(*loaded), (std::map<std::wstring, int>{{L"A", 1}, {L"B", 1}, {L"C", 1}}));
  }
  // A change made meanwhile joins the retried ones.
  a.storage->SetValue(L"D", Num(4), nullptr);
  std::filesystem::remove(dir.File(NumFileName("B")));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !a.filer->GetWriteErrorState().Failing; }));
  EXPECT_TRUE(a.filer->WaitWriteQueueEmpty());
  a.Detach();
  EXPECT_EQ(Signature(dir), "off|A2 B2 D4|A2 B2 D4");
  EXPECT_EQ(log->CountStartingWith(L"Storage write error: changes are kept"), 1u);
  EXPECT_EQ(log->CountStartingWith(L"Storage writes resumed"), 1u);
  EXPECT_FALSE(a.filer->GetWriteErrorState().Failing);
}

}  // namespace
