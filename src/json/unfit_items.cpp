/*
 * Gathers the JSON items a reader could not take, one list per open scope on the current thread. A
 * Collect scope points the thread at its list and restores the earlier pointer when it ends, so
 * scopes nest. NoteUnfitItem renders the refused item as short text and passes it to Add, which
 * fills in the open field and the default flag. With no scope open, notes are dropped.
 */
#include "json/unfit_items.h"

#include "json/value.h"

namespace JSON {

namespace {

thread_local UnfitItems* tCollecting = nullptr;

std::wstring Cut(std::wstring text) {
  // The dots count towards the limit, so a cut text is exactly kMaxUnfitText long.
  if (text.size() > kMaxUnfitText) {
    text.resize(kMaxUnfitText - 3);
    text += L"...";
  }
  return text;
}

}  // namespace

UnfitItems::Collect::Collect(UnfitItems& into) noexcept : outer_(tCollecting) { tCollecting = &into; }

UnfitItems::Collect::~Collect() { tCollecting = outer_; }

// The outermost field names what a record refuses: a field's own nested fields are parts of it.
UnfitItems::InField::InField(std::wstring_view field) : items_(tCollecting) {
  // A nested scope lets go of the list, so its end cannot clear the outer scope's name.
  if (!items_ || !items_->field_.empty()) {
    items_ = nullptr;
    return;
  }
  items_->field_.assign(field);
}

UnfitItems::InField::~InField() {
  if (items_) items_->field_.clear();
}

UnfitItems::OwnDefaults::OwnDefaults() noexcept : items_(tCollecting) {
  if (!items_) return;
  outer_ = items_->ownDefaults_;
  items_->ownDefaults_ = true;
}

UnfitItems::OwnDefaults::~OwnDefaults() {
  if (items_) items_->ownDefaults_ = outer_;
}

std::vector<UnfitItem> UnfitItems::OfField(std::wstring_view field) const {
  std::vector<UnfitItem> found;
  for (const UnfitItem& item : items_)
    if (item.field == field) found.push_back(item);
  return found;
}

void UnfitItems::Add(UnfitItem item) {
  if (items_.size() >= kMaxUnfitItems) return;
  if (item.field.empty()) item.field = field_;
  item.ownDefault = item.ownDefault || ownDefaults_;
  items_.push_back(std::move(item));
}

bool CollectingUnfitItems() noexcept { return tCollecting != nullptr; }

std::wstring GivenText(const Value& item) {
  switch (item.GetType()) {
    case ValueType::Object:
      return L"an object";
    case ValueType::Array:
      return L"a list";
    case ValueType::Undefined:
      return L"nothing";
    case ValueType::String: {
      // Only the head: a text may be as long as the message.
      Value head;
      // ToString puts quotes around the head, so a head of full length is still cut to the limit.
      head = std::wstring(item.GetWStringView().substr(0, kMaxUnfitText));
      return Cut(head.ToString());
    }
    default:
      return Cut(item.ToString());
  }
}

void NoteUnfitItem(std::wstring_view key, const Value& item, std::wstring_view expected) noexcept {
  if (!tCollecting || tCollecting->Items().size() >= kMaxUnfitItems) return;
  // Noting may allocate; a failure loses the note and leaves the read undisturbed.
  try {
    tCollecting->Add({std::wstring(), std::wstring(key), GivenText(item), std::wstring(expected)});
  } catch (...) {
  }
}

void NoteUnknownName(std::wstring_view key, std::wstring_view name) noexcept {
  if (!tCollecting) return;
  try {
    Value text;
    text = std::wstring(name);
    NoteUnfitItem(key, text, kTakesKnownName);
  } catch (...) {
  }
}

}  // namespace JSON
