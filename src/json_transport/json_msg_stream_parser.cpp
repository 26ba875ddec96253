#include "json_transport/json_msg_stream_parser.h"

#include <algorithm>
#include <cstring>

#include "base/clock.h"
#include "base/string_format.h"
#include "json/stream_parser.h"
#include "json/value.h"
#include "json_transport/json_msg.h"

namespace Network {

namespace {
// A buffer larger than this is freed once its frame is complete instead of kept for the next one.
constexpr size_t kKeptBufferBytes = 64u << 10;
// An attachment buffer starts at most this large and grows with the bytes that arrive.
constexpr size_t kFirstAttachmentReserve = 64u << 10;
}  // namespace

JsonMsgStreamParser::JsonMsgStreamParser(INetworkEncoder* encoder, size_t maxTextBytes,
                                         size_t maxAttachmentBytes, std::shared_ptr<FrameMemoryBudget> budget,
                                         const cmn::Clock* clock)
    : parser_(std::make_unique<JSON::StreamParser>(encoder)),
      decodes_(encoder != nullptr),
      meter_(std::move(budget), clock),
      maxText_(maxTextBytes),
      maxAttachment_(maxAttachmentBytes) {
  parser_->StopWhen(&abandoned_);
}

JsonMsgStreamParser::~JsonMsgStreamParser() { Release(); }

bool JsonMsgStreamParser::AtFrameBoundary() const {
  os::MutexLock lock(mutex_);  // Release may run on another thread
  return mode_ == Mode::Text && text_.empty();
}

ErrInfo JsonMsgStreamParser::Broken(const std::wstring& text) {
  broken_ = true;
  ErrInfo err = ERR_INFO_HERE("Network::JsonMsgStreamParser::ConsumeUtf8Stream");
  err.SetErrorText(text);
  return err;
}

// Mutex held.
bool JsonMsgStreamParser::Charge(size_t bytes, ErrInfo& err) {
  if (bytes == 0) return true;
  // Owed bytes are kept: the link waits for room before it reads more.
  if (meter_.Take(bytes) == PartialFrameMeter::Charge::Refused) {
    err = Broken(meter_.RefusedText());
    return false;
  }
  partialBytes_.fetch_add(bytes, std::memory_order_relaxed);
  return true;
}

// Mutex held: the frame is complete or dropped.
void JsonMsgStreamParser::Uncharge() {
  meter_.Give(partialBytes_.exchange(0, std::memory_order_relaxed));
}

void JsonMsgStreamParser::Release() {
  os::MutexLock lock(mutex_);
  released_ = true;
  partialBytes_.store(0, std::memory_order_relaxed);
  meter_.Close();
  std::string().swap(text_);
  std::vector<uint8_t>().swap(attachmentBuffer_);
  pending_ = nullptr;
  mode_ = Mode::Text;
}

void JsonMsgStreamParser::ForgetValue() {
  os::MutexLock lock(mutex_);
  if (!pending_) parser_->ForgetValue();
}

size_t JsonMsgStreamParser::ConsumeUtf8Stream(const uint8_t* data, size_t count, ErrInfo& err,
                                              const JSON::Value*& value, std::vector<uint8_t>& attachment) {
  os::MutexLock lock(mutex_);
  if (released_) return count;
  size_t used = 0;
  while (used < count && !broken_) {
    if (mode_ == Mode::Attachment) {
      const size_t take = std::min(count - used, expectedAttachment_ - attachmentBuffer_.size());
      const bool completes = attachmentBuffer_.size() + take == expectedAttachment_;
      if (!completes && !Charge(take, err)) return used + take;
      attachmentBuffer_.insert(attachmentBuffer_.end(), data + used, data + used + take);
      used += take;
      if (attachmentBuffer_.size() == expectedAttachment_) {
        value = pending_;
        pending_ = nullptr;
        attachment = std::move(attachmentBuffer_);
        attachmentBuffer_ = {};
        mode_ = Mode::Text;
        Uncharge();
        return used;
      }
      continue;
    }

    // Text mode: everything up to the next 0 belongs to the current text.
    const uint8_t* start = data + used;
    const void* zero = std::memchr(start, 0, count - used);
    const size_t run = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - start) : count - used;
    if (text_.size() + run > maxText_) {
      err = Broken(StringFormat(L"JSON text is longer than %zu bytes", maxText_));
      return used + run;
    }
    // A text that ends in this chunk is parsed and let go at once: only a text left open is charged.
    if (!zero && !Charge(run, err)) return used + run;
    text_.append(reinterpret_cast<const char*>(start), run);
    used += run;
    if (!zero) return used;
    ++used;  // the terminator

    if (text_.empty() && !decodes_) {
      // An empty text holds no value: the same parse error, without the parser's cost (a flood of
      // them is cheap to send).
      pending_ = nullptr;
      err = ERR_INFO_HERE("Network::JsonMsgStreamParser::ConsumeUtf8Stream");
      err.SetErrorText(L"Parse error");
      return used;
    }
    text_.push_back('\0');
    ErrInfo handOver = parser_->SetUtf8Stream(reinterpret_cast<const uint8_t*>(text_.data()), text_.size());
    ErrInfo parseError;
    const JSON::Value* parsed = parser_->GetNextValue(parseError);
    // A text refused for a count too long for any integer still announces bytes that are not
    // messages; a text given up announces nothing (its link is closing).
    AnnouncedAttachment announced;
    if (parsed)
      announced = ReadAnnouncedAttachment(*parsed);
    else if (!abandoned_.load(std::memory_order_relaxed))
      announced = ReadRefusedAnnouncedAttachment(std::string_view(text_.data(), text_.size() - 1));
    text_.clear();
    if (text_.capacity() > kKeptBufferBytes) std::string().swap(text_);
    Uncharge();
    if (!parsed && announced.kind != AnnouncedAttachment::OutOfRange) {
      pending_ = nullptr;
      if (!parseError.IsOk()) {
        parseError.SetChecked();
        err = ERR_INFO_HERE("Network::JsonMsgStreamParser::ConsumeUtf8Stream");
        err.SetErrorText(L"Parse error");
      }
      return used;
    }
    parseError.SetChecked();
    switch (announced.kind) {
      case AnnouncedAttachment::None:
        value = parsed;
        return used;
      case AnnouncedAttachment::Negative:
        err = ERR_INFO_HERE("Network::JsonMsgStreamParser::ConsumeUtf8Stream");
        err.SetErrorText(L"Attachment size is less than 0");
        return used;
      case AnnouncedAttachment::OutOfRange:
        // Read as 0, the announced bytes would be taken for messages.
        pending_ = nullptr;
        err = Broken(StringFormat(L"Attachment size %ls is outside 32 bits", announced.sent.c_str()));
        return used;
      case AnnouncedAttachment::Bytes:
        break;
    }
    if (announced.bytes > maxAttachment_) {
      err = Broken(StringFormat(L"Attachment of %u bytes is larger than %zu bytes", announced.bytes, maxAttachment_));
      return used;
    }
    pending_ = parsed;
    expectedAttachment_ = announced.bytes;
    attachmentBuffer_.clear();
    // Only what arrives is held: a peer announcing much and sending little costs little.
    attachmentBuffer_.reserve(std::min(expectedAttachment_, kFirstAttachmentReserve));
    mode_ = Mode::Attachment;
  }
  return used;
}

}  // namespace Network
