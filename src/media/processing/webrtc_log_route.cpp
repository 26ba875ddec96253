/*
 * Turns the WebRTC library's log lines into lines of the process log. RouteWebRtcLogToDebugLog
 * silences the library's own output and registers one sink for information and above. From then on
 * the sink maps each severity to a process log level and passes the text on with a WebRTC prefix.
 */
#include "webrtc_log_route.h"

#include <mutex>
#include <string>

#include "base/process_log.h"
#include "base/string_utils.h"
#include "rtc_base/logging.h"

namespace Media::AudioProcessing {

namespace {

int LevelOf(rtc::LoggingSeverity severity) {
  switch (severity) {
    case rtc::LS_ERROR:
      return 1;
    case rtc::LS_WARNING:
      return 2;
    case rtc::LS_INFO:
      return 4;
    default:
      return 5;
  }
}

// The library calls whichever overload its version dispatches; each ends in Write.
class DebugLogSink final : public rtc::LogSink {
 public:
  void OnLogMessage(const std::string& message, rtc::LoggingSeverity severity, const char*) override {
    Write(message, severity);
  }
  void OnLogMessage(const std::string& message, rtc::LoggingSeverity severity) override {
    Write(message, severity);
  }
  // A line that comes without a severity counts as information, level 4.
  void OnLogMessage(const std::string& message) override { Write(message, rtc::LS_INFO); }
  void OnLogMessage(absl::string_view message, rtc::LoggingSeverity severity, const char*) override {
    Write(std::string(message), severity);
  }
  void OnLogMessage(absl::string_view message, rtc::LoggingSeverity severity) override {
    Write(std::string(message), severity);
  }
  void OnLogMessage(absl::string_view message) override { Write(std::string(message), rtc::LS_INFO); }
  void OnLogMessage(const rtc::LogLineRef& line) override { Write(std::string(line.message()), line.severity()); }

 private:
  static void Write(std::string text, rtc::LoggingSeverity severity) {
    // Fetched for each line, so a process log installed later is used too. The shared pointer
    // keeps it alive during the write, and without a log the line is dropped.
    const std::shared_ptr<cmn::IProcessLog> log = cmn::GetProcessLog();
    if (!log) return;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    log->Write(LevelOf(severity), L"WebRTC: " + cmn::Utf8ToWide(text));
  }
};

}  // namespace

void RouteWebRtcLogToDebugLog() {
  static std::once_flag once;
  // A second sink would write each line twice; call_once also makes concurrent callers wait until
  // the first one has finished.
  std::call_once(once, [] {
    rtc::LogMessage::LogToDebug(rtc::LS_NONE);
    rtc::LogMessage::SetLogToStderr(false);
    // Never destroyed: the library may log from its threads until the process ends.
    rtc::LogMessage::AddLogToStream(new DebugLogSink(), rtc::LS_INFO);
  });
}

}  // namespace Media::AudioProcessing
