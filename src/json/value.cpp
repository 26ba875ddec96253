/*
 * Implements a JSON value as a tagged union: type_ tells whether a text, a member table or an
 * array is alive in the shared storage, while numbers and literals have fields of their own.
 * Construction, assignment and Clear keep the tag and the payload in step. An object's member
 * pointer may be null, which means empty, until a write needs the table. Writing access turns an
 * Undefined value into the container asked for and grows it; const access and the typed getters
 * throw an Exception when the type does not match.
 */
#include "json/value.h"

#include "members.h"

#include <cmath>
#include <limits>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace JSON {

namespace {

[[noreturn]] void Throw(const char* text) { throw Exception(text); }

}  // namespace

// The text is copied into a buffer inside the object, so creating or copying an exception
// allocates nothing. Longer messages are cut to 255 bytes plus the closing zero, and null gives an
// empty message.
Exception::Exception(const char* message) noexcept {
  size_t n = message ? std::strlen(message) : 0;
  if (n > 255) n = 255;
  if (n) std::memcpy(message_, message, n);
  message_[n] = 0;
}

Exception::Exception(const Exception& other) noexcept : std::exception(other) {
  std::memcpy(message_, other.message_, sizeof(message_));
}

Exception& Exception::operator=(const Exception& other) noexcept {
  std::memcpy(message_, other.message_, sizeof(message_));
  return *this;
}

// The first differing character decides. If there is none, the shorter key comes first, so "ab"
// sorts before "abc".
bool KeyLess::Less(std::wstring_view a, std::wstring_view b) noexcept {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const uint32_t x = static_cast<uint32_t>(a[i]);
    const uint32_t y = static_cast<uint32_t>(b[i]);
    if (x == y) continue;
    // Below 0xD800 the plain order of the units holds; Weight is needed only when at least one of
    // the two reaches that range.
    if (x < 0xD800 && y < 0xD800) return x < y;
    return Weight(x) < Weight(y);
  }
  return a.size() < b.size();
}

// ---- lifetime ----

void Value::Become(ValueType type) noexcept {
  // No payload may be alive here: the placement new would overwrite a string or array without
  // destroying it.
  switch (type) {
    case String:
      new (&text_) std::wstring();
      break;
    case Object:
      items_ = nullptr;
      break;
    case Array:
      new (&elements_) Elements();
      break;
    default:
      break;
  }
  type_ = type;
}

Members& Value::MutableItems() {
  // The table is allocated on the first write, so an object that stays empty costs no allocation.
  if (!items_) items_ = Members::Create();
  return *items_;
}

// Leaves type_ unchanged, so the caller must set a new tag before anything uses the payload again.
void Value::DestroyPayload() noexcept {
  switch (type_) {
    case String:
      text_.~basic_string();
      break;
    case Object:
      Members::Destroy(items_);
      break;
    case Array:
      elements_.~Elements();
      break;
    default:
      break;
  }
}

Value::Value(const Value& other) : type_(Undefined), literal_(other.literal_), num_(other.num_) {
  switch (other.type_) {
    case String:
      new (&text_) std::wstring(other.text_);
      break;
    case Object:
      // An object without members is copied as a null pointer, even if the source holds an
      // allocated empty table.
      items_ = other.items_ && other.items_->Size() ? Members::CopyOf(*other.items_) : nullptr;
      break;
    case Array:
      new (&elements_) Elements(other.elements_);
      break;
    default:
      break;
  }
  type_ = other.type_;
}

// Goes by this value's type_, which must already equal that of other. The source keeps its type
// and is left with an empty payload.
void Value::TakePayload(Value& other) noexcept {
  switch (type_) {
    case String:
      new (&text_) std::wstring(std::move(other.text_));
      // A moved-from string has unspecified content; clearing makes the source surely empty.
      other.text_.clear();
      break;
    case Object:
      items_ = other.items_;
      other.items_ = nullptr;
      break;
    case Array:
      new (&elements_) Elements(std::move(other.elements_));
      other.elements_.clear();
      break;
    default:
      break;
  }
}

