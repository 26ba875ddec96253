/*
 * Collects statistics text from WriteStats and logs it in one piece, and runs RegisterMetrics so
 * that a failure becomes a log line. Without a process log the text is lost silently, though
 * WriteStats still runs.
 */
#include "rtp/rtp_audio_stats_data.h"

#include <sstream>

#include "base/process_log.h"
#include "base/string_utils.h"
#include "core/metric_label_keys.h"

namespace Network {

IRtpAudioStatsData::IRtpAudioStatsData(metrics::Registry& registry, std::string component, std::wstring name,
                                       std::wstring exceptionPrefix, NowUsFn now)
    : registry_(registry),
      componentLabel_(metrics::kLabelCompId, std::move(component)),
      name_(std::move(name)),
      exceptionPrefix_(std::move(exceptionPrefix)),
      now_(now) {}

IRtpAudioStatsData::~IRtpAudioStatsData() = default;

void IRtpAudioStatsData::LogStats() {
  std::wostringstream text;
  WriteStats(text);
  if (auto log = cmn::GetProcessLog()) log->WriteAlways(text.str());
}

void IRtpAudioStatsData::RegisterMetricsLogged() {
  try {
    // Only std::exception and its descendants stop here; anything else thrown reaches the caller.
    RegisterMetrics();
  } catch (const std::exception& e) {
    LogException(e);
  }
}

void IRtpAudioStatsData::LogException(const std::exception& e) const {
  if (auto log = cmn::GetProcessLog())
    log->Write(0, exceptionPrefix_ + L" exception: " + cmn::Utf8ToWide(e.what()));
}

std::wstring IRtpAudioStatsData::Separator() {
  auto log = cmn::GetProcessLog();
  // Without a log the separator falls back to CR LF.
  return log ? log->GetContinuationSeparator() : std::wstring(L"\r\n");
}

}  // namespace Network
