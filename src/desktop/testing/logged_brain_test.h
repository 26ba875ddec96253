#pragma once
// A parameterised test of a whole core that the test makes in brain_: the core is stopped and
// released when the test ends, and the debug log's items are recorded meanwhile.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "base_log/environment.h"
#include "base_log_testing/recording_sniffer.h"
#include "desktop/desktop_brain.h"

namespace DesktopTest {

template <class Param>
class LoggedBrainTest : public testing::TestWithParam<Param> {
 protected:
  void SetUp() override { sniffing_ = EnvironmentRef().Get()->GetDebugLog()->AddSniffer(&sniffer_); }
  void TearDown() override {
    if (brain_) {
      brain_->Stop();
      brain_->Deinit();
    }
    brain_.reset();
    EnvironmentRef().Get()->GetDebugLog()->RemoveSniffer(sniffing_);
  }

  // The log items so far that hold `part`.
  size_t Logged(std::wstring_view part) const {
    size_t n = 0;
    for (const auto& text : sniffer_.Texts()) n += text.find(part) != std::wstring::npos ? 1 : 0;
    return n;
  }

  testing_support::RecordingSniffer sniffer_;
  uint64_t sniffing_ = 0;
  std::unique_ptr<CrvDesktop::DesktopBrain> brain_;
};

}  // namespace DesktopTest
