#include "json_transport/json_msg_stream_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/value.h"
#include "net/packet.h"

namespace Network {
namespace {

// Runs the splitter as a connection does and records what comes out, in order.
class RecordingSink : public IJsonFrameSink {
 public:
  explicit RecordingSink(size_t maxText = JsonMsgStreamParser::kMaxTextBytes,
                         size_t maxAttachment = JsonMsgStreamParser::kMaxAttachmentBytes)
      : splitter(nullptr, maxText, maxAttachment) {}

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
                             Bin(std::string(300, 'z')) + Frame("{\"att\":1.5,\"msg\":\"d\",\"msg_id\":4}") +
                             Frame("{\"att\":99999999999,\"msg\":\"e\",\"msg_id\":5}");
  const std::vector<std::string> expected = {
      "json:{\"msg\":\"a\",\"msg_id\":1}",
      "bin:ABC",
      "json:{\"att\":5,\"msg\":\"b\",\"msg_id\":2}+" + attachment,
      "json:{\"att\":\"7\",\"msg\":\"c\",\"msg_id\":3}",
      "bin:" + std::string(300, 'z'),
      "json:{\"att\":1.5,\"msg\":\"d\",\"msg_id\":4}",
      "json:{\"att\":99999999999,\"msg\":\"e\",\"msg_id\":5}",
  };
  EXPECT_EQ(Feed(stream, stream.size()), expected);
  EXPECT_EQ(Feed(stream, 1), expected);
  EXPECT_EQ(Feed(stream, 7), expected);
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

}  // namespace
}  // namespace Network
