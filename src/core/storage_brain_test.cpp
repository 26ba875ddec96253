// The brain keeps its storage on disk through the file-backed filer.

#include "core/base_brain.h"

#include "core/server_redundancy.h"
#include "json/parsing_builder.h"
#include "json/value.h"
#include "base_testing/fake_process_log.h"
#include "testing/storage_test_util.h"
#include "base/string_utils.h"
#include "base_testing/temp_folder.h"

#include <gtest/gtest.h>

namespace {

using namespace CoreTest;
using testing_support::TempFolder;

// Gives each test its own temporary folder and fake log, with params as the only link to the brain
// under test. A test changes params before it builds a brain, since the brain receives them in its
// constructor.
class StorageBrainTest : public ::testing::Test {
 protected:
  StorageBrainTest() {
    params.BaseFolder = dir.wpath();
    params.SuppressTimeEvents = true;
  }
  // Every call builds a new brain over the same folder, so a second call in one test starts from
  // the files the first one left. The result is marked as checked here because Deinit still has to
  // run after a failed Init; the caller then judges the returned copy.
  ErrInfo InitAndDeinit() {
    Core::BaseBrain brain(params);
    ErrInfo res = brain.Init();
    res.SetChecked();
    brain.Deinit();
    return res;
  }

  testing_support::ScopedFakeLog log;
  TempFolder dir;
  Core::BrainParams params;
};

TEST_F(StorageBrainTest, EmptyFolderGetsTheConfigFileItsMirrorAndTheMarker) {
  ASSERT_TRUE(InitAndDeinit().IsOk());
  const std::string text = ReadFile(dir.File("storage/BaseBrainConfig-BaseBrainConfig.json"));
  ASSERT_FALSE(text.empty());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  // Members come out in key order, which puts "key" before "type" and "value".
  EXPECT_EQ(text.rfind("{\"key\":\"BaseBrainConfig\",\"type\":\"BaseBrainConfig\",\"value\":{", 0), 0u)
      << text;
  EXPECT_NE(text.back(), '\n');
  JSON::Value json;
  ASSERT_TRUE(JSON::ParseUtf8Text(text, json));
  // One member for each setting of the config: all are written, although nothing was stored
  // before.
  EXPECT_EQ(json[L"value"].ObjectSize(), 7u);
  // Main file and mirror are written from the same serialized text, so they must match byte for
  // byte. The marker checked next reads off because a finished transaction leaves it so.
  EXPECT_EQ(ReadFile(dir.File("storage/copy/BaseBrainConfig-BaseBrainConfig.json")), text);
  EXPECT_EQ(ReadFile(dir.File("storage/copy/_transaction.state")), Storage::kTransactionOffText);
  EXPECT_FALSE(Exists(dir.File("operation_log")));
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("storage").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A second start reads it back.
  ASSERT_TRUE(InitAndDeinit().IsOk());
  EXPECT_EQ(ReadFile(dir.File("storage/BaseBrainConfig-BaseBrainConfig.json")), text);
}

TEST_F(StorageBrainTest, CorruptedStorageStopsInitUnlessIgnored) {
  ASSERT_TRUE(InitAndDeinit().IsOk());
  // Both files must be damaged: with one of them readable, loading would repair the other from it
  // and Init would succeed.
  WriteFile(dir.File("storage/BaseBrainConfig-BaseBrainConfig.json"), "{");
  WriteFile(dir.File("storage/copy/BaseBrainConfig-BaseBrainConfig.json"), "}");
  ErrInfo res = InitAndDeinit();
  EXPECT_FALSE(res.IsOk());
  EXPECT_EQ(res.GetText(), L"CANNOT READ STORAGE - record BaseBrainConfig-BaseBrainConfig.json: its file is not "
                          L"valid JSON, its copy is not valid JSON");

  // The flag has to come from the defaults, because the stored config that could also carry it is
  // the very record that cannot be read.
  params.ConfigDefaults.IgnoreStorageReadFailure = true;
  EXPECT_TRUE(InitAndDeinit().IsOk());
}

// A storage folder that cannot be written is reported with its cause, not as corrupted files.
TEST_F(StorageBrainTest, UnwritableStorageFolderReportsItsCause) {
  // A plain file takes the folder's name, so creating anything below it fails with ENOTDIR, and
  // the message names the first path that could not be made.
  WriteFile(dir.File("storage"), "not a folder");
  ErrInfo res = InitAndDeinit();
  EXPECT_FALSE(res.IsOk());
  EXPECT_EQ(res.GetText(), L"CANNOT WRITE STORAGE FOLDER " + dir.WFile("storage/backup"));
  EXPECT_EQ(res.GetCode(), uint32_t(ENOTDIR));
  if (::geteuid() != 0) {
    // An empty folder without write permission (root writes anyway).
    TempFolder other;
    params.BaseFolder = other.wpath();
    // Mode 0500 still allows listing and entering the folder but not creating entries in it, hence
    // EACCES rather than ENOTDIR.
    ASSERT_EQ(::mkdir(other.File("storage").c_str(), 0500), 0);
    ErrInfo denied = InitAndDeinit();
    EXPECT_EQ(denied.GetCode(), uint32_t(EACCES)) << denied.ToString();
  }
}

// A stored record's value its reader could not take is named once at the start, as a write names it,
// under keys without a check of their own: a key whose owner sets one in its Init is left to that
// check, and a value a write replaced before the start was named by that write.
TEST_F(StorageBrainTest, WhatAStoredRecordsReaderCouldNotTakeIsNamedAtTheStart) {
  // The first run creates the storage folder and its copy, so that the records below can be
  // planted in both.
  ASSERT_TRUE(InitAndDeinit().IsOk());
  for (const std::string key : {"plain", "checked", "rewritten"}) {
    // 4294967296 is 2^32, beyond the 32-bit signed maximum of 2147483647. The record is valid JSON
    // of a known type, so it loads; only its N is refused.
    const std::string text = R"({"key":")" + key + R"(","type":"TestNumber","value":{"N":4294967296}})";
    WriteFile(dir.File("storage/" + NumFileName(key)), text);
    WriteFile(dir.File("storage/copy/" + NumFileName(key)), text);
  }
  Core::BaseBrain brain(params);
  ASSERT_TRUE(brain.Init().IsOk());
  Storage::IKeyStorage& storage = *brain.GetStorage();
  // The check accepts whatever is written. What matters is that it is set between Init and Start,
  // as an owner would do it, which takes this key out of the report at the start.
  storage.SetKeyWriteCheck(L"checked", [](const Storage::ValuePtr& written, const Storage::ValuePtr&,
                                          const Storage::OperationInfoPtr&) { return written; });
  ASSERT_TRUE(storage.SetValue(L"rewritten", Num(5), nullptr));
  // Nothing has named the number up to here, so the single entry counted below must come from
  // Start.
  EXPECT_EQ(log->Count(L"4294967296"), 0);
  ASSERT_TRUE(brain.Start().IsOk());
  brain.Stop();
  brain.Deinit();
  EXPECT_EQ(log->Count(L"TestNumber: N 4294967296 from the stored record refused (not a whole number from "
                       L"-2147483648 to 2147483647); its reader's value stands"),
            1);
  // Together with the exact match above, this total shows that "checked" and "rewritten" added no
  // entry of their own.
  EXPECT_EQ(log->Count(L"4294967296"), 1);
}

TEST_F(StorageBrainTest, OperationLogRunsOnlyWhenEnabled) {
  params.ConfigDefaults.OperationLogEnabled = true;
  ASSERT_TRUE(InitAndDeinit().IsOk());
  EXPECT_TRUE(Exists(dir.File("operation_log")));
}

// Looks the types up by text alone, as loading a record does, so a type whose registration did not
// run would show up here as null.
TEST(CoreRegistration, RecordTypesAreRegisteredBeforeMain) {
  for (const wchar_t* typeId :
       {L"BaseBrainConfig", L"NetworkState", L"ServerOperationState", L"ServerRedundancyConfig"}) {
    std::unique_ptr<Storage::ValueBase> v(Storage::CreateValue(typeId));
    ASSERT_TRUE(v) << typeId;
    EXPECT_EQ(v->TypeId(), typeId);
  }
}

// Covers two paths: a default config survives the trip through record text unchanged, and a
// partial JSON object fills only the members it names.
TEST(ServerRedundancy, ConfigReadsWithTheDefaultsOfItsReader) {
  Storage::Value<Redundancy::ServerRedundancyConfig> config;
  const std::string text = config.ToRecordText(nullptr);
  std::unique_ptr<Storage::ValueBase> back(Storage::ValueFromRecordText(text, nullptr));
  auto* typed = dynamic_cast<Storage::Value<Redundancy::ServerRedundancyConfig>*>(back.get());
  ASSERT_TRUE(typed);
  EXPECT_TRUE(typed->Record() == config.Record());

  JSON::Value json;
  ASSERT_TRUE(
      JSON::ParseText(L"{\"RedundancyIpAddrA0\":\"10.0.0.1\",\"RedundancyRole\":\"b\","
                      L"\"OperationMode\":\"Other\"}",
                      json));
  Redundancy::ServerRedundancyConfig read;
  // Unknown texts do not fail the read. The role is compared with case, so "b" falls back to
  // RoleA, and "Other" falls back to offline; absent members keep their defaults, such as port
  // 15355.
  EXPECT_TRUE(read.FromJson(json));
  EXPECT_EQ(read.RedundancyIpAddrA0, L"10.0.0.1");
  EXPECT_EQ(read.RedundancyIpAddrB1, L"");
  EXPECT_EQ(read.RedundancyServerPort, 15355);
  EXPECT_EQ(read.RedundancyRole, Redundancy::RoleA);
  EXPECT_EQ(read.OperationMode, Redundancy::OperationModeOffline);
  EXPECT_TRUE(read.RedundancySecureTCP);
}

TEST(ServerRedundancy, RunningStateTexts) {
  // Each row holds the text read, the state it must give and the text written back. Unknown texts,
  // including "Invalid" and the lower-case "active", become state 4 and are therefore written as
  // "Failure", so the written text can differ from the one read.
  const struct {
    const wchar_t* text;
    int state;
    const wchar_t* written;
  } cases[] = {
      {L"Stopped", 0, L"Stopped"}, {L"Selection", 1, L"Selection"}, {L"Standby", 2, L"Standby"},
      {L"Active", 3, L"Active"},   {L"Failure", 4, L"Failure"},     {L"Invalid", 4, L"Failure"},
      {L"", 4, L"Failure"},        {L"active", 4, L"Failure"},
  };
  for (const auto& c : cases) {
    JSON::Value json;
    json[L"RunningState"] = c.text;
    json[L"Generation"] = int64_t(42);
    json[L"ConfigGUID"] = L"00112233-4455-6677-8899AABBCCDDEEFF";
    Redundancy::ServerOperationState state;
    EXPECT_TRUE(state.FromJson(json));
    EXPECT_EQ(state.RunningState, c.state) << c.text;
    EXPECT_EQ(state.Generation, 42);
    JSON::Value out;
    state.ToJson(out);
    EXPECT_EQ(out.GetWStringOr(L"RunningState", L"?"), c.written);
    EXPECT_EQ(out.GetWStringOr(L"ConfigGUID", L"?"), L"00112233-4455-6677-8899AABBCCDDEEFF");
  }
  // "Invalid" is the text for a number outside the known states; reading cannot produce such a
  // number, as the rows above show.
  EXPECT_EQ(Redundancy::RunningStateToString(9), L"Invalid");
}

}  // namespace
