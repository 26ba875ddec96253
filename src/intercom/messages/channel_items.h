#pragma once
// The per-channel items of a message ("gain-in-0", "gain-in-1", ...), read channel by channel.

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace JSON {
class Value;
}

namespace Network::Corvane {

// One per-channel sequence: the items "<prefix><channel>" and what takes each.
struct ChannelField {
  const wchar_t* prefix;
  std::function<void(size_t channel, std::wstring_view key, const JSON::Value& item)> read;
};

// The field whose items are stored in sequence[channel] as read(item, key) gives them.
template <class Sequence, class Read>
ChannelField StoredIn(const wchar_t* prefix, Sequence& sequence, Read read) {
  return {prefix, [&sequence, read](size_t channel, std::wstring_view key, const JSON::Value& item) {
            sequence[channel] = read(item, key);
          }};
}

// Calls each field's read for its items of the channels below count, as MakeIndexedKey names them:
// channel by channel, and within a channel in the order of fields. The cost is that of the items
// present, not of the count: a channel without items is not visited. source must be an object.
// Before the reads, sizeTo is given the channels the fields' items reach (the highest named plus
// one, at most count): a part's sequences hold no channels its own items do not name, so a count
// made for another part's items sizes nothing here.
void ReadChannelItems(const JSON::Value& source, size_t count, const std::vector<ChannelField>& fields,
                      const std::function<void(size_t channels)>& sizeTo);

}  // namespace Network::Corvane
