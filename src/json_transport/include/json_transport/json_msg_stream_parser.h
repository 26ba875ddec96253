#pragma once
// Splits the JSON part of a TCP stream into complete values with their raw attachments. It belongs
// to one connection: the network thread feeds it; Release may come from any thread.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "base/err_info.h"
#include "json_transport/frame_memory_budget.h"
#include "json_transport/partial_frame_meter.h"

namespace JSON {
class Value;
class StreamParser;
}  // namespace JSON

namespace cmn {
class Clock;
}

namespace Network {

class INetworkEncoder;

class JsonMsgStreamParser {
 public:
  static constexpr size_t kMaxTextBytes = 16u << 20;
  static constexpr size_t kMaxAttachmentBytes = 16u << 20;

  // budget empty: only the per-text and per-attachment bounds hold. clock null: the system clock.
  explicit JsonMsgStreamParser(INetworkEncoder* encoder, size_t maxTextBytes = kMaxTextBytes,
                               size_t maxAttachmentBytes = kMaxAttachmentBytes,
                               std::shared_ptr<FrameMemoryBudget> budget = {},
                               const cmn::Clock* clock = nullptr);
  ~JsonMsgStreamParser();
  JsonMsgStreamParser(const JsonMsgStreamParser&) = delete;
  JsonMsgStreamParser& operator=(const JsonMsgStreamParser&) = delete;

  // Consumes bytes until one message is complete (value set; attachment replaced when one was
  // announced), one text turned out bad (err set), or the bytes run out. Returns the count used.
  // value stays valid until the next text is parsed.
  size_t ConsumeUtf8Stream(const uint8_t* data, size_t count, ErrInfo& err, const JSON::Value*& value,
                           std::vector<uint8_t>& attachment);

  // The value given is used: what it holds is freed now, not kept until the next text (a large
  // text's tree would stay with an idle link). A value still waiting for its attachment is kept.
  void ForgetValue();

  // No text or attachment is partly read: the next byte starts a frame.
  bool AtFrameBoundary() const;
  // A bound was passed (text, attachment, the budget) or "att" is outside 32 bits: the stream has
  // lost its place for good.
  bool IsBroken() const { return broken_; }

  // Bytes of the text or attachment being received that stay in the buffers, charged to the
  // budget. What a chunk completes is never charged: a link holding complete frames is not closed
  // for the budget.
  size_t PartialBytes() const { return partialBytes_.load(std::memory_order_relaxed); }
  // True when a frame is partly received and no byte of it arrived for longer than timeout.
  bool IsStalled(std::chrono::steady_clock::duration timeout) const { return meter_.IsStalled(timeout); }
  // The link's account of partly received frames; the frame reader charges its binary frames to it.
  PartialFrameMeter& Meter() { return meter_; }
  const PartialFrameMeter& Meter() const { return meter_; }

  // Frees the buffers and gives their bytes back to the budget; later bytes are ignored. Called
  // when the link closes, from any thread.
  void Release();
  // Gives up the text being read, from any thread, without waiting: a link that closes does not wait
  // for a large text's read. The read in progress ends soon with no value and no error; Release
  // follows.
  void Abandon() { abandoned_.store(true, std::memory_order_relaxed); }

 private:
  enum class Mode { Text, Attachment };

  bool Charge(size_t bytes, ErrInfo& err);
  void Uncharge();
  ErrInfo Broken(const std::wstring& text);

  std::unique_ptr<JSON::StreamParser> parser_;
  const bool decodes_;  // an encoder decodes each text before it is parsed
  PartialFrameMeter meter_;
  const size_t maxText_;
  const size_t maxAttachment_;

  // Guards the buffers against Release from another thread; never held during a call out.
  mutable os::Mutex mutex_;
  Mode mode_ GUARDED_BY(mutex_) = Mode::Text;
  std::string text_ GUARDED_BY(mutex_);
  std::vector<uint8_t> attachmentBuffer_ GUARDED_BY(mutex_);
  size_t expectedAttachment_ GUARDED_BY(mutex_) = 0;
  const JSON::Value* pending_ GUARDED_BY(mutex_) = nullptr;
  bool broken_ = false;  // IsBroken reads it without the lock
  bool released_ GUARDED_BY(mutex_) = false;
  std::atomic<size_t> partialBytes_{0};
  std::atomic<bool> abandoned_{false};
};

}  // namespace Network
