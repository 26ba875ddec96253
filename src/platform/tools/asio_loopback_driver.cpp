// The loop-back test driver: a plug-in driver of asio_driver.h whose outputs come back on its inputs
// one buffer switch later. Tests and benchmarks load it like any driver and reach its switches
// (asio_loopback_control.h) through the same loaded object.
#include <pthread.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/asio_driver.h"
#include "asio_loopback_driver.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Bytes that one frame of one channel takes in a half buffer. A type without a case, such as
// ASIOSTInt32LSB, counts as 4, and the DSD types listed take one byte per frame.
int BytesOf(ASIOSampleType type) {
  switch (type) {
    case ASIOSTInt16MSB:
    case ASIOSTInt16LSB:
      return 2;
    case ASIOSTInt24MSB:
    case ASIOSTInt24LSB:
      return 3;
    case ASIOSTFloat64MSB:
    case ASIOSTFloat64LSB:
      return 8;
    case ASIOSTDSDInt8LSB1:
    case ASIOSTDSDInt8MSB1:
    case ASIOSTDSDInt8NER8:
      return 1;
    default:
      return 4;
  }
}

// One created channel with its two halves. The host holds raw pointers into them, so their storage
// must stay put until the buffers are disposed or created anew.
struct Channel {
  bool input;
  int32_t number;
  ASIOSampleType type;
  std::vector<uint8_t> halves[2];
};

// State shared by the host's calls and the driver thread. The thread gives up the mutex only while
// it waits and while a switch runs. cv works both ways: a step or a stop wakes the thread, and a
// finished switch wakes the step call.
struct Driver {
  std::mutex mutex;
  std::condition_variable cv;
  AsioLoopbackConfig config{};
  AsioLoopbackCounters counters{};
  // The rate in force: Init takes it from the config, SetSampleRate changes it and Run paces by
  // it.
  double rate = 44100.0;
  bool initialised = false;
  std::vector<Channel> channels;
  int32_t bufferSize = 0;
  ASIOCallbacks callbacks{};
  // Joinable from Start until Stop moves it out, which is how the other calls tell whether the
  // driver runs.
  std::thread thread;
  bool stopRequested = false;
  // Run takes one off before each switch, so this is already zero while the last switch still
  // runs.
  int pendingSteps = 0;
  // Set while a step call waits. Another step, even one made from a callback of that switch, then
  // returns 0 instead of waiting for itself.
  bool stepping = false;

  Driver() {
    // The defaults go first: the environment replaces single fields, and its size check reads
    // minSize and maxSize.
    Defaults(&config);
    FromEnvironment(&config);
  }

  static void Defaults(AsioLoopbackConfig* c) {
    // Zero also means no forced failures, no real time and no time info, so these fields are not
    // set below.
    std::memset(c, 0, sizeof *c);
    c->sampleRate = 44100.0;
    c->inputs = 2;
    c->outputs = 2;
    c->minSize = 32;
    c->maxSize = 4096;
    c->preferredSize = 256;
    c->granularity = -1;
    for (int i = 0; i < kAsioLoopbackMaxChannels; ++i) c->inputTypes[i] = c->outputTypes[i] = ASIOSTInt32LSB;
    c->outputReadySupported = 1;
    c->loopback = 1;
  }

  // A program that loads the driver (it cannot reach the switches) sets it up through
  // ORV_ASIO_LOOPBACK, comma-separated: "realtime" (switches on its own), "rate=HZ", "size=FRAMES"
  // (the preferred buffer size). Tests configure it themselves, which replaces this.
  static void FromEnvironment(AsioLoopbackConfig* c) {
    const char* text = std::getenv("ORV_ASIO_LOOPBACK");
    if (!text) return;
    std::string all(text);
    // For "realtime,rate=48000", 19 characters long, start goes 0, 9, 20 and the loop ends. An
    // empty item matches no key and is skipped.
    for (size_t start = 0; start <= all.size();) {
      size_t end = all.find(',', start);
      if (end == std::string::npos) end = all.size();
      const std::string item = all.substr(start, end - start);
      start = end + 1;
      const size_t eq = item.find('=');
      // Without '=' eq is npos, so substr keeps the whole item as the key.
      const std::string key = item.substr(0, eq);
      const double value = eq == std::string::npos ? 0.0 : std::strtod(item.c_str() + eq + 1, nullptr);
      if (key == "realtime") {
        c->realTime = 1;
      } else if (key == "rate" && value > 0.0) {
        c->sampleRate = value;
      } else if (key == "size" && value >= c->minSize && value <= c->maxSize) {
        // With the default bounds size=48 is taken, while size=16 or a value that is no number
        // leaves 256 in place.
        c->preferredSize = static_cast<int32_t>(value);
      }
    }
  }

