/*
 * Checks the JSON parser from the outside: a character-driven Parser reports to a ParsingBuilder,
 * which fills a Value, and the tests compare that tree, its written form or the error code with
 * what is expected. Most tests go through the whole-text helpers, which report failure as a false
 * return; those that drive Parser or ParsingBuilder directly see the builder's exceptions instead.
 * Real numbers are compared bit for bit with std::from_chars, and the UTF-8 way in is compared
 * with the wide one. The last tests go through real files and the jsonfmt program, using a
 * temporary folder.
 */
#include "json/parsing_builder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <random>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/string_utils.h"
#include "base_testing/temp_folder.h"
#include "json/value.h"

namespace JSON {
namespace {

// Parses text with the builder and returns the parser's error code (0 on success).
int32_t ParseCode(const std::wstring& text, Value* out = nullptr, bool* result = nullptr) {
  // Declared before the builder, which keeps a pointer to it and must not outlive it.
  Value v;
  ParsingBuilder builder(&v);
  Parser parser(&builder);
  // The final true marks the text as complete, so an unfinished value or open container counts as
  // an error here.
  const bool ok = Parser::ParseText(parser, text, true);
  if (result) *result = ok;
  // Copied even after a failure, so a caller must look at the result before relying on the tree.
  if (out) *out = v;
  return parser.GetErrorCode();
}

TEST(JsonParser, ErrorCodes) {
  // Where a value ends decides some codes. In "[1" the number is still open when the text stops,
  // so the end of input closes it and the array is found unclosed (20). In "[1 " the space has
  // already ended the number and the parser is waiting for a comma or bracket (4); the closing
  // quote in "[\"a\"" has the same effect.
  const struct {
    const wchar_t* text;
    int32_t code;
  } cases[] = {
      {L"", 1},
      {L"   ", 1},
      {L" \xFEFF{}", 1},
      {L"[1,]", 1},
      {L"{\"a\":1,}", 6},
      {L"[,1]", 1},
      {L"{\"a\" 1}", 7},
      {L"[1 2]", 4},
      {L"{\"a\":1 \"b\":2}", 8},
      {L"[1}", 3},
      {L"{\"a\":1]", 5},
      {L"1]", 18},
      {L"1,", 16},
      {L"01", 15},
      {L"1.2.3", 15},
      {L"12a", 15},
      {L"-x", 11},
      {L"1.", 11},
      {L"1.e5", 11},
      {L"1e", 11},
      {L".5", 1},
      {L"+1", 1},
      {L"9223372036854775808", 12},
      {L"-9223372036854775809", 12},
      {L"0.12345678901234567890", 13},
      {L"1e9223372036854775808", 14},
      // One exponent sign, before the digits.
      {L"[0e+-1]", 22},
      {L"1e--5", 22},
      {L"1e5-", 22},
      {L"1.5e+5+", 22},
      // No finite double: refused rather than read as an infinity the writer cannot write.
      {L"1e400", 23},
      {L"[-1e400]", 23},
      {L"1.7976931348623159e308", 23},
      {L"1e9223372036854775807", 23},
      {L"123456789012345678.5e9223372036854775807", 23},
      {L"\"a\\x\"", 10},
      {L"\"\\U0041\"", 10},
      {L"\"\\u00G1\"", 10},
      {L"\"a\tb\"", 9},
      {L"\"a\nb\"", 9},
      {L"\"a\x01\"", 9},
      {L"\"abc", 19},
      {L"nul ", 17},
      {L"tru", 17},
      {L"[1", 20},
      {L"[1 ", 4},
      {L"{", 6},
      {L"{\"a\":1", 20},
      {L"[\"a\"", 4},
      {L"{1:2}", 6},
      {L"[}", 1},
      {L"]", 1},
  };
  for (const auto& c : cases) {
    // Starts as true so that the check for false proves the parse really reported a failure.
    bool ok = true;
    EXPECT_EQ(ParseCode(c.text, nullptr, &ok), c.code) << cmn::WideToUtf8(c.text);
    EXPECT_FALSE(ok) << cmn::WideToUtf8(c.text);
  }
  // The texts are tied to the numeric codes. 24 and -1 stand for codes on either side of the known
  // range and share one fallback text, so giving 24 a meaning of its own means changing this
  // expectation.
  EXPECT_STREQ(ParserErrorText(12), "integer digits overflow");
  EXPECT_STREQ(ParserErrorText(21), "nesting too deep");
  EXPECT_STREQ(ParserErrorText(22), "malformed exponent");
  EXPECT_STREQ(ParserErrorText(23), "real number out of range");
  EXPECT_STREQ(ParserErrorText(24), "unidentified parser error");
  EXPECT_STREQ(ParserErrorText(-1), "unidentified parser error");
}

TEST(JsonParser, BuildsTrees) {
  Value v;
  ASSERT_TRUE(ParseText(L"{\"a\":1,\"b\":[true,null,\"x\"]}", v));
  EXPECT_EQ(v[L"a"].GetInt64(), 1);
  EXPECT_EQ(v[L"b"].ArraySize(), 3u);
  EXPECT_EQ(v[L"b"][1].GetLiteral(), LiteralNull);
  EXPECT_EQ(v.ToString(), L"{\"a\":1,\"b\":[true,null,\"x\"]}");
  // Parsing and writing again gives a normal form rather than the same text: keys come out sorted,
  // and the first of two equal keys wins. A dropped duplicate takes its whole subtree with it, yet
  // the following "b" must still land in the outer object. Reading stops once the root value is
  // complete, so "1 2" gives 1, while "1]" in the error table fails because the bracket arrives
  // with the number still open.
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } round[] = {
      {L"{}", L"{}"},
      {L"[]", L"[]"},
      {L"[[]]", L"[[]]"},
      {L" [ { } , [ ] ] ", L"[{},[]]"},
      {L"{\"b\":1,\"a\":2}", L"{\"a\":2,\"b\":1}"},
      {L"{\"a\":1,\"a\":2}", L"{\"a\":1}"},
      {L"{\"a\":{\"x\":1},\"a\":{\"y\":{\"z\":2}},\"b\":3}", L"{\"a\":{\"x\":1},\"b\":3}"},
      {L"{\"temporary_key\":1,\"b\":2}", L"{\"b\":2,\"temporary_key\":1}"},
      {L"{\"b\":2,\"temporary_key\":1}", L"{\"b\":2,\"temporary_key\":1}"},
      {L"\xFEFF[1]", L"[1]"},
      {L"truex", L"true"},
      {L"{} xyz", L"{}"},
      {L"1 2", L"1"},
      {L"-0", L"0"},
      {L"[1e5,2.5E-3,1e-5,1e+5,1.0,1e0,-0.0]", L"[100000.0,0.0025,0.00001,100000.0,1.0,1.0,-0.0]"},
      {L"0.00000000000000000001", L"1e-20"},
      {L"[1e-400,-1e-400]", L"[0.0,-0.0]"},
      // Exponents at the edge of the accumulator: the scaling arithmetic must not overflow.
      {L"[0.12e-9223372036854775807,-1.5e-9223372036854775807,0e9223372036854775807]", L"[0.0,-0.0,0.0]"},
      {L"0.000000000000000000000000000001e-9223372036854775807", L"0.0"},
      {L"\"a\\u0041b\\/\\\"\\\\\"", L"\"aAb\\/\\\"\\\\\""},
      {L"\"\\b\\f\\n\\r\\t\"", L"\"\\b\\f\\n\\r\\t\""},
      {L"\"\\u0000\"", L"\"\\u0000\""},
  };
  for (const auto& c : round) {
    Value x;
    ASSERT_TRUE(ParseText(c.in, x)) << cmn::WideToUtf8(c.in);
    EXPECT_EQ(x.ToString(), c.out) << cmn::WideToUtf8(c.in);
  }
}

TEST(JsonParser, ExactIntegers) {
  Value v;
  // The lowest value has a magnitude one above INT64_MAX, so it can't be read as a positive number
  // and then negated. The error table holds the neighbours just outside both ends, which give code
  // 12.
  ASSERT_TRUE(ParseText(L"[9223372036854775807,-9223372036854775808,0,-0]", v));
  EXPECT_EQ(v[0].GetInt64(), INT64_MAX);
  EXPECT_EQ(v[1].GetInt64(), INT64_MIN);
  EXPECT_EQ(v[2].GetType(), ValueType::Integer);
  // Without a point or exponent, -0 is an integer and loses its sign; -0.0 is a real and keeps it.
  EXPECT_EQ(v[3].GetInt64(), 0);
  ASSERT_TRUE(ParseText(L"1.0", v));
  EXPECT_EQ(v.GetType(), ValueType::Real);
  // Correctly rounded: the nearest double of each text.
  ASSERT_TRUE(ParseText(L"[0.1,2.2250738585072011e-308,9007199254740993,1.7976931348623157e308]", v));
  EXPECT_EQ(v[0].GetDouble(), 0.1);
  EXPECT_EQ(v[1].GetDouble(), 2.2250738585072011e-308);
  // This is 2^53 + 1, which no double can hold, so the match shows that integers don't pass
  // through a double.
  EXPECT_EQ(v[2].GetInt64(), 9007199254740993);
  EXPECT_EQ(v[3].GetDouble(), 1.7976931348623157e308);
  ASSERT_TRUE(ParseText(L"[9007199254740993.0, 0.30000000000000004]", v));
  // With ".0" the same digits become a real, exactly halfway between ...992 and ...994; the tie
  // goes to the even significand, ...992.
  EXPECT_EQ(v[0].GetDouble(), 9007199254740992.0);
  EXPECT_EQ(v[1].GetDouble(), 0.30000000000000004);
}

// Reals with few digits take a shortcut around the text conversion; every one must still be
// the correctly rounded double of its text, on both sides of the shortcut's limits.
TEST(JsonParser, ShortRealsAreCorrectlyRounded) {
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937_64 rng(11);
  for (int i = 0; i < 100000; ++i) {
    // The shift of 0 to 53 lowers the limit from 2^54 down to 2, never to 0, so the modulo is
    // valid. This mixes short and long digit strings instead of nearly always giving 16 or 17
    // digits, and reaches both sides of 2^53.
    const uint64_t digits = rng() % ((1ull << 54) >> (rng() % 54));
    std::string text = std::to_string(digits);
    const size_t fraction = rng() % (text.size() + 1);  // digits after the point
    // With digits 1234, a fraction of 2 gives 12.34 and a fraction of 4 gives .1234, which needs
    // the leading zero added next because JSON refuses a bare point.
    if (fraction) text.insert(text.size() - fraction, ".");
    if (text[0] == '.') text.insert(0, "0");
    if (rng() % 2) text += "e" + std::to_string(static_cast<int>(rng() % 61) - 30);
    // A text with neither point nor exponent would be read as an integer and miss the code under
    // test.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    // The sign goes in last, since the check for a leading point looks at the first character.
    if (rng() % 2) text.insert(0, "-");
    double expected = 0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    Value v;
    ASSERT_TRUE(ParseUtf8Text(text, v)) << text;
    // Comparing bits also tells -0.0 from 0.0, which == would treat as equal.
    ASSERT_EQ(std::bit_cast<uint64_t>(v.GetDouble()), std::bit_cast<uint64_t>(expected)) << text;
  }
}

// Long reals and any exponent: up to 19 leading digits decide through a 128-bit product, the
// rest through the exact conversion; both must give the correctly rounded double of the text,
// also for texts halfway or almost halfway between two doubles, and on both the wide and the
// UTF-8 way in.
TEST(JsonParser, LongRealsAreCorrectlyRounded) {
  // Hand-picked edges: exact ties and texts just beside them, the border between subnormal and
  // normal doubles, half the smallest subnormal, the largest finite double, and exponents far
  // below the range. For example, 9007199254740993.0 is a tie that rounds down to ...992, the tiny
  // fraction in the next text pushes it up to ...994, and ...995.0 is a tie that rounds up to
  // ...996.
  std::vector<std::string> texts = {"9007199254740993.0",
                                    "9007199254740993.00000000001",
                                    "9007199254740995.0",
                                    "2.2250738585072011e-308",
                                    "2.2250738585072012e-308",
                                    "2.2250738585072014e-308",
                                    "4.9406564584124654e-324",
                                    "2.4703282292062328e-324",
                                    "1.7976931348623157e308",
                                    "1.7976931348623158e308",
                                    "7.2057594037927933e16",
                                    "1.000000000000000111",
                                    "0.1000000000000000055",
                                    "123456789012345678.5",
                                    "1e-342",
                                    "1e-343",
                                    "9.999999999999999999e-343",
                                    "1e308",
                                    "0.000000000000000000000000000001e-300"};
  std::mt19937_64 rng(29);
  char buf[64];
  for (int i = 0; i < 60000; ++i) {
    // A random finite double, or the midpoint of it and its neighbour (exact as a long double).
    double d;
    // Random bits spread the values over the whole exponent range, subnormals included; infinities
    // and NaNs are drawn again, as they have no JSON form.
    do d = std::bit_cast<double>(rng());
    while (!std::isfinite(d));
    d = std::fabs(d);
    const int precision = 15 + static_cast<int>(rng() % 4);  // 16 to 19 significant digits
    std::to_chars_result r;
    if (rng() % 2) {
      // The cast makes the addition run in long double; in plain double the sum would be rounded
      // and the midpoint lost. Cut to 16 to 19 digits, the text usually falls a hair to one side
      // of the tie, where a slightly inexact product would pick the wrong neighbour.
      const long double mid = (static_cast<long double>(d) + std::nextafter(d, HUGE_VAL)) / 2;
      r = std::to_chars(buf, buf + sizeof buf, mid, std::chars_format::scientific, precision);
    } else {
      r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, precision);
    }
    texts.emplace_back(buf, r.ptr);
    // Up to 19 integer digits and 18 fraction digits, any exponent.
    std::string text = std::to_string(rng() % 9000000000000000000ull >> (rng() % 64));
    // The modulo is applied before the shift, so the shift varies the digit count here too. The
    // point is present in each of these texts, which makes them reals even without an exponent.
    text += "." + std::to_string(rng() % 1000000000000000000ull >> (rng() % 64));
    if (rng() % 2) text += "e" + std::to_string(static_cast<int>(rng() % 700) - 360);
    texts.push_back(text);
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    std::string& text = texts[i];
    if (i % 2) text.insert(0, "-");
    double expected = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), expected);
    // The reference conversion must have used the whole text, or its value would belong to a
    // shorter number.
    ASSERT_EQ(end, text.data() + text.size()) << text;
    if (ec != std::errc()) continue;  // out of a double's range: ExactReal alone decides
    Value v;
    ASSERT_TRUE(ParseUtf8Text(text, v)) << text;
    ASSERT_EQ(std::bit_cast<uint64_t>(v.GetDouble()), std::bit_cast<uint64_t>(expected)) << text;
    Value wide;
    ASSERT_TRUE(ParseText(cmn::Utf8ToWide(text), wide)) << text;
    ASSERT_EQ(std::bit_cast<uint64_t>(wide.GetDouble()), std::bit_cast<uint64_t>(expected)) << text;
  }
}

