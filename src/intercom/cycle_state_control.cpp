/*
 * Works out the next connection state and dialog mode of an intercom key under cycle control.
 * ApplyCycleKeyPress() reacts to a particular key: it picks a small state machine for the
 * operation mode and asks it about the listen or speak key. ResolveCycleState() ignores the key
 * and moves one step along a fixed ring for the mode. Both get a pair of connection state and
 * dialog mode and put it into a copy of the state through WithTransition(), so the caller's state
 * is never changed. The two sets of rules are separate, and a new mode needs an entry in each.
 */
#include "cycle_state_control.h"

#include <memory>
#include <string>
#include <utility>

#include "base/process_log.h"
#include "base/string_utils.h"

namespace CorvaneCommon {

namespace {

using CS = IntercomConnectionState;
using DM = IntercomDialogMode;
using OM = IntercomOperationMode;
using Transition = std::pair<CS, DM>;

// The dialog mode tells apart two kinds of Dialog, one that came from listening (DM0) and one that
// came from tapping (DM1), so a mode with both can find its way back.
constexpr DM DM0 = DM::ListeningDialog;
constexpr DM DM1 = DM::TappingDialog;

// Answers a key press with the next pair for one operation mode. Both keys keep the current pair
// unless a mode overrides them, so a mode without a use for a key simply leaves that method out.
// The machine stores a bare pointer to the state it was made from and must not outlive it.
class ICycleConnectionStateSM {
 public:
  explicit ICycleConnectionStateSM(const IntercomState* state) : _state(state) {}
  virtual ~ICycleConnectionStateSM() = default;
  virtual Transition OnListenKey() { return Keep(); }
  virtual Transition OnSpeakKey() { return Keep(); }

 protected:
  Transition Keep() const { return {_state->ConnectState, _state->DialogMode}; }
  CS State() const { return _state->ConnectState; }
  bool Tapping() const { return _state->DialogMode == DM1; }

