/*
 * Runs DeviceVq262 against a fake unit whose answers each test edits, and checks both the cached
 * state the device returns and the requests the unit received. Most tests set the answers before
 * Init, because Init already fetches state, and then change them to see how a later refresh
 * behaves. Reads with refresh set to false show the cache alone. Tests of a missing reply move a
 * fake clock past the device's wait instead of sleeping.
 */
#include "dravlink_device_vq262.h"

#include <gtest/gtest.h>

#include "audiodev_testing/dravlink_session_test.h"
#include "base_testing/wait_until.h"

namespace Dravlink {
namespace {

using audiodev_testing::FakeDravlinkUnit;
using DeviceVq262Test = audiodev_testing::DravlinkSessionTest;

TEST_F(DeviceVq262Test, BypassRelayIsAskedAtConnectAndSwitchedOnlyOnUnitsThatHaveOne) {
  // The protocol number has to be in place before Init, which decides from it whether to ask for
  // the relay state.
  unit_.Change([](FakeDravlinkUnit::Answers& a) { a.devInfo.control_protocol = 2; });
  auto device = Make<DeviceVq262>();
  ASSERT_EQ(Text(device->Init(Params())), L"") << log_->Dump();
  EXPECT_EQ(unit_.Count(L"get_bypass"), 1u);
  BypassState state = BypassUnknown;
  ASSERT_TRUE(device->GetBypass(state, false));
  EXPECT_EQ(state, BypassOff);
  ASSERT_TRUE(device->SetBypass(true));
  // No refresh here, so the switched state must already be cached when SetBypass returns.
  ASSERT_TRUE(device->GetBypass(state, false));
  EXPECT_EQ(state, BypassOn);
  EXPECT_TRUE(testing_support::WaitUntil([&] {
    return log_->Contains(L"\"bypass\" status from 127.0.0.1:" + std::to_wstring(unit_.ControlPort()) +
                          L"; bypass is ON");
  })) << log_->Dump();

  // The unit acks the request and never answers: the reply wait runs out, the state stays.
  unit_.Change([](FakeDravlinkUnit::Answers& a) { a.silent.insert(L"get_bypass"); });
  // Counted before the call, so that asked + 1 stands for the request the call is about to send
  // and not for an earlier one that was answered.
  const size_t asked = unit_.Count(L"get_bypass");
  EXPECT_FALSE(WithClockRunning([&] { return device->GetBypass(state, true); },
                                UnansweredAfter(*device, L"get_bypass", asked + 1)));
  EXPECT_TRUE(log_->Contains(L"Device response timeout expired for expected \"bypass\"")) << log_->Dump();
  ASSERT_TRUE(device->GetBypass(state, false));
  EXPECT_EQ(state, BypassOn);
}

TEST_F(DeviceVq262Test, UnitWithoutRelayIsNeverAskedAndRefusesTheSwitch) {
  auto device = Make<DeviceVq262>();
  ASSERT_EQ(Text(device->Init(Params())), L"") << log_->Dump();
  EXPECT_EQ(unit_.Count(L"get_bypass"), 0u);
  // Preset to a value the device must not report, so the check below proves that the call wrote
  // it.
  BypassState state = BypassOn;
  ASSERT_TRUE(device->GetBypass(state, false));
  EXPECT_EQ(state, BypassNotSupported);
  // The refusal is made on the client's side: the count below shows that no set_bypass left.
  EXPECT_FALSE(device->SetBypass(true));
  EXPECT_EQ(unit_.Count(L"set_bypass"), 0u);
}

TEST_F(DeviceVq262Test, StateTakesTheFirstInputEntryOnly) {
  // The two entries differ in input, gain and rate, so a value taken from the second one would
  // show up in the checks.
  unit_.Change([](FakeDravlinkUnit::Answers& a) {
    a.state.device_freq = 44100;
    a.state.inputs = {Network::InputState{Network::InputSelectAes, Network::InputGainMinus10dBu, 44100},
                      Network::InputState{Network::InputSelectAnalog, Network::InputGainPlus4dBu, 48000}};
  });
  auto device = Make<DeviceVq262>();
  ASSERT_EQ(Text(device->Init(Params())), L"") << log_->Dump();
  EXPECT_EQ(device->GetSampleRate(), 44100u);
  InputSelect select = InputSelectAnalog;
  InputGain gain = InputGainPlus4dBu;
  uint32_t freq = 0;
  ASSERT_TRUE(device->GetInputState(select, gain, freq, false));
  EXPECT_EQ(select, InputSelectAes);
  EXPECT_EQ(gain, InputGainMinus10dBu);
  EXPECT_EQ(freq, 44100u);

  // An empty entry keeps what was reported before.
  unit_.Change([](FakeDravlinkUnit::Answers& a) { a.state.inputs = {Network::InputState{}}; });
  // The refresh succeeds although it changes nothing: an entry without values still counts as a
  // reply. Its rate of 0 does not replace the cached 44100 either.
  ASSERT_TRUE(device->GetInputState(select, gain, freq, true));
  EXPECT_EQ(select, InputSelectAes);
  EXPECT_EQ(gain, InputGainMinus10dBu);
  EXPECT_EQ(freq, 44100u);
  // The reply is visible to the waiting call a moment before its line is written.
  EXPECT_TRUE(testing_support::WaitUntil([&] {
    return log_->Contains(L"Device.Freq=44100 Input.Freq=0 Input.Select=*undef* Analog.Gain=*undef*");
  })) << log_->Dump();

  // No entry at all: logged, and a request waiting for it runs out.
  unit_.Change([](FakeDravlinkUnit::Answers& a) { a.state.inputs.clear(); });
  const size_t stateRequests = unit_.Count(L"get_state");
  // The unit does answer this request, but a reply without inputs does not end the wait, so the
  // call fails once the clock has run past it.
  EXPECT_FALSE(WithClockRunning([&] { return device->GetInputState(select, gain, freq, true); },
                                UnansweredAfter(*device, L"get_state", stateRequests + 1)));
  // The fake clock can run out before the answer lands on a busy machine: the line comes with the answer.
  EXPECT_TRUE(testing_support::WaitUntil([&] {
    return log_->Contains(L"DeviceFreq=44100 contains empty inputs vector");
  })) << log_->Dump();
}

TEST_F(DeviceVq262Test, SetInputStateSendsOnlyKnownValues) {
  auto device = Make<DeviceVq262>();
  ASSERT_EQ(Text(device->Init(Params())), L"") << log_->Dump();
  ASSERT_TRUE(device->SetInputState(InputSelectAnalog, InputGainPlus4dBu));
  // 7 is no known gain. The call still succeeds, and the input selection is sent with
  // InputGainNone in place of the number.
  ASSERT_TRUE(device->SetInputState(InputSelectAes, 7));
  ASSERT_TRUE(device->SetDeviceFreq(0));
  std::vector<std::shared_ptr<Network::JsonMsgSetState>> sent;
  // Keeps the set_state messages in the order of the three calls above and passes over the
  // get_state and connect requests between them.
  for (const auto& msg : unit_.Received())
    if (auto s = std::dynamic_pointer_cast<Network::JsonMsgSetState>(msg)) sent.push_back(s);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0]->inputs,
            (std::vector<Network::InputState>{{Network::InputSelectAnalog, Network::InputGainPlus4dBu, 0}}));
  EXPECT_EQ(sent[1]->inputs,
            (std::vector<Network::InputState>{{Network::InputSelectAes, Network::InputGainNone, 0}}));
  // A rate of 0 is passed on unchanged, and a change of rate carries no input entry.
  EXPECT_EQ(sent[2]->device_freq, 0u);
  EXPECT_TRUE(sent[2]->inputs.empty());
  EXPECT_EQ(unit_.Count(L"get_state"), 4u);  // Init's and one after each change
}

}  // namespace
}  // namespace Dravlink
