/*
 * Checks DeviceVq415 against a fake unit with two FM receivers: what is fetched at connect, which
 * lists are refused, how tuning is sent and what remains after disconnecting. The fixture fills in
 * the unit's answers before a device exists. The second test withholds all three FM answers and
 * steers a fake clock, so that each wait expires without any acknowledgement being outrun.
 */
#include "dravlink_device_vq415.h"

#include <gtest/gtest.h>

#include "audiodev_testing/dravlink_session_test.h"
#include "dravlink_device_vq262.h"

namespace Dravlink {
namespace {

using audiodev_testing::FakeDravlinkUnit;

class DeviceVq415Test : public audiodev_testing::DravlinkSessionTest {
 protected:
  DeviceVq415Test() {
    unit_.Change([](FakeDravlinkUnit::Answers& a) {
      a.devInfo.unit_type = L"VQ415";
      a.fmFreq = {99000, 101700};
      a.fmQuality.rssi = {40, 41};
      a.fmQuality.snr = {20, 21};
      a.fmQuality.multipath = {1, 2};
      a.fmQuality.pilot = {1, 1};
      a.fmQuality.valid = {1, 0};
      a.rdsData.psrv = {L"ONE", L"TWO"};
      a.rdsData.text = {L"news", L"music"};
      // The second receiver has no time text, which shows that an empty string is stored like any
      // other.
      a.rdsData.time = {L"12:00", L""};
    });
  }
};

TEST_F(DeviceVq415Test, ConnectFetchesTheReceiverListsAndRefusesListsOfAnotherLength) {
  auto device = Make<DeviceVq415>();
  ASSERT_EQ(Text(device->Init(Params())), L"") << log_->Dump();
  // The order matters: the device info brings the input count that sizes the lists, so the FM
  // requests can only follow it.
  EXPECT_EQ(unit_.ReceivedNames(), (std::vector<std::wstring>{L"get_dev_info", L"get_state", L"get_fm_freq",
                                                              L"get_fm_quality", L"get_rds_data"}));
  EXPECT_TRUE(device->GetVq415());
  std::vector<int32_t> freqs;
  ASSERT_TRUE(device->GetFmFreq(freqs, false));
  EXPECT_EQ(freqs, (std::vector<int32_t>{99000, 101700}));
  std::vector<FmQuality> quality;
  ASSERT_TRUE(device->GetFmQuality(quality, false));
  EXPECT_EQ(quality, (std::vector<FmQuality>{{40, 20, 1, 1, 1}, {41, 21, 2, 1, 0}}));
  std::vector<RdsData> rds;
  ASSERT_TRUE(device->GetRdsData(rds, false));
  EXPECT_EQ(rds[1], (RdsData{L"TWO", L"music", L""}));

  auto wrongFreq = std::make_shared<Network::JsonMsgFmFreq>();
  // Three entries for two inputs, so the list is too long.
  wrongFreq->freq = {1, 2, 3};
  auto shortQuality = std::make_shared<Network::JsonMsgFmQuality>();
  // Four of the five arrays have the right length and only valid is short, so the check must cover
  // each array and not just the first.
  shortQuality->rssi = shortQuality->snr = shortQuality->multipath = shortQuality->pilot = {9, 9};
  shortQuality->valid = {9};
  auto shortRds = std::make_shared<Network::JsonMsgRdsData>();
  shortRds->psrv = shortRds->text = {L"x", L"y"};
  shortRds->time = {L"z"};
  struct Case {
    std::shared_ptr<Network::JsonMsg> msg;
    const wchar_t* line;
  };
  for (const Case& c : {Case{wrongFreq, L"Freq list size is not correct"},
                        Case{shortQuality, L"Fm quality list size is not correct"},
                        Case{shortRds, L"Fm RDS data list size is not correct"}}) {
    unit_.SendToClient(c.msg);
    // The log line shows that the message has been handled. Without this wait, the cache checks
    // below could pass simply because the message had not arrived yet.
    EXPECT_TRUE(log_->WaitFor(c.line)) << c.line;
  }
  ASSERT_TRUE(device->GetFmFreq(freqs, false));
  EXPECT_EQ(freqs, (std::vector<int32_t>{99000, 101700}));
  ASSERT_TRUE(device->GetFmQuality(quality, false));
  EXPECT_EQ(quality[0].Rssi, 40);
  ASSERT_TRUE(device->GetRdsData(rds, false));
  EXPECT_EQ(rds[0].Psrv, L"ONE");

  ASSERT_TRUE(device->SetFmFreq({100100, 100200, 100300}));
  auto set = std::dynamic_pointer_cast<Network::JsonMsgSetFmFreq>(unit_.WaitFor(L"set_fm_freq"));
  ASSERT_TRUE(set);
  // The third frequency has no input and is dropped before sending.
  EXPECT_EQ(set->freq, (std::vector<int32_t>{100100, 100200}));
  ASSERT_TRUE(device->GetFmFreq(freqs, false));
  EXPECT_EQ(freqs, (std::vector<int32_t>{100100, 100200}));
  // One frequency for two inputs is refused.
  EXPECT_FALSE(device->SetFmFreq({1}));

  device->Deinit();
  // After disconnecting, the getter still succeeds but returns an empty list.
  ASSERT_TRUE(device->GetFmFreq(freqs, false));
  EXPECT_TRUE(freqs.empty());
}

TEST_F(DeviceVq415Test, FirstUnitListsDefaultUntilTheUnitAnswers) {
  unit_.Change([](FakeDravlinkUnit::Answers& a) { a.silent = {L"get_fm_freq", L"get_fm_quality", L"get_rds_data"}; });
  auto device = Make<DeviceVq415>();
  // Each withheld answer's wait runs out on the clock and is logged before the next request leaves;
  // that request then travels on a standing clock, which moves again once the unit has it and the
  // device its ack (moving on, it would run out the ack that is on its way).
  const auto acked = UnansweredAfter(*device, L"get_fm_freq");
  auto waitsForWithheldAnswer = [&] {
    // Each request that has reached the unit here ends in one expiry line, so fewer lines than
    // requests means that a wait is still open and the clock may run. With two requests received
    // and one line logged, 1 < 2 lets it move; at 2 < 2 it stands until the third request arrives.
    const size_t withheld =
        unit_.Count(L"get_fm_freq") + unit_.Count(L"get_fm_quality") + unit_.Count(L"get_rds_data");
    return acked() && size_t(log_->Count(L"Device response timeout expired")) < withheld;
  };
  // Init reports no error although none of the three FM requests was answered.
  EXPECT_EQ(Text(WithClockRunning([&] { return device->Init(Params()); }, waitsForWithheldAnswer)), L"");
  EXPECT_EQ(device->GetConnectionStatistics().resends, 0u);  // the clock never outran an ack
  std::vector<int32_t> freqs;
  ASSERT_TRUE(device->GetFmFreq(freqs, false));
  EXPECT_EQ(freqs, (std::vector<int32_t>{100500, 100500}));
  EXPECT_TRUE(log_->Contains(L"Device response timeout expired for expected \"fm_freq\""));
  // A Vq262 object and a VQ415 unit do not go together.
  EXPECT_FALSE(device->GetVq262());
}

}  // namespace
}  // namespace Dravlink
