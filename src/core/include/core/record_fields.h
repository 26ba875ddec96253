#pragma once
// A record's fields written down once: each entry names its JSON key and member and says how it is
// read, written, compared, reset and made new, what a change of it restarts and how the settings
// screen shows it. The record reads, writes, compares and resets itself through its table.

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "json/unfit_items.h"
#include "json/value.h"

namespace Storage {

// What a changed setting makes anew (bits).
namespace Restart {
inline constexpr uint32_t Nothing = 0;
inline constexpr uint32_t ServerLinks = 1;      // the server links are made anew
inline constexpr uint32_t ServerReconnect = 2;  // the links reconnect
inline constexpr uint32_t ServerSetup = 4;      // a "setup" goes to the servers
}  // namespace Restart

// How the settings screen edits a field, and what its text must be.
enum class FieldEditor { None, Label, Text, Number, CheckBox };
// Port: a server's port, where 0 makes no link. OwnPort: a port this side opens. LayoutSide: the
// columns or rows of a table with a cell for each of its slots.
enum class FieldCheck { None, IpAddress, Port, QueueMs, OwnPort, LayoutSide };

// The numbers a field under the check takes, on every way in and in the settings window; 0 to
// UINT32_MAX: no bound. A queue of no time opens no device, and a port of 0 is none.
inline constexpr uint32_t FieldCheckMin(FieldCheck check) {
  switch (check) {
    case FieldCheck::QueueMs:
    case FieldCheck::OwnPort:
    case FieldCheck::LayoutSide:
      return 1;
    default:
      return 0;
  }
}
inline constexpr uint32_t FieldCheckMax(FieldCheck check) {
  switch (check) {
    case FieldCheck::Port:
    case FieldCheck::OwnPort:
      return 65535;
    case FieldCheck::QueueMs:
      return 9999;
    case FieldCheck::LayoutSide:
      return 100;
    default:
      return UINT32_MAX;
  }
}
// The numbers a field under the check takes, as a line names them: "1 to 9999".
inline std::wstring FieldCheckRange(FieldCheck check) {
  return std::to_wstring(FieldCheckMin(check)) + L" to " + std::to_wstring(FieldCheckMax(check));
}

// The group and label are the settings screen's catalogue source texts.
struct FieldUi {
  const char* group = nullptr;
  const char* label = nullptr;
  FieldEditor editor = FieldEditor::None;
  FieldCheck check = FieldCheck::None;
};

template <class R>
struct RecordField {
  std::wstring key;
  // Writes the field's item into the record's object (an unset optional writes nothing).
  std::function<void(const R&, JSON::Value& object)> write;
  // Reads the field from the record's object; a missing item follows the entry's rule.
  std::function<void(const JSON::Value& object, R&)> read;
  // Set instead of read where the field can stop the record's reading: false stops it.
  std::function<bool(const JSON::Value& object, R&)> readOrStop;
  // Null: the field takes no part in the record's equality.
  std::function<bool(const R&, const R&)> equal;
  // Null: a reset leaves the field as it is.
  std::function<void(R&)> reset;
  // What a brand-new record takes after its reset; null: nothing more.
  std::function<void(R&)> fresh;
  uint32_t restarts = Restart::Nothing;
  // Whether two records differ for the restart rule; null: the equality.
  std::function<bool(const R&, const R&)> differsForRestart;
  FieldUi ui;
  // Gives `to` the field's value of `from`.
  std::function<void(R& to, const R& from)> copy;
  // Set where the check bounds the field's number (FieldCheckMin, FieldCheckMax): whether the
  // record's lies within.
  std::function<bool(const R&)> withinBound;
};

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
inline constexpr bool kHasOwnForm = requires(T& t, const JSON::Value& v, JSON::Value& out) {
  t.FromJson(v);
  static_cast<const T&>(t).ToJson(out);
};

// Whether == compiles for T: std::equality_comparable claims it for any list or variant.
template <class T>
inline constexpr bool kComparable = std::equality_comparable<T>;
template <class T, class A>
inline constexpr bool kComparable<std::vector<T, A>> = kComparable<T>;
template <class... T>
inline constexpr bool kComparable<std::variant<T...>> = (kComparable<T> && ...);

// An enumeration whose name table NameTableOf (found beside the enumeration) gives travels as its name.
template <class T>
inline constexpr bool kNamed = std::is_enum_v<T> && requires(const T& v, std::wstring_view text) {
  NameTableOf(v).ToString(v);
  NameTableOf(v).FromString(text);
};

template <class T>
inline constexpr bool kPlain = std::is_same_v<T, bool> || std::is_same_v<T, int32_t> ||
                               std::is_same_v<T, uint16_t> || std::is_same_v<T, uint32_t> ||
                               std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t> ||
                               std::is_same_v<T, float> || std::is_same_v<T, double> ||
                               std::is_same_v<T, std::wstring>;

// Whether the entry writes (reads) the member without an item form of its own.
template <class T>
inline constexpr bool kWritable = kPlain<T> || kNamed<T> || kHasOwnForm<T>;
template <class T>
inline constexpr bool kWritable<std::optional<T>> = kWritable<T>;
template <class T>
inline constexpr bool kReadable = kPlain<T> || kNamed<T> || kHasOwnForm<T> || std::is_same_v<T, std::optional<bool>>;

// The member as an unsigned 16-bit integer; the fallback when missing or not one.
inline uint16_t GetUInt16Or(const JSON::Value& object, const std::wstring& key, uint16_t fallback) noexcept {
  const JSON::Value* item = nullptr;
  try {
    item = object.GetType() == JSON::ValueType::Object ? object.FindItem(key) : nullptr;
    return item ? item->GetUInt16() : fallback;
  } catch (...) {
    if (item) JSON::NoteUnfitItem(key, *item, JSON::kTakesUInt16);
    return fallback;
  }
}

// Anything else is written and read by the entry's own item form (Member::Item).
template <class T>
void WriteItem(const T& value, JSON::Value& object, const std::wstring& key) {
  if constexpr (IsOptional<T>::value) {
    if (value) WriteItem(*value, object, key);
  } else if constexpr (std::is_same_v<T, float>) {
    object[key] = static_cast<double>(value);
  } else if constexpr (std::is_same_v<T, int32_t>) {
    object[key] = static_cast<int>(value);
  } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, uint32_t> || std::is_same_v<T, uint16_t> ||
                       std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t> || std::is_same_v<T, double> ||
                       std::is_same_v<T, std::wstring>) {
    object[key] = value;
  } else if constexpr (kNamed<T>) {
    object[key] = NameTableOf(value).ToString(value);
  } else if constexpr (kHasOwnForm<T>) {
    value.ToJson(object[key]);
  }
}

