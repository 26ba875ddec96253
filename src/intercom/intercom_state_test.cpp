/*
 * Checks the intercom state record and the free functions that decide which connect states an
 * operation mode allows. Tables of start values and expected results drive many of the tests.
 * Records are built by writing fields directly, then changed through one call such as
 * SetConnectState, HandleKeyPress, Assign or FromJson. After the call both the record and the
 * returned flag are compared, because a refused or corrected state can still leave the record
 * changed. Expected values depend on each other across tests: the default state of a mode is also
 * where refused states, assigned records and JSON input usually land.
 */
#include "intercom/intercom_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/parsing_builder.h"
#include "json/value.h"

namespace CorvaneCommon {
namespace {

using CS = IntercomConnectionState;
using OM = IntercomOperationMode;
using DM = IntercomDialogMode;

// Writes the fields directly, without the checks of SetConnectState, so a test can start from a
// state its mode does not allow, such as OffSpeak with Listen. Fields not named here keep the
// values of a new record, among them DialogMode at ListeningDialog.
IntercomState Make(OM mode, CS state, IntercomStateControlMode control = IntercomStateControlMode::Classic) {
  IntercomState s;
  s.OperationMode = mode;
  s.ConnectState = state;
  s.StateControlMode = control;
  return s;
}

// Case is folded here because the matrix uses it to tell accepted from refused; the caller checks
// that part itself. An unknown letter is reported without stopping the test, and Off is returned
// only so that the loop can go on.
CS FromLetter(char c) {
  // The cast is needed because std::toupper is undefined for negative char values other than EOF.
  switch (std::toupper(static_cast<unsigned char>(c))) {
    case 'O':
      return CS::Off;
    case 'L':
      return CS::Listen;
    case 'S':
      return CS::Speak;
    case 'D':
      return CS::Dialog;
    case 'T':
      return CS::Tap;
  }
  ADD_FAILURE() << "bad letter " << c;
  return CS::Off;
}

TEST(IntercomState, NewRecordAndResetKeepsDialogMode) {
  IntercomState s;
  EXPECT_EQ(s.ConnectState, CS::Off);
  EXPECT_EQ(s.OperationMode, OM::ForcedOff);
  EXPECT_EQ(s.TapMode, IntercomTapMode::TapAbonent);
  EXPECT_EQ(s.VoxMode, IntercomVoxMode::ListenDialog);
  EXPECT_EQ(s.Role, IntercomRole::Default);
  EXPECT_EQ(s.SpeakControlMode, IntercomSpeakControlMode::Unavailable);
  EXPECT_EQ(s.DialogMode, DM::ListeningDialog);
  EXPECT_EQ(s.StateControlMode, IntercomStateControlMode::Classic);

  // Each field checked above is moved away from its default, so a Reset that forgets one of them
  // makes the comparison below fail.
  IntercomState changed = Make(OM::Any, CS::Dialog, IntercomStateControlMode::Cycle);
  changed.TapMode = IntercomTapMode::TapIn;
  changed.VoxMode = IntercomVoxMode::OffSpeak;
  changed.Role = IntercomRole::Master;
  changed.SpeakControlMode = IntercomSpeakControlMode::Hold;
  changed.DialogMode = DM::TappingDialog;
  changed.Reset();
  // A new record with just the dialog mode carried over is exactly what Reset must leave.
  IntercomState expected;
  expected.DialogMode = DM::TappingDialog;
  EXPECT_EQ(changed, expected);
}

TEST(IntercomState, RuleTablePredicates) {
  struct Row {
    // Kept as a plain int so that rows can also hold numbers such as -1 and be cast for the call.
    int mode;
    CS defaultState;
    bool forced;
    bool canSpeak;
  };
  // The rows fix how lookups answer at the edges: -1 and 18 give Off, not forced and unable to
  // speak, instead of failing. Forced modes, 11 to 15, never count as able to speak, even 14 and
  // 15 whose defaults are Speak and Dialog.
  const std::vector<Row> rows = {
      {0, CS::Off, false, false},    {1, static_cast<CS>(0xD0), false, false},
      {2, CS::Listen, false, false}, {3, CS::Listen, false, true},
      {4, CS::Listen, false, true},  {5, CS::Off, false, true},
      {6, CS::Off, false, true},     {7, CS::Off, false, false},
      {8, CS::Off, false, true},     {9, CS::Off, false, true},
      {10, CS::Off, false, false},   {11, CS::Off, true, false},
      {12, CS::Listen, true, false}, {13, CS::Tap, true, false},
      {14, CS::Speak, true, false},  {15, CS::Dialog, true, false},
      {16, CS::Off, false, true},    {17, CS::Off, false, true},
      {18, CS::Off, false, false},   {-1, CS::Off, false, false},
  };
  for (const auto& r : rows) {
    const OM mode = static_cast<OM>(r.mode);
    // All rows share the same three checks, so the trace is what tells which mode failed.
    SCOPED_TRACE(r.mode);
    EXPECT_EQ(GetDefaultConnectState(mode), r.defaultState);
    EXPECT_EQ(IsForcedOperationMode(mode), r.forced);
    EXPECT_EQ(CanSpeakInOperationMode(mode), r.canSpeak);
  }
  // A state the mode accepts comes back as it is; another is replaced by the mode's default.
  // OffListen turns Speak into Off, and ListenTap turns Dialog into Listen. The two TapDialog
  // modes accept Listen as well.
  EXPECT_EQ(ResolveStateForOperationMode(OM::OffTapDialog, CS::Listen), CS::Listen);
  EXPECT_EQ(ResolveStateForOperationMode(OM::IndependentTapDialog, CS::Listen), CS::Listen);
  EXPECT_EQ(ResolveStateForOperationMode(OM::OffListen, CS::Speak), CS::Off);
  EXPECT_EQ(ResolveStateForOperationMode(OM::ListenTap, CS::Dialog), CS::Listen);
  // Dialog counts as speaking along with Speak, while Tap and Listen do not.
  EXPECT_TRUE(IsSpeakState(CS::Speak));
  EXPECT_TRUE(IsSpeakState(CS::Dialog));
  EXPECT_FALSE(IsSpeakState(CS::Tap));
  EXPECT_FALSE(IsSpeakState(CS::Listen));
  EXPECT_TRUE(Make(OM::Any, CS::Dialog).IsSpeaking());
}

TEST(IntercomState, ApplyVoxModeAndMergeConnectState) {
  struct Vox {
    IntercomVoxMode vox;
    CS in, out;
  };
  // A vox mode lets through the two states it is named after and turns other states into the first
  // of them. Speak under ListenDialog becomes Listen, Dialog under OffSpeak becomes Off, and
  // Listen under TapDialog becomes Tap.
  const std::vector<Vox> vox = {
      {IntercomVoxMode::ListenDialog, CS::Listen, CS::Listen},
      {IntercomVoxMode::ListenDialog, CS::Dialog, CS::Dialog},
      {IntercomVoxMode::ListenDialog, CS::Speak, CS::Listen},
      {IntercomVoxMode::ListenDialog, CS::Tap, CS::Listen},
      {IntercomVoxMode::ListenDialog, CS::Off, CS::Listen},
      {IntercomVoxMode::OffSpeak, CS::Off, CS::Off},
      {IntercomVoxMode::OffSpeak, CS::Speak, CS::Speak},
      {IntercomVoxMode::OffSpeak, CS::Dialog, CS::Off},
      {IntercomVoxMode::TapDialog, CS::Listen, CS::Tap},
  };
  for (const auto& v : vox) EXPECT_EQ(ApplyVoxMode(v.vox, v.in), v.out);

  // Plain numbers are used because merging must also cope with values that are not ordinary
  // connect states.
  struct Merge {
    unsigned a, b, out;
  };
  // 1 and 2 combine as bits into 3, but 4 does not: with 2 or 3 it gives 3, with 0 or 1 it stays
  // 4. Values such as 0xF0 and 0xD0 give way to an ordinary state on either side, so 0xF0 with 1
  // gives 1, and two of them give 0. The last two rows pin down stray high bits: 1 with 0x10 keeps
  // both as 0x11, while 4 with 0x40 ends as 0.
  const std::vector<Merge> merges = {
      {1, 2, 3},    {4, 2, 3},       {2, 4, 3},       {4, 3, 3},    {4, 1, 4},       {4, 0, 4},
      {0xF0, 1, 1}, {0xF0, 0xD0, 0}, {0xE0, 0xE0, 0}, {1, 0xF0, 1}, {1, 1, 1},       {0, 2, 2},
      {3, 1, 3},    {0xD0, 4, 4},    {4, 0xF0, 4},    {4, 0x40, 0}, {1, 0x10, 0x11},
  };
  for (const auto& m : merges) {
    CS a = static_cast<CS>(m.a);
    // The result is written into the first argument, which is why each row makes its own copy.
    MergeConnectState(a, static_cast<CS>(m.b));
    EXPECT_EQ(static_cast<unsigned>(a), m.out) << m.a << " with " << m.b;
  }
}

TEST(IntercomState, SetConnectStateRules) {
  IntercomState s = Make(OM::OffTapDialog, CS::Off);
  EXPECT_TRUE(s.SetConnectState(CS::Listen));  // allowed although its row lacks Listen
  EXPECT_EQ(s.ConnectState, CS::Listen);

  // Speak is not allowed here, so the call returns false and the state is the mode's default, Off.
  s = Make(OM::OffListen, CS::Off);
  EXPECT_FALSE(s.SetConnectState(CS::Speak));
  EXPECT_EQ(s.ConnectState, CS::Off);

  // The refused Tap does not leave the earlier Dialog in place: the record drops back to Listen,
  // the default of this mode.
  s = Make(OM::Vox, CS::Listen);
  EXPECT_TRUE(s.SetConnectState(CS::Dialog));
  EXPECT_FALSE(s.SetConnectState(CS::Tap));
  EXPECT_EQ(s.ConnectState, CS::Listen);

  // Under Any a refused Disabled keeps the current Tap instead of falling back to Off, the default
  // of that mode.
  s = Make(OM::Any, CS::Tap);
  EXPECT_FALSE(s.SetConnectState(CS::Disabled));
  EXPECT_EQ(s.ConnectState, CS::Tap);

  // A refused state falls back to a Dialog default with the mode's dialog background.
  s = Make(OM::ForcedDialog, CS::Dialog);
  // Starts from the other background so that the change to ListeningDialog is visible even though
  // the connect state stays Dialog.
  s.DialogMode = DM::TappingDialog;
  EXPECT_FALSE(s.SetConnectState(CS::Listen));
  EXPECT_EQ(s.ConnectState, CS::Dialog);
  EXPECT_EQ(s.DialogMode, DM::ListeningDialog);

  // In cycle control the dialog mode is left alone.
  s = Make(OM::OffTapDialog, CS::Off, IntercomStateControlMode::Cycle);
  EXPECT_TRUE(s.SetConnectState(CS::Dialog));
  // A classic speak key press from Off in this same mode gives TappingDialog, so the unchanged
  // value shows that cycle control skips that step.
  EXPECT_EQ(s.DialogMode, DM::ListeningDialog);
}

// Classic key presses over every operation mode, key and start state. Each string gives the result
// for the start states Off, Listen, Speak, Dialog, Tap: the letter is the state afterwards,
// upper case when the press was accepted, lower case when it was refused.
TEST(IntercomState, ClassicKeyPressMatrix) {
  // The listen string holds the results for key 0, the speak string those for key 1.
  struct Row {
    OM mode;
    const char* listen;
    const char* speak;
  };
  // Reading a row: OffListenDialog has "LOLLL" for listen, so Off goes to Listen, Listen goes to
  // Off, and the other three go to Listen, all accepted. "olsdt" repeats the start states in lower
  // case: the key is refused and nothing moves. Vox is different, as "lllll" means refused but
  // ending in Listen from every start.
  const std::vector<Row> rows = {
      {OM::Any, "OOOOO", "OOOOO"},
      {OM::Vox, "lllll", "lllll"},
      {OM::ListenTap, "TTTTL", "olsdt"},
      {OM::ListenDialog, "LLLLL", "DDDLD"},
      {OM::ListenTapDialog, "TTTTL", "DDDLD"},
      {OM::OffListenDialog, "LOLLL", "DDDOD"},
      {OM::OffTapDialog, "TTTTO", "DDDOD"},
      {OM::OffListen, "LOLLL", "olsdt"},
      {OM::OffSpeak, "olsdt", "SSOSS"},
      {OM::OffDialog, "olsdt", "DDDOD"},
      {OM::OffTap, "TTTTO", "olsdt"},
      {OM::ForcedOff, "olsdt", "olsdt"},
      {OM::ForcedListen, "olsdt", "olsdt"},
      {OM::ForcedTap, "olsdt", "olsdt"},
      {OM::ForcedSpeak, "olsdt", "olsdt"},
      {OM::ForcedDialog, "olsdt", "olsdt"},
      {OM::IndependentDialog, "LODSO", "SDOLD"},
      {OM::IndependentTapDialog, "TTDSO", "SDOTD"},
  };
  // Stops the test at once if a row is added or lost, so the matrix cannot shrink unnoticed.
  ASSERT_EQ(rows.size(), 18u);
  // The order must match the letter positions in the strings, since one index is used for both.
  const CS starts[] = {CS::Off, CS::Listen, CS::Speak, CS::Dialog, CS::Tap};
  for (const auto& row : rows) {
    for (int key = 0; key < 2; ++key) {
      const char* expected = key == 0 ? row.listen : row.speak;
      for (int i = 0; i < 5; ++i) {
        // Each case gets a new record, so no press depends on the result of an earlier one.
        IntercomState s = Make(row.mode, starts[i]);
        const bool accepted = s.HandleKeyPress(key, 0);
        SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(row.mode) << " key " << key
                                          << " from " << static_cast<int>(starts[i]));
        EXPECT_EQ(s.ConnectState, FromLetter(expected[i]));
        // std::isupper returns any nonzero int for true, so it is compared with 0 before being
        // matched against a bool.
        EXPECT_EQ(accepted, std::isupper(static_cast<unsigned char>(expected[i])) != 0);
      }
    }
  }
}

TEST(IntercomState, ClassicDialogBackground) {
  struct Case {
    OM mode;
    CS from;
    int key;
    CS to;
    DM dialogMode;
  };
  // In ListenTapDialog the background follows the state the press came from: Tap gives
  // TappingDialog and Listen gives ListeningDialog. IndependentTapDialog gives TappingDialog even
  // from Listen. Rows that leave Dialog expect the ListeningDialog the record began with.
  const std::vector<Case> cases = {
      {OM::ListenTapDialog, CS::Tap, 1, CS::Dialog, DM::TappingDialog},
      {OM::ListenTapDialog, CS::Listen, 1, CS::Dialog, DM::ListeningDialog},
      {OM::ListenTapDialog, CS::Dialog, 1, CS::Listen, DM::ListeningDialog},
      {OM::IndependentTapDialog, CS::Listen, 1, CS::Dialog, DM::TappingDialog},
      {OM::IndependentTapDialog, CS::Dialog, 1, CS::Tap, DM::ListeningDialog},
      {OM::OffTapDialog, CS::Off, 1, CS::Dialog, DM::TappingDialog},
      {OM::OffListenDialog, CS::Off, 1, CS::Dialog, DM::ListeningDialog},
  };
  for (const auto& c : cases) {
    IntercomState s = Make(c.mode, c.from);
    EXPECT_TRUE(s.HandleKeyPress(c.key, 0));
    EXPECT_EQ(s.ConnectState, c.to);
    EXPECT_EQ(s.DialogMode, c.dialogMode);
  }
  // ListenTap alternates Listen and Tap on the listen key and refuses the speak key.
  IntercomState s = Make(OM::ListenTap, CS::Listen);
  EXPECT_TRUE(s.HandleKeyPress(0, 0));
  EXPECT_EQ(s.ConnectState, CS::Tap);
  EXPECT_TRUE(s.HandleKeyPress(0, 0));
  EXPECT_EQ(s.ConnectState, CS::Listen);
  EXPECT_FALSE(s.HandleKeyPress(1, 0));
  EXPECT_EQ(s.ConnectState, CS::Listen);
  // An unknown control mode changes nothing.
  s = Make(OM::Any, CS::Listen, static_cast<IntercomStateControlMode>(2));
  const IntercomState before = s;
  EXPECT_FALSE(s.HandleKeyPress(0, 0));
  EXPECT_EQ(s, before);
}

TEST(IntercomState, SpeakControlModeDropsTheSpeakPart) {
  struct Case {
    OM mode;
    CS from;
    DM dialogMode;
    CS to;
    // The expected return value: true when the connect state did not have to change.
    bool unchanged;
  };
  // Losing speech turns Speak into Off and Dialog into its background, Listen or Tap according to
  // DialogMode. Forced modes and Any keep Dialog.
  const std::vector<Case> cases = {
      {OM::IndependentDialog, CS::Speak, DM::ListeningDialog, CS::Off, false},
      {OM::OffListenDialog, CS::Dialog, DM::ListeningDialog, CS::Listen, false},
      {OM::OffTapDialog, CS::Dialog, DM::TappingDialog, CS::Tap, false},
      {OM::ListenDialog, CS::Listen, DM::ListeningDialog, CS::Listen, true},  // no speak bit
      {OM::ForcedDialog, CS::Dialog, DM::ListeningDialog, CS::Dialog, true},  // forced
      {OM::Any, CS::Dialog, DM::ListeningDialog, CS::Dialog, true},
      {OM::OffDialog, CS::Dialog, DM::ListeningDialog, CS::Off, false},  // Listen not allowed: default
  };
  for (const auto& c : cases) {
    IntercomState s = Make(c.mode, c.from);
    s.DialogMode = c.dialogMode;
    EXPECT_EQ(s.SetSpeakControlMode(IntercomSpeakControlMode::Click), c.unchanged);
    EXPECT_EQ(s.ConnectState, c.to);
    // The new control mode is stored in every case, also where the connect state stays, and the
    // dialog mode is not touched.
    EXPECT_EQ(s.SpeakControlMode, IntercomSpeakControlMode::Click);
    EXPECT_EQ(s.DialogMode, c.dialogMode);
  }
  // Setting the mode already held is a no-op: Speak survives here, while the first row above,
  // coming from another control mode, loses it.
  IntercomState same = Make(OM::IndependentDialog, CS::Speak);
  same.SpeakControlMode = IntercomSpeakControlMode::Click;
  EXPECT_TRUE(same.SetSpeakControlMode(IntercomSpeakControlMode::Click));
  EXPECT_EQ(same.ConnectState, CS::Speak);
}

TEST(IntercomState, AssignValidatesAgainstTheNewMode) {
  IntercomState other = Make(OM::OffSpeak, CS::Listen);  // not a state OffSpeak allows
  other.Role = IntercomRole::Reporter;
  other.DialogMode = DM::TappingDialog;
  other.TapMode = IntercomTapMode::TapOut;
  IntercomState s = Make(OM::Any, CS::Dialog);
  // False reports that the state had to be replaced, not that the assignment was dropped: the
  // other fields are copied and only Listen becomes Off, the default of OffSpeak.
  EXPECT_FALSE(s.Assign(other));
  EXPECT_EQ(s.OperationMode, OM::OffSpeak);
  EXPECT_EQ(s.ConnectState, CS::Off);
  EXPECT_EQ(s.Role, IntercomRole::Reporter);
  EXPECT_EQ(s.TapMode, IntercomTapMode::TapOut);
  EXPECT_EQ(s.DialogMode, DM::TappingDialog);

  // Speak is allowed in this mode, so the whole record is taken over, including the
  // ListeningDialog that replaces the earlier TappingDialog.
  other = Make(OM::IndependentDialog, CS::Speak);
  EXPECT_TRUE(s.Assign(other));
  EXPECT_EQ(s, other);
}

TEST(IntercomState, JsonRoundTripAndConstantDefaults) {
  IntercomState s = Make(OM::IndependentTapDialog, CS::Dialog);
  s.TapMode = IntercomTapMode::TapDevice;
  s.VoxMode = IntercomVoxMode::TapSpeak;
  s.Role = IntercomRole::InGroupExternal;
  s.SpeakControlMode = IntercomSpeakControlMode::Hold;
  s.DialogMode = DM::TappingDialog;
  JSON::Value json;
  s.ToJson(json);
  // The exact text is compared, so the names of keys and values and the alphabetical key order are
  // all part of the check.
  EXPECT_EQ(json.ToString(),
            L"{\"ConnectState\":\"Dialog\",\"DialogMode\":\"TappingDialog\",\"OperationMode\":"
            L"\"IndependentTapDialog\","
            L"\"Role\":\"InGroupExternal\",\"SpeakControlMode\":\"Hold\",\"StateControlMode\":\"Classic\","
            L"\"TapMode\":\"TapDevice\",\"VoxMode\":\"TapSpeak\"}");
  // Starts from a different mode, state and control mode, so equality can only come from values
  // read out of the JSON.
  IntercomState back = Make(OM::Any, CS::Listen, IntercomStateControlMode::Cycle);
  EXPECT_TRUE(back.FromJson(json));
  EXPECT_EQ(back, s);

  // An empty object gives the constant defaults, whatever the record held.
  EXPECT_TRUE(back.FromJson(JSON::Object()));
  EXPECT_EQ(back, IntercomState());

  struct Case {
    const char* text;
    OM mode;
    CS state;
  };
  // OnlySpeak, Mute and AlwaysListen are read as other names for OffSpeak, ForcedOff and
  // ListenDialog. The state is then checked against the mode, so Listen under OffSpeak gives Off
  // and Tap under Vox gives Listen. A number is not taken as a mode: 7 leaves the default
  // ForcedOff.
  const std::vector<Case> cases = {
      {R"({"OperationMode":"OnlySpeak","ConnectState":"Listen"})", OM::OffSpeak, CS::Off},
      {R"({"OperationMode":"Mute"})", OM::ForcedOff, CS::Off},
      {R"({"OperationMode":"ForcedTap","ConnectState":"Off"})", OM::ForcedTap, CS::Tap},
      {R"({"OperationMode":"AlwaysListen","ConnectState":"Dialog"})", OM::ListenDialog, CS::Dialog},
      {R"({"OperationMode":"Vox","ConnectState":"Tap"})", OM::Vox, CS::Listen},
      {R"({"OperationMode":7,"ConnectState":"Listen"})", OM::ForcedOff, CS::Off},
      {R"({"OperationMode":"Any","ConnectState":"off"})", OM::Any, CS::Off},
  };
  for (const auto& c : cases) {
    JSON::Value v;
    ASSERT_TRUE(JSON::ParseUtf8Text(c.text, v)) << c.text;
    IntercomState r;
    // Unlike Assign, FromJson returns true even when the state it read had to be replaced.
    EXPECT_TRUE(r.FromJson(v));
    EXPECT_EQ(r.OperationMode, c.mode) << c.text;
    EXPECT_EQ(r.ConnectState, c.state) << c.text;
  }
}

}  // namespace
}  // namespace CorvaneCommon
