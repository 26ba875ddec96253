#include <cstdint>
#include <string>
#include <string_view>

#include "base/string_utils.h"
#include "base/whole_file.h"
#include "json/parser.h"
#include "json/value.h"

namespace JSON {

namespace {

inline void CheckChar(uint32_t c) {
  if (c > 0x10FFFF) throw Exception("illegal UTF-32 character");
}

}  // namespace

ParsingBuilder::ParsingBuilder(Value* target) : root_(target), current_(target) {
  if (root_) root_->Clear();
  stack_.reserve(32);
}

ParsingBuilder::~ParsingBuilder() {
  for (Frame& frame : stack_) DropDiscard(frame);
}

void ParsingBuilder::DropDiscard(Frame& frame) {
  delete frame.discard;
  frame.discard = nullptr;
}

void ParsingBuilder::Reset() {
  key_.clear();
  for (Frame& frame : stack_) DropDiscard(frame);
  stack_.clear();
  current_ = root_;
  if (current_) current_->Clear();
}

void ParsingBuilder::OnError(int32_t code) { throw Exception(ParserErrorText(code)); }

// The value the next item fills; it must not hold anything yet.
Value& ParsingBuilder::Free() {
  if (!current_ || current_->type_ != ValueType::Undefined) throw Exception("value already assigned");
  return *current_;
}

void ParsingBuilder::OnObjectBegin() {
  Value& v = Free();
  v.Become(ValueType::Object);
  stack_.push_back({&v, nullptr});
  current_ = nullptr;  // no member until its key has been read
}

void ParsingBuilder::OnKeyBegin() { key_.clear(); }

void ParsingBuilder::OnKeyChar(uint32_t c) {
  CheckChar(c);
  key_.push_back(static_cast<wchar_t>(c));
}

void ParsingBuilder::OnKeyChars(const wchar_t* text, size_t count) {
  for (size_t i = 0; i < count; ++i) CheckChar(static_cast<uint32_t>(text[i]));
  key_.append(text, count);
}

// The key is held here, outside the object, until it is complete; a repeated key keeps the
// first member and its new value is parsed into a scratch value that is dropped.
void ParsingBuilder::OnKeyEnd() {
  if (stack_.empty()) throw Exception("stack must not be empty within object");
  Frame& top = stack_.back();
  if (top.container->type_ != ValueType::Object) throw Exception("internal error");
  DropDiscard(top);
  auto [it, inserted] = top.container->MutableItems().try_emplace(key_);
  if (inserted) {
    current_ = &it->second;
  } else {
    top.discard = new Value();
    current_ = top.discard;
  }
}

void ParsingBuilder::OnObjectNextMember() {
  if (stack_.empty()) throw Exception("stack must not be empty within object");
  Frame& top = stack_.back();
  if (top.container->type_ != ValueType::Object) throw Exception("internal error");
  DropDiscard(top);
  current_ = nullptr;
}

void ParsingBuilder::OnArrayBegin() {
  Value& v = Free();
  v.Become(ValueType::Array);
  v.elements_.emplace_back();
  stack_.push_back({&v, nullptr});
  current_ = &v.elements_.back();
}

void ParsingBuilder::OnArrayNextElement() {
  if (stack_.empty()) throw Exception("stack must not be empty within array");
  Value* array = stack_.back().container;
  if (array->type_ != ValueType::Array) throw Exception("internal error");
  array->elements_.emplace_back();
  current_ = &array->elements_.back();
}

void ParsingBuilder::EndContainer() {
  if (stack_.empty()) throw Exception("stack exhausted");
  const ValueType noted = current_ ? current_->type_ : ValueType::Undefined;
  Frame& top = stack_.back();
  DropDiscard(top);
  Value* container = top.container;
  stack_.pop_back();
  // [] ends with the one element added at its start still unassigned.
  if (container->type_ == ValueType::Array && noted == ValueType::Undefined &&
      container->elements_.size() == 1)
    container->elements_.clear();
  current_ = container;
}

void ParsingBuilder::OnObjectEnd() { EndContainer(); }
void ParsingBuilder::OnArrayEnd() { EndContainer(); }

void ParsingBuilder::OnStringBegin() { Free().Become(ValueType::String); }

void ParsingBuilder::OnStringChar(uint32_t c) {
  CheckChar(c);
  current_->text_.push_back(static_cast<wchar_t>(c));
}

void ParsingBuilder::OnStringChars(const wchar_t* text, size_t count) {
  for (size_t i = 0; i < count; ++i) CheckChar(static_cast<uint32_t>(text[i]));
  current_->text_.append(text, count);
}

void ParsingBuilder::OnLiteral(int32_t code) {
  Value& v = Free();
  v.type_ = ValueType::Literal;
  v.literal_ = code;
}

void ParsingBuilder::OnInteger(int64_t value) { Free() = value; }
void ParsingBuilder::OnReal(double value) { Free() = value; }

bool ParseText(const std::wstring& text, Value& target) {
  target.Clear();
  ParsingBuilder builder(&target);
  Parser parser(&builder);
  return Parser::ParseText(parser, text, true);
}

// Converts and parses block by block, so a large text never needs its whole wide copy. Blocks
// are cut before a byte that starts a character, which gives the same characters as converting
// the whole text at once.
bool ParseUtf8Text(const std::string& text, Value& target) {
  constexpr size_t kBlock = 8192;
  target.Clear();
  ParsingBuilder builder(&target);
  Parser parser(&builder);
  try {
    const std::string_view all(text);
    size_t pos = 0;
    bool ended = false;  // a NUL character ends the text
    while (pos < all.size() && !ended) {
      size_t cut = pos + kBlock;
      if (cut >= all.size()) {
        cut = all.size();
      } else {
        for (size_t back = 0; back < 4; ++back) {
          if ((static_cast<uint8_t>(all[cut - back]) & 0xC0) != 0x80) {
            cut -= back;
            break;
          }
        }
      }
      const std::wstring wide = cmn::Utf8ToWide(all.substr(pos, cut - pos));
      pos = cut;
      size_t length = wide.find(L'\0');
      if (length != std::wstring::npos)
        ended = true;
      else
        length = wide.size();
      size_t at = 0;
      while (at < length) {
        const size_t used = parser.PutChars(wide.data() + at, length - at);
        if (parser.HasError()) return false;
        if (parser.IsDone()) return true;
        if (used == 0) return false;
        at += used;
      }
    }
    return parser.PutEnd() && parser.IsDone();
  } catch (const std::exception&) {
    return false;
  }
}

bool ParseFile(const std::wstring& path, Value& target) {
  std::wstring text;
  ErrInfo read = fs::ReadTextFile(path, text);
  // A missing or unreadable file is an ordinary false result here, not a log line.
  read.SetChecked();
  if (!read.IsOk() || text.empty()) {
    target.Clear();
    return false;
  }
  if (text[0] == 0xFEFF) text.erase(0, 1);
  return ParseText(text, target);
}

}  // namespace JSON
