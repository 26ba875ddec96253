#pragma once
// The switches of the loop-back test driver, which it exports besides the driver entry. The driver
// plays every output channel back into the input channel of the same number and type one buffer
// switch later; its thread "orv-asio-drv" runs from start to stop and makes buffer switches when a
// test steps it, or on its own at the driver's rate. Until a test configures it, it takes its
// defaults with what ORV_ASIO_LOOPBACK says (the driver source lists the options).
#include <stdint.h>

#include "platform/asio_driver.h"

extern "C" {

enum { kAsioLoopbackMaxChannels = 256 };

struct AsioLoopbackConfig {
  double sampleRate;  // what getSampleRate answers until setSampleRate
  int32_t inputs, outputs;
  int32_t minSize, maxSize, preferredSize, granularity;
  ASIOSampleType inputTypes[kAsioLoopbackMaxChannels];
  ASIOSampleType outputTypes[kAsioLoopbackMaxChannels];
  int32_t failInit, failCreateBuffers, failStart;
  int32_t outputReadySupported;
  int32_t loopback;
  int32_t realTime;     // switches paced by the steady clock instead of by Step
  int32_t timeInfo;     // bufferSwitchTimeInfo instead of bufferSwitch
};

struct AsioLoopbackCounters {
  int64_t switches;
  int32_t inits, exits, starts, stops, creates, disposes;
  int32_t setRateCalls;
  double lastSetRate;
  int32_t createdBuffers, bufferSize;
  int64_t outputReadyCalls;
  int32_t threadRunning;
};
}
