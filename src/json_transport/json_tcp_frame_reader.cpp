/*
 * Splits a received byte stream into frames, keeping its state between calls so that a frame may
 * be cut at any byte. A first byte of 0xFF starts a binary frame of flags, 16-bit length and
 * payload; any other byte starts a text, whose end the sink finds. Bytes of an unfinished binary
 * frame are charged to the meter and given back once the frame completes or is dropped.
 */
#include "json_transport/json_tcp_frame_reader.h"

#include <algorithm>

#include "json_transport/partial_frame_meter.h"
#include "net/packet.h"

namespace Network {

JsonTcpFrameReader::JsonTcpFrameReader() = default;
JsonTcpFrameReader::~JsonTcpFrameReader() = default;

// The state names the byte awaited next, so BinLenHi means that marker, flags and low length byte
// are already in: 3 bytes.
size_t JsonTcpFrameReader::BinaryBytesHeld() const {
  switch (state_) {
    case State::BinFlags:
      return 1;
    case State::BinLenLo:
      return 2;
    case State::BinLenHi:
      return 3;
    case State::BinPayload:
      return 4 + (payload_ ? payload_->Size() : 0);
    default:
      return 0;
  }
}

void JsonTcpFrameReader::GiveBinaryBytes() {
  if (meter_ && binCharged_) meter_->Give(binCharged_);
  binCharged_ = 0;
}

size_t JsonTcpFrameReader::Feed(const uint8_t* data, size_t count, IJsonFrameSink& sink) {
  size_t pos = 0;
  while (pos < count) {
    switch (state_) {
      case State::FrameStart:
        if (data[pos] == 0xFF) {
          ++pos;
          state_ = State::BinFlags;
        } else {
          // The byte is not consumed, because it belongs to the text and the sink must see it.
          state_ = State::JsonText;
        }
        break;
      case State::JsonText: {
        bool atBoundary = false;
        const IJsonFrameSink::MsgPartResult result = sink.OnMsgPart(data + pos, count - pos, atBoundary);
        if (result.stop) return count;
        if (result.consumed == 0 || result.consumed > count - pos) {
          // Cannot happen with a working parser; dropping the chunk keeps the loop finite.
          state_ = State::FrameStart;
          return count;
        }
        pos += result.consumed;
        // After any complete text, good or bad, the next byte starts a frame.
        if (result.parsed || atBoundary) {
          state_ = State::FrameStart;
          if (!sink.OnFrameDone()) return pos;
        }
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
        // Low byte first: 0x34 then 0x12 gives 0x1234.
        length_ = static_cast<uint16_t>(length_ | (data[pos++] << 8));
        if (length_ == 0) {
          state_ = State::FrameStart;
          GiveBinaryBytes();
          if (!sink.OnFrameDone()) return pos;
        } else {
          // Sized by what arrives, not by what the header announces.
          payload_ = Packet::Create(std::min<size_t>(length_, count - pos));
          state_ = State::BinPayload;
        }
        break;
      case State::BinPayload: {
        // Never reads past this frame: with length 10, 4 bytes held and 20 arriving, 6 are taken
        // and 14 are left for the next frame.
        const size_t take = std::min<size_t>(count - pos, length_ - payload_->Size());
        payload_->Append(data + pos, take);
        pos += take;
        if (payload_->Size() == length_) {
          state_ = State::FrameStart;
          GiveBinaryBytes();
          sink.OnBinaryFrame(std::move(payload_), flags_);
          if (!sink.OnFrameDone()) return pos;
        }
        break;
      }
    }
  }
  // What stays of a binary frame is charged like a partly received text, and its progress timed.
  const size_t held = BinaryBytesHeld();
  // Only growth is charged: 2 header bytes from one chunk cost 2, and when the next chunk brings
  // the total to 10, Take gets 8.
  if (meter_ && held > binCharged_) {
    if (meter_->Take(held - binCharged_) == PartialFrameMeter::Charge::Refused) {
      state_ = State::FrameStart;
      payload_.reset();
      GiveBinaryBytes();
      sink.OnBinaryFrameOverBudget();
      return count;
    }
    binCharged_ = held;
  }
  return count;
}

}  // namespace Network
