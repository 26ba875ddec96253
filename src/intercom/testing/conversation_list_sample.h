#pragma once
// A conversation list as the server sends it, written by the message classes: the large message
// of the JSON benchmarks and result comparisons. The same count gives the same text every time.

#include <cstddef>
#include <string>

namespace IntercomTest {

// The compact text of a "conversations-list" message with count conversations, some of them
// groups with participants.
std::wstring ConversationListText(size_t count);

}  // namespace IntercomTest
