/*
 * Feeds StreamParser blocks of zero-terminated texts and checks which values and errors come out.
 * The cases cover whole, split, joined, malformed and abandoned texts, as well as the wide-text
 * entry point. Each block lives in a named string because the parser reads it in place, and a
 * second block is set only after GetNextValue has returned null for the first.
 */
#include "json/stream_parser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace JSON {
namespace {

ErrInfo Ok() { return ERR_INFO_HERE("StreamParserTest"); }

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(JsonStreamParser, WholeTextInOneBlock) {
  StreamParser parser;
  // The length counts the zero byte, 7 + 1 = 8; without it the string would end before the
  // terminator and no value would come.
  const std::string block("{\"a\":1}\0", 8);
  parser.SetUtf8Stream(Bytes(block), block.size());
  ErrInfo error = Ok();
  const Value* v = parser.GetNextValue(error);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->ToString(), L"{\"a\":1}");
  EXPECT_TRUE(error.IsOk());
  EXPECT_EQ(parser.GetNextValue(error), nullptr);
}

// Every split point, inside multi-byte UTF-8 sequences too, yields the text once, whole.
TEST(JsonStreamParser, SplitAnywhere) {
  const std::string text = "{\"k\":\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\",\"n\":[1,2.5]}";
  const std::string block = text + std::string(1, '\0');
  // Both ends are included: cut 0 sends an empty first block, and cut equal to the size sends
  // everything at once. At size - 1 the text is complete but its zero byte is not there yet, so
  // the first call still returns null.
  for (size_t cut = 0; cut <= block.size(); ++cut) {
    StreamParser parser;
    ErrInfo error = Ok();
    const std::string first = block.substr(0, cut);
    const std::string second = block.substr(cut);
    parser.SetUtf8Stream(Bytes(first), first.size());
    const Value* v = parser.GetNextValue(error);
    if (cut < block.size()) {
      EXPECT_EQ(v, nullptr) << cut;
      parser.SetUtf8Stream(Bytes(second), second.size());
      v = parser.GetNextValue(error);
    }
    ASSERT_NE(v, nullptr) << cut;
    std::wstring expected = L"{\"k\":\"\xE9\x20AC";
    // Added as one character, since the parser yields a single wchar_t for the four-byte sequence.
    expected += wchar_t(0x1F600);
    expected += L"\",\"n\":[1,2.5]}";
    EXPECT_EQ(v->ToString(), expected) << cut;
    EXPECT_TRUE(error.IsOk());
  }
}

TEST(JsonStreamParser, TwoTextsInOneBlock) {
  StreamParser parser;
  const std::string block("[1]\0{\"b\":true}\0", 15);
  parser.SetUtf8Stream(Bytes(block), block.size());
  ErrInfo error = Ok();
  const Value* v = parser.GetNextValue(error);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->ToString(), L"[1]");
  // This call reuses the value behind v, which is why the first text is compared before it.
  v = parser.GetNextValue(error);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->ToString(), L"{\"b\":true}");
  EXPECT_EQ(parser.GetNextValue(error), nullptr);
  EXPECT_TRUE(error.IsOk());
}

TEST(JsonStreamParser, BadTextThenGoodText) {
  StreamParser parser;
  // Four pieces: a malformed object (6 bytes and a zero), an empty text (one zero), an object with
  // trailing characters (6 and a zero) and an open string of 14 bytes, 29 in all. One call passes
  // over the first two and returns {}, as reading stops after the first complete value.
  const std::string block("{\"a\":}\0\0{} xyz\0{\"unterminated", 29);
  parser.SetUtf8Stream(Bytes(block), block.size());
  ErrInfo error = Ok();
  const Value* v = parser.GetNextValue(error);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->ToString(), L"{}");
  ASSERT_FALSE(error.IsOk());
  EXPECT_EQ(error.GetText(), L"Parse error");
  EXPECT_STREQ(error.GetMethod(), "JSON::StreamParser::ProcessText");
  error.SetChecked();
  // The unterminated text stays pending; the error slot is left alone.
  ErrInfo second = Ok();
  EXPECT_EQ(parser.GetNextValue(second), nullptr);
  EXPECT_TRUE(second.IsOk());
  // Completes the key left in pending_: the opening brace and quote came with the earlier block,
  // the closing quote comes with this one.
  const std::string rest("\":1}\0", 5);
  parser.SetUtf8Stream(Bytes(rest), rest.size());
  v = parser.GetNextValue(second);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->ToString(), L"{\"unterminated\":1}");
}

TEST(JsonStreamParser, ByteOrderMarkAndProcessText) {
  StreamParser parser;
  const std::string block("\xEF\xBB\xBF[true]\0", 10);
  parser.SetUtf8Stream(Bytes(block), block.size());
  ErrInfo error = Ok();
  const Value* v = parser.GetNextValue(error);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->ToString(), L"[true]");
  EXPECT_TRUE(parser.ProcessText(L"[1,2]").IsOk());
  // A thousand opening brackets with none closed can never be a complete text.
  ErrInfo bad = parser.ProcessText(std::wstring(1000, L'[').c_str());
  EXPECT_FALSE(bad.IsOk());
  bad.SetChecked();
  std::unique_ptr<StreamParser> created(CreateStreamParser(nullptr));
  EXPECT_NE(created, nullptr);
}

// While the stop holds, a text is given up, a large one part way, good or bad: no value and no error.
// Once it is lifted, the next text reads as ever.
TEST(JsonStreamParser, AStopGivesUpTheTextWithoutAnError) {
  std::string large = "[";
  for (int i = 0; i < 100000; ++i) large += (i ? ",{\"k\":" : "{\"k\":") + std::to_string(i) + "}";
  // Three texts: the closed array, the same without its bracket, and [7]. Each call under the stop
  // uses up one of them, so [7] is next when the stop is lifted.
  const std::string block = large + "]" + std::string(1, '\0') + large + std::string(1, '\0') + "[7]" +
                            std::string(1, '\0');
  std::atomic<bool> stop{true};
  StreamParser parser;
  parser.StopWhen(&stop);
  parser.SetUtf8Stream(Bytes(block), block.size());
  ErrInfo error = Ok();
  EXPECT_EQ(parser.GetNextValue(error), nullptr);
  EXPECT_EQ(parser.GetNextValue(error), nullptr);  // unterminated: the parser would refuse it
  EXPECT_TRUE(error.IsOk());
  stop = false;
  const Value* v = parser.GetNextValue(error);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->ToString(), L"[7]");
  EXPECT_TRUE(error.IsOk());
}

}  // namespace
}  // namespace JSON
