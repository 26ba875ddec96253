#pragma once

// The member storage of a JSON object (internal to the library).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace JSON {

// A key as a reader holds it before its object is made: wide characters, or ASCII bytes (of the
// text itself, say) that widen one to one.
struct ParsedKey {
  const wchar_t* wide = nullptr;
  const unsigned char* ascii = nullptr;  // read when wide is null
  size_t length = 0;
  uint32_t operator[](size_t i) const noexcept { return wide ? static_cast<uint32_t>(wide[i]) : ascii[i]; }
};

struct Member {
  Value value;
  const wchar_t* keyData;  // NUL-terminated, owned by the object's storage
  uint32_t keyLength;
  std::wstring_view Key() const noexcept { return {keyData, keyLength}; }
};

// The members of one object, visited in key order through a sorted index. A member never moves
// once made, so references to members stay valid while others are added. An object read from
// text or copied keeps all its members, their keys and the index in one allocation; a member
// added later is one allocation of its own.
class Members {
 public:
  Members(const Members&) = delete;
  Members& operator=(const Members&) = delete;

  static Members* Create();
  static Members* CopyOf(const Members& other);
  // Moves in the value valueAt(i) under the key keyAt(i) (a ParsedKey) for i below count, given in
  // any order; of repeated keys the first wins and the later values are left where they are.
  template <class KeyAt, class ValueAt>
  static Members* FromParsed(size_t count, KeyAt keyAt, ValueAt valueAt);
  static void Destroy(Members* members) noexcept;

  size_t Size() const noexcept { return count_; }
  Member* const* begin() const noexcept { return index_; }
  Member* const* end() const noexcept { return index_ + count_; }
  const Member* Find(std::wstring_view key) const noexcept;
  // The first member, in key order, whose key is not before key.
  Member* const* From(std::wstring_view key) const noexcept { return index_ + LowerBound(key); }
  // The member with key, added as Undefined when absent.
  Value& FindOrAdd(std::wstring_view key);

 private:
  struct Extra;
  Members() = default;
  ~Members() = default;
  static Members* Allocate(size_t count, size_t keyChars, Member*& slots, wchar_t*& keys);
  // Constructs slot as an Undefined member named key, copied to dest; returns the end of the copy.
  static wchar_t* PlaceMember(Member* slot, wchar_t* dest, const ParsedKey& key) noexcept;
  // Reaches a FromParsed caller's keys without a template.
  struct KeySource {
    const void* keyAt;
    ParsedKey (*at)(const void* keyAt, size_t i);
    ParsedKey operator()(size_t i) const { return at(keyAt, i); }
  };
  // Marks a position in a KeyOrder whose key an earlier position holds.
  static constexpr size_t kRepeat = static_cast<size_t>(1) << (sizeof(size_t) * 8 - 1);
  // The positions below count in key order, those of a repeated key in text order with all but the
  // first marked kRepeat; empty when the keys are in order already (no repeats then).
  static std::vector<size_t> KeyOrder(size_t count, KeySource keys);
  size_t LowerBound(std::wstring_view key) const noexcept;

  Member** index_ = nullptr;  // count_ entries in key order, room for capacity_
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
  uint32_t blockCount_ = 0;  // members constructed in this object's own block
  bool indexOwned_ = false;  // index_ was allocated on its own (grown past the block's room)
  Extra* extras_ = nullptr;  // members added one by one
};

template <class KeyAt, class ValueAt>
Members* Members::FromParsed(size_t count, KeyAt keyAt, ValueAt valueAt) {
  const std::vector<size_t> order =
      KeyOrder(count, {&keyAt, [](const void* at, size_t i) { return (*static_cast<const KeyAt*>(at))(i); }});
  size_t keyChars = 0;
  for (size_t i = 0; i < count; ++i) keyChars += keyAt(i).length + 1;
  Member* slots;
  wchar_t* keys;
  // Members and keys in key order, so that walking the object walks its block.
  Members* self = Allocate(count, keyChars, slots, keys);
  size_t placed = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = order.empty() ? i : order[i];
    if (at & kRepeat) continue;
    Member* m = &slots[placed];
    keys = PlaceMember(m, keys, keyAt(at));
    m->value.RelocateFrom(valueAt(at));
    self->index_[placed++] = m;
  }
  self->count_ = self->blockCount_ = static_cast<uint32_t>(placed);
  return self;
}

}  // namespace JSON
