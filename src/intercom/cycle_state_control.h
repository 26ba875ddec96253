#pragma once
// Key presses in cycle control: the per-mode machines and the single-button cycle. Each returns the
// complete new record.

#include "intercom/intercom_state.h"

namespace CorvaneCommon {

IntercomState ApplyCycleKeyPress(const IntercomState& state, int key);
IntercomState ResolveCycleState(const IntercomState& state, int key);

}  // namespace CorvaneCommon
