#pragma once
// The APM library writes its own log lines to stderr; this sends them to the process's debug log.

namespace Media::AudioProcessing {

// Once per process, before the first APM is built: the library's console output goes off and its
// lines reach the debug log (errors at level 1, warnings 2, information 4, details 5).
void RouteWebRtcLogToDebugLog();

}  // namespace Media::AudioProcessing
