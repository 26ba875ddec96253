#pragma once
// A constant two-way map between a core enum and a UI enum. A value without a pair yields the
// direction's default; a lookup never allocates, throws or logs.

#include <initializer_list>
#include <map>
#include <utility>

namespace CorvaneCommon::Ui {

template <typename Core, typename UiEnum>
class EnumMap {
 public:
  // For a repeated core value the first pair counts; where several core values lead to one UI value,
  // the reverse map keeps the greatest of them.
  EnumMap(std::initializer_list<std::pair<Core, UiEnum>> pairs, Core defaultCore, UiEnum defaultUi)
      : defaultCore_(defaultCore), defaultUi_(defaultUi) {
    for (const auto& [core, ui] : pairs) coreToUi_.emplace(core, ui);
    for (const auto& [core, ui] : coreToUi_) uiToCore_[ui] = core;
  }

  UiEnum ToUi(Core value) const noexcept {
    auto it = coreToUi_.find(value);
    return it == coreToUi_.end() ? defaultUi_ : it->second;
  }
  Core ToCore(UiEnum value) const noexcept {
    auto it = uiToCore_.find(value);
    return it == uiToCore_.end() ? defaultCore_ : it->second;
  }

  size_t size() const noexcept { return coreToUi_.size(); }
  UiEnum DefaultUi() const noexcept { return defaultUi_; }

 private:
  std::map<Core, UiEnum> coreToUi_;
  std::map<UiEnum, Core> uiToCore_;
  Core defaultCore_;
  UiEnum defaultUi_;
};

}  // namespace CorvaneCommon::Ui
