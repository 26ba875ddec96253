#pragma once
// A record's fields written down once: each entry names its JSON key and member and says how it is
// read, written, compared, reset and made new, what a change of it restarts and how the settings
// screen shows it. The record reads, writes, compares and resets itself through its table.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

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
enum class FieldCheck { None, IpAddress, Port, QueueMs };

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

// Anything else is written and read by the entry's own item form (Member::Item).
template <class T>
void WriteItem(const T& value, JSON::Value& object, const std::wstring& key) {
  if constexpr (IsOptional<T>::value) {
    if (value) WriteItem(*value, object, key);
  } else if constexpr (std::is_same_v<T, float>) {
    object[key] = static_cast<double>(value);
  } else if constexpr (std::is_same_v<T, int32_t>) {
    object[key] = static_cast<int>(value);
  } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, uint32_t> ||
                       std::is_same_v<T, std::wstring>) {
    object[key] = value;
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
  else if constexpr (kHasOwnForm<T>) {
    if (const JSON::Value* item = object.FindItem(key))
      value.FromJson(*item);
    else
      value = fallback;
  }
}

}  // namespace detail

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
  Member& Item(std::function<void(const T&, JSON::Value& object, const std::wstring& key)> write,
               std::function<void(const JSON::Value& object, const std::wstring& key, T&)> read) {
    writeItem_ = std::move(write);
    readItem_ = std::move(read);
    return *this;
  }
  // A read that needs the rest of the record (the fields before it in the table are read).
  Member& Reads(std::function<void(const JSON::Value& object, R&)> read) {
    field_.read = std::move(read);
    return *this;
  }

  operator RecordField<R>() const {
    RecordField<R> f = field_;
    const T R::*m = member_;
    const std::wstring key = f.key;
    if (writeItem_)
      f.write = [m, key, w = writeItem_](const R& r, JSON::Value& object) { w(r.*m, object, key); };
    else
      f.write = [m, key](const R& r, JSON::Value& object) { detail::WriteItem(r.*m, object, key); };
    if (!f.read) {
      if (readItem_)
        f.read = [m = member_, key, rd = readItem_](const JSON::Value& object, R& r) {
          rd(object, key, r.*m);
        };
      else if (missing_)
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
    }
    if (compared_) f.equal = [m](const R& a, const R& b) { return a.*m == b.*m; };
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

// The table of one record type, in reading order (a field may read what the fields before it read).
template <class R>
class RecordFields {
 public:
  RecordFields(std::initializer_list<RecordField<R>> fields) : fields_(fields) {}

  void Write(const R& record, JSON::Value& object) const {
    for (const RecordField<R>& f : fields_) f.write(record, object);
  }
  void Read(const JSON::Value& object, R& record) const {
    for (const RecordField<R>& f : fields_) f.read(object, record);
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