  ASIOSampleType TypeOf(bool input, int32_t n) const {
    // The config's tables have a fixed length, so a number outside them gets a default type
    // instead of a read past the end.
    if (n < 0 || n >= kAsioLoopbackMaxChannels) return ASIOSTInt32LSB;
    return input ? config.inputTypes[n] : config.outputTypes[n];
  }

  // One switch, on the driver thread, without the driver's lock (the host may call back in).
  void Switch(int64_t index) {
    const long half = static_cast<long>(index % 2);
    if (config.loopback) {
      // The half not handed out now holds what the host wrote at the previous switch. At switch 5
      // the inputs' half 1 gets the outputs' half 0, filled during switch 4. An input with no
      // output of its number and type keeps its bytes. Both vectors have the same length, so the
      // copy reuses the storage and the host's pointers stay good.
      for (Channel& in : channels) {
        if (!in.input) continue;
        for (const Channel& out : channels)
          if (!out.input && out.number == in.number && out.type == in.type)
            in.halves[half] = out.halves[1 - half];
      }
    }
    if (config.timeInfo && callbacks.bufferSwitchTimeInfo) {
      ASIOTime time{};
      // The first frame of this switch: switch 3 with 256 frames starts at 768.
      time.samplePosition = index * bufferSize;
      time.sampleRate = rate;
      time.flags = kSamplePositionValid;
      callbacks.bufferSwitchTimeInfo(&time, half, 0);
    } else if (callbacks.bufferSwitch) {
      callbacks.bufferSwitch(half, 0);
    }
  }

  void Run() {
    pthread_setname_np(pthread_self(), "orv-asio-drv");
    std::unique_lock lock(mutex);
    auto next = std::chrono::steady_clock::now();
    while (!stopRequested) {
      if (config.realTime) {
        // The deadline moves by a fixed period, so time spent in callbacks does not add up as
        // drift. 256 frames at 44100 Hz give 5804988 ns.
        next += std::chrono::nanoseconds(static_cast<int64_t>(1e9 * bufferSize / rate));
        // True means a stop; a plain timeout gives false and goes on to the switch.
        if (cv.wait_until(lock, next, [&] { return stopRequested; })) break;
      } else {
        cv.wait(lock, [&] { return stopRequested || pendingSteps > 0; });
        if (stopRequested) break;
        --pendingSteps;
      }
      // The counter still has this value during the callback, so GetSamplePosition called from
      // there agrees with the samplePosition passed in.
      const int64_t index = counters.switches;
      lock.unlock();
      Switch(index);
      lock.lock();
      // Counted after the callback has returned, so a step call ends only when the host is done
      // with the buffers.
      ++counters.switches;
      cv.notify_all();
    }
  }
};

// Built at the first call, which is also when ORV_ASIO_LOOPBACK is read.
Driver& D() {
  static Driver driver;
  return driver;
}

ASIOError Init(ASIODriverInfo* info) {
  Driver& d = D();
  std::lock_guard lock(d.mutex);
  // Counted before the failure check, so refused calls show up too.
  ++d.counters.inits;
  if (d.config.failInit) return ASE_NotPresent;
  if (info) {
    info->driverVersion = 1;
    std::snprintf(info->name, sizeof info->name, "%s", "orv-loopback");
    info->errorMessage[0] = 0;
  }
  d.rate = d.config.sampleRate;
  d.initialised = true;
  return ASE_OK;
}

ASIOError Stop();
ASIOError DisposeBuffers();

// The order matters: DisposeBuffers refuses while the thread is joinable, so Stop comes first.
// Both lock the mutex themselves, so it is taken here only after them.
ASIOError Exit() {
  Stop();
  DisposeBuffers();
  Driver& d = D();
  std::lock_guard lock(d.mutex);
  ++d.counters.exits;
  d.initialised = false;
  return ASE_OK;
}

ASIOError Start() {
  Driver& d = D();
  std::lock_guard lock(d.mutex);
  // Init and CreateBuffers have to come first; without channels there is nothing to switch.
  if (!d.initialised || d.channels.empty() || d.config.failStart) return ASE_HWMalfunction;
  // A second Start succeeds, changes nothing and is not counted.
  if (d.thread.joinable()) return ASE_OK;
  ++d.counters.starts;
  d.stopRequested = false;
  d.pendingSteps = 0;
  d.counters.threadRunning = 1;
  d.thread = std::thread([&d] { d.Run(); });
  return ASE_OK;
}

