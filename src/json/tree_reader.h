#pragma once
// Reads a whole UTF-8 text straight into a tree (internal to the library).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace JSON {

// The fast way for the texts that the character-driven parser with its tree builder accepts: the
// same tree, without a call per event. It gives up on anything else (a syntax error, a bound
// reached) and returns false with the target in no particular state; the caller then runs the
// parser on the same text, which decides and reports exactly as before.
class TreeReader {
 public:
  TreeReader();
  // text ends at its size (the caller cuts it at a NUL).
  bool Read(std::string_view text, Value& target);
  // While *stop holds true a read gives up (returns false) within a few thousand items.
  void StopWhen(const std::atomic<bool>* stop) noexcept { stop_ = stop; }

 private:
  // A key's characters in chars_, or its bytes in the text.
  struct KeySpan {
    size_t start;
    size_t length : 63;
    size_t inText : 1;
  };
  // Scratch above this stays only while a text needs it.
  static constexpr size_t kKeptScratchBytes = 64u << 10;
  static constexpr size_t kFirstChars = 256;
  void TrimScratch() noexcept;
  bool ReadValue(Value& out, size_t depth);
  bool ReadScalar(Value& out);
  bool ReadItem(size_t depth, char close, bool& more);
  bool ReadArray(Value& out, size_t depth);
  bool ReadObject(Value& out, size_t depth);
  bool ReadString(size_t& count);
  // o, or where it moved to, with room for n more characters in chars_.
  wchar_t* Room(wchar_t* o, size_t n) {
    return charsCapacity_ - static_cast<size_t>(o - chars_.get()) >= n ? o : Grow(o, n);
  }
  wchar_t* Grow(wchar_t* o, size_t n);
  bool ReadNumber(Value& out);
  bool ReadLiteral(Value& out);
  void SkipSpace() {
    while (p_ < end_ && *p_ <= ' ' && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  // Items read between two looks at stop_.
  static constexpr uint32_t kItemsPerStopCheck = 4096;
  const std::atomic<bool>* stop_ = nullptr;
  uint32_t itemsToStopCheck_ = kItemsPerStopCheck;
  const unsigned char* begin_ = nullptr;
  const unsigned char* p_ = nullptr;
  const unsigned char* end_ = nullptr;
  std::vector<Value> pending_;  // elements and member values of the open containers
  std::vector<KeySpan> spans_;  // keys of the pending members
  std::string numberText_;
  // The keys of the pending members that are not plain ASCII, then the string being read.
  std::unique_ptr<wchar_t[]> chars_;
  size_t charsCapacity_;
  size_t charsUsed_ = 0;  // by the keys
};

}  // namespace JSON
