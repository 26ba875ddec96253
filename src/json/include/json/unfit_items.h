#pragma once

// Items a lenient reader found present but could not take: another type, a number its field's type
// cannot hold, a name that names nothing known. The reader falls back as before and, while a
// collection is open on its thread, notes the item there, so that whoever asked for the read can
// say what was given and refuse it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace JSON {

class Value;

struct UnfitItem {
  std::wstring field;     // the record field being read when it was noted; empty outside one
  std::wstring key;       // the item's own key
  std::wstring text;      // the item as given, as JSON text, cut to kMaxUnfitText characters
  std::wstring expected;  // what the reader takes, "a whole number from 0 to 4294967295" say
  // The reader ran this item's own default and read the items beside it as given (a codec's
  // settings), rather than leaving the whole field to whoever asked.
  bool ownDefault = false;

  // As a line names it: "Field.Key", or "Field" or "Key" alone where the other says no more.
  std::wstring Name() const {
    if (field.empty() || field == key) return key;
    return key.empty() ? field : field + L"." + key;
  }
  bool operator==(const UnfitItem&) const = default;
};

inline constexpr size_t kMaxUnfitText = 64;
// A collection keeps this many items; a text full of unfit items costs no more than that.
inline constexpr size_t kMaxUnfitItems = 64;

class UnfitItems {
 public:
  // Collects the items noted on this thread while alive; collections nest, the innermost collects.
  class Collect {
   public:
    explicit Collect(UnfitItems& into) noexcept;
    ~Collect();
    Collect(const Collect&) = delete;
    Collect& operator=(const Collect&) = delete;

   private:
    UnfitItems* outer_;
  };

  // Names the record field whose items are read while alive, in the collection open on this
  // thread (if any). Within another field it names nothing: the outer field is what is refused.
  class InField {
   public:
    explicit InField(std::wstring_view field);
    ~InField();
    InField(const InField&) = delete;
    InField& operator=(const InField&) = delete;

   private:
    UnfitItems* items_;
  };

  // Marks the items noted while alive, in the collection open on this thread (if any), as items
  // whose own default the reader runs (UnfitItem::ownDefault).
  class OwnDefaults {
   public:
    OwnDefaults() noexcept;
    ~OwnDefaults();
    OwnDefaults(const OwnDefaults&) = delete;
    OwnDefaults& operator=(const OwnDefaults&) = delete;

   private:
    UnfitItems* items_;
    bool outer_ = false;
  };

  const std::vector<UnfitItem>& Items() const noexcept { return items_; }
  bool Empty() const noexcept { return items_.empty(); }
  // The items noted while reading `field`.
  std::vector<UnfitItem> OfField(std::wstring_view field) const;
  void Add(UnfitItem item);

 private:
  std::vector<UnfitItem> items_;
  std::wstring field_;
  bool ownDefaults_ = false;
};

// An item as its sender gave it, as an unfit item's text is: a list or an object by its kind, else
// its JSON text cut to kMaxUnfitText characters.
std::wstring GivenText(const Value& item);

// Notes `item`, present under `key`, that a reader could not take as `expected`; nothing happens
// without a collection open on this thread.
void NoteUnfitItem(std::wstring_view key, const Value& item, std::wstring_view expected) noexcept;
// The same for a text that names nothing the reader knows.
void NoteUnknownName(std::wstring_view key, std::wstring_view name) noexcept;
// Whether a collection is open on this thread (a reader may skip work that only feeds one).
bool CollectingUnfitItems() noexcept;

// What the strict getters take, as the lines name it.
inline constexpr const wchar_t* kTakesUInt16 = L"a whole number from 0 to 65535";
inline constexpr const wchar_t* kTakesUInt32 = L"a whole number from 0 to 4294967295";
inline constexpr const wchar_t* kTakesInt32 = L"a whole number from -2147483648 to 2147483647";
inline constexpr const wchar_t* kTakesInt64 = L"a whole number";
inline constexpr const wchar_t* kTakesFloat = L"a number a float holds";
inline constexpr const wchar_t* kTakesDouble = L"a number";
inline constexpr const wchar_t* kTakesBool = L"a truth value";
inline constexpr const wchar_t* kTakesText = L"a text";
inline constexpr const wchar_t* kTakesKnownName = L"a name it knows";

}  // namespace JSON
