/*
 * Instantiates Storage::ValueTypeRegistration once for each of five audio and client value types.
 * The objects are local to this translation unit and unused by name, so only their construction
 * matters.
 */
#include "intercom/client_rtp_params.h"
#include "intercom/common_records.h"
#include "intercom/core_client_records.h"

namespace {
const Storage::ValueTypeRegistration<media::AudioDeviceRef> g_audioDevice;
const Storage::ValueTypeRegistration<CorvaneCommon::ClientRedundancyState> g_clientRedundancyState;
const Storage::ValueTypeRegistration<Corvane::Core::DeviceVersion> g_deviceVersion;
const Storage::ValueTypeRegistration<Corvane::Core::ConnectionInfo> g_connectionInfo;
const Storage::ValueTypeRegistration<Corvane::Core::ClientRtpParams> g_clientRtpParams;
}  // namespace
