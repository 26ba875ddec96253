#include "channel_items.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "json/value.h"

namespace Network::Corvane {

namespace {

struct ChannelItem {
  size_t channel;
  std::wstring_view key;
  const JSON::Value* item;
};

// A channel below count has at most this many digits.
constexpr size_t kMaxDigits = std::numeric_limits<size_t>::digits10;

// The channel that digits name as MakeIndexedKey writes it (decimal, no sign, no leading zero) when it
// is below count.
std::optional<size_t> ChannelOf(std::wstring_view digits, size_t count) {
  if (digits.empty() || digits.size() > kMaxDigits || (digits[0] == L'0' && digits.size() > 1))
    return std::nullopt;
  size_t channel = 0;
  for (const wchar_t c : digits) {
    if (c < L'0' || c > L'9') return std::nullopt;
    channel = channel * 10 + static_cast<size_t>(c - L'0');
  }
  if (channel >= count) return std::nullopt;
  return channel;
}

// The field's items in channel order. In key order, channels of one count of digits are in channel
// order already ("k-10" ... "k-99"), so placing them by count of digits sorts them.
std::vector<ChannelItem> ItemsOf(const JSON::Value& source, std::wstring_view prefix, size_t count) {
  std::array<size_t, kMaxDigits + 2> at{};
  const auto each = [&](const auto& take) {
    source.ForEachItemWithPrefix(prefix, [&](std::wstring_view key, const JSON::Value& item) {
      const std::wstring_view digits = key.substr(prefix.size());
      if (const std::optional<size_t> channel = ChannelOf(digits, count))
        take(digits.size(), {*channel, key, &item});
    });
  };
  each([&](size_t digits, const ChannelItem&) { ++at[digits + 1]; });
  for (size_t d = 1; d < at.size(); ++d) at[d] += at[d - 1];
  std::vector<ChannelItem> items(at.back());
  each([&](size_t digits, const ChannelItem& item) { items[at[digits]++] = item; });
  return items;
}

}  // namespace

void ReadChannelItems(const JSON::Value& source, size_t count, const std::vector<ChannelField>& fields,
                      const std::function<void(size_t channels)>& sizeTo) {
  std::vector<std::vector<ChannelItem>> items;
  items.reserve(fields.size());
  size_t reached = 0;
  for (const ChannelField& field : fields) {
    items.push_back(count == 0 ? std::vector<ChannelItem>() : ItemsOf(source, field.prefix, count));
    if (!items.back().empty()) reached = std::max(reached, items.back().back().channel + 1);
  }
  sizeTo(reached);
  std::vector<size_t> next(fields.size(), 0);
  for (;;) {
    size_t channel = count;
    for (size_t f = 0; f < fields.size(); ++f)
      if (next[f] < items[f].size()) channel = std::min(channel, items[f][next[f]].channel);
    if (channel == count) return;
    for (size_t f = 0; f < fields.size(); ++f) {
      if (next[f] == items[f].size() || items[f][next[f]].channel != channel) continue;
      const ChannelItem& item = items[f][next[f]++];
      fields[f].read(channel, item.key, *item.item);
    }
  }
}

}  // namespace Network::Corvane
