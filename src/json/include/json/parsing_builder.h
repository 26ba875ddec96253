#pragma once

// The callback of the JSON parser that builds a JSON::Value tree, and the whole-text entry points
// that run the parser with it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "json/parser.h"

namespace JSON {

class Value;

// Builds a JSON::Value tree from the parser's reports. Errors become JSON::Exception.
class ParsingBuilder final : public IParserCallback {
 public:
  explicit ParsingBuilder(Value* target);
  ~ParsingBuilder() override;

  void Reset() override;
  void OnError(int32_t code) override;
  void OnObjectBegin() override;
  void OnObjectNextMember() override;
  void OnObjectEnd() override;
  void OnArrayBegin() override;
  void OnArrayNextElement() override;
  void OnArrayEnd() override;
  void OnKeyBegin() override;
  void OnKeyChar(uint32_t c) override;
  void OnKeyEnd() override;
  void OnStringBegin() override;
  void OnStringChar(uint32_t c) override;
  void OnStringEnd() override {}
  void OnLiteral(int32_t code) override;
  void OnInteger(int64_t value) override;
  void OnReal(double value) override;
  void OnKeyChars(const wchar_t* text, size_t count) override;
  void OnStringChars(const wchar_t* text, size_t count) override;
  void OnKeyUtf8(const char* text, size_t count) override;
  void OnStringUtf8(const char* text, size_t count) override;
  // Between texts: gives back what a large text grew of the builder's scratch.
  void ReleaseScratch() noexcept;

 private:
  static constexpr size_t kKeptChunks = 4;
  static constexpr size_t kKeptKeyChars = 16u << 10;
  class PendingStack;
  // An open object or array. Its members or elements wait on the pending stack, in text order,
  // until it ends; then they move into the container in one allocation.
  struct Frame {
    Value* container;
    size_t first;  // its first pending entry
    size_t keys;   // length of keys_ when it began
  };
  Value& Free();
  void EndContainer();

  Value* root_;
  Value* current_;
  std::vector<Frame> stack_;
  std::unique_ptr<PendingStack> pending_;
  std::wstring keys_;  // the keys of pending members, one after the other
  size_t keyBegin_ = 0;
};

// Parses the whole text into target (cleared first); false on any error.
bool ParseText(const std::wstring& text, Value& target);
// Converts UTF-8 to wide text (undecodable bytes become '?') and parses it.
bool ParseUtf8Text(const std::string& text, Value& target);
// Reads a UTF-8 file, drops a leading byte-order mark and parses it; false on a read error,
// an empty file or a syntax error.
bool ParseFile(const std::wstring& path, Value& target);

}  // namespace JSON
