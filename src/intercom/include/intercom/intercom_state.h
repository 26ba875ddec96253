#pragma once
// The intercom state of one side of a connection, the operation-mode rule table and the key-press
// logic of classic control (cycle control dispatches to the cycle machines).

#include <cstdint>

#include "intercom/intercom_enums.h"

namespace JSON {
class Value;
}

namespace CorvaneCommon {

bool IsSpeakState(IntercomConnectionState state);
// 0xD0, 0xE0 and Disabled.
bool IsDisabledLikeState(IntercomConnectionState state);
// Folds other into accumulated so that several connections show one state.
IntercomConnectionState& MergeConnectState(IntercomConnectionState& accumulated,
                                           IntercomConnectionState other);
// Speak becomes Off, Dialog becomes Listen; other states are unchanged.
IntercomConnectionState DropSpeakPart(IntercomConnectionState state);

// Predicates over the rule table; a mode without a row behaves as an empty row.
IntercomConnectionState GetDefaultConnectState(IntercomOperationMode mode);
bool IsForcedOperationMode(IntercomOperationMode mode);
bool CanSpeakInOperationMode(IntercomOperationMode mode);
// The target when the mode allows it (Listen also in OffTapDialog and IndependentTapDialog),
// otherwise the mode's default state.
IntercomConnectionState ResolveStateForOperationMode(IntercomOperationMode mode,
                                                     IntercomConnectionState target);
// The target of a classic key press (key 0 listen, 1 speak), before it is set.
IntercomConnectionState NextStateByRules(IntercomOperationMode mode, IntercomConnectionState current,
                                         int key);

class IntercomState {
 public:
  static constexpr int kListenKey = 0;
  static constexpr int kSpeakKey = 1;

  // Everything but DialogMode back to the defaults of a new record.
  void Reset();

  IntercomConnectionState GetConnectState() const { return ConnectState; }
  IntercomOperationMode GetOperationMode() const { return OperationMode; }
  IntercomDialogMode GetDialogMode() const { return DialogMode; }
  bool IsSpeaking() const { return IsSpeakState(ConnectState); }

  // Whether the state was accepted; a refused state may still move the record to the mode's
  // default (or, in Vox, to the silent state).
  bool SetConnectState(IntercomConnectionState state);
  // Whether ConnectState stayed as it was.
  bool SetSpeakControlMode(IntercomSpeakControlMode mode);
  bool SetDialogMode(IntercomDialogMode mode) {
    DialogMode = mode;
    return true;
  }
  // Takes over other's settings with validation; the result of setting other's ConnectState.
  bool Assign(const IntercomState& other);
  // Key 0 listen, 1 speak. The cycle variant matters only in cycle control: 1 is the
  // single-button cycle, any other value the per-mode machines.
  bool HandleKeyPress(int key, int cycleVariant);

  void ToJson(JSON::Value& target) const;
  // Missing keys take the constant defaults, not the current values. Always true.
  bool FromJson(const JSON::Value& source);

  bool operator==(const IntercomState&) const = default;

  IntercomConnectionState ConnectState = IntercomConnectionState::Off;
  IntercomOperationMode OperationMode = IntercomOperationMode::ForcedOff;
  IntercomTapMode TapMode = IntercomTapMode::TapAbonent;
  IntercomVoxMode VoxMode = IntercomVoxMode::ListenDialog;
  IntercomRole Role = IntercomRole::Default;
  IntercomSpeakControlMode SpeakControlMode = IntercomSpeakControlMode::Unavailable;
  IntercomDialogMode DialogMode = IntercomDialogMode::ListeningDialog;
  IntercomStateControlMode StateControlMode = IntercomStateControlMode::Classic;
};

}  // namespace CorvaneCommon
