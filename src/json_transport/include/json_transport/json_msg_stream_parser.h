#pragma once
// Splits the JSON part of a TCP stream into complete values with their raw attachments, and the
// frame reader that tells JSON texts from binary frames (0xFF, flags, 16-bit LE length, payload).
// Both belong to one connection and run on the thread that delivers its bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/err_info.h"

namespace JSON {
class Value;
class StreamParser;
}  // namespace JSON

namespace Network {

class INetworkEncoder;
class Packet;

class JsonMsgStreamParser {
 public:
  static constexpr size_t kMaxTextBytes = 16u << 20;
  static constexpr size_t kMaxAttachmentBytes = 16u << 20;

  explicit JsonMsgStreamParser(INetworkEncoder* encoder, size_t maxTextBytes = kMaxTextBytes,
                               size_t maxAttachmentBytes = kMaxAttachmentBytes);
  ~JsonMsgStreamParser();
  JsonMsgStreamParser(const JsonMsgStreamParser&) = delete;
  JsonMsgStreamParser& operator=(const JsonMsgStreamParser&) = delete;

  // Consumes bytes until one message is complete (value set; attachment replaced when one was
  // announced), one text turned out bad (err set), or the bytes run out. Returns the count used.
  // value stays valid until the next text is parsed.
  size_t ConsumeUtf8Stream(const uint8_t* data, size_t count, ErrInfo& err, const JSON::Value*& value,
                           std::vector<uint8_t>& attachment);

  // No text or attachment is partly read: the next byte starts a frame.
  bool AtFrameBoundary() const;
  // A text or an attachment went past its bound: the stream has lost its place for good.
  bool IsBroken() const { return broken_; }

 private:
  enum class Mode { Text, Attachment };

  std::unique_ptr<JSON::StreamParser> parser_;
  Mode mode_ = Mode::Text;
  std::string text_;
  std::vector<uint8_t> attachmentBuffer_;
  size_t expectedAttachment_ = 0;
  const JSON::Value* pending_ = nullptr;
  size_t maxText_;
  size_t maxAttachment_;
  bool broken_ = false;
};

// What the frame reader hands its owner.
class IJsonFrameSink {
 public:
  struct MsgPartResult {
    bool parsed = false;
    size_t consumed = 0;
    bool stop = false;  // the owner closed the link: the rest of the chunk is dropped
  };
  virtual ~IJsonFrameSink() = default;
  // JSON text bytes from a frame start; the owner runs its stream parser over them.
  virtual MsgPartResult OnMsgPart(const uint8_t* data, size_t count, bool& atFrameBoundary) = 0;
  // A complete binary frame with a non-empty payload.
  virtual void OnBinaryFrame(std::unique_ptr<Packet> packet, uint8_t flags) = 0;
};

class JsonTcpFrameReader {
 public:
  enum class State { FrameStart, JsonText, BinFlags, BinLenLo, BinLenHi, BinPayload };

  // Runs over one received chunk.
  void Feed(const uint8_t* data, size_t count, IJsonFrameSink& sink);
  State GetState() const { return state_; }

 private:
  State state_ = State::FrameStart;
  uint8_t flags_ = 0;
  uint16_t length_ = 0;
  std::unique_ptr<Packet> payload_;
};

}  // namespace Network
