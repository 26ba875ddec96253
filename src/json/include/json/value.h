#pragma once

// JSON::Value: the in-memory JSON document. Keys and strings are wide text; conversion to UTF-8
// happens only at the edges (parser entry points and callers of the writer).

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace JSON {

enum class ValueType : int32_t {
  Undefined = 0,
  Literal = 1,
  Object = 2,
  Array = 3,
  Integer = 4,
  Real = 5,
  String = 6,
};

// Literal codes of a Literal value.
enum LiteralCode : int32_t { LiteralNone = 0, LiteralNull = 1, LiteralFalse = 2, LiteralTrue = 3 };

// The one exception of JSON access, parsing and text generation; the message is cut to 255 chars.
class Exception : public std::exception {
 public:
  explicit Exception(const char* message) noexcept;
  explicit Exception(const std::string& message) noexcept : Exception(message.c_str()) {}
  Exception(const Exception& other) noexcept;
  Exception& operator=(const Exception& other) noexcept;
  const char* what() const noexcept override { return message_; }

 private:
  char message_[256];
};

// Orders keys as UTF-16 code units would: a character above U+FFFF sorts as its surrogate pair,
// so it comes before U+E000..U+FFFF.
struct KeyLess {
  using is_transparent = void;
  static bool Less(std::wstring_view a, std::wstring_view b) noexcept;
  // What one character weighs in that order: its UTF-16 units, the first in the high half.
  static uint64_t Weight(uint32_t c) noexcept {
    if (c < 0x10000) return static_cast<uint64_t>(c) << 16;
    const uint32_t v = c - 0x10000;
    return (static_cast<uint64_t>(0xD800 + (v >> 10)) << 16) | (0xDC00 + (v & 0x3FF));
  }
  bool operator()(std::wstring_view a, std::wstring_view b) const noexcept { return Less(a, b); }
};

class Members;
class Utf8Sink;

class Value {
 public:
  using enum ValueType;
  using Elements = std::vector<Value>;

  Value() noexcept : type_(Undefined), literal_(0) { num_.integer = 0; }
  Value(const Value& other);
  Value(Value&& other) noexcept : type_(other.type_), literal_(other.literal_), num_(other.num_) {
    if (HoldsPayload()) TakePayload(other);
  }
  ~Value() {
    if (HoldsPayload()) DestroyPayload();
  }

  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;

  // Typed assignment: a value of another type is cleared first.
  Value& operator=(const std::wstring& text);
  Value& operator=(const wchar_t* text);
  Value& operator=(uint16_t number);
  Value& operator=(int number);
  Value& operator=(unsigned int number);
  Value& operator=(int64_t number);
  Value& operator=(uint64_t number) { return *this = static_cast<int64_t>(number); }
  Value& operator=(double number);
  Value& operator=(bool flag);

  // Creating access: an Undefined value becomes an object or array; missing members and
  // elements are added as Undefined.
  Value& operator[](std::wstring_view key);
  Value& operator[](const wchar_t* key) { return (*this)[std::wstring_view(key)]; }
  Value& operator[](std::wstring&& key);
  Value& operator[](int64_t index);
  Value& operator[](int index) { return (*this)[static_cast<int64_t>(index)]; }
  Value& operator[](unsigned int index) { return (*this)[static_cast<int64_t>(index)]; }
  Value& operator[](size_t index);

  // Read-only access: never creates, throws when the member or element is missing.
  const Value& operator[](const wchar_t* key) const;
  const Value& operator[](size_t index) const;
  const Value& operator[](unsigned int index) const { return (*this)[static_cast<size_t>(index)]; }
  const Value& operator[](int index) const;

  const Value* FindItem(std::wstring_view key) const;
  void ForEachItem(const std::function<void(const std::wstring&, const Value&)>& fn) const;
  // The members whose keys start with prefix, in key order: as many steps as there are of them.
  void ForEachItemWithPrefix(std::wstring_view prefix,
                             const std::function<void(std::wstring_view key, const Value&)>& fn) const;
  ValueType GetType() const noexcept { return type_; }
  int32_t GetLiteral() const noexcept { return literal_; }

  // Strict typed getters.
  std::wstring_view GetWStringView() const;
  const std::wstring& GetWString() const;
  uint16_t GetUInt16() const;
  uint32_t GetUInt32() const;
  int32_t GetInt32() const;
  int64_t GetInt64() const;
  uint64_t GetUInt64() const;
  double GetDouble() const;
  float GetFloat() const;
  bool GetBool() const;

  size_t ArraySize() const;
  size_t ObjectSize() const;
  void SetType(ValueType type);
  void MakeArray() { SetType(Array); }
  void MakeObject() { SetType(Object); }
  void ResizeArray(size_t count, ValueType elementType = Undefined);
  void Clear() noexcept;

  // Walks (and creates) nested members named by the segments of path.
  Value& GetByPath(std::wstring_view path, wchar_t separator);

  // Compact text (members in key order); throws on an Undefined value or a non-finite real.
  std::wstring& AppendText(std::wstring& target) const;
  std::wstring ToString() const;
  // The same text as UTF-8, written directly: what cmn::WideToUtf8(ToString()) gives, so empty
  // when a key or string holds a character that UTF-8 cannot carry.
  std::string ToUtf8String() const;

  // Lenient getters: the default on a missing member, a wrong type, a range error or a
  // value that is not an object. They never throw.
  int32_t GetInt32Or(std::wstring_view key, const int32_t& def) const noexcept;
  uint32_t GetUInt32Or(std::wstring_view key, const uint32_t& def) const noexcept;
  int64_t GetInt64Or(std::wstring_view key, const int64_t& def) const noexcept;
  uint64_t GetUInt64Or(std::wstring_view key, const uint64_t& def) const noexcept;
  float GetFloatOr(std::wstring_view key, const float& def) const noexcept;
  double GetDoubleOr(std::wstring_view key, const double& def) const noexcept;
  bool GetBoolOr(std::wstring_view key, const bool& def) const noexcept;
  std::wstring GetWStringOr(std::wstring_view key, const std::wstring& def) const;
  Value GetValueOr(std::wstring_view key, const Value& def) const;

  std::optional<bool> GetOptionalBoolOr(std::wstring_view key, const std::optional<bool>& def) const noexcept;
  std::optional<uint32_t> GetOptionalUInt32Or(std::wstring_view key,
                                              const std::optional<uint32_t>& def) const noexcept;
  std::optional<uint64_t> GetOptionalUInt64Or(std::wstring_view key,
                                              const std::optional<uint64_t>& def) const noexcept;
  std::optional<float> GetOptionalFloatOr(std::wstring_view key,
                                          const std::optional<float>& def) const noexcept;
  std::optional<std::wstring> GetOptionalWStringOr(std::wstring_view key,
                                                   const std::optional<std::wstring>& def) const;
  std::optional<std::wstring> GetOptionalWString(std::wstring_view key) const;
  std::optional<uint32_t> TryGetInt(std::wstring_view key) const noexcept;
  std::optional<int64_t> TryGetInt64(std::wstring_view key) const noexcept;
  std::optional<float> TryGetFloat(std::wstring_view key) const noexcept;
  std::optional<bool> TryGetBool(std::wstring_view key) const noexcept;

  std::wstring GetWStringCopy() const { return GetWString(); }
  bool ToUInt16Array(std::vector<uint16_t>& out) const noexcept;
  bool GetUInt16Array(std::wstring_view key, std::vector<uint16_t>& out) const noexcept;
  bool ToWStringArray(std::vector<std::wstring>& out) const;

  // Writes items as the elements of this array, one writer call per item.
  template <class T>
  bool SetArray(const std::vector<T>& items,
                std::type_identity_t<std::function<void(Value&, const T&)>> writer) {
    MakeArray();
    ResizeArray(items.size(), ValueType::Undefined);
    for (size_t i = 0; i < items.size(); ++i) writer(elements_[i], items[i]);
    return true;
  }
  template <class T>
  bool SetArray(std::wstring_view key, const std::vector<T>& items,
                std::type_identity_t<std::function<void(Value&, const T&)>> writer) {
    return (*this)[key].SetArray<T>(items, std::move(writer));
  }

  // Reads this array into items, one reader call per element; false on any exception, with the
  // items read so far kept.
  template <class T>
  bool GetArray(std::vector<T>& items, std::type_identity_t<std::function<T(const Value&)>> reader) const {
    items.clear();
    try {
      for (size_t i = 0; i < ArraySize(); ++i) items.push_back(reader((*this)[i]));
      return true;
    } catch (...) {
      return false;
    }
  }
  template <class T>
  bool GetArray(std::wstring_view key, std::vector<T>& items,
                std::type_identity_t<std::function<T(const Value&)>> reader) const {
    items.clear();
    try {
      const Value* member = FindItem(key);
      if (!member) return false;
      return member->GetArray<T>(items, std::move(reader));
    } catch (...) {
      return false;
    }
  }

 private:
  friend class ParsingBuilder;
  friend class Members;
  friend class TreeReader;
  friend struct ValueInspector;  // tests

  void Become(ValueType type) noexcept;  // from Undefined to an empty value of type
  // Strings, objects and arrays own storage; the other types are their fields alone.
  bool HoldsPayload() const noexcept { return type_ == String || type_ == Object || type_ == Array; }
  void TakePayload(Value& other) noexcept;  // moves other's payload into this unconstructed one
  // Moves from into this Undefined value and leaves from Undefined, its emptied payload ended
  // here, so neither needs a destructor call for it.
  void RelocateFrom(Value& from) noexcept {
    type_ = from.type_;
    literal_ = from.literal_;
    num_ = from.num_;
    if (type_ == String) {
      new (&text_) std::wstring(std::move(from.text_));
      from.text_.~basic_string();
    } else if (type_ == Object) {
      items_ = from.items_;
    } else if (type_ == Array) {
      new (&elements_) Elements(std::move(from.elements_));
      from.elements_.~Elements();
    }
    from.type_ = Undefined;
  }
  void DestroyPayload() noexcept;
  Members& MutableItems();
  void GrowArray(size_t newSize, size_t capacityIndex);
  void WriteUtf8(Utf8Sink& sink) const;

  ValueType type_;
  int32_t literal_;
  union Number {
    int64_t integer;
    double real;
  } num_;
  // Only the member selected by type_ is alive. An object's members live on the heap (null
  // while it has none), which keeps a value at 48 bytes.
  union {
    std::wstring text_;
    Members* items_;
    Elements elements_;
  };
};

// The lenient reads of an item already found under key in its object, as TryGetInt, TryGetFloat,
// TryGetBool and GetOptionalWString read the member: nothing, and the item noted under key (see
// json/unfit_items.h), when it is not taken.
std::optional<uint32_t> TryUInt32Item(const Value& item, std::wstring_view key) noexcept;
std::optional<float> TryFloatItem(const Value& item, std::wstring_view key) noexcept;
std::optional<bool> TryBoolItem(const Value& item, std::wstring_view key) noexcept;
std::optional<std::wstring> TryWStringItem(const Value& item, std::wstring_view key);

// An empty object; the usual default of GetValueOr.
class Object : public Value {
 public:
  Object() { MakeObject(); }
};

}  // namespace JSON