// Plain items take the fallback when missing or of another type; a record item is read when present.
template <class T>
void ReadItem(const JSON::Value& object, const std::wstring& key, const T& fallback, T& value) {
  if constexpr (std::is_same_v<T, std::optional<bool>>)
    value = object.GetOptionalBoolOr(key, fallback);
  else if constexpr (std::is_same_v<T, std::wstring>)
    value = object.GetWStringOr(key, fallback);
  else if constexpr (std::is_same_v<T, bool>)
    value = object.GetBoolOr(key, fallback);
  else if constexpr (std::is_same_v<T, uint32_t>)
    value = object.GetUInt32Or(key, fallback);
  else if constexpr (std::is_same_v<T, int32_t>)
    value = object.GetInt32Or(key, fallback);
  else if constexpr (std::is_same_v<T, float>)
    value = object.GetFloatOr(key, fallback);
  else if constexpr (std::is_same_v<T, uint16_t>)
    value = GetUInt16Or(object, key, fallback);
  else if constexpr (std::is_same_v<T, int64_t>)
    value = object.GetInt64Or(key, fallback);
  else if constexpr (std::is_same_v<T, uint64_t>)
    value = object.GetUInt64Or(key, fallback);
  else if constexpr (std::is_same_v<T, double>)
    value = object.GetDoubleOr(key, fallback);
  // A missing or mistyped name reads as the fallback's name, an unknown one as the table's default.
  else if constexpr (kNamed<T>) {
    const auto& table = NameTableOf(fallback);
    if (const std::optional<std::wstring> name = object.GetOptionalWStringOr(key, std::nullopt))
      value = table.FromString(*name);
    else
      value = table.TryFromString(table.ToString(fallback)).value_or(table.DefaultValue());
  } else if constexpr (kHasOwnForm<T>) {
    if (const JSON::Value* item = object.FindItem(key))
      value.FromJson(*item);
    else
      value = fallback;
  }
}

}  // namespace detail

// How one kind of member is written as, and read from, the item under a key.
template <class T>
struct ItemForm {
  std::function<void(const T&, JSON::Value& object, const std::wstring& key)> write;
  std::function<void(const JSON::Value& object, const std::wstring& key, T&)> read;
};

