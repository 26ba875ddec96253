#include "members.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace JSON {

struct Members::Extra {
  Extra* next;
  Member member;
};

namespace {

constexpr size_t Align8(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

// KeyLess::Less(a, b), with the common prefix skipped inline.
inline bool StrictlyBefore(std::wstring_view a, std::wstring_view b) noexcept {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  if (i == n) return a.size() < b.size();
  if (static_cast<uint32_t>(a[i]) < 0xD800 && static_cast<uint32_t>(b[i]) < 0xD800) return a[i] < b[i];
  return KeyLess::Less(a.substr(i), b.substr(i));
}

// Layout of a block: the Members header, the members, the index, the keys' characters.
struct BlockLayout {
  size_t members;
  size_t index;
  size_t keys;
  size_t total;
  BlockLayout(size_t count, size_t keyChars, size_t headerSize) {
    members = Align8(headerSize);
    index = members + count * sizeof(Member);
    keys = index + count * sizeof(Member*);
    total = keys + keyChars * sizeof(wchar_t);
  }
};

// Copies key behind dest and returns the end of the copy, NUL included.
wchar_t* PlaceKey(Member& m, wchar_t* dest, std::wstring_view key) {
  if (!key.empty()) std::memcpy(dest, key.data(), key.size() * sizeof(wchar_t));
  dest[key.size()] = 0;
  m.keyData = dest;
  m.keyLength = static_cast<uint32_t>(key.size());
  return dest + key.size() + 1;
}

}  // namespace

// One block with room for count members, their index and keyChars key characters.
Members* Members::Allocate(size_t count, size_t keyChars, Member*& slots, wchar_t*& keys) {
  const BlockLayout layout(count, keyChars, sizeof(Members));
  char* block = static_cast<char*>(::operator new(layout.total));
  Members* self = new (block) Members();
  slots = reinterpret_cast<Member*>(block + layout.members);
  keys = reinterpret_cast<wchar_t*>(block + layout.keys);
  self->index_ = reinterpret_cast<Member**>(block + layout.index);
  self->capacity_ = static_cast<uint32_t>(count);
  return self;
}

Members* Members::Create() {
  Member* slots;
  wchar_t* keys;
  return Allocate(0, 0, slots, keys);
}

Members* Members::CopyOf(const Members& other) {
  const size_t n = other.count_;
  size_t keyChars = 0;
  for (size_t i = 0; i < n; ++i) keyChars += other.index_[i]->keyLength + 1;
  Member* slots;
  wchar_t* keys;
  Members* self = Allocate(n, keyChars, slots, keys);
  try {
    for (size_t i = 0; i < n; ++i) {
      const Member& from = *other.index_[i];
      Member* m = new (&slots[i]) Member{from.value, nullptr, 0};
      keys = PlaceKey(*m, keys, from.Key());
      self->index_[i] = m;
      self->blockCount_ = self->count_ = static_cast<uint32_t>(i + 1);
    }
  } catch (...) {
    Destroy(self);
    throw;
  }
  return self;
}

Members* Members::FromParsed(Value* const* values, const std::wstring_view* keys, size_t count) {
  size_t keyChars = 0;
  for (size_t i = 0; i < count; ++i) keyChars += keys[i].size() + 1;
  Member* slots;
  wchar_t* keyText;
  Members* self = Allocate(count, keyChars, slots, keyText);

  // The index area first holds the text positions in key order (ties by position, so the first
  // of repeated keys comes first). Texts this system writes are already in key order.
  size_t* order = reinterpret_cast<size_t*>(self->index_);
  static_assert(sizeof(size_t) == sizeof(Member*));
  bool sorted = true;
  for (size_t i = 0; i < count; ++i) {
    order[i] = i;
    if (i > 0 && sorted && !StrictlyBefore(keys[i - 1], keys[i])) sorted = false;
  }
  size_t unique = count;
  if (!sorted) {
    std::sort(order, order + count, [keys](size_t a, size_t b) {
      if (KeyLess::Less(keys[a], keys[b])) return true;
      if (KeyLess::Less(keys[b], keys[a])) return false;
      return a < b;
    });
    unique = 0;
    for (size_t i = 0; i < count; ++i) {
      if (unique > 0 && keys[order[unique - 1]] == keys[order[i]]) continue;
      order[unique++] = order[i];
    }
  }

  for (size_t i = 0; i < unique; ++i) {
    const size_t at = order[i];
    Member* m = new (&slots[i]) Member{Value(), nullptr, 0};
    m->value.RelocateFrom(*values[at]);
    keyText = PlaceKey(*m, keyText, keys[at]);
    self->index_[i] = m;  // overwrites order[i], which is no longer needed
  }
  self->count_ = self->blockCount_ = static_cast<uint32_t>(unique);
  return self;
}

void Members::Destroy(Members* self) noexcept {
  if (!self) return;
  char* block = reinterpret_cast<char*>(self);
  Member* slots = reinterpret_cast<Member*>(block + Align8(sizeof(Members)));
  for (uint32_t i = 0; i < self->blockCount_; ++i) slots[i].~Member();
  for (Extra* e = self->extras_; e;) {
    Extra* next = e->next;
    e->~Extra();
    ::operator delete(e);
    e = next;
  }
  if (self->indexOwned_) ::operator delete(self->index_);
  self->~Members();
  ::operator delete(block);
}

size_t Members::LowerBound(std::wstring_view key) const noexcept {
  size_t lo = 0, hi = count_;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (KeyLess::Less(index_[mid]->Key(), key))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

const Member* Members::Find(std::wstring_view key) const noexcept {
  const size_t at = LowerBound(key);
  if (at < count_ && index_[at]->Key() == key) return index_[at];
  return nullptr;
}

Value& Members::FindOrAdd(std::wstring_view key) {
  const size_t at = LowerBound(key);
  if (at < count_ && index_[at]->Key() == key) return index_[at]->value;

  if (count_ == UINT32_MAX) throw std::length_error("JSON object too large");
  // Room in the index first, so a failure leaves everything as it was.
  if (count_ == capacity_) {
    const size_t grown = capacity_ < 4 ? 4 : static_cast<size_t>(capacity_) * 2;
    const uint32_t capacity = static_cast<uint32_t>(std::min<size_t>(grown, UINT32_MAX));
    Member** index = static_cast<Member**>(::operator new(capacity * sizeof(Member*)));
    if (count_) std::memcpy(index, index_, count_ * sizeof(Member*));
    if (indexOwned_) ::operator delete(index_);
    index_ = index;
    capacity_ = capacity;
    indexOwned_ = true;
  }
  const size_t bytes = Align8(sizeof(Extra)) + (key.size() + 1) * sizeof(wchar_t);
  void* raw = ::operator new(bytes);
  Extra* e = new (raw) Extra{extras_, Member{Value(), nullptr, 0}};
  PlaceKey(e->member, reinterpret_cast<wchar_t*>(static_cast<char*>(raw) + Align8(sizeof(Extra))), key);
  extras_ = e;
  std::memmove(index_ + at + 1, index_ + at, (count_ - at) * sizeof(Member*));
  index_[at] = &e->member;
  ++count_;
  return e->member.value;
}

}  // namespace JSON
