#pragma once
// Parses a stream of UTF-8 bytes in which every JSON text ends with a byte 0, one text at a time.
// Used by one thread at a time (the one that delivers a connection's bytes).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/err_info.h"
#include "json/parsing_builder.h"
#include "json/value.h"

namespace Network {
class INetworkEncoder;
}

namespace JSON {

class IStreamParser {
 public:
  virtual ~IStreamParser() = default;
  // The block becomes the current input; it must stay alive while GetNextValue runs.
  virtual ErrInfo SetUtf8Stream(const uint8_t* data, size_t size) = 0;
  // The next successfully parsed text of the input, or null when the block is used up first.
  // The first failure met on the way is stored in error when error is still a success.
  virtual const Value* GetNextValue(ErrInfo& error) = 0;
};

class TreeReader;

class StreamParser final : public IStreamParser {
 public:
  explicit StreamParser(Network::INetworkEncoder* encoder = nullptr);
  ~StreamParser() override;

  ErrInfo SetUtf8Stream(const uint8_t* data, size_t size) override;
  const Value* GetNextValue(ErrInfo& error) override;
  // Parses one complete text (up to its NUL) into the value: success or "Parse error".
  ErrInfo ProcessText(const wchar_t* text);
  // Frees the last value now rather than at the next text; what GetNextValue gave is gone.
  void ForgetValue() noexcept { value_.Clear(); }
  // While *stop holds true a text being read is given up, so that another thread can end a long
  // read: GetNextValue gives nothing for it, and no error.
  void StopWhen(const std::atomic<bool>* stop) noexcept;

 private:
  ErrInfo ProcessUtf8(std::string_view text);
  bool Stopping() const noexcept { return stop_ && stop_->load(std::memory_order_relaxed); }
  // Empties pending_, giving back what a large text grew.
  void ReleasePending() noexcept;
  static constexpr size_t kKeptPendingBytes = 64u << 10;

  Network::INetworkEncoder* encoder_;
  Value value_;
  ParsingBuilder builder_;
  std::unique_ptr<Parser> parser_;
  std::unique_ptr<TreeReader> reader_;  // the fast way for well-formed texts
  std::string pending_;
  const std::atomic<bool>* stop_ = nullptr;
  const uint8_t* cursor_ = nullptr;
  size_t remaining_ = 0;
};

// A new stream parser, or null when it cannot be made.
StreamParser* CreateStreamParser(Network::INetworkEncoder* encoder);

}  // namespace JSON