// A value that travels as its name through a pair of functions; a missing or mistyped item reads as
// the empty name.
template <class T, class ToName, class FromName>
ItemForm<T> NamedBy(ToName toName, FromName fromName) {
  return {
      [toName](const T& value, JSON::Value& object, const std::wstring& key) { object[key] = toName(value); },
      [fromName](const JSON::Value& source, const std::wstring& key, T& value) {
        value = fromName(source.GetWStringOr(key, std::wstring()));
      }};
}

// The entry of member `member` of R under `key`. Unless told otherwise it is written as its item,
// read keeping the member's value when the item is missing or of another type, compared with ==,
// and left alone by a reset.
template <class R, class T>
class Member {
 public:
  Member(const wchar_t* key, T R::*member) : member_(member) { field_.key = key; }

  // The value a missing item reads as.
  Member& WhenMissing(T value) {
    missing_ = std::move(value);
    return *this;
  }
  Member& Reset(T value) {
    field_.reset = [m = member_, value = std::move(value)](R& r) { r.*m = value; };
    return *this;
  }
  Member& ResetWith(std::function<void(R&)> reset) {
    field_.reset = std::move(reset);
    return *this;
  }
  // A reset that needs the rest of the record; it is given the field's own member.
  Member& ResetWith(std::function<void(T& value, const R& record)> reset) {
    field_.reset = [m = member_, reset = std::move(reset)](R& r) { reset(r.*m, r); };
    return *this;
  }
  // A brand-new record's value where it differs from the reset's.
  Member& New(T value) {
    field_.fresh = [m = member_, value = std::move(value)](R& r) { r.*m = value; };
    return *this;
  }
  Member& NotCompared() {
    compared_ = false;
    return *this;
  }
  Member& Restarts(uint32_t bits, std::function<bool(const T&, const T&)> differs = nullptr) {
    field_.restarts = bits;
    if (differs)
      field_.differsForRestart = [m = member_, differs = std::move(differs)](const R& a, const R& b) {
        return differs(a.*m, b.*m);
      };
    return *this;
  }
  Member& Shown(FieldUi ui) {
    field_.ui = ui;
    return *this;
  }
  // The item's own form: how the member is written as, and read from, the item under the key.
  Member& Item(const ItemForm<T>& form) { return Item(form.write, form.read); }
  Member& Item(std::function<void(const T&, JSON::Value& object, const std::wstring& key)> write,
               std::function<void(const JSON::Value& object, const std::wstring& key, T&)> read) {
    writeItem_ = std::move(write);
    readItem_ = std::move(read);
    return *this;
  }
  // Its own way of writing the item; it is read as usual.
  Member& Writes(std::function<void(const T&, JSON::Value& object, const std::wstring& key)> write) {
    writeItem_ = std::move(write);
    return *this;
  }
  // A way of writing the item that needs the rest of the record.
  Member& Writes(
      std::function<void(const T&, const R& record, JSON::Value& object, const std::wstring& key)> write) {
    field_.write = [m = member_, key = field_.key, write = std::move(write)](
                       const R& r, JSON::Value& object) { write(r.*m, r, object, key); };
    return *this;
  }
  // A read that needs the rest of the record (the fields before it in the table are read).
  Member& Reads(std::function<void(const JSON::Value& object, R&)> read) {
    field_.read = std::move(read);
    return *this;
  }
  // The same given the field's own key and member, so that neither is written twice.
  Member& Reads(
      std::function<void(const JSON::Value& object, const std::wstring& key, T& value, const R& record)>
          read) {
    field_.read = [m = member_, key = field_.key, read = std::move(read)](const JSON::Value& object, R& r) {
      read(object, key, r.*m, r);
    };
    return *this;
  }
  // Written only: reading leaves the member as it is.
  Member& NotRead() {
    field_.read = [](const JSON::Value&, R&) {};
    return *this;
  }
  // A read that may stop the record's reading, by returning false.
  Member& ReadsOrStops(std::function<bool(const JSON::Value& object, R&)> read) {
    field_.readOrStop = std::move(read);
    field_.read = [](const JSON::Value&, R&) {};
    return *this;
  }
  // The same for a read of the field's own item, given its key and member.
  Member& ReadsOrStops(
      std::function<bool(const JSON::Value& object, const std::wstring& key, T& value)> read) {
    return ReadsOrStops([m = member_, key = field_.key, read = std::move(read)](
                            const JSON::Value& object, R& r) { return read(object, key, r.*m); });
  }

