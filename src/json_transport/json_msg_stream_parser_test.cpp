#include "json_transport/json_msg_stream_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base_testing/fake_clock.h"
#include "json/value.h"
#include "json_transport/json_tcp_frame_reader.h"
#include "net/packet.h"

namespace Network {
namespace {

// Runs the splitter as a connection does and records what comes out, in order.
class RecordingSink : public IJsonFrameSink {
 public:
  explicit RecordingSink(size_t maxText = JsonMsgStreamParser::kMaxTextBytes,
                         size_t maxAttachment = JsonMsgStreamParser::kMaxAttachmentBytes,
                         std::shared_ptr<FrameMemoryBudget> budget = {}, const cmn::Clock* clock = nullptr)
      : splitter(nullptr, maxText, maxAttachment, std::move(budget), clock) {}

  MsgPartResult OnMsgPart(const uint8_t* data, size_t count, bool& atFrameBoundary) override {
    MsgPartResult result;
    ErrInfo err;
    const JSON::Value* value = nullptr;
    std::vector<uint8_t> attachment;
    result.consumed = splitter.ConsumeUtf8Stream(data, count, err, value, attachment);
    atFrameBoundary = splitter.AtFrameBoundary();
    if (!err.IsOk()) {
      events.push_back("error:" + std::string(err.GetText().begin(), err.GetText().end()));
      err.SetChecked();
      result.stop = splitter.IsBroken();
    } else if (value) {
      std::string text;
      for (wchar_t c : value->ToString()) text.push_back(static_cast<char>(c));
      events.push_back("json:" + text +
                       (attachment.empty() ? "" : "+" + std::string(attachment.begin(), attachment.end())));
      result.parsed = true;
    }
    return result;
  }
  void OnBinaryFrame(std::unique_ptr<Packet> packet, uint8_t) override {
    events.push_back("bin:" + std::string(packet->Data(), packet->Data() + packet->Size()));
  }

