#include "members.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

namespace JSON {

struct Members::Extra {
  Extra* next;
  Member member;
};

namespace {

constexpr size_t Align8(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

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

wchar_t* Members::PlaceMember(Member* slot, wchar_t* dest, const ParsedKey& key) noexcept {
  Member* m = new (slot) Member{Value(), nullptr, 0};
  if (key.wide) return PlaceKey(*m, dest, std::wstring_view(key.wide, key.length));
  for (size_t i = 0; i < key.length; ++i) dest[i] = static_cast<wchar_t>(key.ascii[i]);
  dest[key.length] = 0;
  m->keyData = dest;
  m->keyLength = static_cast<uint32_t>(key.length);
  return dest + key.length + 1;
}

namespace {

// Whether key a comes before key b, both the same before depth.
bool KeyBefore(const ParsedKey& a, const ParsedKey& b, size_t depth) noexcept {
  const size_t n = a.length < b.length ? a.length : b.length;
  for (size_t i = depth; i < n; ++i)
    if (a[i] != b[i]) return KeyLess::Weight(a[i]) < KeyLess::Weight(b[i]);
  return a.length < b.length;
}

// A chunk that is not eight plain characters; no packed chunk has every bit set.
constexpr uint64_t kUnpacked = ~static_cast<uint64_t>(0);

// The eight characters of key from depth, one byte each in their order and 0 past its end, so that
// chunks order as the keys do; kUnpacked when one is not ASCII or is NUL (which 0 would hide).
uint64_t ChunkAt(const ParsedKey& key, size_t depth) noexcept {
  uint64_t chunk = 0;
  const size_t end = key.length < depth + 8 ? key.length : depth + 8;
  for (size_t i = depth; i < end; ++i) {
    const uint32_t c = key[i];
    if (c == 0 || c >= 0x80) return kUnpacked;
    chunk |= static_cast<uint64_t>(c) << (8 * (7 - (i - depth)));
  }
  return chunk;
}

struct Entry {
  uint64_t chunk;
  size_t position;
};

}  // namespace

// Radix-like: a group of keys that agree before depth is sorted by their next eight characters as
// one number, and each run that agrees on those too by the next eight, so that a comparison reads the
// entries, not the keys. Keys in any order cost about one pass per eight characters that tell them
// apart ("chan-id-" and "123456" for "chan-id-123456"); groups that are small or not plain ASCII
// are sorted by whole keys.
std::vector<size_t> Members::KeyOrder(size_t count, KeySource keys) {
  size_t sorted = 1;
  while (sorted < count && KeyBefore(keys(sorted - 1), keys(sorted), 0)) ++sorted;
  if (sorted >= count) return {};

  std::vector<Entry> entries(count);
  for (size_t i = 0; i < count; ++i) entries[i].position = i;
  // Sorts [first, last) by whole keys, by position where equal, and marks the repeats.
  const auto byKeys = [&keys](Entry* first, Entry* last, size_t depth) {
    std::sort(first, last, [&](const Entry& a, const Entry& b) {
      const ParsedKey x = keys(a.position);
      const ParsedKey y = keys(b.position);
      if (KeyBefore(x, y, depth)) return true;
      return !KeyBefore(y, x, depth) && a.position < b.position;
    });
    for (Entry* e = first + 1; e < last; ++e)
      if (!KeyBefore(keys(e[-1].position & ~kRepeat), keys(e->position), depth)) e->position |= kRepeat;
  };
  constexpr ptrdiff_t kSmall = 16;
  struct Group {
    Entry* first;
    Entry* last;
    size_t depth;
  };
  std::vector<Group> groups{{entries.data(), entries.data() + count, 0}};
  while (!groups.empty()) {
    const Group g = groups.back();
    groups.pop_back();
    if (g.last - g.first <= kSmall) {
      byKeys(g.first, g.last, g.depth);
      continue;
    }
    bool packed = true;
    bool same = true;
    for (Entry* e = g.first; e != g.last; ++e) {
      e->chunk = ChunkAt(keys(e->position), g.depth);
      packed = packed && e->chunk != kUnpacked;
      same = same && e->chunk == g.first->chunk;
    }
    if (!packed) {
      byKeys(g.first, g.last, g.depth);
      continue;
    }
    if (!same) std::sort(g.first, g.last, [](const Entry& a, const Entry& b) { return a.chunk < b.chunk; });
    for (Entry* run = g.first; run != g.last;) {
      Entry* end = run + 1;
      while (end != g.last && end->chunk == run->chunk) ++end;
      if ((run->chunk & 0xFF) != 0) {
        if (end - run > 1) groups.push_back({run, end, g.depth + 8});
      } else if (end - run > 1) {
        // The keys end within these characters: one key, repeated.
        std::sort(run, end, [](const Entry& a, const Entry& b) { return a.position < b.position; });
        for (Entry* e = run + 1; e < end; ++e) e->position |= kRepeat;
      }
      run = end;
    }
  }
  std::vector<size_t> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = entries[i].position;
  return order;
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
