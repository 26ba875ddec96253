/*
 * Checks the queue record's handling of present and missing keys, the pipe names and the device
 * type tests. Values outside the expected range are included on purpose, as the functions must
 * give a defined answer for them.
 */
#include "intercom/core_client_records.h"

#include <gtest/gtest.h>

#include "intercom_testing/record_test_util.h"

namespace Corvane::Core {
namespace {

using CorvaneCommon::DeviceType;
using CorvaneCommon::OmnimedServiceType;
using CorvaneCommon::StretchBufferType;
using IntercomTest::Read;
using IntercomTest::WriteAndRead;

TEST(CoreClientRecords, QueueAndStretchBuffer) {
  const RtpQueueParams q{40, 20, {StretchBufferType::Soxr, L"a=1"}};
  EXPECT_EQ(WriteAndRead(q), q);
  // The starting values differ from both the defaults and the text, so a kept, a replaced and a
  // reset member can be told apart.
  RtpQueueParams current{77, 33, {StretchBufferType::DD, L"x"}};
  current = Read(R"({"RecvDelay":20})", current);
  EXPECT_EQ(current.RecvDelayMax, 77u);
  EXPECT_EQ(current.RecvDelay, 20u);
  EXPECT_EQ(current.StretchBuffer, StretchBufferParams());
  // Names of this type are matched by case: "soxr" is not Soxr and falls back to Default.
  EXPECT_EQ(Read<StretchBufferParams>(R"({"Type":"soxr"})").Type, StretchBufferType::Default);
  // Differs only in the nested Args, so equality has to reach into the stretch buffer.
  EXPECT_NE(q, (RtpQueueParams{40, 20, {StretchBufferType::Soxr, L"a=2"}}));
}

TEST(CoreClientRecords, PipeNamesAndPredicates) {
  EXPECT_EQ(MakeFromTcpPipeName(L"DesktopTcpAudio"), L"DesktopTcpAudio.from_tcp");
  EXPECT_EQ(MakeToTcpPipeName(L"DesktopTcpAudio", 1), L"DesktopTcpAudio.to_tcp.B");
  EXPECT_EQ(MakeToTcpPipeName(L"DesktopTcpAudio", 0), L"DesktopTcpAudio.to_tcp.A");
  EXPECT_EQ(MakeToTcpPipeName(L"DesktopTcpAudio", 7), L"DesktopTcpAudio.to_tcp.A");
  // Runs one below and two above the accepted range of 0 to 2 to cover both edges.
  for (int kind = -1; kind <= 4; ++kind) {
    EXPECT_EQ(IsOmnimedBasicService(DeviceType::Omnimed, static_cast<OmnimedServiceType>(kind)),
              kind >= 0 && kind <= 2);
    EXPECT_FALSE(IsOmnimedBasicService(DeviceType::Virtual, static_cast<OmnimedServiceType>(kind)));
  }
  EXPECT_TRUE(IsVirtualOrDectDevice(DeviceType::Virtual));
  EXPECT_TRUE(IsVirtualOrDectDevice(DeviceType::DECT));
  EXPECT_FALSE(IsVirtualOrDectDevice(DeviceType::Vq536));
}

}  // namespace
}  // namespace Corvane::Core
