#include "json/stream_parser.h"

#include <cstring>
#include <cwchar>

#include "base/string_utils.h"
#include "json/network_encoder.h"

namespace JSON {

StreamParser::StreamParser(Network::INetworkEncoder* encoder)
    : encoder_(encoder), builder_(&value_), parser_(new Parser(&builder_)) {}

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

ErrInfo StreamParser::SetUtf8Stream(const uint8_t* data, size_t size) {
  cursor_ = data;
  remaining_ = data ? size : 0;
  return ERR_INFO_HERE("JSON::StreamParser::SetUtf8Stream");
}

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
    pending_.append(reinterpret_cast<const char*>(cursor_), n);
    cursor_ += n + 1;
    remaining_ -= n + 1;

    if (encoder_) {
      std::string input;
      input.swap(pending_);
      ErrInfo decoded = encoder_->Decode(input, pending_);
      if (!decoded.IsOk()) {
        pending_.clear();
        if (error.IsOk()) error = std::move(decoded);
        continue;
      }
    }
    const std::wstring text = cmn::Utf8ToWide(pending_);
    pending_.clear();
    ErrInfo result = ProcessText(text.c_str());
    if (result.IsOk()) return &value_;
    if (error.IsOk()) error = std::move(result);
  }
  return nullptr;
}

ErrInfo StreamParser::ProcessText(const wchar_t* text) {
  ErrInfo result = ERR_INFO_HERE("JSON::StreamParser::ProcessText");
  bool ok = false;
  try {
    parser_->Reset();
    value_.Clear();
    const size_t length = std::wcslen(text);
    size_t pos = 0;
    while (pos < length && !parser_->HasError() && !parser_->IsDone()) {
      const size_t used = parser_->PutChars(text + pos, length - pos);
      if (used == 0) break;
      pos += used;
    }
    if (parser_->HasError())
      ok = false;
    else if (parser_->IsDone())
      ok = true;
    else
      ok = parser_->PutEnd() && parser_->IsDone();
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) result.SetErrorText(L"Parse error");
  return result;
}

}  // namespace JSON
