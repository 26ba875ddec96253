/*
 * Checks the JSON form of AudioDeviceRef and the name tables behind it: round trips, equality,
 * fallbacks for unknown names and the exact log lines they cause. The fixture swaps the
 * process-wide log for a fake, and the tests compare what Take returns after each step. Expected
 * texts are spelled out in full, so changing a key, a name or a log message fails here.
 */
#include "audiodev/audio_device_ref.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/process_log.h"
#include "base_testing/fake_process_log.h"
#include "core_testing/pinned_reads.h"
#include "json/parsing_builder.h"
#include "json/value.h"

namespace media {
namespace {

class AudioDeviceRefTest : public ::testing::Test {
 protected:
  // The process log is global, so the earlier one is kept and put back in TearDown; otherwise
  // later tests would write into this fixture's fake.
  void SetUp() override {
    previous_ = cmn::GetProcessLog();
    cmn::SetProcessLog(log_);
  }
  void TearDown() override { cmn::SetProcessLog(previous_); }

  // Uses EXPECT rather than ASSERT because a fatal assertion can only return from a void function.
  // On bad text the test is marked failed and goes on with whatever value holds.
  static JSON::Value Json(const std::wstring& text) {
    JSON::Value value;
    EXPECT_TRUE(JSON::ParseText(text, value));
    return value;
  }

