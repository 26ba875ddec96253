#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "base/string_utils.h"
#include "base/whole_file.h"
#include "json/parsing_builder.h"
#include "json/value.h"
#include "feed_text.h"
#include "members.h"
#include "tree_reader.h"

namespace JSON {

namespace {

inline void CheckChar(uint32_t c) {
  if (c > 0x10FFFF) throw Exception("illegal UTF-32 character");
}

}  // namespace

// Pending members and elements. Entries never move while others are pushed (the builder keeps
// pointers to the values being filled); chunks are kept for the next text, up to a few.
class ParsingBuilder::PendingStack {
 public:
  struct Entry {
    Value value;
    size_t keyStart = 0;
    size_t keyLength = 0;
  };

  ~PendingStack() {
    PopTo(0);
    for (Entry* chunk : chunks_) ::operator delete(chunk);
  }
  size_t Size() const noexcept { return size_; }
  Entry& At(size_t i) noexcept { return chunks_[i / kChunk][i % kChunk]; }
  Entry& Push() {
    if (size_ == chunks_.size() * kChunk) {
      chunks_.reserve(chunks_.size() + 1);
      chunks_.push_back(static_cast<Entry*>(::operator new(kChunk * sizeof(Entry))));
    }
    Entry* slot = &At(size_);
    new (slot) Entry();
    ++size_;
    return *slot;
  }
  void PopTo(size_t size) noexcept {
    while (size_ > size) At(--size_).~Entry();
  }
  // Frees the chunks past the first `keep`, all unused.
  void ReleaseChunks(size_t keep) noexcept {
    if (size_ > keep * kChunk) return;
    for (size_t i = keep; i < chunks_.size(); ++i) ::operator delete(chunks_[i]);
    if (chunks_.size() > keep) chunks_.resize(keep);
  }

 private:
  static constexpr size_t kChunk = 256;
  std::vector<Entry*> chunks_;
  size_t size_ = 0;
};

ParsingBuilder::ParsingBuilder(Value* target)
    : root_(target), current_(target), pending_(std::make_unique<PendingStack>()) {
  if (root_) root_->Clear();
  stack_.reserve(32);
}

ParsingBuilder::~ParsingBuilder() = default;

void ParsingBuilder::ReleaseScratch() noexcept {
  if (!stack_.empty() || pending_->Size() != 0) return;
  pending_->ReleaseChunks(kKeptChunks);
  if (keys_.capacity() > kKeptKeyChars) std::wstring().swap(keys_);
}

void ParsingBuilder::Reset() {
  stack_.clear();
  pending_->PopTo(0);
  keys_.clear();
  current_ = root_;
  if (current_) current_->Clear();
}

// The target keeps what was read before the error: open containers are closed with what they
// have so far.
void ParsingBuilder::OnError(int32_t code) {
  while (!stack_.empty()) EndContainer();
  throw Exception(ParserErrorText(code));
}

// The value the next item fills; it must not hold anything yet.
Value& ParsingBuilder::Free() {
  if (!current_ || current_->type_ != ValueType::Undefined) throw Exception("value already assigned");
  return *current_;
}

void ParsingBuilder::OnObjectBegin() {
  Value& v = Free();
  v.Become(ValueType::Object);
  stack_.push_back({&v, pending_->Size(), keys_.size()});
  current_ = nullptr;  // no member until its key has been read
}

void ParsingBuilder::OnKeyBegin() { keyBegin_ = keys_.size(); }

void ParsingBuilder::OnKeyChar(uint32_t c) {
  CheckChar(c);
  keys_.push_back(static_cast<wchar_t>(c));
}

void ParsingBuilder::OnKeyChars(const wchar_t* text, size_t count) {
  for (size_t i = 0; i < count; ++i) CheckChar(static_cast<uint32_t>(text[i]));
  keys_.append(text, count);
}

void ParsingBuilder::OnKeyUtf8(const char* text, size_t count) {
  cmn::AppendUtf8ToWide(std::string_view(text, count), keys_);
}

// The key is held outside the object until the object ends; a repeated key keeps the first
// member then.
void ParsingBuilder::OnKeyEnd() {
  if (stack_.empty()) throw Exception("stack must not be empty within object");
  if (stack_.back().container->type_ != ValueType::Object) throw Exception("internal error");
  if (keyBegin_ > keys_.size()) keyBegin_ = keys_.size();
  PendingStack::Entry& entry = pending_->Push();
  entry.keyStart = keyBegin_;
  entry.keyLength = keys_.size() - keyBegin_;
  current_ = &entry.value;
}

void ParsingBuilder::OnObjectNextMember() {
  if (stack_.empty()) throw Exception("stack must not be empty within object");
  if (stack_.back().container->type_ != ValueType::Object) throw Exception("internal error");
  current_ = nullptr;
}

void ParsingBuilder::OnArrayBegin() {
  Value& v = Free();
  v.Become(ValueType::Array);
  stack_.push_back({&v, pending_->Size(), keys_.size()});
  current_ = &pending_->Push().value;
}

void ParsingBuilder::OnArrayNextElement() {
  if (stack_.empty()) throw Exception("stack must not be empty within array");
  if (stack_.back().container->type_ != ValueType::Array) throw Exception("internal error");
  current_ = &pending_->Push().value;
}

void ParsingBuilder::EndContainer() {
  if (stack_.empty()) throw Exception("stack exhausted");
  const Frame top = stack_.back();
  Value* container = top.container;
  const size_t count = pending_->Size() - top.first;
  if (container->type_ == ValueType::Array) {
    size_t n = count;
    // [] ends with the one element added at its start still unassigned.
    if (n == 1 && pending_->At(top.first).value.type_ == ValueType::Undefined) n = 0;
    container->elements_.reserve(n);
    for (size_t i = 0; i < n; ++i)
      container->elements_.push_back(std::move(pending_->At(top.first + i).value));
  } else if (count > 0) {
    container->items_ = Members::FromParsed(
        count,
        [&](size_t i) {
          const PendingStack::Entry& entry = pending_->At(top.first + i);
          return ParsedKey{keys_.data() + entry.keyStart, nullptr, entry.keyLength};
        },
        [&](size_t i) -> Value& { return pending_->At(top.first + i).value; });
  }
  pending_->PopTo(top.first);
  keys_.resize(top.keys);
  stack_.pop_back();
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

void ParsingBuilder::OnStringUtf8(const char* text, size_t count) {
  cmn::AppendUtf8ToWide(std::string_view(text, count), current_->text_);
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

// Parses the UTF-8 bytes directly; strings are decoded as Utf8ToWide would decode the whole text.
// A text the whole-text reader gives up on goes through the parser, which decides.
bool ParseUtf8Text(const std::string& text, Value& target) {
  const size_t length = std::min(text.find('\0'), text.size());
  try {
    TreeReader reader;
    if (reader.Read(std::string_view(text.data(), length), target)) return true;
  } catch (const std::exception&) {
    target.Clear();
    return false;
  }
  target.Clear();
  ParsingBuilder builder(&target);
  Parser parser(&builder);
  try {
    return FeedText(parser, length, true,
                    [&](size_t pos) { return parser.PutUtf8Chars(text.data() + pos, length - pos); });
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