 private:
  const IntercomState* _state;
};

// The speak key has no effect in this mode, and the mode has no way to Off.
class ListenTap : public ICycleConnectionStateSM {
 public:
  using ICycleConnectionStateSM::ICycleConnectionStateSM;
  Transition OnListenKey() override {
    if (State() == CS::Listen) return {CS::Tap, DM0};
    if (State() == CS::Tap) return {CS::Listen, DM0};
    return Keep();
  }
};

// The mirror case of ListenTap: only the speak key acts, and again Off is never reached.
class ListenDialog : public ICycleConnectionStateSM {
 public:
  using ICycleConnectionStateSM::ICycleConnectionStateSM;
  Transition OnSpeakKey() override {
    if (State() == CS::Listen) return {CS::Dialog, DM0};
    if (State() == CS::Dialog) return {CS::Listen, DM0};
    return Keep();
  }
};

// The listen key switches tapping and the speak key switches talking, each leaving the other part
// alone. Dialog has to remember the tap part in its dialog mode. From Listen, speak gives Dialog
// DM0, listen then gives Dialog DM1, speak gives Tap and listen returns to Listen.
class ListenTapDialog : public ICycleConnectionStateSM {
 public:
  using ICycleConnectionStateSM::ICycleConnectionStateSM;
  Transition OnListenKey() override {
    switch (State()) {
      case CS::Listen:
        return {CS::Tap, DM1};
      case CS::Dialog:
        return {CS::Dialog, Tapping() ? DM0 : DM1};
      case CS::Tap:
        return {CS::Listen, DM0};
      default:
        return Keep();
    }
  }
  Transition OnSpeakKey() override {
    switch (State()) {
      case CS::Listen:
        return {CS::Dialog, DM0};
      case CS::Dialog:
        // Stopping to talk goes back to what was heard before: Tap for DM1, Listen for DM0.
        return Tapping() ? Transition{CS::Tap, DM1} : Transition{CS::Listen, DM0};
      case CS::Tap:
        return {CS::Dialog, DM1};
      default:
        return Keep();
    }
  }
};

// The listen key is the only way to Off, and from Dialog it ends listening and talking in one
// press. The speak key alone goes Off, Dialog, Listen, Dialog and so on.
class OffListenDialog : public ICycleConnectionStateSM {
 public:
  using ICycleConnectionStateSM::ICycleConnectionStateSM;
  Transition OnListenKey() override {
    switch (State()) {
      case CS::Off:
        return {CS::Listen, DM0};
      case CS::Listen:
      case CS::Dialog:
        return {CS::Off, DM0};
      default:
        return Keep();
    }
  }
  Transition OnSpeakKey() override {
    switch (State()) {
      case CS::Off:
      case CS::Listen:
        return {CS::Dialog, DM0};
      case CS::Dialog:
        return {CS::Listen, DM0};
      default:
        return Keep();
    }
  }
};

// The listen key goes through Off, Listen, Tap and back to Off. While talking it first raises
// Dialog DM0 to DM1 and on the next press drops to Off, ending the talking too. The speak key
// never leads to Off; it moves between Dialog and the listening state that matches the dialog
// mode.
class OffTapDialog : public ICycleConnectionStateSM {
 public:
  using ICycleConnectionStateSM::ICycleConnectionStateSM;
  Transition OnListenKey() override {
    switch (State()) {
      case CS::Off:
        return {CS::Listen, DM0};
      case CS::Listen:
        return {CS::Tap, DM1};
      case CS::Dialog:
        return Tapping() ? Transition{CS::Off, DM0} : Transition{CS::Dialog, DM1};
      case CS::Tap:
        return {CS::Off, DM0};
      default:
        return Keep();
    }
  }
  Transition OnSpeakKey() override {
    switch (State()) {
      case CS::Off:
      case CS::Listen:
        return {CS::Dialog, DM0};
      case CS::Dialog:
        return Tapping() ? Transition{CS::Tap, DM1} : Transition{CS::Listen, DM0};
      case CS::Tap:
        return {CS::Dialog, DM1};
      default:
        return Keep();
    }
  }
};

// A mode with one key that toggles between Off and one state.
template <CS On, bool ListenKey, bool SpeakKey>
class OffToggle : public ICycleConnectionStateSM {
 public:
  using ICycleConnectionStateSM::ICycleConnectionStateSM;
  // The template flags decide which keys toggle. OffDialog sets both, so either key turns it on
  // and either turns it off, while OffSpeak reacts to the speak key alone.
  Transition OnListenKey() override { return ListenKey ? Toggle() : Keep(); }
  Transition OnSpeakKey() override { return SpeakKey ? Toggle() : Keep(); }

