#pragma once
// The frame reader of a JSON TCP stream: tells JSON texts from binary frames (0xFF, flags, 16-bit
// LE length, payload). It belongs to one connection and runs on the thread that delivers its bytes.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Network {

class Packet;
class PartialFrameMeter;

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
  // The partly received frames of this link alone would pass the budget of partly received frames;
  // the owner closes the link and the rest of the chunk is dropped.
  virtual void OnBinaryFrameOverBudget() {}
  // One frame (a text, good or bad, or a binary frame) was handed on; false: enough for now, the
  // reader stops after it.
  virtual bool OnFrameDone() { return true; }
};

class JsonTcpFrameReader {
 public:
  enum class State { FrameStart, JsonText, BinFlags, BinLenLo, BinLenHi, BinPayload };

  JsonTcpFrameReader();
  ~JsonTcpFrameReader();

  // The link's account of partly received frames: the bytes of a binary frame (header included)
  // that stay buffered after a chunk are charged to it (owed when the budget is full: the owner then
  // waits for room before it feeds more). Null: not counted.
  void SetMeter(PartialFrameMeter* meter) { meter_ = meter; }

  // Runs over one received chunk until its end or until the sink wants no more frames; returns the
  // bytes used (the rest is for the next call).
  size_t Feed(const uint8_t* data, size_t count, IJsonFrameSink& sink);
  State GetState() const { return state_; }

 private:
  // Bytes of the binary frame in progress held now: its header bytes and payload so far.
  size_t BinaryBytesHeld() const;
  void GiveBinaryBytes();

  PartialFrameMeter* meter_ = nullptr;
  size_t binCharged_ = 0;
  State state_ = State::FrameStart;
  uint8_t flags_ = 0;
  uint16_t length_ = 0;
  std::unique_ptr<Packet> payload_;
};

}  // namespace Network
