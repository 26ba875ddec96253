// Random and mutated documents through the parser and the stream parser: every input ends in a
// value or a clean failure, and every value prints and reads back to the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "base/string_utils.h"
#include "json/parsing_builder.h"
#include "json/stream_parser.h"
#include "json/value.h"
#include "json_testing/sample_documents.h"
#include "tree_reader.h"

namespace JSON {
namespace {

class Generator {
 public:
  explicit Generator(uint64_t seed) : rng_(seed) {}

  std::string Document() {
    std::string out;
    Emit(out, 0);
    return out;
  }

  std::string Mutate(std::string s) {
    const int edits = 1 + static_cast<int>(rng_() % 4);
    static const char kFragments[] = "{}[],:\"\\-+.eE0123456789tfnu \t\n\x01\x7F\x80\xC3\xE2\xF0\xFF";
    for (int i = 0; i < edits && !s.empty(); ++i) {
      const size_t at = rng_() % s.size();
      switch (rng_() % 5) {
        case 0:
          s.erase(at, 1 + rng_() % 3);
          break;
        case 1:
          s.insert(at, 1, kFragments[rng_() % (sizeof kFragments - 1)]);
          break;
        case 2:
          s[at] = kFragments[rng_() % (sizeof kFragments - 1)];
          break;
        case 3:
          s.resize(at);
          break;
        default: {
          // Drawn one by one: arguments are evaluated in an order each compiler picks. This is the
          // order the recorded outcomes were made with (g++).
          const size_t length = 1 + rng_() % 8;
          const size_t from = rng_() % s.size();
          s.insert(at, s.substr(from, length));
          break;
        }
      }
    }
    return s;
  }

  std::string Bytes(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>(rng_() % 256);
    return s;
  }

  uint64_t Next() { return rng_(); }

 private:
  void Emit(std::string& out, int depth) {
    const int kind = static_cast<int>(rng_() % (depth > 5 ? 6 : 8));
    switch (kind) {
      case 0:
        out += "null";
        break;
      case 1:
        out += rng_() % 2 ? "true" : "false";
        break;
      case 2:
        out += std::to_string(static_cast<int64_t>(rng_()));
        break;
      case 3: {
        static const char* kReals[] = {"0.1",
                                       "-2.5e-3",
                                       "1e308",
                                       "6.02214076e23",
                                       "1E-400",
                                       "0.000001",
                                       "123456789.123456789",
                                       "-0.0",
                                       "5e-324",
                                       "1.7976931348623157e308"};
        out += kReals[rng_() % 10];
        break;
      }
      case 4:
      case 5:
        Str(out);
        break;
      case 6: {
        out += '[';
        const int n = static_cast<int>(rng_() % 5);
        for (int i = 0; i < n; ++i) {
          if (i) out += rng_() % 8 ? "," : " , ";
          Emit(out, depth + 1);
        }
        out += ']';
        break;
      }
      default: {
        out += '{';
        const int n = static_cast<int>(rng_() % 5);
        for (int i = 0; i < n; ++i) {
          if (i) out += ',';
          Str(out);
          out += ':';
          Emit(out, depth + 1);
        }
        out += '}';
        break;
      }
    }
  }

  void Str(std::string& out) {
    static const char* kParts[] = {
        "a",       "key",      "\\n",          "\\u0041",          "\\uD83D\\uDE00",
        "\\uDC00", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\\\"",
        "\\/",     " ",        "temporary_key"};
    out += '"';
    const int n = static_cast<int>(rng_() % 5);
    for (int i = 0; i < n; ++i) out += kParts[rng_() % 13];
    out += '"';
  }

