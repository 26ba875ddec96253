/*
 * Registers the redundancy settings and operation state types through one static object each.
 */
#include "core/server_redundancy.h"

namespace {
const Storage::ValueTypeRegistration<Redundancy::ServerRedundancyConfig> g_serverRedundancyConfig;
const Storage::ValueTypeRegistration<Redundancy::ServerOperationState> g_serverOperationState;
}  // namespace