Value& Value::operator=(const Value& other) {
  if (this == &other) return *this;
  // The copy is finished before this value changes, so a failed allocation leaves it as it was,
  // and other may be a part of this value's own tree.
  Value copy(other);
  return *this = std::move(copy);
}

Value& Value::operator=(Value&& other) noexcept {
  if (this == &other) return *this;
  if (type_ == other.type_) {
    // Saved first, because other may sit inside the old payload and be gone by the time these are
    // stored.
    const int32_t literal = other.literal_;
    const Number num = other.num_;
    switch (type_) {
      case String:
        text_ = std::move(other.text_);
        other.text_.clear();
        break;
      case Object: {
        // Take the members first: other may live inside this value's own tree.
        Members* taken = other.items_;
        other.items_ = nullptr;
        Members* old = items_;
        items_ = taken;
        Members::Destroy(old);
        break;
      }
      case Array: {
        // The old elements end up in taken and die at the end of this block, after elements_ holds
        // the new ones. This keeps a case such as assigning an array its own nested array working.
        Elements taken(std::move(other.elements_));
        other.elements_.clear();
        elements_.swap(taken);
        break;
      }
      default:
        break;
    }
    literal_ = literal;
    num_ = num;
    return *this;
  }
  // Moves the payload out before the old one is destroyed, as other may live in it, for example
  // when an array is assigned one of its own strings.
  Value taken(std::move(other));
  DestroyPayload();
  type_ = Undefined;
  switch (taken.type_) {
    case String:
      new (&text_) std::wstring(std::move(taken.text_));
      break;
    case Object:
      items_ = taken.items_;
      // The table now belongs to this value; a pointer left in taken would give it two owners.
      taken.items_ = nullptr;
      break;
    case Array:
      new (&elements_) Elements(std::move(taken.elements_));
      break;
    default:
      break;
  }
  type_ = taken.type_;
  literal_ = taken.literal_;
  num_ = taken.num_;
  return *this;
}

void Value::Clear() noexcept {
  DestroyPayload();
  type_ = Undefined;
  literal_ = 0;
  num_.integer = 0;
}

// ---- typed assignment ----

Value& Value::operator=(const std::wstring& text) {
  if (type_ == String) {
    if (&text != &text_) text_ = text;
    return *this;
  }
  std::wstring copy(text);  // text may live inside this value
  Clear();
  new (&text_) std::wstring(std::move(copy));
  type_ = String;
  return *this;
}

// A null pointer is stored as an empty text, not as Undefined.
Value& Value::operator=(const wchar_t* text) { return *this = std::wstring(text ? text : L""); }

Value& Value::operator=(uint16_t number) { return *this = static_cast<int64_t>(number); }
Value& Value::operator=(int number) { return *this = static_cast<int64_t>(number); }
// Widening to 64 bits keeps the upper half of the range positive: 4294967295 is stored as such.
Value& Value::operator=(unsigned int number) { return *this = static_cast<int64_t>(number); }

Value& Value::operator=(int64_t number) {
  if (type_ != Integer) {
    Clear();
    type_ = Integer;
  }
  num_.integer = number;
  return *this;
}

Value& Value::operator=(double number) {
  if (type_ != Real) {
    Clear();
    type_ = Real;
  }
  num_.real = number;
  return *this;
}

Value& Value::operator=(bool flag) {
  if (type_ != Literal) {
    Clear();
    type_ = Literal;
  }
  literal_ = flag ? LiteralTrue : LiteralFalse;
  return *this;
}

// ---- access ----

Value& Value::operator[](std::wstring_view key) {
  // An Undefined value becomes an object on first use, so chained writes such as v[L"a"][L"b"]
  // build the levels they need.
  if (type_ == Undefined) Become(Object);
  if (type_ != Object) Throw("access object{} item for non-object object");
  return MutableItems().FindOrAdd(key);
}

