#pragma once

// The member storage of a JSON object (internal to the library).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "json/value.h"

namespace JSON {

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
  // Moves in values[i] under keys[i], given in any order; of repeated keys the first wins and the
  // later values are left where they are.
  static Members* FromParsed(Value* const* values, const std::wstring_view* keys, size_t count);
  static void Destroy(Members* members) noexcept;

  size_t Size() const noexcept { return count_; }
  Member* const* begin() const noexcept { return index_; }
  Member* const* end() const noexcept { return index_ + count_; }
  const Member* Find(std::wstring_view key) const noexcept;
  // The member with key, added as Undefined when absent.
  Value& FindOrAdd(std::wstring_view key);

 private:
  struct Extra;
  Members() = default;
  ~Members() = default;
  static Members* Allocate(size_t count, size_t keyChars, Member*& slots, wchar_t*& keys);
  size_t LowerBound(std::wstring_view key) const noexcept;

  Member** index_ = nullptr;  // count_ entries in key order, room for capacity_
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
  uint32_t blockCount_ = 0;  // members constructed in this object's own block
  bool indexOwned_ = false;  // index_ was allocated on its own (grown past the block's room)
  Extra* extras_ = nullptr;  // members added one by one
};

}  // namespace JSON