  JsonMsgStreamParser splitter;
  std::vector<std::string> events;
};

std::string Frame(const std::string& text) { return text + std::string(1, '\0'); }
std::string Bin(const std::string& payload, uint8_t flags = 0) {
  std::string frame = {'\xFF', static_cast<char>(flags), static_cast<char>(payload.size() & 0xFF),
                       static_cast<char>(payload.size() >> 8)};
  return frame + payload;
}

std::vector<std::string> Feed(const std::string& stream, size_t chunk, RecordingSink& sink) {
  JsonTcpFrameReader reader;
  for (size_t pos = 0; pos < stream.size(); pos += chunk) {
    const size_t n = std::min(chunk, stream.size() - pos);
    reader.Feed(reinterpret_cast<const uint8_t*>(stream.data() + pos), n, sink);
  }
  return sink.events;
}

std::vector<std::string> Feed(const std::string& stream, size_t chunk) {
  RecordingSink sink;
  return Feed(stream, chunk, sink);
}

TEST(JsonFramingTest, ChunkSizeDoesNotChangeTheResult) {
  const std::string attachment(
      "A\0\xFF"
      "B\0",
      5);
  const std::string stream = Frame("{\"msg\":\"a\",\"msg_id\":1}") + Bin("ABC", 0x7F) + Bin("") +
                             Frame("{\"att\":5,\"msg\":\"b\",\"msg_id\":2}") + attachment +
                             Frame("{\"att\":\"7\",\"msg\":\"c\",\"msg_id\":3}") +
                             Bin(std::string(300, 'z')) + Frame("{\"att\":1.5,\"msg\":\"d\",\"msg_id\":4}");
  const std::vector<std::string> expected = {
      "json:{\"msg\":\"a\",\"msg_id\":1}",
      "bin:ABC",
      "json:{\"att\":5,\"msg\":\"b\",\"msg_id\":2}+" + attachment,
      "json:{\"att\":\"7\",\"msg\":\"c\",\"msg_id\":3}",
      "bin:" + std::string(300, 'z'),
      "json:{\"att\":1.5,\"msg\":\"d\",\"msg_id\":4}",
  };
  EXPECT_EQ(Feed(stream, stream.size()), expected);
  EXPECT_EQ(Feed(stream, 1), expected);
  EXPECT_EQ(Feed(stream, 7), expected);
}

// A link that closes gives up the text being read: nothing comes of it or of any text after, a
// bad one included, and nothing is reported.
TEST(JsonFramingTest, AnAbandonedStreamGivesNothing) {
  std::string large = "{\"msg\":\"setup\",\"msg_id\":1";
  for (int i = 0; i < 20000; ++i) large += ",\"mute-in-" + std::to_string(i) + "\":true";
  large += "}";
  RecordingSink sink;
  ASSERT_EQ(Feed(Frame("{\"msg\":\"a\"}"), 4096, sink).size(), 1u);
  sink.splitter.Abandon();
  EXPECT_EQ(Feed(Frame(large) + Frame("{\"msg\":\"b\"}") + Frame("{bad}"), 4096, sink).size(), 1u);
}

TEST(JsonFramingTest, AttachmentInTwoChunksIsDeliveredOnceAfterTheSecond) {
  RecordingSink sink;
  JsonTcpFrameReader reader;
  const std::string head = Frame("{\"att\":5,\"msg\":\"b\",\"msg_id\":2}") + "12";
  reader.Feed(reinterpret_cast<const uint8_t*>(head.data()), head.size(), sink);
  EXPECT_TRUE(sink.events.empty());
  reader.Feed(reinterpret_cast<const uint8_t*>("345"), 3, sink);
  ASSERT_EQ(sink.events.size(), 1u);
  EXPECT_EQ(sink.events[0], "json:{\"att\":5,\"msg\":\"b\",\"msg_id\":2}+12345");
}

TEST(JsonFramingTest, BadTextsAreReportedAndTheNextFrameIsReadInStep) {
  // An empty text, a malformed text and a negative attachment, each followed at once by a binary
  // frame: the reader is back at a frame start after each.
  const std::string stream = Frame("") + Bin("X") + Frame("{bad") + Bin("Y") +
                             Frame("{\"att\":-3,\"msg\":\"n\",\"msg_id\":1}") + Bin("Z") +
                             Frame("{\"msg\":\"ok\",\"msg_id\":2}");
  const std::vector<std::string> expected = {"error:Parse error",
                                             "bin:X",
                                             "error:Parse error",
                                             "bin:Y",
                                             "error:Attachment size is less than 0",
                                             "bin:Z",
                                             "json:{\"msg\":\"ok\",\"msg_id\":2}"};
  EXPECT_EQ(Feed(stream, stream.size()), expected);
  EXPECT_EQ(Feed(stream, 1), expected);
}

TEST(JsonFramingTest, BoundsBreakTheStream) {
  // "att" outside 32 bits is never read as 0: the bytes it announces would be read as messages.
  const struct {
    const char* att;
    const char* error;
  } outside[] = {
      {"99999999999", "error:Attachment size 99999999999 is outside 32 bits"},
      {"4294967296", "error:Attachment size 4294967296 is outside 32 bits"},
      {"-2147483649", "error:Attachment size -2147483649 is outside 32 bits"},
      // Beyond 64 bits the JSON parser refuses the text; its "att" still breaks the stream.
      {"9223372036854775808", "error:Attachment size 9223372036854775808 is outside 32 bits"},
      {"-9223372036854775809", "error:Attachment size -9223372036854775809 is outside 32 bits"},
      {"1e20", "error:Attachment size 1e+20 is outside 32 bits"},
  };
  for (const auto& c : outside) {
    RecordingSink sink;
    const std::string smuggled = Frame("{\"msg\":\"ok\",\"msg_id\":9}");
    const auto events =
        Feed(Frame(std::string("{\"att\":") + c.att + ",\"msg\":\"e\",\"msg_id\":5}") + smuggled, 1, sink);
    ASSERT_EQ(events.size(), 1u) << c.att;
    EXPECT_EQ(events[0], c.error);
    EXPECT_TRUE(sink.splitter.IsBroken());
  }
  {
    RecordingSink sink(16, 1024);
    const auto events = Feed(Frame("{\"msg\":\"long-name\",\"msg_id\":1}") + Frame("{}"), 1, sink);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "error:JSON text is longer than 16 bytes");
    EXPECT_TRUE(sink.splitter.IsBroken());
  }
  {
    RecordingSink sink(1024, 4);
    const auto events = Feed(Frame("{\"att\":5,\"msg\":\"b\",\"msg_id\":2}") + "12345", 64, sink);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "error:Attachment of 5 bytes is larger than 4 bytes");
    EXPECT_TRUE(sink.splitter.IsBroken());
  }
  {
    RecordingSink sink(1024, 5);
    EXPECT_EQ(Feed(Frame("{\"att\":5,\"msg\":\"b\",\"msg_id\":2}") + "12345", 64, sink).size(), 1u);
    EXPECT_FALSE(sink.splitter.IsBroken());
  }
}

