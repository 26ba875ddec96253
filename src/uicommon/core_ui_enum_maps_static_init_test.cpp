// Reads the maps from a static initialiser: the maps must be filled whatever the start order of files.
#include "uicommon/core_ui_enum_maps.h"

namespace CorvaneCommon::Ui {
namespace {

int ReadDeviceType() { return static_cast<int>(deviceTypeMap().ToUi(::CorvaneCommon::DeviceType::Vq537)); }

}  // namespace

int deviceTypeSeenBeforeMain = ReadDeviceType();
int sipStatusSeenBeforeMain = static_cast<int>(sipStatusMap().ToUi(::CorvaneCommon::SipStatus::Disabled));
int serviceTapModeSeenBeforeMain =
    static_cast<int>(serviceTapModeToTapModeMap().ToUi(ServiceTapMode::TapDevice));

}  // namespace CorvaneCommon::Ui