TEST(JsonParser, SurrogatesAndWideCharacters) {
  Value v;
  ASSERT_TRUE(ParseText(L"\"\\uD83D\\uDE00\"", v));
  // One wchar_t holds a whole code point here, so the two escapes must join into a single
  // character.
  ASSERT_EQ(v.GetWString(), std::wstring(1, wchar_t(0x1F600)));
  EXPECT_EQ(cmn::WideToUtf8(v.ToString()), "\"\xF0\x9F\x98\x80\"");
  // A surrogate without its partner becomes U+FFFD, and what follows it is kept. In the row with
  // two high surrogates, the first is replaced while the second must still pair with the low one
  // after it.
  const struct {
    const wchar_t* in;
    std::wstring out;
  } cases[] = {
      {L"\"\\uD83D\"", L"\xFFFD"},
      {L"\"\\uDE00x\"", L"\xFFFDx"},
      {L"\"\\uD83Dx\"", L"\xFFFDx"},
      {L"\"\\uD83D\\n\"", L"\xFFFD\n"},
      {L"\"\\uD83D\\uD83D\\uDE00\"", std::wstring(L"\xFFFD") + wchar_t(0x1F600)},
      {L"\"\\u00e9\"", L"\xE9"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ParseText(c.in, v)) << cmn::WideToUtf8(c.in);
    EXPECT_EQ(v.GetWString(), c.out) << cmn::WideToUtf8(c.in);
  }
  // Keys take the same rules.
  ASSERT_TRUE(ParseText(L"{\"\\uD83D\\uDE00\":1}", v));
  EXPECT_NE(v.FindItem(std::wstring(1, wchar_t(0x1F600))), nullptr);
  // UTF-8 input of a 4-byte character.
  ASSERT_TRUE(ParseUtf8Text("[\"\xF0\x9F\x98\x80\xC3\xA9\"]", v));
  EXPECT_EQ(v[0].GetWString(), std::wstring(1, wchar_t(0x1F600)) + L"\xE9");
  // A character beyond U+10FFFF in wide input is refused by the builder.
  std::wstring bad = L"\"";
  // One past U+10FFFF, the last valid code point.
  bad += wchar_t(0x110000);
  bad += L"\"";
  EXPECT_FALSE(ParseText(bad, v));
}

