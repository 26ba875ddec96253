/*
 * Supplies shared JSON fragments and a reader that turns one message read into a single comparable
 * line. That line holds the outcome of the read and the text the message writes afterwards, so a
 * pin covers both the result and the state left behind.
 */
#pragma once
// The pinned readings (core_testing/pinned_reads.h) of the intercom records and messages, and the
// texts their pins share.

#include <string>

#include "base/string_utils.h"
#include "core_testing/pinned_reads.h"
#include "intercom_testing/record_test_util.h"
#include "json/value.h"
#include "json_transport/json_msg.h"

// A macro instead of a constant, so that it can be joined with neighbouring string literals at
// compile time.
#define ICOM_STATE                                                                                \
  R"({"ConnectState":"Listen","DialogMode":"TappingDialog","OperationMode":"ListenTapDialog",)"   \
  R"("Role":"Master","SpeakControlMode":"Hold","StateControlMode":"Classic","TapMode":"TapOut",)" \
  R"("VoxMode":"OffDialog"})"
#define ABONENT_INFO                                                                                      \
  R"({"Ref":{"Id":"a-1","Type":"Group"},"Name":"Пульт","CellType":"Enforced","Caps":"WithControl",)" \
  R"("DevType":"VQ534","SipStatus":"Online","DesktopSystemName":"Linux"})"

namespace IntercomTest {

using CoreTest::CheckPinnedReads;
using CoreTest::PinnedRead;
using CoreTest::ReadRecord;

template <class M>
std::string ReadMessage(const JSON::Value* fill, const JSON::Value& source) {
  M msg;
  // With fill, the message holds values before the read under test, which shows what that read
  // keeps. An error result of the fill is ignored.
  if (fill) {
    ErrInfo filled = msg.Deserialize(*fill);
    filled.SetChecked();
  }
  std::string outcome;
  try {
    ErrInfo result = msg.Deserialize(source);
    result.SetChecked();
    outcome = result.IsOk() ? "ok" : "error(" + cmn::WideToUtf8(result.GetText()) + ")";
  } catch (const JSON::Exception&) {
    outcome = "throws";
  }
  // The message is written even after an error or exception, giving "throws" or "error(...)"
  // followed by the partly read state.
  return outcome + " " + CoreTest::WrittenText([&](JSON::Value& v) {
           ErrInfo written = msg.Serialize(v);
           written.SetChecked();
         });
}

}  // namespace IntercomTest