 private:
  Transition Toggle() const {
    if (State() == CS::Off) return {On, DM0};
    if (State() == On) return {CS::Off, DM0};
    // A state foreign to the mode, such as Tap under OffListen, stays as it is and is not forced
    // to Off.
    return Keep();
  }
};
using OffListen = OffToggle<CS::Listen, true, false>;
using OffSpeak = OffToggle<CS::Speak, false, true>;
using OffDialog = OffToggle<CS::Dialog, true, true>;
using OffTap = OffToggle<CS::Tap, true, false>;

// Listening and talking are two separate switches: Off has neither, Listen and Speak have one each
// and Dialog has both. Each key flips its own switch, so pressing listen and then speak from Off
// gives Dialog, as does the reverse order. Tap does not belong to the mode and is kept.
class IndependentDialog : public ICycleConnectionStateSM {
 public:
  using ICycleConnectionStateSM::ICycleConnectionStateSM;
  Transition OnListenKey() override {
    switch (State()) {
      case CS::Off:
        return {CS::Listen, DM0};
      case CS::Listen:
        return {CS::Off, DM0};
      case CS::Speak:
        return {CS::Dialog, DM0};
      case CS::Dialog:
        return {CS::Speak, DM0};
      default:
        return Keep();
    }
  }
  Transition OnSpeakKey() override {
    switch (State()) {
      case CS::Off:
        return {CS::Speak, DM0};
      case CS::Listen:
        return {CS::Dialog, DM0};
      case CS::Speak:
        return {CS::Off, DM0};
      case CS::Dialog:
        return {CS::Listen, DM0};
      default:
        return Keep();
    }
  }
};

// As in IndependentDialog, but the listening part has three steps: none, listen and tap. While
// talking, the listen key shows them as Speak, Dialog DM0, Dialog DM1 and then Speak again. The
// speak key adds or removes talking and keeps the step, so Tap pairs with Dialog DM1 and Listen
// with Dialog DM0.
class IndependentTapDialog : public ICycleConnectionStateSM {
 public:
  using ICycleConnectionStateSM::ICycleConnectionStateSM;
  Transition OnListenKey() override {
    switch (State()) {
      case CS::Off:
        return {CS::Listen, DM0};
      case CS::Listen:
        return {CS::Tap, DM1};
      case CS::Speak:
        return {CS::Dialog, DM0};
      case CS::Dialog:
        return Tapping() ? Transition{CS::Speak, DM0} : Transition{CS::Dialog, DM1};
      case CS::Tap:
        return {CS::Off, DM0};
      default:
        return Keep();
    }
  }
  Transition OnSpeakKey() override {
    switch (State()) {
      case CS::Off:
        return {CS::Speak, DM1};
      case CS::Listen:
        return {CS::Dialog, DM0};
      case CS::Speak:
        return {CS::Off, DM0};
      case CS::Dialog:
        return Tapping() ? Transition{CS::Tap, DM1} : Transition{CS::Listen, DM0};
      case CS::Tap:
        return {CS::Dialog, DM1};
      default:
        return Keep();
    }
  }
};

// The machine keeps the address of the given state, so the caller must hold that state for as long
// as it uses the machine.
std::shared_ptr<ICycleConnectionStateSM> CreateCycleConnectionStateSM(const IntercomState& state) {
  switch (state.OperationMode) {
    case OM::ListenTap:
      return std::make_shared<ListenTap>(&state);
    case OM::ListenDialog:
      return std::make_shared<ListenDialog>(&state);
    case OM::ListenTapDialog:
      return std::make_shared<ListenTapDialog>(&state);
    case OM::OffListenDialog:
      return std::make_shared<OffListenDialog>(&state);
    case OM::OffTapDialog:
      return std::make_shared<OffTapDialog>(&state);
    case OM::OffListen:
      return std::make_shared<OffListen>(&state);
    case OM::OffSpeak:
      return std::make_shared<OffSpeak>(&state);
    case OM::OffDialog:
      return std::make_shared<OffDialog>(&state);
    case OM::OffTap:
      return std::make_shared<OffTap>(&state);
    case OM::IndependentDialog:
      return std::make_shared<IndependentDialog>(&state);
    case OM::IndependentTapDialog:
      return std::make_shared<IndependentTapDialog>(&state);
    default:
      // Modes without a cycle give an empty pointer, which the caller has to check before use.
      return {};
  }
}

// Works on a copy, so members other than the two set here carry over from the input.
IntercomState WithTransition(const IntercomState& state, Transition t) {
  IntercomState copy = state;
  copy.SetConnectState(t.first);
  copy.SetDialogMode(t.second);
  return copy;
}

// The function names are the ones the original diagnostics carried, whatever the compiler calls them.
Transition InvalidState(const IntercomState& state, const char* function, int line) {
  // The message is skipped when there is no process log; the result is the same either way.
  if (auto log = cmn::GetProcessLog()) {
    log->Write(0, L"ASSERT(!L\"Invalid connection state\") Method=`anonymous-namespace'::" +
                      cmn::Utf8ToWide(function) + L" File='" + cmn::Utf8ToWide(__FILE__) + L"' Line=" +
                      std::to_wstring(line));
  }
  // Handing back the current pair makes ResolveCycleState() see no change and return its input.
  return {state.ConnectState, state.DialogMode};
}

// One step of a cycle that passes each of its states once.
Transition Step(const IntercomState& s, std::initializer_list<CS> cycle, const char* fn, int line) {
  // Finds the current state in the list and takes the one after it. A state listed twice would
  // always be found at its first place, which would trap the cycle before the second, so modes
  // that pass Dialog twice have functions of their own.
  for (auto it = cycle.begin(); it != cycle.end(); ++it) {
    if (*it != s.ConnectState) continue;
    // The last state wraps to the first: with {Off, Listen, Dialog}, Dialog is followed by Off.
    const CS next = (it + 1 == cycle.end()) ? *cycle.begin() : *(it + 1);
    // Entering Dialog sets DM0 and other steps carry the mode along, so Off with DM1 goes to
    // Listen with DM1 and then to Dialog with DM0.
    return {next, next == CS::Dialog ? DM0 : s.DialogMode};
  }
  return InvalidState(s, fn, line);
}

Transition ResolveListenTap(const IntercomState& s) {
  // __LINE__ is taken here and in the functions below, not in Step(), so the log entry points to
  // the mode whose cycle did not fit.
  return Step(s, {CS::Listen, CS::Tap}, "ResolveListenTap", __LINE__);
}
Transition ResolveListenDialog(const IntercomState& s) {
  return Step(s, {CS::Listen, CS::Dialog}, "ResolveListenDialog", __LINE__);
}
Transition ResolveOffListenDialog(const IntercomState& s) {
  return Step(s, {CS::Off, CS::Listen, CS::Dialog}, "ResolveOffListenDialog", __LINE__);
}
Transition ResolveOffListen(const IntercomState& s) {
  return Step(s, {CS::Off, CS::Listen}, "ResolveOffListen", __LINE__);
}
Transition ResolveOffSpeak(const IntercomState& s) {
  return Step(s, {CS::Off, CS::Speak}, "ResolveOffSpeak", __LINE__);
}
Transition ResolveOffDialog(const IntercomState& s) {
  return Step(s, {CS::Off, CS::Dialog}, "ResolveOffDialog", __LINE__);
}
Transition ResolveOffTap(const IntercomState& s) {
  return Step(s, {CS::Off, CS::Tap}, "ResolveOffTap", __LINE__);
}
Transition ResolveIndependentDialog(const IntercomState& s) {
  // The ring is Off, Listen, Speak, Dialog, which differs from key presses, where Listen is never
  // followed directly by Speak.
  return Step(s, {CS::Off, CS::Listen, CS::Speak, CS::Dialog}, "ResolveIndependentDialog", __LINE__);
}

// Listen -> Tap -> Dialog DM1 -> Dialog DM0 -> Listen.
Transition ResolveListenTapDialog(const IntercomState& s) {
  switch (s.ConnectState) {
    case CS::Listen:
      return {CS::Tap, s.DialogMode};
    case CS::Tap:
      // DM1 is set explicitly because Dialog takes two turns and DM0 marks the second. If a DM0
      // carried in from Listen were kept, the DM1 turn would be skipped.
      return {CS::Dialog, DM1};
    case CS::Dialog:
      if (s.DialogMode == DM1) return {CS::Dialog, DM0};
      if (s.DialogMode == DM0) return {CS::Listen, DM0};
      // Reached when the dialog mode is neither of the two; this is reported like a connection
      // state that is not in the cycle.
      break;
    default:
      break;
  }
  return InvalidState(s, "ResolveListenTapDialog", __LINE__);
}

// Off -> Listen -> Tap -> Dialog DM1 -> Dialog DM0 -> Off.
Transition ResolveOffTapDialog(const IntercomState& s) {
  switch (s.ConnectState) {
    case CS::Off:
      return {CS::Listen, s.DialogMode};
    case CS::Listen:
      return {CS::Tap, s.DialogMode};
    case CS::Tap:
      return {CS::Dialog, DM1};
    case CS::Dialog:
      if (s.DialogMode == DM1) return {CS::Dialog, DM0};
      // The second Dialog turn closes the ring at Off, where ResolveListenTapDialog() goes back to
      // Listen.
      if (s.DialogMode == DM0) return {CS::Off, DM0};
      break;
    default:
      break;
  }
  return InvalidState(s, "ResolveOffTapDialog", __LINE__);
}

// Off -> Listen -> Tap -> Speak -> Dialog DM0 -> Dialog DM1 -> Off.
Transition ResolveIndependentTapDialog(const IntercomState& s) {
  switch (s.ConnectState) {
    case CS::Off:
      return {CS::Listen, s.DialogMode};
    case CS::Listen:
      return {CS::Tap, s.DialogMode};
    case CS::Tap:
      return {CS::Speak, s.DialogMode};
    case CS::Speak:
      // Resets to DM0 because a finished round leaves DM1 behind, which Off, Listen, Tap and Speak
      // then carry along. With DM1 kept here, Dialog would go straight to Off and lose its first
      // turn.
      return {CS::Dialog, DM0};
    case CS::Dialog:
      if (s.DialogMode == DM0) return {CS::Dialog, DM1};
      if (s.DialogMode == DM1) return {CS::Off, DM1};
      break;
    default:
      break;
  }
  return InvalidState(s, "ResolveIndependentTapDialog", __LINE__);
}

}  // namespace

IntercomState ApplyCycleKeyPress(const IntercomState& state, int key) {
  // The check below uses the numeric value of the mode, so it depends on the order of the enum:
  // modes numbered below 2 are never moved by a key.
  const int32_t mode = static_cast<int32_t>(state.OperationMode);
  if (IsForcedOperationMode(state.OperationMode) || mode < 2) return state;
  // The machine points at the state parameter, which lives until this function returns, as long as
  // the machine does.
  auto machine = CreateCycleConnectionStateSM(state);
  if (!machine) return state;
  Transition t;
  if (key == IntercomState::kListenKey) {
    t = machine->OnListenKey();
  } else if (key == IntercomState::kSpeakKey) {
    t = machine->OnSpeakKey();
  } else {
    // A key that is neither listen nor speak leaves the state alone.
    return state;
  }
  return WithTransition(state, t);
}

// The key is accepted but has no influence, so any press advances by one step. Unlike
// ApplyCycleKeyPress() there is no separate check for forced modes; a mode not listed falls to the
// default and returns unchanged.
IntercomState ResolveCycleState(const IntercomState& state, int /*key*/) {
  Transition t;
  switch (state.OperationMode) {
    case OM::ListenTap:
      t = ResolveListenTap(state);
      break;
    case OM::ListenDialog:
      t = ResolveListenDialog(state);
      break;
    case OM::ListenTapDialog:
      t = ResolveListenTapDialog(state);
      break;
    case OM::OffListenDialog:
      t = ResolveOffListenDialog(state);
      break;
    case OM::OffTapDialog:
      t = ResolveOffTapDialog(state);
      break;
    case OM::OffListen:
      t = ResolveOffListen(state);
      break;
    case OM::OffSpeak:
      t = ResolveOffSpeak(state);
      break;
    case OM::OffDialog:
      t = ResolveOffDialog(state);
      break;
    case OM::OffTap:
      t = ResolveOffTap(state);
      break;
    case OM::IndependentDialog:
      t = ResolveIndependentDialog(state);
      break;
    case OM::IndependentTapDialog:
      t = ResolveIndependentTapDialog(state);
      break;
    default:
      return state;
  }
  // Covers states outside the mode's cycle, for which the pair comes back unchanged; the setters
  // are then not run at all.
  if (t.first == state.ConnectState && t.second == state.DialogMode) return state;
  return WithTransition(state, t);
}

}  // namespace CorvaneCommon
