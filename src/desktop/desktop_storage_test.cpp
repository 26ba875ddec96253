/*
 * These tests check that the desktop records survive a trip through the file-backed key storage.
 * Records set in a storage are written by its filer as one JSON file per key in a temporary
 * folder, then read by a second storage and filer pair attached to the same folder. Other cases
 * create values from type ids alone and load hand-written files with damaged parts. A storage has
 * to be added to the filer before it is reloaded, and the write queue has to drain before the
 * files are inspected.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base_testing/temp_folder.h"
#include "core/key_storage.h"
#include "core/key_storage_filer.h"
#include "desktop/desktop_config.h"
#include "desktop/desktop_records.h"
#include "json/parsing_builder.h"
#include "json/value.h"

namespace {

using namespace CrvDesktop;
using testing_support::TempFolder;

// Ties a fresh storage and filer to one folder for the length of a scope. The destructor body runs
// before the members are released, so the filer still exists when the storage is removed from it.
struct Attached {
  explicit Attached(const TempFolder& dir)
      : storage(Storage::KeyStorage::Create()), filer(Storage::KeyStorageFiler::Create()) {
    // A negative index counts as not added, and the destructor then skips the removal.
    index = filer->AddStorage(storage, dir.wpath().c_str(), dir.WFile("backup").c_str(),
                              dir.WFile("storage-edit").c_str(), storage);
  }
  ~Attached() {
    if (index >= 0) filer->RemoveStorage(uint64_t(index));
  }
  std::shared_ptr<Storage::KeyStorage> storage;
  std::shared_ptr<Storage::KeyStorageFiler> filer;
  int64_t index = -1;
};

JSON::Value ReadJsonFile(const std::string& path) {
  // A file that cannot be opened reaches the parser as empty text. EXPECT, unlike ASSERT, lets the
  // function go on and return a value even after a failed parse.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  JSON::Value v;
  EXPECT_TRUE(JSON::ParseUtf8Text(s.str(), v)) << path;
  return v;
}

TEST(DesktopStorage, EveryTypeIsRegisteredInALinkedBinary) {
  for (const wchar_t* id :
       {L"AbonentsLocalData", L"AppWindowProperties", L"AudioConfig", L"DesktopConfig",
        L"DesktopConnectionState", L"DesktopDeviceState", L"UserPreferences", L"DesktopDebugData"}) {
    // The id is the only input here, so a type missing from the registry gives null, and the
    // ASSERT below stops before it is dereferenced.
    std::unique_ptr<Storage::ValueBase> v(Storage::CreateValue(id));
    ASSERT_TRUE(v) << std::filesystem::path(id).string();
    EXPECT_EQ(v->TypeId(), id);
    EXPECT_TRUE(v->IsValid());
  }
  const auto config = Storage::CreateValue<DesktopConfig>();
  ASSERT_TRUE(config);
  // A value created by type must equal a default-constructed record; the checks below also pin two
  // concrete defaults, 4 columns and the device name "Default".
  EXPECT_EQ(config->Record(), DesktopConfig());
  EXPECT_EQ(config->AbonentsLayout.Columns, 4u);
  const auto prefs = Storage::CreateValue<UserPreferences>();
  ASSERT_TRUE(prefs);
  EXPECT_EQ(prefs->InputAudioDevice.Name, L"Default");
}

// Each record gets at least one non-default field, so a field lost on the way to disk or back
// shows up as a difference from the original.
TEST(DesktopStorage, EightRecordsWriteTheirFilesAndLoadBack) {
  TempFolder dir;
  DesktopConfig config;
  config.InitNew(L"Desk", L"Operator");
  config.ServerIpAddrA1 = L"10.0.0.1";
  config.SipNumbers = {{L"100", L"front"}};
  DesktopConnectionState state;
  state.ConnectedToServer = true;
  state.SamplingRate = 16000;
  DesktopDebugData debug;
  debug.LogAudioInput = true;
  debug.AudioLogPath = L"/tmp/rec";
  UserPreferences prefs;
  prefs.AbonentLogin = L"op";
  AbonentsLocalData local;
  local.Abonents[L"c1"] = {3, true};
  AppWindowProperties window{1, 2, 300, 400, true};
  AudioConfig audio{true, true, false};
  DeviceState device;
  device.guid = L"ABCDEF01-0000-0000-0000-000000000000";

  // The expected file name is the type id, a hyphen, the key and ".json". The last row shows that
  // the id need not match the C++ name: a DeviceState under key DeviceState0 goes to
  // DesktopDeviceState-DeviceState0.json.
  const struct {
    const wchar_t* key;
    Storage::ValuePtr value;
    const char* file;
    const wchar_t* type;
  } rows[] = {
      {L"DesktopConfig0", Storage::MakeValue(config), "DesktopConfig-DesktopConfig0.json", L"DesktopConfig"},
      {L"DesktopConnectionState0", Storage::MakeValue(state),
       "DesktopConnectionState-DesktopConnectionState0.json", L"DesktopConnectionState"},
      {L"DesktopDebugData0", Storage::MakeValue(debug), "DesktopDebugData-DesktopDebugData0.json",
       L"DesktopDebugData"},
      {L"UserPreferences0", Storage::MakeValue(prefs), "UserPreferences-UserPreferences0.json",
       L"UserPreferences"},
      {L"AbonentsLocalData0", Storage::MakeValue(local), "AbonentsLocalData-AbonentsLocalData0.json",
       L"AbonentsLocalData"},
      {L"AppWindowProperties0", Storage::MakeValue(window), "AppWindowProperties-AppWindowProperties0.json",
       L"AppWindowProperties"},
      {L"AudioConfig0", Storage::MakeValue(audio), "AudioConfig-AudioConfig0.json", L"AudioConfig"},
      {L"DeviceState0", Storage::MakeValue(device), "DesktopDeviceState-DeviceState0.json",
       L"DesktopDeviceState"},
  };

  {
    // The inner scope detaches this pair before the second one attaches to the same folder.
    Attached a(dir);
    // Index 0 is the first and only storage added to this new filer.
    ASSERT_TRUE(a.filer->ReloadStorage(0));
    for (const auto& r : rows) a.storage->SetValue(r.key, r.value, Storage::MakeOperationInfo(L"test"));
    // Files are read straight after this block, so the queued writes have to be finished first.
    ASSERT_TRUE(a.filer->WaitWriteQueueEmpty());
  }
  for (const auto& r : rows) {
    SCOPED_TRACE(r.file);
    const JSON::Value file = ReadJsonFile(dir.File(r.file));
    ASSERT_EQ(file.GetType(), JSON::ValueType::Object);
    // Exactly key, type and value are allowed; a further member in the file format fails here.
    EXPECT_EQ(file.ObjectSize(), 3u);
    EXPECT_EQ(file[L"key"].GetWString(), r.key);
    EXPECT_EQ(file[L"type"].GetWString(), r.type);
    EXPECT_EQ(file[L"value"].GetType(), JSON::ValueType::Object);
  }

  // This storage starts empty, so what the checks below find can only have come from the files.
  Attached b(dir);
  ASSERT_TRUE(b.filer->ReloadStorage(0));
  Storage::IKeyStorage& s = *b.storage;
  ASSERT_TRUE(s.GetValue<DesktopConfig>(L"DesktopConfig0"));
  EXPECT_EQ(s.GetValue<DesktopConfig>(L"DesktopConfig0")->Record(), config);
  EXPECT_EQ(s.GetValue<DesktopConfig>(L"DesktopConfig0")->Version, config.Version);
  ASSERT_TRUE(s.GetValue<DesktopConnectionState>(L"DesktopConnectionState0"));
  EXPECT_EQ(s.GetValue<DesktopConnectionState>(L"DesktopConnectionState0")->Record(), state);
  const auto readDebug = s.GetValue<DesktopDebugData>(L"DesktopDebugData0");
  ASSERT_TRUE(readDebug);
  EXPECT_TRUE(readDebug->LogAudioInput);
  EXPECT_EQ(readDebug->AudioLogPath, L"/tmp/rec");
  // The test never sets this field, so MP3 is the default after a round trip.
  EXPECT_EQ(readDebug->AudioLogFormat, media::MP3);
  ASSERT_TRUE(s.GetValue<UserPreferences>(L"UserPreferences0"));
  EXPECT_EQ(s.GetValue<UserPreferences>(L"UserPreferences0")->Record(), prefs);
  ASSERT_TRUE(s.GetValue<AbonentsLocalData>(L"AbonentsLocalData0"));
  EXPECT_EQ(s.GetValue<AbonentsLocalData>(L"AbonentsLocalData0")->Record(), local);
  ASSERT_TRUE(s.GetValue<AppWindowProperties>(L"AppWindowProperties0"));
  EXPECT_EQ(s.GetValue<AppWindowProperties>(L"AppWindowProperties0")->Record(), window);
  ASSERT_TRUE(s.GetValue<AudioConfig>(L"AudioConfig0"));
  EXPECT_EQ(s.GetValue<AudioConfig>(L"AudioConfig0")->Record(), audio);
  ASSERT_TRUE(s.GetValue<DeviceState>(L"DeviceState0"));
  EXPECT_EQ(s.GetValue<DeviceState>(L"DeviceState0")->guid, device.guid);

  // A value of another type under the key is never converted.
  EXPECT_FALSE(s.GetValue<DesktopConfig>(L"DeviceState0"));
  // A key that was never stored gives an empty result, just as a type mismatch does.
  EXPECT_FALSE(s.GetValue<DesktopConfig>(L"Missing0"));
  // The untyped getter finds the value, and the cast is what rejects the wrong type; the next line
  // shows the same cast succeeding on a matching one.
  EXPECT_FALSE(Storage::ValueCast<AudioConfig>(s.GetValue(L"AppWindowProperties0")));
  EXPECT_TRUE(Storage::ValueCast<AudioConfig>(s.GetValue(L"AudioConfig0")));
}

// Damage inside a record costs only the damaged part, while its sound fields and list items still
// load.
TEST(DesktopStorage, ABrokenNestedItemStillLoadsTheRecord) {
  TempFolder dir;
  // SipNumbers is a string here instead of a collection, so it ends up empty while the two fields
  // before it keep their values.
  dir.Write("DesktopConfig-DesktopConfig0.json",
            R"({"key":"DesktopConfig0","type":"DesktopConfig","value":{"ClientUniq":"#12345678",)"
            R"("ServerIpAddrA1":"10.2.2.2","SipNumbers":"100"}})");
  // The item "bad" has no LocalInfo and is dropped; "good" after it is kept with OrderIdx 5,
  // leaving one entry.
  dir.Write("AbonentsLocalData-AbonentsLocalData0.json",
            R"({"key":"AbonentsLocalData0","type":"AbonentsLocalData","value":{"AbonentsData":[)"
            R"({"ConnectionId":"bad"},{"ConnectionId":"good","LocalInfo":{"OrderIdx":5}}]}})");
  Attached a(dir);
  ASSERT_TRUE(a.filer->ReloadStorage(0));
  const auto config = a.storage->GetValue<DesktopConfig>(L"DesktopConfig0");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->ClientUniq, L"#12345678");
  EXPECT_EQ(config->ServerIpAddrA1, L"10.2.2.2");
  EXPECT_TRUE(config->SipNumbers.empty());
  const auto local = a.storage->GetValue<AbonentsLocalData>(L"AbonentsLocalData0");
  ASSERT_TRUE(local);
  ASSERT_EQ(local->Abonents.size(), 1u);
  EXPECT_EQ(local->Abonents.at(L"good").OrderIdx, 5);
}

}  // namespace
