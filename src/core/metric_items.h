#pragma once
// Item forms the metric records' field tables share.

#include <cstdint>
#include <string>
#include <vector>

#include "base/string_utils.h"
#include "core/record_fields.h"
#include "json/value.h"

namespace metrics::Items {

// A count written whole but read as a 32-bit integer: 0 when missing, mistyped or wider.
template <class T>
Storage::ItemForm<T> Count32() {
  return {[](const T& count, JSON::Value& object, const std::wstring& key) {
            object[key] = static_cast<int64_t>(count);
          },
          [](const JSON::Value& source, const std::wstring& key, T& count) {
            count = static_cast<T>(source.GetInt32Or(key, 0));
          }};
}

// A UTF-8 text; a missing or mistyped item reads as empty.
inline Storage::ItemForm<std::string> Utf8Text() {
  return {[](const std::string& text, JSON::Value& object, const std::wstring& key) {
            object[key] = cmn::Utf8ToWide(text);
          },
          [](const JSON::Value& source, const std::wstring& key, std::string& text) {
            text = cmn::WideToUtf8(source.GetWStringOr(key, std::wstring()));
          }};
}

// An array of records, whatever the item held before.
template <class T>
void WriteList(const std::vector<T>& items, JSON::Value& object, const std::wstring& key) {
  JSON::Value& list = object[key];
  list.Clear();
  list.MakeArray();
  list.ResizeArray(items.size());
  for (size_t i = 0; i < items.size(); ++i) items[i].ToJson(list[i]);
}

// False, the list kept, without the item; otherwise the list is read anew up to the first element
// that fails, and false when one fails or the item is no array.
template <class T>
bool ReadList(const JSON::Value& source, const std::wstring& key, std::vector<T>& items) {
  try {
    const JSON::Value& list = source[key.c_str()];
    items.clear();
    const size_t n = list.ArraySize();
    for (size_t i = 0; i < n; ++i) {
      T item;
      if (!item.FromJson(list[i])) return false;
      items.push_back(std::move(item));
    }
    return true;
  } catch (const JSON::Exception&) {
    return false;
  }
}

}  // namespace metrics::Items
