#pragma once
// The device families that tests run one after another, each made ready as its devices need it.
#include <cstdint>
#include <string>

#include "platform_testing/asio_loopback_control.h"

namespace testing_support {

// Readies the family named `family` ("AlsaNull", "Asio", "Router"; others need nothing): ALSA's
// real backend with its "null" PCM, the loop-back plug-in driver in real time, or a mono loop-back
// routing bus "Loop" at `routerRate`. Returns why the family cannot run here, "" when it can; a
// set-up that fails is added as a test failure.
std::string PrepareDeviceFamily(const std::string& family, platform_testing::AsioLoopback& asio,
                                uint32_t routerRate);

// Gives back what PrepareDeviceFamily set up.
void ReleaseDeviceFamilies();

}  // namespace testing_support