  std::shared_ptr<testing_support::FakeProcessLog> log_ = std::make_shared<testing_support::FakeProcessLog>(
      testing_support::FakeProcessLog::kAlwaysOnly, L"\r\n");
  std::shared_ptr<cmn::IProcessLog> previous_;
};

TEST_F(AudioDeviceRefTest, JsonRoundTripAndEquality) {
  const AudioDeviceRef ref{L"Speakers (USB)", AudioDeviceType::Playback, AudioDeviceDriverType::Emulation};
  JSON::Value json;
  ref.ToJson(json);
  // The keys come out in alphabetical order, not in the order of the field table, which starts
  // with Name.
  EXPECT_EQ(json.ToString(),
            L"{\"DriverType\":\"Emulation\",\"Name\":\"Speakers (USB)\",\"Type\":\"Playback\"}");
  AudioDeviceRef back;
  EXPECT_TRUE(back.FromJson(json));
  EXPECT_EQ(back, ref);
  // A clean round trip must log nothing, which shows that each written name was found again on
  // reading.
  EXPECT_TRUE(log_->Take().empty());

  AudioDeviceRef other = ref;
  // Only the case of the first letter differs, so names must compare case-sensitively.
  other.Name = L"speakers (USB)";
  EXPECT_NE(other, ref);
  // Starting again from ref leaves exactly one field different, so each inequality tests that
  // field alone.
  other = ref;
  other.Type = AudioDeviceType::Capture;
  EXPECT_NE(other, ref);
  other = ref;
  other.DriverType = AudioDeviceDriverType::Router;
  EXPECT_NE(other, ref);
}

TEST_F(AudioDeviceRefTest, UnknownNamesReadAsDefaultsWithALogLine) {
  // The cases cover missing keys, a type in the wrong case, and a numeric Name with an empty
  // driver type. Log lines are expected in field order, type before driver type. A Name that is
  // not text becomes empty without a line.
  struct Case {
    const wchar_t* json;
    AudioDeviceRef expected;
    std::vector<std::wstring> lines;
  } cases[] = {
      {L"{\"Name\":\"Mic\"}",
       {L"Mic", AudioDeviceType::Undefined, AudioDeviceDriverType::Platform},
       {L"ERROR: Can't read JSON audio device type. Set def value Undefined",
        L"ERROR: Can't read JSON audio driver type. Set def value Platform"}},
      {L"{\"Name\":\"A\",\"Type\":\"capture\",\"DriverType\":\"ASIO\"}",
       {L"A", AudioDeviceType::Undefined, AudioDeviceDriverType::ASIO},
       {L"ERROR: Can't read JSON audio device type. Set def value Undefined"}},
      {L"{\"Name\":7,\"Type\":\"Capture\",\"DriverType\":\"\"}",
       {L"", AudioDeviceType::Capture, AudioDeviceDriverType::Platform},
       {L"ERROR: Can't read JSON audio driver type. Set def value Platform"}},
  };
  for (const Case& c : cases) {
    // Starts from values that no case expects, so a field that the read left untouched would show
    // up in the comparison.
    AudioDeviceRef ref{L"old", AudioDeviceType::Playback, AudioDeviceDriverType::Router};
    // Reading reports success even when names are unknown; the log line is the only notice of the
    // fallback.
    EXPECT_TRUE(ref.FromJson(Json(c.json)));
    EXPECT_EQ(ref, c.expected);
    EXPECT_EQ(log_->Take(), c.lines);
  }
}

TEST_F(AudioDeviceRefTest, ValueOutsideTheTableWritesAnEmptyName) {
  // 7 has no row in the driver table, so it is written as an empty name and reads back as
  // Platform. The type Capture survives, which is why exactly one log line is expected.
  AudioDeviceRef ref{L"X", AudioDeviceType::Capture, static_cast<AudioDeviceDriverType>(7)};
  JSON::Value json;
  ref.ToJson(json);
  EXPECT_EQ(json[L"DriverType"].GetWString(), L"");
  AudioDeviceRef back;
  back.FromJson(json);
  EXPECT_EQ(back.DriverType, AudioDeviceDriverType::Platform);
  EXPECT_EQ(log_->Take().size(), 1u);
}

TEST_F(AudioDeviceRefTest, Vocabularies) {
  EXPECT_EQ(AudioDeviceStateToString(AudioDeviceState::Recovery), L"Recovery");
  EXPECT_EQ(AudioDeviceStateToString(static_cast<AudioDeviceState>(5)), L"");
  EXPECT_EQ(AudioDeviceStateFromString(L"Draining"), AudioDeviceState::Draining);
  EXPECT_EQ(AudioDeviceStateFromString(L"Run"), AudioDeviceState::Created);
  EXPECT_EQ(log_->Take(),
            std::vector<std::wstring>{L"ERROR: Can't read JSON audio device state. Set def value Created"});
  // The name is found, so the fallback ASIO must be ignored; the lower-case "router" two lines on
  // must return that same fallback.
  EXPECT_EQ(AudioDriverTypeFromString(L"Dravlink", AudioDeviceDriverType::ASIO),
            AudioDeviceDriverType::Dravlink);
  EXPECT_EQ(AudioDriverTypeFromString(L"router", AudioDeviceDriverType::ASIO), AudioDeviceDriverType::ASIO);
  EXPECT_EQ(log_->Take(),
            std::vector<std::wstring>{L"ERROR: Can't read JSON audio driver type. Set def value ASIO"});
  EXPECT_EQ(AudioDriverTypeToString(AudioDeviceDriverType::NullDevice), L"NullDevice");
  // Pins the number itself, so inserting an enumerator before Router would fail here even though
  // the names still match.
  EXPECT_EQ(static_cast<int>(AudioDeviceDriverType::Router), 3);
  EXPECT_EQ(AudioDeviceTypeToString(AudioDeviceType::Playback), L"Playback");
}

// Written and read as before its fields moved into a table.
TEST_F(AudioDeviceRefTest, PinnedTexts) {
  // A default-constructed record must already hold the values that reading falls back to: an empty
  // name, Undefined and Platform.
  const CoreTest::PinnedText newRef[] = {{"AudioDeviceRef", CoreTest::NewRecordText<AudioDeviceRef>,
                                          R"pin({"DriverType":"Platform","Name":"","Type":"Undefined"})pin"}};
  CoreTest::CheckPinnedTexts(newRef, std::size(newRef));
  // Each expected text is "true" followed by the record's JSON. Only the first keeps the input's
  // type and driver; the other four show the defaults.
  const CoreTest::PinnedRead reads[] = {
      {"AudioDeviceRef",
       CoreTest::ReadRecord<AudioDeviceRef>,
       R"({"Name":"Микрофон","Type":"Capture","DriverType":"Dravlink"})",
       {R"pin(true {"DriverType":"Dravlink","Name":"Микрофон","Type":"Capture"})pin",
        R"pin(true {"DriverType":"Platform","Name":"","Type":"Undefined"})pin",
        R"pin(true {"DriverType":"Platform","Name":"?","Type":"Undefined"})pin",
        R"pin(true {"DriverType":"Platform","Name":"","Type":"Undefined"})pin",
        R"pin(true {"DriverType":"Platform","Name":"","Type":"Undefined"})pin"}},
  };
  CoreTest::CheckPinnedReads(reads, std::size(reads), {}, CoreTest::ParseJson("{}"));
}

}  // namespace
}  // namespace media