TEST(JsonParser, NestingIsBounded) {
  std::wstring deep(100000, L'[');
  bool ok = true;
  EXPECT_EQ(ParseCode(deep, nullptr, &ok), ErrNestingTooDeep);
  EXPECT_FALSE(ok);
  // 512 levels are accepted and the 513th is refused, for arrays here and for objects below.
  const std::wstring limit = std::wstring(512, L'[') + std::wstring(512, L']');
  Value v;
  EXPECT_TRUE(ParseText(limit, v));
  EXPECT_EQ(ParseCode(std::wstring(513, L'{')), ErrKeyExpected);  // '{' needs a key first
  std::wstring objects;
  // Each object opens as the value of the previous key, so the grammar holds and depth alone stops
  // the parse.
  for (int i = 0; i < 513; ++i) objects += L"{\"a\":";
  EXPECT_EQ(ParseCode(objects), ErrNestingTooDeep);
}

TEST(JsonParser, CharByCharAndDoneState) {
  Value v;
  ParsingBuilder builder(&v);
  Parser parser(&builder);
  const std::wstring text = L"{\"k\":[1,2.5,\"s\\u0041\"]}";
  for (wchar_t c : text) EXPECT_TRUE(parser.PutChar(static_cast<uint32_t>(c)));
  // The closing brace completes the root, so the parser is done without a call to PutEnd.
  EXPECT_TRUE(parser.IsDone());
  EXPECT_TRUE(parser.PutChar(' '));
  EXPECT_THROW(parser.PutChar('x'), Exception);  // the builder turns errors into exceptions
  EXPECT_EQ(parser.GetErrorCode(), ErrEndStreamChars);
  // Only the first error throws; later characters are turned down with a plain false.
  EXPECT_FALSE(parser.PutChar(' '));  // sticky until Reset
  // Resetting the parser also resets its builder, which is why the tree is undefined again
  // afterwards.
  parser.Reset();
  EXPECT_EQ(v.GetType(), ValueType::Undefined);
  EXPECT_FALSE(parser.HasError());
  for (wchar_t c : std::wstring(L"[1")) parser.PutChar(static_cast<uint32_t>(c));
  EXPECT_THROW(parser.PutEnd(), Exception);
  EXPECT_EQ(parser.GetErrorCode(), ErrUnclosedContainer);
  // A parser without a callback still checks the grammar.
  Parser bare(nullptr);
  EXPECT_TRUE(Parser::ParseText(bare, L"{\"a\":[1,2]}", true));
  bare.Reset();
  EXPECT_FALSE(Parser::ParseText(bare, L"{\"a\":[1,2}", true));
  EXPECT_EQ(bare.GetErrorCode(), ErrSquareBrackets);
  // Without the finish flag an incomplete text is not a failure.
  bare.Reset();
  // The parser keeps its state between calls, so "[1," and "2]" together form one array.
  EXPECT_TRUE(Parser::ParseText(bare, L"[1,", false));
  EXPECT_FALSE(bare.IsDone());
  EXPECT_TRUE(Parser::ParseText(bare, L"2]", false));
  EXPECT_TRUE(bare.IsDone());
  // Text after an embedded NUL is not read.
  EXPECT_TRUE(ParseText(std::wstring(L"[1]\0garbage", 11), v));
}

