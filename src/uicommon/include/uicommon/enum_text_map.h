#pragma once
// A constant two-way map between a text and a UI enum's number: exact, case-sensitive texts; a text
// or number without a pair yields 0 or the empty text. Lookups never allocate.

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace CorvaneCommon::Ui {

class EnumTextMap {
 public:
  // The same construction rule as EnumMap, with the text as the first side.
  explicit EnumTextMap(std::initializer_list<std::pair<std::wstring, int>> pairs) {
    for (const auto& [text, number] : pairs) textToNumber_.emplace(text, number);
    for (const auto& [text, number] : textToNumber_) numberToText_[number] = text;
  }

  int ToNumber(std::wstring_view text) const noexcept {
    auto it = textToNumber_.find(text);
    return it == textToNumber_.end() ? 0 : it->second;
  }
  const std::wstring& ToText(int number) const noexcept {
    auto it = numberToText_.find(number);
    return it == numberToText_.end() ? empty_ : it->second;
  }

 private:
  std::map<std::wstring, int, std::less<>> textToNumber_;
  std::map<int, std::wstring> numberToText_;
  std::wstring empty_;
};

}  // namespace CorvaneCommon::Ui
