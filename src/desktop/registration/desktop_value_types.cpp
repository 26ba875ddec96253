/*
 * Defines one file-local constant per stored desktop record type, so that constructing these
 * objects during static initialization registers the types with the storage layer. Nothing refers
 * to them by name; they work by being linked into the program.
 */
#include "desktop/desktop_config.h"
#include "desktop/desktop_records.h"

namespace {
const Storage::ValueTypeRegistration<CrvDesktop::AbonentsLocalData> g_abonentsLocalData;
const Storage::ValueTypeRegistration<CrvDesktop::AppWindowProperties> g_appWindowProperties;
const Storage::ValueTypeRegistration<CrvDesktop::AudioConfig> g_audioConfig;
const Storage::ValueTypeRegistration<CrvDesktop::DesktopConfig> g_desktopConfig;
const Storage::ValueTypeRegistration<CrvDesktop::DesktopConnectionState> g_connectionState;
const Storage::ValueTypeRegistration<CrvDesktop::DeviceState> g_deviceState;
const Storage::ValueTypeRegistration<CrvDesktop::UserPreferences> g_userPreferences;
const Storage::ValueTypeRegistration<CrvDesktop::DesktopDebugData> g_debugData;
}  // namespace
