/*
 * Checks the text written for new messages, the errors and list sizes of reading, the order in
 * which an update is applied, and a large list carried through parsing, reading and writing.
 * Messages are read from short JSON texts, while the large list comes from a shared sample
 * generator and is compared as whole text.
 */
#include "intercom/messages/conversation_list_messages.h"

#include <gtest/gtest.h>

#include "base/string_utils.h"
#include "intercom_testing/conversation_list_sample.h"
#include "intercom_testing/record_test_util.h"
#include "json/parsing_builder.h"
#include "json/value.h"
#include "json_testing/sample_documents.h"

namespace Network::Corvane {
namespace {

using IntercomTest::Json;

TEST(ConversationListMessages, WritingNewMessages) {
  // Neither list is set here, and both must still come out as empty arrays.
  JsonMsgConversationsListUpdate update;
  update.msg_id = 4;
  JSON::Value v;
  ASSERT_TRUE(update.Serialize(v).IsOk());
  EXPECT_EQ(v.ToString(),
            LR"({"Abonent":{"Id":"","Type":"Abonent"},"Conversations":[],"DeletedConversations":[],)"
            LR"("msg":"conversations-list-update","msg_id":4})");

  JsonMsgConversationsList list;
  list.msg_id = 5;
  list.Conversations = std::make_shared<JsonMsgConversationsList::List>(3);
  for (int i = 0; i < 3; ++i) (*list.Conversations)[i].ConnectionId = L"c" + std::to_wstring(i);
  // The target is emptied first, so that nothing of the update written above is there when the
  // list is read back.
  ASSERT_TRUE(list.Serialize(v = JSON::Value()).IsOk());
  JsonMsgConversationsList back;
  ASSERT_TRUE(back.Deserialize(v).IsOk());
  ASSERT_EQ(back.Conversations->size(), 3u);
  EXPECT_EQ(*back.Conversations, *list.Conversations);
}

TEST(ConversationListMessages, ReadingErrors) {
  struct Case {
    const char* text;
    bool update;
    const wchar_t* error;
    size_t conversations;
  };
  // A missing key and an empty array both read as an empty list, while an item of another type is
  // an error. The update with "Conversations":"x" expects the plain list's text, because the base
  // part is read first and fails before the update's own key is looked at.
  const Case cases[] = {
      {R"({"msg_id":1})", false, nullptr, 0},
      {R"({"msg_id":1,"Conversations":[]})", false, nullptr, 0},
      {R"({"msg_id":1,"Conversations":[{},{"ConnectionId":"x"}]})", false, nullptr, 2},
      {R"({"msg_id":1,"Conversations":{}})", false, L"wrong 'conversations-list' message!", 0},
      {R"({"msg_id":1,"Conversations":"x"})", true, L"wrong 'conversations-list' message!", 0},
      {R"({"msg_id":1,"DeletedConversations":5})", true, L"wrong 'conversations-list-update' message!", 0},
      {R"({"msg_id":1,"DeletedConversations":[{"Id":"a"}]})", true, nullptr, 0},
  };
  for (const auto& c : cases) {
    // Held through the base pointer, so one loop serves both kinds and the call still reaches the
    // update's own Deserialize.
    std::unique_ptr<JsonMsgConversationsList> m;
    if (c.update) {
      m = std::make_unique<JsonMsgConversationsListUpdate>();
    } else {
      m = std::make_unique<JsonMsgConversationsList>();
    }
    ErrInfo e = m->Deserialize(Json(c.text));
    e.SetChecked();
    EXPECT_EQ(e.IsOk(), c.error == nullptr) << c.text;
    if (c.error) {
      EXPECT_EQ(e.GetText(), c.error) << c.text;
    }
    if (!c.error) {
      // Callers may use the list without a null test after a successful read, also when the key
      // was missing.
      ASSERT_TRUE(m->Conversations) << c.text;
      EXPECT_EQ(m->Conversations->size(), c.conversations) << c.text;
    }
  }
}

TEST(ConversationListMessages, UpdateDeletesBeforeItAdds) {
  JsonMsgConversationsList::List held(2);
  // Both held entries are deleted, but "b" is also sent anew: it must return with gain 2 instead
  // of 0.5, followed by the new "c". Adding first would replace "b" and then erase it, leaving "c"
  // alone.
  held[0].ConnectionId = L"a";
  held[1].ConnectionId = L"b";
  held[1].InGain = 0.5f;
  JsonMsgConversationsListUpdate update;
  ASSERT_TRUE(
      update
          .Deserialize(Json(R"({"msg_id":1,"DeletedConversations":[{"Id":"a"},{"Id":"b"}],)"
                            R"("Conversations":[{"ConnectionId":"b","InGain":2},{"ConnectionId":"c"}]})"))
          .IsOk());
  update.ApplyTo(held);
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].ConnectionId, L"b");
  EXPECT_EQ(held[0].InGain, 2.0f);
  EXPECT_EQ(held[1].ConnectionId, L"c");
}

// The large list of the JSON benchmarks: its text, and the text of the tree read back from UTF-8,
// are the ones recorded before the JSON library was reworked for speed; the message reads it back
// whole.
TEST(ConversationListMessages, LargeListTextAsRecorded) {
  const std::string text = cmn::WideToUtf8(IntercomTest::ConversationListText(500));
  JSON::Value v;
  ASSERT_TRUE(JSON::ParseUtf8Text(text, v));
  const std::string again = cmn::WideToUtf8(v.ToString());
  EXPECT_EQ(again, text);
  // Comparing the two texts can't show a change of the sample itself; the hash pins the text that
  // everything else here is measured against.
  EXPECT_EQ(JsonTest::Fnv1a(text.data(), text.size()), 0x404EE6FF22517998ull) << text.size();
  JsonMsgConversationsList read;
  ASSERT_TRUE(read.Deserialize(v).IsOk());
  ASSERT_EQ(read.Conversations->size(), 500u);
  // This text passes through the message's fields and not just the JSON tree, so a key that the
  // records drop, add or alter shows up as a difference.
  JSON::Value written;
  ASSERT_TRUE(read.Serialize(written).IsOk());
  EXPECT_EQ(cmn::WideToUtf8(written.ToString()), text);
}

}  // namespace
}  // namespace Network::Corvane