// Calls the builder's callbacks without a parser, in orders the grammar would not produce, to show
// that it guards its own state.
TEST(JsonParser, BuilderMisuse) {
  Value v;
  ParsingBuilder builder(&v);
  EXPECT_THROW(builder.OnKeyEnd(), Exception);
  EXPECT_THROW(builder.OnArrayEnd(), Exception);
  // The root has room for one value, so the second integer must throw.
  builder.OnInteger(1);
  try {
    builder.OnInteger(2);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "value already assigned");
  }
  try {
    builder.OnStringChar(0x110000);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "illegal UTF-32 character");
  }
  try {
    builder.OnError(4);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "comma or right square bracket expected");
  }
  builder.Reset();
  EXPECT_EQ(v.GetType(), ValueType::Undefined);
  // The caller owns what CreateParser returns and frees it with delete; a null callback is
  // accepted as well.
  std::unique_ptr<Parser> created(CreateParser(&builder));
  EXPECT_NE(created, nullptr);
  delete CreateParser(nullptr);
}

// Long UTF-8 input is converted block by block; the result must equal converting it whole, with
// multi-byte characters and invalid bytes at every offset around the block edges.
TEST(JsonParser, Utf8BlocksMatchWholeConversion) {
  // Valid characters of one to four bytes, then a byte that never occurs in UTF-8, a lone
  // continuation byte, a cut-off three-byte sequence and an escape.
  const char* fragments[] = {"a",    "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                             "\xFF", "\x80",     "\xE2\x82",     "\\u00e9"};
  for (int shift = 0; shift < 8; ++shift) {
    // Each extra x moves everything after it by one byte, so block edges fall at different places
    // inside the characters.
    std::string text = "[\"" + std::string(static_cast<size_t>(shift), 'x');
    for (int i = 0; text.size() < 40000; ++i) {
      // Stepping by 7 modulo 8 visits all eight fragments in descending order. The cut-off E2 82
      // is thus followed by 80, and the two join into the valid character U+2080 unless a string
      // break falls between them.
      text += fragments[(i * 7 + shift) % 8];
      if (i % 97 == 0) text += "\",\"";
    }
    text += "\"]";
    Value blocks, whole;
    ASSERT_TRUE(ParseUtf8Text(text, blocks));
    ASSERT_TRUE(ParseText(cmn::Utf8ToWide(text), whole));
    EXPECT_EQ(blocks.ToString(), whole.ToString()) << shift;
  }
  Value v;
  EXPECT_TRUE(ParseUtf8Text(std::string("[1]\0[", 5), v));
  EXPECT_FALSE(ParseUtf8Text(std::string(20000, ' ') + "[1", v));
  EXPECT_TRUE(ParseUtf8Text(std::string(20000, ' ') + "1 x", v));
}

// UTF-8 strings are scanned eight bytes at a time; whatever ends or interrupts a run must be
// found at every offset, with the same result and error code as the wide parser gives.
TEST(JsonParser, Utf8StringRunEndsAtEveryOffset) {
  // Some of these end the string, some are errors inside it, some only need decoding, and the
  // space is an ordinary character that must not stop the run.
  const std::string stoppers[] = {"\"", "\\n", "\\u00e9", "\x01", "\t", "\x1F", "\xC3\xA9", "\xFF", " "};
  for (const std::string& stop : stoppers) {
    // Offsets 0 to 19 cover two full groups of eight bytes and part of a third.
    for (size_t at = 0; at < 20; ++at) {
      // The filler after the stopper shrinks as the filler before it grows, so the value keeps its
      // length while the stopper moves. The key grows too, which also tests runs in keys.
      const std::string text = "{\"k" + std::string(at, 'k') + "\":\"" + std::string(at, 'a') + stop +
                               std::string(19 - at, 'b') + "\"}";
      Value utf8, wide;
      ParsingBuilder builder(&utf8);
      Parser parser(&builder);
      bool utf8Ok = false;
      try {
        // Success needs both: all bytes consumed and a complete root. An early closing quote, for
        // instance, leaves bytes that don't fit the grammar.
        utf8Ok = parser.PutUtf8Chars(text.data(), text.size()) == text.size() && parser.IsDone();
      } catch (const Exception&) {
      }
      bool wideOk = false;
      // This call also fills wide and wideOk, which the checks below depend on.
      EXPECT_EQ(parser.GetErrorCode(), ParseCode(cmn::Utf8ToWide(text), &wide, &wideOk)) << text;
      EXPECT_EQ(utf8Ok, wideOk) << text;
      if (utf8Ok) {
        EXPECT_EQ(utf8.ToString(), wide.ToString()) << text;
      }
    }
  }
}

// Gives each file test its own temporary folder; Write returns the wide path that ParseFile takes.
class JsonParserFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }
  std::wstring Write(const std::string& name, const std::string& bytes) {
    folder_.Write(name, bytes);
    return cmn::Utf8ToWide(folder_.File(name));
  }
  testing_support::TempFolder folder_;
  // Must stay declared after folder_, because members are initialised in declaration order and
  // this one reads the folder's path.
  const std::string dir_ = folder_.path();
};