// Takes the thread out under the lock but joins it without, because Run needs the mutex to see the
// stop and leave its loop. A call with no thread running returns ASE_OK and is not counted.
ASIOError Stop() {
  Driver& d = D();
  std::thread thread;
  {
    std::lock_guard lock(d.mutex);
    if (!d.thread.joinable()) return ASE_OK;
    ++d.counters.stops;
    d.stopRequested = true;
    d.counters.threadRunning = 0;
    thread = std::move(d.thread);
  }
  d.cv.notify_all();
  // Stopped from inside a switch: the thread ends by itself after it.
  if (thread.get_id() == std::this_thread::get_id())
    thread.detach();
  else
    thread.join();
  return ASE_OK;
}

ASIOError GetChannels(int32_t* inputs, int32_t* outputs) {
  Driver& d = D();
  std::lock_guard lock(d.mutex);
  if (!d.initialised) return ASE_NotPresent;
  *inputs = d.config.inputs;
  *outputs = d.config.outputs;
  return ASE_OK;
}

ASIOError GetLatencies(int32_t* in, int32_t* out) {
  Driver& d = D();
  // Each way counts as one buffer; the answer is 0 before the first CreateBuffers.
  std::lock_guard lock(d.mutex);
  *in = *out = d.bufferSize;
  return ASE_OK;
}

ASIOError GetBufferSize(int32_t* minSize, int32_t* maxSize, int32_t* preferred, int32_t* granularity) {
  Driver& d = D();
  std::lock_guard lock(d.mutex);
  *minSize = d.config.minSize;
  *maxSize = d.config.maxSize;
  *preferred = d.config.preferredSize;
  *granularity = d.config.granularity;
  return ASE_OK;
}

ASIOError GetSampleRate(double* rate) {
  Driver& d = D();
  std::lock_guard lock(d.mutex);
  *rate = d.rate;
  return ASE_OK;
}

ASIOError SetSampleRate(double rate) {
  Driver& d = D();
  std::lock_guard lock(d.mutex);
  // Recorded before the check, so a test also sees the rates that were refused.
  ++d.counters.setRateCalls;
  d.counters.lastSetRate = rate;
  // Written as a negation so that NaN is refused along with zero and negative rates.
  if (!(rate > 0.0)) return ASE_InvalidParameter;
  d.rate = rate;
  return ASE_OK;
}

ASIOError GetChannelInfo(ASIOChannelInfo* info) {
  Driver& d = D();
  std::lock_guard lock(d.mutex);
  const int32_t count = info->isInput ? d.config.inputs : d.config.outputs;
  if (info->channel < 0 || info->channel >= count) return ASE_InvalidParameter;
  info->type = d.TypeOf(info->isInput, info->channel);
  info->channelGroup = 0;
  // A channel is active while it has a created buffer.
  info->isActive = 0;
  for (const Channel& c : d.channels)
    if (c.input == (info->isInput != 0) && c.number == info->channel) info->isActive = 1;
  std::snprintf(info->name, sizeof info->name, "%s %d", info->isInput ? "Loop In" : "Loop Out", info->channel);
  return ASE_OK;
}

ASIOError CreateBuffers(ASIOBufferInfo* infos, int32_t count, int32_t size, const ASIOCallbacks* callbacks) {
  Driver& d = D();
  std::lock_guard lock(d.mutex);
  ++d.counters.creates;
  if (!d.initialised || d.config.failCreateBuffers) return ASE_InvalidMode;
  if (size < d.config.minSize || size > d.config.maxSize || count <= 0 || !callbacks) return ASE_InvalidParameter;
  // Pointers from an earlier call end here, even if this one then fails on a channel number.
  d.channels.clear();
  d.channels.reserve(count);
  for (int32_t i = 0; i < count; ++i) {
    const bool input = infos[i].isInput != 0;
    // One bad number refuses the whole request and leaves no channels, so Start fails until a
    // later call succeeds.
    if (infos[i].channelNum < 0 || infos[i].channelNum >= (input ? d.config.inputs : d.config.outputs)) {
      d.channels.clear();
      return ASE_InvalidParameter;
    }
    Channel c{input, infos[i].channelNum, d.TypeOf(input, infos[i].channelNum), {}};
    // Switch 0 plays back half 1 of the outputs, which the host may not have written yet, so it
    // needs defined bytes.
    for (auto& h : c.halves) h.assign(static_cast<size_t>(size) * BytesOf(c.type), 0);
    d.channels.push_back(std::move(c));
  }
  // A loop of its own, so that infos gets pointers only after every entry has passed.
  for (int32_t i = 0; i < count; ++i)
    for (int h = 0; h < 2; ++h) infos[i].buffers[h] = d.channels[i].halves[h].data();
  d.bufferSize = size;
  d.callbacks = *callbacks;
  d.counters.createdBuffers = count;
  d.counters.bufferSize = size;
  return ASE_OK;
}