Value& Value::operator[](std::wstring&& key) {
  if (type_ == Undefined) Become(Object);
  if (type_ != Object) Throw("access object{} item for non-object object");
  return MutableItems().FindOrAdd(key);
}

void Value::GrowArray(size_t newSize, size_t capacityIndex) {
  // An index near SIZE_MAX would wrap the size arithmetic below.
  if (capacityIndex >= elements_.max_size() - 16) throw std::length_error("JSON array index too large");
  // Capacity is the smallest multiple of 16 above the index.
  const size_t capacity = (capacityIndex + 16) & ~static_cast<size_t>(15);
  // Index 15 asks for 16 and index 16 for 32, so writing at rising indexes reallocates at most
  // once in 16 steps. A reallocation moves the elements and ends references to them.
  if (elements_.capacity() < capacity) elements_.reserve(capacity);
  elements_.resize(newSize);
}

Value& Value::operator[](int64_t index) {
  // Must come before the cast, which would turn -1 into a huge index.
  if (index < 0) Throw("access array[] element with negative index");
  return (*this)[static_cast<size_t>(index)];
}

Value& Value::operator[](size_t index) {
  if (type_ == Undefined) Become(Array);
  if (type_ != Array) Throw("access array[] element for non-array object");
  // A write past the end also creates the elements in between: index 5 on an empty array leaves
  // six.
  if (index >= elements_.size()) GrowArray(index + 1, index);
  return elements_[index];
}

const Value& Value::operator[](const wchar_t* key) const {
  if (type_ != Object) Throw("access object{} item for non-object object");
  if (!items_ || !items_->Size()) Throw("access item in empty object{}");
  const Member* member = items_->Find(std::wstring_view(key ? key : L""));
  if (!member) Throw("key not found in object{} for item access");
  return member->value;
}

const Value& Value::operator[](size_t index) const {
  if (type_ != Array) Throw("access array[] element for non-array object");
  if (index >= elements_.size()) Throw("index out of array bounds in array[] element access");
  return elements_[index];
}

const Value& Value::operator[](int index) const {
  if (index < 0) Throw("access array[] element with negative index");
  return (*this)[static_cast<size_t>(index)];
}

const Value* Value::FindItem(std::wstring_view key) const {
  if (type_ != Object) Throw("access object{} item for non-object object");
  if (!items_) return nullptr;
  const Member* member = items_->Find(key);
  return member ? &member->value : nullptr;
}

void Value::ForEachItem(const std::function<void(const std::wstring&, const Value&)>& fn) const {
  if (type_ != Object) Throw("enumerate object{} items for non-object object");
  if (!items_) return;
  // One string is reused for each call, so fn must copy the key if it needs it later.
  std::wstring key;
  for (const Member* member : *items_) {
    key.assign(member->Key());
    fn(key, member->value);
  }
}

void Value::ForEachItemWithPrefix(std::wstring_view prefix,
                                  const std::function<void(std::wstring_view key, const Value&)>& fn) const {
  if (type_ != Object) Throw("enumerate object{} items for non-object object");
  if (!items_) return;
  // Keys that share a prefix are next to each other in key order.
  for (Member* const* at = items_->From(prefix); at != items_->end(); ++at) {
    const std::wstring_view key = (*at)->Key();
    // A key shorter than the prefix compares unequal and ends the walk too. An empty prefix
    // matches each key.
    if (key.substr(0, prefix.size()) != prefix) break;
    fn(key, (*at)->value);
  }
}

// ---- typed getters ----

std::wstring_view Value::GetWStringView() const {
  if (type_ != String) Throw("access 'wstring' value for non-string object");
  return text_;
}

const std::wstring& Value::GetWString() const {
  if (type_ != String) Throw("access 'wstring' value for non-string object");
  return text_;
}

uint16_t Value::GetUInt16() const {
  if (type_ != Integer) Throw("access 'unsigned int' value for object with another type");
  // The unsigned cast checks both ends at once: -1 becomes 18446744073709551615 and is refused
  // like 65536.
  if (static_cast<uint64_t>(num_.integer) > 0xFFFF) Throw("overflow 'uint16_t' value");
  return static_cast<uint16_t>(num_.integer);
}

