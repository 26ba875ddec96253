/*
 * Cuts a stream of UTF-8 blocks into texts ended by a zero byte and turns each into a Value.
 * SetUtf8Stream names a block, then GetNextValue is called until it returns null; a text cut off
 * by the end of a block waits in pending_ for the next one. An encoder, if given, decodes each
 * text first. TreeReader tries the text before the slower-path Parser, which has the last word on
 * what TreeReader refuses.
 */
#include "json/stream_parser.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "feed_text.h"
#include "json/network_encoder.h"
#include "tree_reader.h"

namespace JSON {

StreamParser::StreamParser(Network::INetworkEncoder* encoder)
    : encoder_(encoder), builder_(&value_), parser_(new Parser(&builder_)), reader_(new TreeReader) {}

// The parser goes first, while the builder and the value it was built on still exist.
StreamParser::~StreamParser() {
  value_.Clear();
  parser_->Reset();
  parser_.reset();
  pending_.clear();
}

StreamParser* CreateStreamParser(Network::INetworkEncoder* encoder) {
  try {
    return new StreamParser(encoder);
  } catch (...) {
    return nullptr;
  }
}

// Only the address is kept, here and in the reader, so the flag must outlive their use of it.
void StreamParser::StopWhen(const std::atomic<bool>* stop) noexcept {
  stop_ = stop;
  reader_->StopWhen(stop);
}

// The block is not copied and must stay valid while GetNextValue reads it. Unread bytes of an
// earlier block are dropped, but pending_ is kept, so a cut text carries on.
ErrInfo StreamParser::SetUtf8Stream(const uint8_t* data, size_t size) {
  cursor_ = data;
  remaining_ = data ? size : 0;
  return ERR_INFO_HERE("JSON::StreamParser::SetUtf8Stream");
}

// The result points at value_, which the next text overwrites, so use or copy it before calling
// again. A bad text is skipped and only the first error is kept; a call can thus return a value
// and an error together.
const Value* StreamParser::GetNextValue(ErrInfo& error) {
  while (remaining_ > 0) {
    // Bytes up to the next 0 belong to the pending text.
    const void* zero = std::memchr(cursor_, 0, remaining_);
    if (!zero) {
      pending_.append(reinterpret_cast<const char*>(cursor_), remaining_);
      cursor_ += remaining_;
      remaining_ = 0;
      return nullptr;
    }
    const size_t n = static_cast<size_t>(static_cast<const uint8_t*>(zero) - cursor_);
    const std::string_view whole(reinterpret_cast<const char*>(cursor_), n);
    cursor_ += n + 1;
    remaining_ -= n + 1;
    // A whole text in the block is read where it stands, not copied first.
    const bool inBlock = pending_.empty() && !encoder_;
    if (!inBlock) pending_.append(whole);

    if (encoder_) {
      std::string input;
      // The swap leaves pending_ empty to take the decoded text.
      input.swap(pending_);
      ErrInfo decoded = encoder_->Decode(input, pending_);
      if (!decoded.IsOk()) {
        ReleasePending();
        if (error.IsOk()) error = std::move(decoded);
        continue;
      }
    }
    ErrInfo result = ProcessUtf8(inBlock ? whole : std::string_view(pending_));
    ReleasePending();
    // The cursor is already past this text, so a later call starts at the one after it. A failure
    // is marked as checked because giving up is not reported as an error.
    if (Stopping()) {
      result.SetChecked();
      value_.Clear();
      return nullptr;
    }
    if (result.IsOk()) return &value_;
    if (error.IsOk()) error = std::move(result);
  }
  return nullptr;
}

void StreamParser::ReleasePending() noexcept {
  if (pending_.capacity() > kKeptPendingBytes)
    std::string().swap(pending_);
  else
    pending_.clear();
}

namespace {

// Runs one whole text through the parser into value, from a fresh start.
template <class Feed>
bool ParseWhole(Parser& parser, ParsingBuilder& builder, Value& value, size_t length, Feed feed) {
  bool parsed = false;
  try {
    parser.Reset();
    value.Clear();
    parsed = FeedText(parser, length, true, feed);
  } catch (const std::exception&) {
  }
  builder.ReleaseScratch();
  return parsed;
}

}  // namespace

ErrInfo StreamParser::ProcessText(const wchar_t* text) {
  ErrInfo result = ERR_INFO_HERE("JSON::StreamParser::ProcessText");
  const size_t length = std::wcslen(text);
  if (!ParseWhole(*parser_, builder_, value_, length,
                  [&](size_t pos) { return parser_->PutChars(text + pos, length - pos); }))
    result.SetErrorText(L"Parse error");
  return result;
}

// ProcessText for the UTF-8 bytes themselves, which it reads as their wide conversion.
ErrInfo StreamParser::ProcessUtf8(std::string_view text) {
  ErrInfo result = ERR_INFO_HERE("JSON::StreamParser::ProcessText");
  // Decoded bytes may hold a zero; the text ends there, as wcslen would end it in ProcessText.
  // Without one, find gives npos and the size is taken.
  const size_t length = std::min(text.find('\0'), text.size());
  try {
    if (reader_->Read(text.substr(0, length), value_)) return result;
  } catch (const std::exception&) {
    value_.Clear();
    result.SetErrorText(L"Parse error");
    return result;
  }
  // A text given up is not read again.
  if (Stopping()) return result;
  if (!ParseWhole(*parser_, builder_, value_, length,
                  [&](size_t pos) { return parser_->PutUtf8Chars(text.data() + pos, length - pos); }))
    result.SetErrorText(L"Parse error");
  return result;
}

}  // namespace JSON