  operator RecordField<R>() const {
    RecordField<R> f = field_;
    const T R::*m = member_;
    const std::wstring key = f.key;
    if (!f.write) {
      if (writeItem_) {
        f.write = [m, key, w = writeItem_](const R& r, JSON::Value& object) { w(r.*m, object, key); };
      } else if constexpr (detail::kWritable<T>) {
        f.write = [m, key](const R& r, JSON::Value& object) { detail::WriteItem(r.*m, object, key); };
      } else {
        throw std::logic_error("record field without a way to write it");
      }
    }
    if (!f.read) {
      if (readItem_) {
        f.read = [m = member_, key, rd = readItem_](const JSON::Value& object, R& r) {
          rd(object, key, r.*m);
        };
      } else if constexpr (detail::kReadable<T>) {
        if (missing_)
          f.read = [m = member_, key, d = *missing_](const JSON::Value& object, R& r) {
            detail::ReadItem(object, key, d, r.*m);
          };
        else
          f.read = [m = member_, key](const JSON::Value& object, R& r) {
            if constexpr (detail::kHasOwnForm<T>) {
              if (const JSON::Value* item = object.FindItem(key)) (r.*m).FromJson(*item);
            } else {
              const T kept = r.*m;
              detail::ReadItem(object, key, kept, r.*m);
            }
          };
      } else {
        throw std::logic_error("record field without a way to read it");
      }
    }
    if constexpr (detail::kComparable<T>)
      if (compared_) f.equal = [m](const R& a, const R& b) { return a.*m == b.*m; };
    f.copy = [m = member_](R& to, const R& from) { to.*m = from.*m; };
    if constexpr (std::is_unsigned_v<T> && !std::is_same_v<T, bool>)
      if (const uint32_t least = FieldCheckMin(f.ui.check), most = FieldCheckMax(f.ui.check);
          least != 0 || most != UINT32_MAX)
        f.withinBound = [m, least, most](const R& r) { return least <= r.*m && r.*m <= most; };
    return f;
  }

 private:
  T R::*member_;
  RecordField<R> field_;
  std::optional<T> missing_;
  bool compared_ = true;
  std::function<void(const T&, JSON::Value&, const std::wstring&)> writeItem_;
  std::function<void(const JSON::Value&, const std::wstring&, T&)> readItem_;
};

// The entry of a record read afresh: a missing or unreadable item reads as a new record's value.
template <class R, class T>
Member<R, T> Fresh(const wchar_t* key, T R::*member) {
  return Member(key, member).WhenMissing(R().*member);
}

// The same where making a record has effects: a missing or unreadable item reads as the member's
// empty value (0, false, an empty text).
template <class R, class T>
Member<R, T> OrEmpty(const wchar_t* key, T R::*member) {
  return Member(key, member).WhenMissing(T{});
}

// The table of one record type, in reading order (a field may read what the fields before it read).
template <class R>
class RecordFields {
 public:
  RecordFields(std::initializer_list<RecordField<R>> fields) : fields_(fields) {}

  void Write(const R& record, JSON::Value& object) const {
    for (const RecordField<R>& f : fields_) f.write(record, object);
  }
  // False when a field stopped the reading: the fields after it are not read.
  // An item a field cannot take is noted under the field's key (JSON::UnfitItems).
  bool Read(const JSON::Value& object, R& record) const {
    for (const RecordField<R>& f : fields_) {
      const JSON::UnfitItems::InField named(f.key);
      if (!f.readOrStop)
        f.read(object, record);
      else if (!f.readOrStop(object, record))
        return false;
    }
    return true;
  }
  bool Equal(const R& a, const R& b) const {
    for (const RecordField<R>& f : fields_)
      if (f.equal && !f.equal(a, b)) return false;
    return true;
  }
  void Reset(R& record) const {
    for (const RecordField<R>& f : fields_)
      if (f.reset) f.reset(record);
  }
  // A reset, then the values of a brand-new record.
  void MakeNew(R& record) const {
    Reset(record);
    for (const RecordField<R>& f : fields_)
      if (f.fresh) f.fresh(record);
  }
  // The restart bits of the fields that differ between a and b.
  uint32_t ChangedRestarts(const R& a, const R& b) const {
    uint32_t bits = Restart::Nothing;
    for (const RecordField<R>& f : fields_) {
      if (!f.restarts || (bits & f.restarts) == f.restarts) continue;
      const bool differs = f.differsForRestart ? f.differsForRestart(a, b) : (f.equal && !f.equal(a, b));
      if (differs) bits |= f.restarts;
    }
    return bits;
  }
  const std::vector<RecordField<R>>& Fields() const { return fields_; }
  const RecordField<R>* Find(std::wstring_view key) const {
    for (const RecordField<R>& f : fields_)
      if (f.key == key) return &f;
    return nullptr;
  }

 private:
  std::vector<RecordField<R>> fields_;
};

}  // namespace Storage
