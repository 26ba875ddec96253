#pragma once
// Our own C interface between the host and a plug-in audio driver. A driver is one shared object in
// the folder asio/ under the program folder; its file name is the driver name. It exports
// kAsioDriverEntrySymbol, which answers its table of functions. Plain C so that a driver needs
// nothing of ours but this header.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef long ASIOError;
enum {
  ASE_OK = 0,
  ASE_NotPresent = -1,
  ASE_HWMalfunction = -2,
  ASE_InvalidParameter = -3,
  ASE_InvalidMode = -4,
  ASE_NoClock = -5,
  ASE_NoMemory = -6,
};

typedef int32_t ASIOBool;
typedef int32_t ASIOSampleType;
enum {
  ASIOSTInt16MSB = 0,
  ASIOSTInt24MSB = 1,
  ASIOSTInt32MSB = 2,
  ASIOSTFloat32MSB = 3,
  ASIOSTFloat64MSB = 4,
  ASIOSTInt32MSB16 = 8,
  ASIOSTInt32MSB18 = 9,
  ASIOSTInt32MSB20 = 10,
  ASIOSTInt32MSB24 = 11,
  ASIOSTInt16LSB = 16,
  ASIOSTInt24LSB = 17,
  ASIOSTInt32LSB = 18,
  ASIOSTFloat32LSB = 19,
  ASIOSTFloat64LSB = 20,
  ASIOSTInt32LSB16 = 24,
  ASIOSTInt32LSB18 = 25,
  ASIOSTInt32LSB20 = 26,
  ASIOSTInt32LSB24 = 27,
  ASIOSTDSDInt8LSB1 = 32,
  ASIOSTDSDInt8MSB1 = 33,
  ASIOSTDSDInt8NER8 = 40,
};

typedef struct ASIODriverInfo {
  int32_t interfaceVersion;  // filled by the host
  int32_t driverVersion;     // filled by the driver
  char name[32];
  char errorMessage[124];
} ASIODriverInfo;

// One channel's pair of buffers (half 0 and half 1), allocated by the driver in ASIOCreateBuffers.
typedef struct ASIOBufferInfo {
  ASIOBool isInput;
  int32_t channelNum;
  void* buffers[2];
} ASIOBufferInfo;

typedef struct ASIOChannelInfo {
  int32_t channel;  // in: channel number
  ASIOBool isInput;  // in: direction
  ASIOBool isActive;
  int32_t channelGroup;
  ASIOSampleType type;
  char name[32];  // UTF-8, NUL-terminated
} ASIOChannelInfo;

enum { kSystemTimeValid = 1, kSamplePositionValid = 2 };

typedef struct ASIOTime {
  int64_t samplePosition;
  int64_t systemTime;  // nanoseconds
  double sampleRate;
  uint32_t flags;
} ASIOTime;

typedef struct ASIOCallbacks {
  void (*bufferSwitch)(long doubleBufferIndex, ASIOBool directProcess);
  void (*sampleRateDidChange)(double sampleRate);
  long (*asioMessage)(long selector, long value, void* message, double* opt);
  ASIOTime* (*bufferSwitchTimeInfo)(ASIOTime* params, long doubleBufferIndex, ASIOBool directProcess);
} ASIOCallbacks;

// The host's message selectors (asioMessage).
enum {
  kAsioSelectorSupported = 1,
  kAsioEngineVersion = 2,
  kAsioResetRequest = 3,
  kAsioBufferSizeChange = 4,
  kAsioResyncRequest = 5,
  kAsioLatenciesChanged = 6,
  kAsioSupportsTimeInfo = 7,
  kAsioSupportsTimeCode = 8,
};

#define ORV_ASIO_INTERFACE_VERSION 1
#define ORV_ASIO_DRIVER_ENTRY "orv_asio_driver_functions"

// Every member must be set; a table with another version or a smaller size is refused.
typedef struct AsioDriverFunctions {
  uint32_t version;  // ORV_ASIO_INTERFACE_VERSION
  uint32_t size;     // sizeof(AsioDriverFunctions)
  ASIOError (*init)(ASIODriverInfo* info);
  ASIOError (*exit)(void);
  ASIOError (*start)(void);
  ASIOError (*stop)(void);
  ASIOError (*getChannels)(int32_t* numInputs, int32_t* numOutputs);
  ASIOError (*getLatencies)(int32_t* inputLatency, int32_t* outputLatency);
  ASIOError (*getBufferSize)(int32_t* minSize, int32_t* maxSize, int32_t* preferredSize, int32_t* granularity);
  ASIOError (*getSampleRate)(double* rate);
  ASIOError (*setSampleRate)(double rate);
  ASIOError (*getChannelInfo)(ASIOChannelInfo* info);
  ASIOError (*createBuffers)(ASIOBufferInfo* infos, int32_t count, int32_t bufferSize,
                             const ASIOCallbacks* callbacks);
  ASIOError (*disposeBuffers)(void);
  ASIOError (*getSamplePosition)(int64_t* samplePosition, int64_t* systemTime);
  ASIOError (*outputReady)(void);
} AsioDriverFunctions;

typedef const AsioDriverFunctions* (*AsioDriverEntry)(void);

#ifdef __cplusplus
}  // extern "C"
#endif