// Links of one manager share one budget for their partly received frames. Only bytes that arrived
// are charged (an announced attachment costs nothing up front), a link that finds the budget full
// owes its bytes (it waits), one whose frame alone would pass the budget breaks, and a complete frame
// or a released link gives its bytes back.
TEST(JsonFramingTest, PartlyReceivedFramesShareOneBudget) {
  auto budget = std::make_shared<FrameMemoryBudget>(1000);
  RecordingSink first(JsonMsgStreamParser::kMaxTextBytes, JsonMsgStreamParser::kMaxAttachmentBytes, budget);
  RecordingSink second(JsonMsgStreamParser::kMaxTextBytes, JsonMsgStreamParser::kMaxAttachmentBytes, budget);
  JsonTcpFrameReader firstReader, secondReader;
  auto feed = [](JsonTcpFrameReader& reader, RecordingSink& sink, const std::string& bytes) {
    reader.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), sink);
  };

  // An attachment of 16 MiB announced, 600 bytes of it sent.
  feed(firstReader, first, Frame("{\"att\":16777216,\"msg\":\"b\",\"msg_id\":2}") + std::string(600, 'a'));
  EXPECT_EQ(first.splitter.PartialBytes(), 600u);
  EXPECT_EQ(budget->Used(), 600u);

  // A text in progress on the other link: 300 bytes fit, 200 more are owed until there is room.
  feed(secondReader, second, "{\"msg\":\"" + std::string(300, 'x'));
  EXPECT_EQ(budget->Used(), 900u + 8u);
  EXPECT_FALSE(second.splitter.Meter().Owes());
  feed(secondReader, second, std::string(200, 'x'));
  EXPECT_FALSE(second.splitter.IsBroken());
  EXPECT_TRUE(second.events.empty());
  EXPECT_TRUE(second.splitter.Meter().Owes());
  EXPECT_EQ(second.splitter.PartialBytes(), 508u);
  EXPECT_EQ(budget->Used(), 908u);
  second.splitter.Release();
  EXPECT_EQ(budget->Used(), 600u);
  EXPECT_FALSE(second.splitter.Meter().Owes());

  // A text that alone would pass the budget breaks its stream.
  RecordingSink greedy(JsonMsgStreamParser::kMaxTextBytes, JsonMsgStreamParser::kMaxAttachmentBytes, budget);
  JsonTcpFrameReader greedyReader;
  feed(greedyReader, greedy, "{\"msg\":\"" + std::string(1000, 'x'));
  EXPECT_TRUE(greedy.splitter.IsBroken());
  ASSERT_EQ(greedy.events.size(), 1u);
  EXPECT_EQ(greedy.events[0], "error:Partly received frames of this link alone would pass 1000 bytes");
  greedy.splitter.Release();
  EXPECT_EQ(budget->Used(), 600u);

  // The first link goes on within the budget once the second has let go; its frame completes.
  RecordingSink third(JsonMsgStreamParser::kMaxTextBytes, JsonMsgStreamParser::kMaxAttachmentBytes, budget);
  JsonTcpFrameReader thirdReader;
  feed(thirdReader, third, Frame("{\"att\":3,\"msg\":\"c\",\"msg_id\":3}") + "xyz");
  ASSERT_EQ(third.events.size(), 1u);
  EXPECT_EQ(budget->Used(), 600u);
  first.splitter.Release();
  EXPECT_EQ(budget->Used(), 0u);
  EXPECT_EQ(first.splitter.PartialBytes(), 0u);
  // Bytes after the release are ignored.
  feed(firstReader, first, std::string(10, 'a'));
  EXPECT_EQ(budget->Used(), 0u);
  EXPECT_TRUE(first.events.empty());
}

TEST(JsonFramingTest, StalledFrameIsToldByTheClock) {
  testing_support::FakeClock clock;
  RecordingSink sink(JsonMsgStreamParser::kMaxTextBytes, JsonMsgStreamParser::kMaxAttachmentBytes, nullptr,
                     &clock);
  JsonTcpFrameReader reader;
  auto feed = [&](const std::string& bytes) {
    reader.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), sink);
  };
  const auto timeout = std::chrono::seconds(30);
  clock.Advance(std::chrono::hours(1));
  EXPECT_FALSE(sink.splitter.IsStalled(timeout));  // nothing partly received
  feed("{\"msg\":");
  clock.Advance(std::chrono::seconds(29));
  EXPECT_FALSE(sink.splitter.IsStalled(timeout));
  feed("\"a\"");  // progress starts the wait again
  clock.Advance(std::chrono::seconds(29));
  EXPECT_FALSE(sink.splitter.IsStalled(timeout));
  clock.Advance(std::chrono::seconds(2));
  EXPECT_TRUE(sink.splitter.IsStalled(timeout));
  feed(Frame(",\"msg_id\":1}"));  // complete: nothing waits any more
  ASSERT_EQ(sink.events.size(), 1u);
  clock.Advance(std::chrono::hours(1));
  EXPECT_FALSE(sink.splitter.IsStalled(timeout));
}

}  // namespace
}  // namespace Network
