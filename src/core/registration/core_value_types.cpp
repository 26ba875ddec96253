/*
 * Registers two core value types by defining a static object for each.
 */
#include "core/brain_config.h"

namespace {
const Storage::ValueTypeRegistration<Core::BaseBrainConfig> g_baseBrainConfig;
const Storage::ValueTypeRegistration<Core::NetworkState> g_networkState;
}  // namespace