  std::mt19937_64 rng_;
};

// The text of v, or the writer's refusal.
std::string TextOrError(const Value& v) {
  try {
    return cmn::WideToUtf8(v.ToString());
  } catch (const Exception& e) {
    return e.what();
  }
}

void CheckRoundTrip(const Value& v) {
  // Whatever the parser accepts, the writer can write.
  std::wstring text;
  ASSERT_NO_THROW(text = v.ToString());
  Value again;
  ASSERT_TRUE(ParseText(text, again)) << cmn::WideToUtf8(text);
  EXPECT_EQ(again.ToString(), text);
}

TEST(JsonFuzz, RandomAndMutatedDocuments) {
  Generator gen(0x5eed2026);
  int parsed = 0;
  int failed = 0;
  for (int i = 0; i < 4000; ++i) {
    std::string doc = gen.Document();
    if (i % 3 == 1) doc = gen.Mutate(doc);
    if (i % 50 == 7) doc = gen.Bytes(gen.Next() % 64);
    Value v;
    const bool ok = ParseUtf8Text(doc, v);
    if (ok) {
      ++parsed;
      CheckRoundTrip(v);
    } else {
      ++failed;
    }
    // Bytes read directly must give what their wide conversion gives.
    Value wide;
    ASSERT_EQ(ParseText(cmn::Utf8ToWide(doc), wide), ok) << i;
    if (ok) { EXPECT_EQ(TextOrError(v), TextOrError(wide)) << i; }
    // The same bytes through the stream parser, cut at a random place, followed by a good text.
    StreamParser stream;
    std::string block = doc;
    for (char& c : block)
      if (c == 0) c = ' ';
    block += '\0';
    block += "[1]";
    block += '\0';
    const size_t cut = gen.Next() % (block.size() + 1);
    ErrInfo error = ERR_INFO_HERE("JsonFuzz");
    int values = 0;
    bool sawLast = false;
    for (const std::string& part : {block.substr(0, cut), block.substr(cut)}) {
      stream.SetUtf8Stream(reinterpret_cast<const uint8_t*>(part.data()), part.size());
      while (const Value* got = stream.GetNextValue(error)) {
        ++values;
        sawLast = got->GetType() == ValueType::Array && got->ArraySize() == 1 &&
                  (*got)[0].GetType() == ValueType::Integer;
      }
    }
    EXPECT_TRUE(sawLast) << i;
    EXPECT_LE(values, 2);
    error.SetChecked();
  }
  EXPECT_GT(parsed, 1000);
  EXPECT_GT(failed, 500);
}

// What the library makes of one text: acceptance, the tree (or what was read before the error) as
// text, and the error code and position of the bare parser, for UTF-8 and for wide input.
std::string Outcome(const std::string& doc) {
  std::string out;
  Value v;
  out += ParseUtf8Text(doc, v) ? "+" : "-";
  out += TextOrError(v);
  std::string direct;
  try {
    direct = v.ToUtf8String();
  } catch (const Exception& e) {
    direct = e.what();
  }
  if (direct != TextOrError(v)) out += "(UTF-8 text differs)";
  const std::wstring wide = cmn::Utf8ToWide(doc);
  Value w;
  out += ParseText(wide, w) ? "+" : "-";
  out += TextOrError(w);
  Parser bare(nullptr);
  const size_t length = std::min(doc.find('\0'), doc.size());
  size_t used = bare.PutUtf8Chars(doc.data(), length);
  if (!bare.HasError() && !bare.IsDone()) bare.PutEnd();
  out += "|" + std::to_string(bare.GetErrorCode()) + "@" + std::to_string(used);
  Parser bareWide(nullptr);
  const size_t wideLength = std::min(wide.find(L'\0'), wide.size());
  used = bareWide.PutChars(wide.data(), wideLength);
  if (!bareWide.HasError() && !bareWide.IsDone()) bareWide.PutEnd();
  out += "|" + std::to_string(bareWide.GetErrorCode()) + "@" + std::to_string(used);
  return out;
}

uint64_t Digest(uint64_t hash, const std::string& outcome) {
  const uint64_t size = outcome.size();
  hash = JsonTest::Fnv1a(&size, sizeof size, hash);
  return JsonTest::Fnv1a(outcome.data(), outcome.size(), hash);
}

// The outcomes recorded before the parser and writer were reworked for speed: any change in what
// is accepted, the trees, the texts or the error codes and positions shows here.
TEST(JsonFuzz, SameOutcomesAsRecorded) {
  Generator gen(0x0dd5eed5);
  uint64_t corpus = 0xCBF29CE484222325ull;
  for (int i = 0; i < 3000; ++i) {
    std::string doc = gen.Document();
    if (i % 2 == 1) doc = gen.Mutate(doc);
    if (i % 40 == 3) doc = gen.Bytes(gen.Next() % 64);
    corpus = Digest(corpus, Outcome(doc));
  }
  const std::string numbersOutcome = Outcome(JsonTest::NumbersDocument(2u << 20));
  const std::string stringsOutcome = Outcome(JsonTest::EscapedStringsDocument(2u << 20));
  EXPECT_EQ(numbersOutcome[0], '+');
  EXPECT_EQ(stringsOutcome[0], '+');
  const uint64_t numbers = Digest(0, numbersOutcome);
  const uint64_t strings = Digest(0, stringsOutcome);
  EXPECT_EQ(corpus, 0x63145450F70EC9BFull);
  EXPECT_EQ(numbers, 0x6E502C39800B406Aull);
  EXPECT_EQ(strings, 0x8B640A03A9BB37F6ull);
}

// The whole-text reader takes only texts that the parser accepts, and builds the same tree.
TEST(JsonFuzz, TreeReaderAgreesWithParser) {
  Generator gen(0x7ee5eade);
  TreeReader reader;
  int taken = 0;
  int givenUp = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string doc = gen.Document();
    if (i % 3 != 0) doc = gen.Mutate(doc);
    if (i % 7 == 0) doc = " \t\r\n" + doc + (i % 2 ? " x" : "");
    if (i % 11 == 0) doc = "\xEF\xBB\xBF" + doc;
    Value fast;
    const bool read = reader.Read(doc, fast);
    Value slow;
    ParsingBuilder builder(&slow);
    Parser parser(&builder);
    bool ok;
    try {
      ok = parser.PutUtf8Chars(doc.data(), doc.size()) > 0 && !parser.HasError() &&
           (parser.IsDone() || (parser.PutEnd() && parser.IsDone()));
    } catch (const Exception&) {
      ok = false;
    }
    if (!read) {
      ++givenUp;
      continue;
    }
    ++taken;
    ASSERT_TRUE(ok) << doc;
    ASSERT_EQ(TextOrError(fast), TextOrError(slow)) << doc;
  }
  EXPECT_GT(taken, 5000);
  EXPECT_GT(givenUp, 5000);
}

TEST(JsonFuzz, HostileNesting) {
  for (const char* open : {"[", "{\"a\":", "[{\"b\":"}) {
    std::string doc;
    for (int i = 0; i < 20000; ++i) doc += open;
    Value v;
    EXPECT_FALSE(ParseUtf8Text(doc, v));
    StreamParser stream;
    doc += '\0';
    stream.SetUtf8Stream(reinterpret_cast<const uint8_t*>(doc.data()), doc.size());
    ErrInfo error = ERR_INFO_HERE("JsonFuzz");
    EXPECT_EQ(stream.GetNextValue(error), nullptr);
    EXPECT_FALSE(error.IsOk());
    error.SetChecked();
  }
}

}  // namespace
}  // namespace JSON
