/*
 * Drives the Cycle control mode of the intercom record through HandleKeyPress and compares the
 * record after each press with tables of expected states. The second argument picks the behaviour:
 * 0 runs the two-key machine of the operation mode, 1 steps through one ring whichever key comes.
 * A position is the pair of connection state and dialog mode, because a ring can pass Dialog twice
 * with different dialog modes. Modes without a machine return true and leave the record as it was.
 */
#include "cycle_state_control.h"

#include <gtest/gtest.h>

#include <vector>

#include "base_testing/fake_process_log.h"

namespace CorvaneCommon {
namespace {

using CS = IntercomConnectionState;
using OM = IntercomOperationMode;
using DM = IntercomDialogMode;
constexpr DM D0 = DM::ListeningDialog;
constexpr DM D1 = DM::TappingDialog;

IntercomState Cycle(OM mode, CS state, DM dialogMode = D0) {
  IntercomState s;
  s.OperationMode = mode;
  s.ConnectState = state;
  s.DialogMode = dialogMode;
  s.StateControlMode = IntercomStateControlMode::Cycle;
  return s;
}

// Every transition of the per-mode machines (variant 0).
TEST(CycleControl, PerModeMachines) {
  // One press: the start pair, the key, and the pair expected after it. The dialog mode is listed
  // apart because a transition may rewrite it even when it leads away from Dialog.
  struct Case {
    OM mode;
    CS from;
    DM fromDm;
    int key;
    CS to;
    DM toDm;
  };
  // In IndependentDialog key 0 switches the listening half and key 1 the speaking half: key 0
  // takes Speak to Dialog, key 1 takes Dialog back to Listen. Where a mode has both Tap and
  // Dialog, the dialog mode decides the way back: under ListenTapDialog key 1 takes Dialog with D0
  // to Listen, but Dialog with D1 to Tap. A key without a transition keeps both fields, as key 1
  // does in ListenTap.
  const std::vector<Case> cases = {
      {OM::ListenTap, CS::Listen, D0, 0, CS::Tap, D0},
      {OM::ListenTap, CS::Tap, D1, 0, CS::Listen, D0},
      {OM::ListenTap, CS::Listen, D1, 1, CS::Listen, D1},
      {OM::ListenDialog, CS::Listen, D1, 1, CS::Dialog, D0},
      {OM::ListenDialog, CS::Dialog, D0, 1, CS::Listen, D0},
      {OM::ListenDialog, CS::Dialog, D0, 0, CS::Dialog, D0},
      {OM::ListenTapDialog, CS::Listen, D0, 0, CS::Tap, D1},
      {OM::ListenTapDialog, CS::Dialog, D0, 0, CS::Dialog, D1},
      {OM::ListenTapDialog, CS::Dialog, D1, 0, CS::Dialog, D0},
      {OM::ListenTapDialog, CS::Tap, D1, 0, CS::Listen, D0},
      {OM::ListenTapDialog, CS::Listen, D0, 1, CS::Dialog, D0},
      {OM::ListenTapDialog, CS::Dialog, D0, 1, CS::Listen, D0},
      {OM::ListenTapDialog, CS::Dialog, D1, 1, CS::Tap, D1},
      {OM::ListenTapDialog, CS::Tap, D0, 1, CS::Dialog, D1},
      {OM::OffListenDialog, CS::Off, D0, 0, CS::Listen, D0},
      {OM::OffListenDialog, CS::Listen, D0, 0, CS::Off, D0},
      {OM::OffListenDialog, CS::Dialog, D1, 0, CS::Off, D0},
      {OM::OffListenDialog, CS::Off, D1, 1, CS::Dialog, D0},
      {OM::OffListenDialog, CS::Listen, D0, 1, CS::Dialog, D0},
      {OM::OffListenDialog, CS::Dialog, D0, 1, CS::Listen, D0},
      {OM::OffTapDialog, CS::Off, D0, 0, CS::Listen, D0},
      {OM::OffTapDialog, CS::Listen, D0, 0, CS::Tap, D1},
      {OM::OffTapDialog, CS::Dialog, D0, 0, CS::Dialog, D1},
      {OM::OffTapDialog, CS::Dialog, D1, 0, CS::Off, D0},
      {OM::OffTapDialog, CS::Tap, D1, 0, CS::Off, D0},
      {OM::OffTapDialog, CS::Off, D0, 1, CS::Dialog, D0},
      {OM::OffTapDialog, CS::Listen, D0, 1, CS::Dialog, D0},
      {OM::OffTapDialog, CS::Dialog, D0, 1, CS::Listen, D0},
      {OM::OffTapDialog, CS::Dialog, D1, 1, CS::Tap, D1},
      {OM::OffTapDialog, CS::Tap, D1, 1, CS::Dialog, D1},
      {OM::OffListen, CS::Off, D0, 0, CS::Listen, D0},
      {OM::OffListen, CS::Listen, D1, 0, CS::Off, D0},
      {OM::OffListen, CS::Off, D0, 1, CS::Off, D0},
      {OM::OffSpeak, CS::Off, D0, 1, CS::Speak, D0},
      {OM::OffSpeak, CS::Speak, D0, 1, CS::Off, D0},
      {OM::OffSpeak, CS::Off, D1, 0, CS::Off, D1},
      {OM::OffDialog, CS::Off, D1, 0, CS::Dialog, D0},
      {OM::OffDialog, CS::Dialog, D0, 0, CS::Off, D0},
      {OM::OffDialog, CS::Off, D0, 1, CS::Dialog, D0},
      {OM::OffDialog, CS::Dialog, D0, 1, CS::Off, D0},
      {OM::OffTap, CS::Off, D0, 0, CS::Tap, D0},
      {OM::OffTap, CS::Tap, D0, 0, CS::Off, D0},
      {OM::OffTap, CS::Off, D0, 1, CS::Off, D0},
      {OM::OffTap, CS::Speak, D0, 0, CS::Off, D0},  // keep, then refused on the copy: the default
      {OM::IndependentDialog, CS::Off, D0, 0, CS::Listen, D0},
      {OM::IndependentDialog, CS::Listen, D0, 0, CS::Off, D0},
      {OM::IndependentDialog, CS::Speak, D0, 0, CS::Dialog, D0},
      {OM::IndependentDialog, CS::Dialog, D0, 0, CS::Speak, D0},
      {OM::IndependentDialog, CS::Off, D0, 1, CS::Speak, D0},
      {OM::IndependentDialog, CS::Listen, D0, 1, CS::Dialog, D0},
      {OM::IndependentDialog, CS::Speak, D0, 1, CS::Off, D0},
      {OM::IndependentDialog, CS::Dialog, D0, 1, CS::Listen, D0},
      {OM::IndependentTapDialog, CS::Off, D0, 0, CS::Listen, D0},
      {OM::IndependentTapDialog, CS::Listen, D0, 0, CS::Tap, D1},
      {OM::IndependentTapDialog, CS::Speak, D1, 0, CS::Dialog, D0},
      {OM::IndependentTapDialog, CS::Dialog, D0, 0, CS::Dialog, D1},
      {OM::IndependentTapDialog, CS::Dialog, D1, 0, CS::Speak, D0},
      {OM::IndependentTapDialog, CS::Tap, D1, 0, CS::Off, D0},
      {OM::IndependentTapDialog, CS::Off, D0, 1, CS::Speak, D1},
      {OM::IndependentTapDialog, CS::Listen, D0, 1, CS::Dialog, D0},
      {OM::IndependentTapDialog, CS::Speak, D0, 1, CS::Off, D0},
      {OM::IndependentTapDialog, CS::Dialog, D0, 1, CS::Listen, D0},
      {OM::IndependentTapDialog, CS::Dialog, D1, 1, CS::Tap, D1},
      {OM::IndependentTapDialog, CS::Tap, D1, 1, CS::Dialog, D1},
  };
  for (const auto& c : cases) {
    IntercomState s = Cycle(c.mode, c.from, c.fromDm);
    SCOPED_TRACE(::testing::Message()
                 << "mode " << static_cast<int>(c.mode) << " from " << static_cast<int>(c.from) << "/"
                 << static_cast<int>(c.fromDm) << " key " << c.key);
    // True is expected for the rows that change nothing too, so the result does not tell whether
    // the state moved.
    EXPECT_TRUE(s.HandleKeyPress(c.key, 0));
    EXPECT_EQ(s.ConnectState, c.to);
    EXPECT_EQ(s.DialogMode, c.toDm);
    EXPECT_EQ(s.StateControlMode, IntercomStateControlMode::Cycle);
  }
}

TEST(CycleControl, ListenTapDialogWalkAndModesWithoutMachine) {
  // One record takes all four presses, so each step starts from what the last one left: key 0 to
  // Tap with D1, key 1 to Dialog with D1, key 0 to Dialog with D0, key 1 back to Listen. The D1
  // set on entering Tap has to survive into Dialog for the third press to clear it.
  IntercomState s = Cycle(OM::ListenTapDialog, CS::Listen);
  const struct {
    int key;
    CS state;
    DM dm;
  } walk[] = {{0, CS::Tap, D1}, {1, CS::Dialog, D1}, {0, CS::Dialog, D0}, {1, CS::Listen, D0}};
  for (const auto& step : walk) {
    EXPECT_TRUE(s.HandleKeyPress(step.key, 0));
    EXPECT_EQ(s.ConnectState, step.state);
    EXPECT_EQ(s.DialogMode, step.dm);
  }
  // Forced modes, Any and Vox: any key leaves the record as it was and still reports true.
  for (OM mode : {OM::ForcedListen, OM::ForcedOff, OM::Vox, OM::Any, static_cast<OM>(40)}) {
    // Both variants are tried, since the two-key machines and the ring must each pass over a mode
    // they do not handle.
    for (int variant : {0, 1}) {
      for (int key : {0, 1, 2}) {
        IntercomState r = Cycle(mode, CS::Listen, D1);
        const IntercomState before = r;
        EXPECT_TRUE(r.HandleKeyPress(key, variant));
        EXPECT_EQ(r, before);
      }
    }
  }
  // OffListen does have a machine, and key 0 would take Off to Listen; key 5 is no key of it, so
  // the state stays Off.
  IntercomState other = Cycle(OM::OffListen, CS::Off);
  EXPECT_TRUE(other.HandleKeyPress(5, 0));
  EXPECT_EQ(other.ConnectState, CS::Off);
}

// Variant 1: either key steps through the mode's one cycle.
TEST(CycleControl, SingleButtonCycles) {
  struct Step {
    CS state;
    DM dm;
  };
  struct Case {
    OM mode;
    Step start;
    std::vector<Step> steps;
  };
  // Some rings rewrite the dialog mode and others leave it alone: ListenTap keeps D1 throughout,
  // while IndependentTapDialog comes back to Off with the D1 of its last Dialog step. Unlike the
  // two-key machine, entering Tap keeps the dialog mode, so ListenTapDialog reaches Tap with D0
  // here and with D1 there. OffListenDialog lists one press past Off to show that the ring closes.
  const std::vector<Case> cases = {
      {OM::ListenTap, {CS::Listen, D1}, {{CS::Tap, D1}, {CS::Listen, D1}}},
      {OM::ListenDialog, {CS::Listen, D1}, {{CS::Dialog, D0}, {CS::Listen, D0}}},
      {OM::ListenTapDialog,
       {CS::Listen, D0},
       {{CS::Tap, D0}, {CS::Dialog, D1}, {CS::Dialog, D0}, {CS::Listen, D0}}},
      {OM::OffListenDialog,
       {CS::Off, D0},
       {{CS::Listen, D0}, {CS::Dialog, D0}, {CS::Off, D0}, {CS::Listen, D0}}},
      {OM::OffTapDialog,
       {CS::Off, D0},
       {{CS::Listen, D0}, {CS::Tap, D0}, {CS::Dialog, D1}, {CS::Dialog, D0}, {CS::Off, D0}}},
      {OM::OffListen, {CS::Off, D0}, {{CS::Listen, D0}, {CS::Off, D0}}},
      {OM::OffSpeak, {CS::Off, D1}, {{CS::Speak, D1}, {CS::Off, D1}}},
      {OM::OffDialog, {CS::Off, D1}, {{CS::Dialog, D0}, {CS::Off, D0}}},
      {OM::OffTap, {CS::Off, D0}, {{CS::Tap, D0}, {CS::Off, D0}}},
      {OM::IndependentDialog,
       {CS::Off, D0},
       {{CS::Listen, D0}, {CS::Speak, D0}, {CS::Dialog, D0}, {CS::Off, D0}}},
      {OM::IndependentTapDialog,
       {CS::Off, D0},
       {{CS::Listen, D0}, {CS::Tap, D0}, {CS::Speak, D0}, {CS::Dialog, D0}, {CS::Dialog, D1}, {CS::Off, D1}}},
  };
  for (const auto& c : cases) {
    IntercomState s = Cycle(c.mode, c.start.state, c.start.dm);
    int key = 0;
    for (const auto& step : c.steps) {
      // The record is not reset between steps, so one wrong position can also fail the steps after
      // it in the same row.
      EXPECT_TRUE(s.HandleKeyPress(key, 1));
      key ^= 1;  // the key does not matter
      EXPECT_EQ(s.ConnectState, step.state) << "mode " << static_cast<int>(c.mode);
      EXPECT_EQ(s.DialogMode, step.dm) << "mode " << static_cast<int>(c.mode);
    }
  }
}

TEST(CycleControl, StateOutsideTheCycleLogsAnAssertLine) {
  testing_support::ScopedFakeLog log;
  log->loggingLevel = 0;
  // The ring of OffListen holds just Off and Listen, so Tap has no next step.
  IntercomState s = Cycle(OM::OffListen, CS::Tap);
  const IntercomState before = s;
  EXPECT_TRUE(s.HandleKeyPress(0, 1));
  EXPECT_EQ(s, before);
  const auto lines = log->Lines();
  // A fatal check, since the lines below read the first entry.
  ASSERT_EQ(lines.size(), 1u);
  // The text is fixed up to the opening of the file path. The directory in front of the file name
  // can differ between builds, so the name is searched for separately.
  const std::wstring prefix =
      L"ASSERT(!L\"Invalid connection state\") Method=`anonymous-namespace'::ResolveOffListen File='";
  EXPECT_EQ(lines[0].rfind(prefix, 0), 0u) << lines[0].c_str();
  EXPECT_NE(lines[0].find(L"cycle_state_control.cpp' Line="), std::wstring::npos);

  // A dialog mode outside 0 and 1 is no step of a cycle that passes Dialog twice.
  IntercomState odd = Cycle(OM::IndependentTapDialog, CS::Dialog, static_cast<DM>(2));
  EXPECT_TRUE(odd.HandleKeyPress(1, 1));
  EXPECT_EQ(odd.ConnectState, CS::Dialog);
  // The log still holds the line of the first press, so the second one brings the count to 2.
  ASSERT_EQ(log->Lines().size(), 2u);
  EXPECT_NE(log->Lines()[1].find(L"::ResolveIndependentTapDialog File='"), std::wstring::npos);
}

}  // namespace
}  // namespace CorvaneCommon
