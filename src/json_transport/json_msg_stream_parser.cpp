#include "json_transport/json_msg_stream_parser.h"

#include <algorithm>
#include <cstring>

#include "base/string_format.h"
#include "json/stream_parser.h"
#include "json/value.h"
#include "net/packet.h"

namespace Network {

JsonMsgStreamParser::JsonMsgStreamParser(INetworkEncoder* encoder, size_t maxTextBytes,
                                         size_t maxAttachmentBytes)
    : parser_(std::make_unique<JSON::StreamParser>(encoder)),
      maxText_(maxTextBytes),
      maxAttachment_(maxAttachmentBytes) {}

JsonMsgStreamParser::~JsonMsgStreamParser() = default;

bool JsonMsgStreamParser::AtFrameBoundary() const { return mode_ == Mode::Text && text_.empty(); }

size_t JsonMsgStreamParser::ConsumeUtf8Stream(const uint8_t* data, size_t count, ErrInfo& err,
                                              const JSON::Value*& value, std::vector<uint8_t>& attachment) {
  size_t used = 0;
  while (used < count && !broken_) {
    if (mode_ == Mode::Attachment) {
      const size_t take = std::min(count - used, expectedAttachment_ - attachmentBuffer_.size());
      attachmentBuffer_.insert(attachmentBuffer_.end(), data + used, data + used + take);
      used += take;
      if (attachmentBuffer_.size() == expectedAttachment_) {
        value = pending_;
        pending_ = nullptr;
        attachment = std::move(attachmentBuffer_);
        attachmentBuffer_ = {};
        mode_ = Mode::Text;
        return used;
      }
      continue;
    }

    // Text mode: everything up to the next 0 belongs to the current text.
    const uint8_t* start = data + used;
    const void* zero = std::memchr(start, 0, count - used);
    const size_t run = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - start) : count - used;
    if (text_.size() + run > maxText_) {
      broken_ = true;
      text_.clear();
      err = ERR_INFO_HERE("Network::JsonMsgStreamParser::ConsumeUtf8Stream");
      err.SetErrorText(StringFormat(L"JSON text is longer than %zu bytes", maxText_));
      return used + run;
    }
    text_.append(reinterpret_cast<const char*>(start), run);
    used += run;
    if (!zero) return used;
    ++used;  // the terminator

    text_.push_back('\0');
    ErrInfo handOver = parser_->SetUtf8Stream(reinterpret_cast<const uint8_t*>(text_.data()), text_.size());
    ErrInfo parseError;
    const JSON::Value* parsed = parser_->GetNextValue(parseError);
    text_.clear();
    if (!parsed) {
      pending_ = nullptr;
      if (!parseError.IsOk()) {
        parseError.SetChecked();
        err = ERR_INFO_HERE("Network::JsonMsgStreamParser::ConsumeUtf8Stream");
        err.SetErrorText(L"Parse error");
      }
      return used;
    }
    const int32_t announced = parsed->GetInt32Or(L"att", 0);
    if (announced == 0) {
      value = parsed;
      return used;
    }
    if (announced < 0) {
      err = ERR_INFO_HERE("Network::JsonMsgStreamParser::ConsumeUtf8Stream");
      err.SetErrorText(L"Attachment size is less than 0");
      return used;
    }
    if (static_cast<size_t>(announced) > maxAttachment_) {
      broken_ = true;
      err = ERR_INFO_HERE("Network::JsonMsgStreamParser::ConsumeUtf8Stream");
      err.SetErrorText(
          StringFormat(L"Attachment of %d bytes is larger than %zu bytes", announced, maxAttachment_));
      return used;
    }
    pending_ = parsed;
    expectedAttachment_ = static_cast<size_t>(announced);
    attachmentBuffer_.clear();
    attachmentBuffer_.reserve(expectedAttachment_);
    mode_ = Mode::Attachment;
  }
  return used;
}

void JsonTcpFrameReader::Feed(const uint8_t* data, size_t count, IJsonFrameSink& sink) {
  size_t pos = 0;
  while (pos < count) {
    switch (state_) {
      case State::FrameStart:
        if (data[pos] == 0xFF) {
          ++pos;
          state_ = State::BinFlags;
        } else {
          state_ = State::JsonText;
        }
        break;
      case State::JsonText: {
        bool atBoundary = false;
        const IJsonFrameSink::MsgPartResult result = sink.OnMsgPart(data + pos, count - pos, atBoundary);
        if (result.stop) return;
        if (result.consumed == 0 || result.consumed > count - pos) {
          // Cannot happen with a working parser; dropping the chunk keeps the loop finite.
          state_ = State::FrameStart;
          return;
        }
        pos += result.consumed;
        // After any complete text, good or bad, the next byte starts a frame.
        if (result.parsed || atBoundary) state_ = State::FrameStart;
        break;
      }
      case State::BinFlags:
        flags_ = data[pos++];
        state_ = State::BinLenLo;
        break;
      case State::BinLenLo:
        length_ = data[pos++];
        state_ = State::BinLenHi;
        break;
      case State::BinLenHi:
        length_ = static_cast<uint16_t>(length_ | (data[pos++] << 8));
        if (length_ == 0) {
          state_ = State::FrameStart;
        } else {
          payload_ = Packet::Create(length_);
          state_ = State::BinPayload;
        }
        break;
      case State::BinPayload: {
        const size_t take = std::min<size_t>(count - pos, length_ - payload_->Size());
        payload_->Append(data + pos, take);
        pos += take;
        if (payload_->Size() == length_) {
          state_ = State::FrameStart;
          sink.OnBinaryFrame(std::move(payload_), flags_);
        }
        break;
      }
    }
  }
}

}  // namespace Network