uint32_t Value::GetUInt32() const {
  if (type_ != Integer) Throw("access 'unsigned int' value for object with another type");
  if (static_cast<uint64_t>(num_.integer) > 0xFFFFFFFFull) Throw("overflow 'uint32_t' value");
  return static_cast<uint32_t>(num_.integer);
}

int32_t Value::GetInt32() const {
  if (type_ != Integer) Throw("access 'int' value for object with another type");
  if (num_.integer < INT32_MIN || num_.integer > INT32_MAX) Throw("overflow 'int32_t' value");
  return static_cast<int32_t>(num_.integer);
}

int64_t Value::GetInt64() const {
  if (type_ != Integer) Throw("access 'int64_t' value for object with another type");
  return num_.integer;
}

uint64_t Value::GetUInt64() const {
  if (type_ != Integer) Throw("access 'uint64_t' value for object with another type");
  return static_cast<uint64_t>(num_.integer);
}

double Value::GetDouble() const {
  if (type_ == Integer) return static_cast<double>(num_.integer);
  if (type_ == Real) return num_.real;
  Throw("access 'double' value for object with another type");
}

float Value::GetFloat() const {
  if (type_ == Integer) return static_cast<float>(static_cast<double>(num_.integer));
  if (type_ == Real) {
    // Beyond a float's range the number would become infinite, and no writer could give it back.
    if (!(std::fabs(num_.real) <= std::numeric_limits<float>::max())) Throw("overflow 'float' value");
    // NaN does not get here: its comparison above is false, and the negation turns that into a
    // throw. 3.4e38 passes, 1e39 does not.
    return static_cast<float>(num_.real);
  }
  Throw("access 'double' value for object with another type");
}

bool Value::GetBool() const {
  switch (type_) {
    case Integer:
      return num_.integer != 0;
    case Real:
      // NaN counts as true.
      return num_.real != 0.0 || std::isnan(num_.real);
    case Literal:
      return literal_ == LiteralTrue;
    default:
      Throw("access numeric value for object with another type");
  }
}

// ---- sizing and shaping ----

size_t Value::ArraySize() const {
  if (type_ != Array) Throw("access array[] size for non-array object");
  return elements_.size();
}

size_t Value::ObjectSize() const {
  if (type_ != Object) Throw("access array[] size for non-array object");
  return items_ ? items_->Size() : 0;
}

void Value::SetType(ValueType type) {
  // Asking for the present type keeps the content. Any other change is allowed from Undefined
  // only, so no payload is ever discarded here.
  if (type_ == type) return;
  if (type_ != Undefined) Throw("invalid set type attempt; object already has another type");
  Clear();
  Become(type);
}

void Value::ResizeArray(size_t count, ValueType elementType) {
  SetType(Array);
  const size_t old = elements_.size();
  if (count > old) {
    // Passing count as the index leaves spare room: count 16 reserves 32, while a write at index
    // 15 would reserve 16.
    GrowArray(count, count);
    // Only the added elements are given the type; those already there keep theirs.
    if (elementType != Undefined)
      for (size_t i = old; i < count; ++i) elements_[i].SetType(elementType);
  } else {
    elements_.resize(count);
  }
}

Value& Value::GetByPath(std::wstring_view path, wchar_t separator) {
  // Walks down one key per separator: with '.' as separator, "a.b" steps into "a", then returns
  // "b" inside it. Missing steps are created on the way, a step through a value that is neither
  // Undefined nor an object throws, and an empty path or two separators in a row use the empty
  // key.
  Value* node = this;
  for (;;) {
    const size_t pos = path.find(separator);
    if (pos == std::wstring_view::npos) return (*node)[path];
    node = &(*node)[path.substr(0, pos)];
    path.remove_prefix(pos + 1);
  }
}

}  // namespace JSON