TEST_F(JsonParserFiles, ParseFile) {
  Value v;
  EXPECT_FALSE(ParseFile(Write("empty.json", ""), v));
  EXPECT_FALSE(ParseFile(cmn::Utf8ToWide(dir_ + "/missing.json"), v));
  ASSERT_TRUE(ParseFile(Write("bom.json", "\xEF\xBB\xBF{\"k\":\"\xC3\xA9\"}"), v));
  EXPECT_EQ(v[L"k"].GetWString(), L"\xE9");
  EXPECT_FALSE(ParseFile(Write("bad.json", "{\"k\":}"), v));
}

TEST_F(JsonParserFiles, JsonfmtTool) {
  // JSONFMT names the program to run; without it, the one beside the test binary is used.
  const char* tool = std::getenv("JSONFMT");
  std::string exe = tool ? tool : "";
  if (exe.empty()) {
    char self[4096];
    // readlink adds no terminator, so one byte is held back for the zero written below.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    exe = (std::filesystem::path(self).parent_path() / "jsonfmt").string();
  }
  if (!std::filesystem::exists(exe)) GTEST_SKIP() << "jsonfmt not built";
  auto run = [&](const std::string& input) {
    Write("in.json", input);
    // Quoted: the temporary folder follows TMPDIR, which may hold spaces or quotes.
    const auto quote = [](const std::string& text) {
      std::string out = "'";
      // Inside single quotes the shell can't escape a quote, so it closes the string, adds an
      // escaped quote and opens it again: a'b becomes 'a'\''b'.
      for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
      return out + "'";
    };
    const std::string cmd = quote(exe) + " < " + quote(dir_ + "/in.json") + " > " + quote(dir_ + "/out.txt");
    // The exit status is not examined; the checks rest on standard output, where the error
    // messages are expected too.
    std::system(cmd.c_str());
    std::ifstream in(dir_ + "/out.txt", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(run(" { \"b\" : [1, 2.50, \"\\u00e9\"], \"a\" : null } "),
            "{\"a\":null,\"b\":[1,2.5,\"\xC3\xA9\"]}\n");
  EXPECT_EQ(run("[1 2]"), "error 4: comma or right square bracket expected\n");
  // 600 open brackets exceed the limit of 512, so the depth error comes before the missing closing
  // brackets can matter.
  EXPECT_EQ(run(std::string(600, '[')), "error 21: nesting too deep\n");
}

}  // namespace
}  // namespace JSON
