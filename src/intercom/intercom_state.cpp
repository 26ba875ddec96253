/*
 * Decides which connection state an abonent may hold and how key presses, mode changes and JSON
 * input move it. A table gives each operation mode its default state and either its key targets or
 * its allowed states; Vox takes its two states from VoxMode instead. In Classic control a key
 * press runs through NextStateByRules to SetConnectState, while Cycle control hands the whole
 * object to separate functions. SetConnectState is the gate that the other Classic changes pass
 * too, so modes must be stored before the state that depends on them.
 */
#include "intercom/intercom_state.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "cycle_state_control.h"
#include "json/value.h"

namespace CorvaneCommon {

namespace {

using CS = IntercomConnectionState;
using OM = IntercomOperationMode;
using Row = std::vector<CS>;

// Marks the Vox row, whose real states depend on VoxMode and so cannot stand in a fixed table.
constexpr CS kVoxRowState = static_cast<CS>(0xD0);

// Every row starts with the mode's default. A three-entry row is [default, listen-key target,
// speak-key target] with Disabled for a key that does nothing; other rows list the allowed states.
const std::unordered_map<int32_t, Row>& RuleTable() {
  // Built once on first use and only read afterwards. Keys are the numeric mode values, so
  // renumbering the enumeration would pair modes with other rows. Row length matters as well:
  // NextStateByRules takes three entries as key targets, sends four through IndependentTarget, and
  // yields Off for the five of row 0.
  static const std::unordered_map<int32_t, Row> table = {
      {0, {CS::Off, CS::Listen, CS::Speak, CS::Dialog, CS::Tap}},
      {1, {kVoxRowState, kVoxRowState, kVoxRowState}},
      {2, {CS::Listen, CS::Tap, CS::Disabled}},
      {3, {CS::Listen, CS::Listen, CS::Dialog}},
      {4, {CS::Listen, CS::Tap, CS::Dialog}},
      {5, {CS::Off, CS::Listen, CS::Dialog}},
      {6, {CS::Off, CS::Tap, CS::Dialog}},
      {7, {CS::Off, CS::Listen, CS::Disabled}},
      {8, {CS::Off, CS::Disabled, CS::Speak}},
      {9, {CS::Off, CS::Disabled, CS::Dialog}},
      {10, {CS::Off, CS::Tap, CS::Disabled}},
      {11, {CS::Off, CS::Disabled, CS::Disabled}},
      {12, {CS::Listen, CS::Disabled, CS::Disabled}},
      {13, {CS::Tap, CS::Disabled, CS::Disabled}},
      {14, {CS::Speak, CS::Disabled, CS::Disabled}},
      {15, {CS::Dialog, CS::Disabled, CS::Disabled}},
      {16, {CS::Off, CS::Listen, CS::Speak, CS::Dialog}},
      {17, {CS::Off, CS::Tap, CS::Speak, CS::Dialog}},
  };
  return table;
}

// The pointer leads into the static table and stays valid; it is null for a mode without a row,
// which callers must check.
const Row* FindRow(OM mode) {
  const auto& table = RuleTable();
  auto it = table.find(static_cast<int32_t>(mode));
  return it == table.end() ? nullptr : &it->second;
}

// Disabled placeholders count as held, for example in row 7, so SetConnectState has to turn
// Disabled away before it asks.
bool RowHolds(const Row* row, CS state) {
  return row && std::find(row->begin(), row->end(), state) != row->end();
}

uint8_t Bits(CS state) { return static_cast<uint8_t>(state); }

// Treats listening and speaking as two switches. The listen key takes Speak to Dialog and back,
// and the speak key takes Listen to Dialog and back. Where the result equals the current state, as
// for Speak with the speak key, NextStateByRules turns it into the mode's default, Off in rows 16
// and 17.
IntercomConnectionState IndependentTarget(OM mode, CS current, int key) {
  const bool tapVariant = mode == OM::IndependentTapDialog;
  if (key == IntercomState::kListenKey) {
    switch (current) {
      case CS::Off:
      case CS::Listen:
        return tapVariant ? CS::Tap : CS::Listen;
      case CS::Speak:
        return CS::Dialog;
      case CS::Dialog:
        return CS::Speak;
      case CS::Tap:
        return CS::Off;
      default:
        return CS::Off;
    }
  }
  if (key == IntercomState::kSpeakKey) {
    switch (current) {
      case CS::Off:
        return CS::Speak;
      case CS::Listen:
        return CS::Dialog;
      case CS::Speak:
        return CS::Speak;
      case CS::Dialog:
        return tapVariant ? CS::Tap : CS::Listen;
      case CS::Tap:
        return CS::Dialog;
      default:
        return CS::Off;
    }
  }
  return CS::Off;
}

}  // namespace

bool IsSpeakState(IntercomConnectionState state) { return (Bits(state) & 2) != 0; }

// Compares the whole byte with three markers; 0xD0 is also the marker of the Vox row.
bool IsDisabledLikeState(IntercomConnectionState state) {
  const uint8_t b = Bits(state);
  return b == 0xD0 || b == 0xE0 || b == 0xF0;
}

// Merges b into a in place and returns a, so calls can be chained; swapping the inputs gives the
// same state. Disabled-like values are settled first so that their bits never reach the OR below:
// one of them yields to the other state, and two give Off.
IntercomConnectionState& MergeConnectState(IntercomConnectionState& a, IntercomConnectionState b) {
  if (IsDisabledLikeState(a)) {
    a = IsDisabledLikeState(b) ? CS::Off : b;
  } else if (IsDisabledLikeState(b) || a == b) {
    // a stays
  } else if (a == CS::Tap || b == CS::Tap) {
    // Equal states were handled above, so exactly one side is Tap and x is the other. Tap with
    // Speak gives Dialog, Tap with Listen stays Tap.
    const CS x = a == CS::Tap ? b : a;
    if (x == CS::Speak || x == CS::Dialog) {
      a = CS::Dialog;
    } else if (x == CS::Off || x == CS::Listen) {
      a = CS::Tap;
    } else {
      a = CS::Off;
    }
  } else {
    a = static_cast<CS>(Bits(a) | Bits(b));
  }
  return a;
}

// Dialog becomes Listen even if it was reached by tapping; SetSpeakControlMode corrects that case
// itself.
IntercomConnectionState DropSpeakPart(IntercomConnectionState state) {
  if (state == CS::Speak) return CS::Off;
  if (state == CS::Dialog) return CS::Listen;
  return state;
}

// A mode without a row gives Off, but Vox gives its 0xD0 marker, so callers must deal with Vox
// beforehand.
IntercomConnectionState GetDefaultConnectState(IntercomOperationMode mode) {
  const Row* row = FindRow(mode);
  return row && !row->empty() ? row->front() : CS::Off;
}

// Exactly two Disabled entries mean that neither key has a target, which holds for rows 11 to 15.
// Row 7 has one and is not forced.
bool IsForcedOperationMode(IntercomOperationMode mode) {
  const Row* row = FindRow(mode);
  return row && std::count(row->begin(), row->end(), CS::Disabled) == 2;
}

// Looks at the row's last entry alone, so reordering a row can change the answer.
bool CanSpeakInOperationMode(IntercomOperationMode mode) {
  const Row* row = FindRow(mode);
  return row && !row->empty() && IsSpeakState(row->back());
}

IntercomConnectionState ResolveStateForOperationMode(IntercomOperationMode mode,
                                                     IntercomConnectionState target) {
  if (RowHolds(FindRow(mode), target)) return target;
  // These two modes take Listen even when their row does not hold it.
  if (target == CS::Listen && (mode == OM::OffTapDialog || mode == OM::IndependentTapDialog)) return target;
  return GetDefaultConnectState(mode);
}

IntercomConnectionState NextStateByRules(IntercomOperationMode mode, IntercomConnectionState current,
                                         int key) {
  const Row* row = FindRow(mode);
  CS target = CS::Off;
  if (row && row->size() == 3) {
    // In row 5, the listen key at Off gives Listen; pressed again, the target equals the current
    // state and the result is the default, Off. In row 7 the speak key gives Disabled, which
    // SetConnectState refuses, so the press changes nothing.
    target = key == IntercomState::kListenKey  ? (*row)[1]
             : key == IntercomState::kSpeakKey ? (*row)[2]
                                               : CS::Disabled;
  } else if (row && row->size() == 4) {
    target = ResolveStateForOperationMode(mode, IndependentTarget(mode, current, key));
  }
  // Pressing towards the state already held toggles back to the mode's default.
  return target == current ? GetDefaultConnectState(mode) : target;
}

void IntercomState::Reset() {
  // DialogMode is the one setting that survives a reset, so it is saved before the object is
  // overwritten.
  const IntercomDialogMode dialogMode = DialogMode;
  *this = IntercomState();
  DialogMode = dialogMode;
}

bool IntercomState::SetConnectState(IntercomConnectionState state) {
  // Disabled is refused with the state untouched. The other false results below mean that a
  // fallback state was stored, so false does not imply that nothing changed.
  if (state == CS::Disabled) return false;
  if (OperationMode == OM::Any) {
    ConnectState = state;
    return true;
  }
  if (OperationMode == OM::Vox) {
    // Only the two states of VoxMode are accepted, so VoxMode must be current before this call.
    // DialogMode is not touched on this path.
    if (state == VoxSilentState(VoxMode) || state == VoxTalkingState(VoxMode)) {
      ConnectState = state;
      return true;
    }
    ConnectState = VoxSilentState(VoxMode);
    return false;
  }
  const bool classic = StateControlMode == IntercomStateControlMode::Classic;
  const OM mode = OperationMode;
  if (ResolveStateForOperationMode(mode, state) != state) {
    ConnectState = GetDefaultConnectState(mode);
    // Row 15 is the one row whose default is Dialog, so a fallback can start a dialog and needs
    // its kind set too.
    if (ConnectState == CS::Dialog && classic) {
      const bool tapping =
          mode == OM::ListenTapDialog || mode == OM::OffTapDialog || mode == OM::IndependentTapDialog;
      DialogMode = tapping ? IntercomDialogMode::TappingDialog : IntercomDialogMode::ListeningDialog;
    }
    return false;
  }
  if (state == CS::Dialog && classic) {
    // This must run before ConnectState is overwritten, because in ListenTapDialog the old state
    // decides: Tap to Dialog is a tapping dialog, Listen to Dialog a listening one.
    const bool tapping = mode == OM::OffTapDialog || mode == OM::IndependentTapDialog ||
                         (mode == OM::ListenTapDialog && ConnectState == CS::Tap);
    DialogMode = tapping ? IntercomDialogMode::TappingDialog : IntercomDialogMode::ListeningDialog;
  }
  ConnectState = state;
  return true;
}

bool IntercomState::SetSpeakControlMode(IntercomSpeakControlMode mode) {
  // The result tells whether ConnectState stayed the same, not whether the mode was taken; the new
  // mode is always stored.
  if (mode == SpeakControlMode) return true;
  SpeakControlMode = mode;
  if (OperationMode == OM::Any || OperationMode == OM::Vox || IsForcedOperationMode(OperationMode) ||
      !IsSpeakState(ConnectState)) {
    return true;
  }
  CS dropped = DropSpeakPart(ConnectState);
  // A tapping dialog falls back to Tap instead of the Listen that DropSpeakPart gives.
  if (ConnectState == CS::Dialog && DialogMode == IntercomDialogMode::TappingDialog) dropped = CS::Tap;
  // The copy lets SetConnectState check the lowered state without its DialogMode changes reaching
  // this object. In row 9, Dialog drops to Listen, which the row lacks, so the state ends as Off.
  IntercomState copy = *this;
  copy.SetConnectState(dropped);
  const bool unchanged = copy.ConnectState == ConnectState;
  ConnectState = copy.ConnectState;
  return unchanged;
}

bool IntercomState::Assign(const IntercomState& other) {
  TapMode = other.TapMode;
  VoxMode = other.VoxMode;
  OperationMode = other.OperationMode;
  // Fits the state already held to the new modes before the speak control change looks at it.
  SetConnectState(ConnectState);
  Role = other.Role;
  SetSpeakControlMode(other.SpeakControlMode);
  StateControlMode = other.StateControlMode;
  // The result says whether the other object's state was accepted as it is under the copied modes.
  const bool result = SetConnectState(other.ConnectState);
  // Copied last, since SetConnectState may have chosen a dialog kind from this object's earlier
  // state.
  DialogMode = other.DialogMode;
  return result;
}

bool IntercomState::HandleKeyPress(int key, int cycleVariant) {
  switch (StateControlMode) {
    case IntercomStateControlMode::Classic:
      // False here means that the rules' target was refused or replaced; cycleVariant plays no
      // part in Classic control.
      return SetConnectState(NextStateByRules(OperationMode, ConnectState, key));
    case IntercomStateControlMode::Cycle:
      *this = cycleVariant == 1 ? ResolveCycleState(*this, key) : ApplyCycleKeyPress(*this, key);
      return true;
    default:
      return false;
  }
}

void IntercomState::ToJson(JSON::Value& target) const {
  target[L"ConnectState"] = IntercomConnectionStateToString(ConnectState);
  target[L"OperationMode"] = IntercomOperationModeToString(OperationMode);
  target[L"TapMode"] = IntercomTapModeToString(TapMode);
  target[L"VoxMode"] = IntercomVoxModeToString(VoxMode);
  target[L"Role"] = IntercomRoleToString(Role);
  target[L"SpeakControlMode"] = IntercomSpeakControlModeToString(SpeakControlMode);
  target[L"DialogMode"] = IntercomDialogModeToString(DialogMode);
  target[L"StateControlMode"] = IntercomStateControlModeToString(StateControlMode);
}

bool IntercomState::FromJson(const JSON::Value& source) {
  // Missing keys fall back to the values of a new object, not to those held now. Everything is
  // read into locals first, so an exception during reading would leave this object unchanged.
  const IntercomState defaults;
  const CS connectState = IntercomConnectionStateFromString(
      source.GetWStringOr(L"ConnectState", IntercomConnectionStateToString(CS::Off)));
  const OM operationMode = IntercomOperationModeFromString(
      source.GetWStringOr(L"OperationMode", IntercomOperationModeToString(defaults.OperationMode)));
  const IntercomTapMode tapMode =
      IntercomTapModeFromString(source.GetWStringOr(L"TapMode", IntercomTapModeToString(defaults.TapMode)));
  const IntercomVoxMode voxMode =
      IntercomVoxModeFromString(source.GetWStringOr(L"VoxMode", IntercomVoxModeToString(defaults.VoxMode)));
  const IntercomRole role =
      IntercomRoleFromString(source.GetWStringOr(L"Role", IntercomRoleToString(defaults.Role)));
  const IntercomSpeakControlMode speakControlMode = IntercomSpeakControlModeFromString(
      source.GetWStringOr(L"SpeakControlMode", IntercomSpeakControlModeToString(defaults.SpeakControlMode)));
  const IntercomDialogMode dialogMode = IntercomDialogModeFromString(
      source.GetWStringOr(L"DialogMode", IntercomDialogModeToString(defaults.DialogMode)));
  const IntercomStateControlMode stateControlMode = IntercomStateControlModeFromString(
      source.GetWStringOr(L"StateControlMode", IntercomStateControlModeToString(defaults.StateControlMode)));

  // The new operation mode goes in first so that the held state is fitted to it before speak
  // control is changed.
  OperationMode = operationMode;
  SetConnectState(ConnectState);
  SetSpeakControlMode(speakControlMode);
  TapMode = tapMode;
  Role = role;
  VoxMode = voxMode;
  // Needs OperationMode and VoxMode in place. The result is ignored: a state the mode does not
  // allow becomes its fallback, and Disabled keeps the state left by the steps above.
  SetConnectState(connectState);
  // Overrides the dialog kind that SetConnectState may have set. That is also why StateControlMode
  // can follow last: SetConnectState uses it only to decide whether to set that kind.
  DialogMode = dialogMode;
  StateControlMode = stateControlMode;
  return true;
}

}  // namespace CorvaneCommon