ASIOError DisposeBuffers() {
  Driver& d = D();
  std::lock_guard lock(d.mutex);
  // Switch uses channels and callbacks without the lock, so they must not change under a running
  // thread.
  if (d.thread.joinable()) return ASE_InvalidMode;
  ++d.counters.disposes;
  d.channels.clear();
  d.callbacks = {};
  d.counters.createdBuffers = 0;
  return ASE_OK;
}

ASIOError GetSamplePosition(int64_t* position, int64_t* systemTime) {
  Driver& d = D();
  std::lock_guard lock(d.mutex);
  *position = d.counters.switches * d.bufferSize;
  *systemTime = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count();
  return ASE_OK;
}

ASIOError OutputReady() {
  Driver& d = D();
  std::lock_guard lock(d.mutex);
  if (!d.config.outputReadySupported) return ASE_NotPresent;
  ++d.counters.outputReadyCalls;
  return ASE_OK;
}

#ifndef ORV_ASIO_DRIVER_VERSION
#define ORV_ASIO_DRIVER_VERSION ORV_ASIO_INTERFACE_VERSION
#endif

// Filled by position: the entries must keep the order of the fields in AsioDriverFunctions.
const AsioDriverFunctions kFunctions = {
    ORV_ASIO_DRIVER_VERSION, sizeof(AsioDriverFunctions), Init, Exit, Start, Stop, GetChannels, GetLatencies,
    GetBufferSize, GetSampleRate, SetSampleRate, GetChannelInfo, CreateBuffers, DisposeBuffers,
    GetSamplePosition, OutputReady,
};

}  // namespace

// The refused variants the loader tests use leave the entry out or speak another version.
#ifndef ORV_ASIO_DRIVER_NO_ENTRY
EXPORT const AsioDriverFunctions* orv_asio_driver_functions(void) { return &kFunctions; }
#endif

EXPORT void orv_asio_loopback_defaults(AsioLoopbackConfig* config) { Driver::Defaults(config); }

// Replaces the whole config and restarts the counters; threadRunning is taken from the thread,
// which may be running. The rate in force follows the new config only at the next Init.
EXPORT void orv_asio_loopback_configure(const AsioLoopbackConfig* config) {
  Driver& d = D();
  std::lock_guard lock(d.mutex);
  d.config = *config;
  d.counters = AsioLoopbackCounters{};
  d.counters.threadRunning = d.thread.joinable();
}

// Makes n switches and returns 1 when they are done. It returns 0 at once if the driver is
// stopped, paces itself or is already being stepped, and also when a stop ends the wait too early.
EXPORT int orv_asio_loopback_step(int n) {
  Driver& d = D();
  std::unique_lock lock(d.mutex);
  if (!d.thread.joinable() || d.config.realTime || d.stepping) return 0;
  d.stepping = true;
  // With 10 switches made and n = 3 the wait ends at 13.
  const int64_t target = d.counters.switches + n;
  d.pendingSteps += n;
  d.cv.notify_all();
  d.cv.wait(lock, [&] { return d.counters.switches >= target || d.stopRequested; });
  d.stepping = false;
  return d.counters.switches >= target;
}

EXPORT void orv_asio_loopback_counters(AsioLoopbackCounters* out) {
  Driver& d = D();
  std::lock_guard lock(d.mutex);
  *out = d.counters;
}

// Only the lowest bit of half counts, so a test can pass a switch index: 5 reads half 1. The
// pointer is good until the buffers are disposed or created anew.
EXPORT void* orv_asio_loopback_buffer(int input, int channel, int half) {
  Driver& d = D();
  std::lock_guard lock(d.mutex);
  for (Channel& c : d.channels)
    if (c.input == (input != 0) && c.number == channel) return c.halves[half & 1].data();
  return nullptr;
}
