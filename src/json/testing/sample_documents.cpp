/*
 * Generates large JSON texts from a seeded random engine, so that a seed fixes the whole document.
 * ArrayDocument owns the engine and the output and keeps calling an item writer until the size is
 * reached; the two public generators supply that writer, built on AppendNumber or AppendString.
 * The order of the draws is part of the result: adding, removing or moving one changes the
 * documents, and any hash recorded for them.
 */
#include "json_testing/sample_documents.h"

#include <charconv>
#include <cstring>
#include <random>

namespace JsonTest {

namespace {

void AppendNumber(std::string& out, std::mt19937_64& rng) {
  // The longest form is the last one, 6 + 1 + 18 = 25 characters, so to_chars has room in each
  // case.
  char buf[40];
  const uint64_t r = rng();
  char* end = buf;
  switch (r % 6) {
    case 0:  // small integers
      end = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(rng() % 2000) - 1000).ptr;
      break;
    case 1:  // integers up to the full 64-bit range
      // The right shift by 0 to 63 spreads the magnitudes: a shift of 60, for example, leaves only
      // -8 to 7.
      end = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(rng()) >> (rng() % 64)).ptr;
      break;
    case 2: {  // reals with a few decimals
      const int64_t cents = static_cast<int64_t>(rng() % 2000000) - 1000000;
      end = std::to_chars(buf, buf + sizeof buf, static_cast<double>(cents) / 100.0).ptr;
      break;
    }
    case 3: {  // arbitrary finite doubles, shortest round-trip text (an integer form could overflow)
      double d;
      uint64_t bits = rng();
      std::memcpy(&d, &bits, sizeof d);
      // NaN is not equal to itself, and infinity minus itself is NaN, so both fail here and become
      // 0.5; JSON has no way to write them.
      if (!(d == d) || d - d != 0.0) d = 0.5;
      end = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific).ptr;
      break;
    }
    case 4: {  // exponent forms
      // From 0 to 99.999 in steps of 0.001, which the general format writes without an exponent,
      // so the one added below is the only one.
      const double mantissa = static_cast<double>(rng() % 100000) / 1000.0;
      const int exponent = static_cast<int>(rng() % 80) - 40;
      end = std::to_chars(buf, buf + sizeof buf, mantissa, std::chars_format::general).ptr;
      *end++ = 'e';
      end = std::to_chars(end, buf + sizeof buf, exponent).ptr;
      break;
    }
    default: {  // long reals (more digits than a double holds, within the parser's 18 fraction digits)
      end = std::to_chars(buf, buf + sizeof buf, rng() % 1000000).ptr;
      *end++ = '.';
      end = std::to_chars(end, buf + sizeof buf, rng() % 1000000000000000000ull).ptr;
      break;
    }
  }
  out.append(buf, end);
}

// One string of plain text, non-ASCII characters and escapes.
void AppendString(std::string& out, std::mt19937_64& rng, size_t length) {
  // The pieces are JSON source, already escaped, and are added whole, so no escape or UTF-8
  // sequence is cut. A string can therefore run past the requested length by part of a piece;
  // length 0 gives an empty one.
  static const char* const kPieces[] = {
      "Gate North ",
      "operator ",
      "\\\"quoted\\\" ",
      "C:\\\\Program Files\\\\",
      "line\\nbreak ",
      "tab\\tstop ",
      "http:\\/\\/host\\/path ",
      "\\u00e9t\\u00E9 ",
      "\\ud83d\\ude00 ",
      "Büro Müller ",
      "Склад 3 — вход ",
      "受付カウンター ",
      "😀 ",
      "\\u0001\\u001F ",
      "plain ascii text here ",
      "\\b\\f\\r ",
      "Ωmega ",
  };
  out.push_back('"');
  const size_t start = out.size();
  while (out.size() - start < length) out += kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])];
  out.push_back('"');
}

// A top-level array of the items appendItem writes, until the document reaches bytes.
template <typename AppendItem>
std::string ArrayDocument(size_t bytes, uint64_t seed, AppendItem appendItem) {
  std::mt19937_64 rng(seed);
  std::string out;
  out.reserve(bytes + 1024);
  out.push_back('[');
  // The size is tested only between items, so the text is always closed properly and may end
  // somewhat past bytes. With bytes 0 or 1 the result is [].
  while (out.size() < bytes) {
    if (out.size() > 1) out.push_back(',');
    appendItem(out, rng);
  }
  out.push_back(']');
  return out;
}

}  // namespace

std::string NumbersDocument(size_t bytes, uint64_t seed) {
  return ArrayDocument(bytes, seed, [](std::string& out, std::mt19937_64& rng) {
    out.push_back('[');
    for (int i = 0; i < 16; ++i) {
      if (i) out.push_back(',');
      AppendNumber(out, rng);
    }
    out.push_back(']');
  });
}

std::string EscapedStringsDocument(size_t bytes, uint64_t seed) {
  return ArrayDocument(bytes, seed, [](std::string& out, std::mt19937_64& rng) {
    out.push_back('{');
    const int members = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < members; ++i) {
      if (i) out.push_back(',');
      // Keys ask for 4 to 15 bytes, so none is empty; values ask for 0 to 159.
      AppendString(out, rng, 4 + rng() % 12);
      out.push_back(':');
      AppendString(out, rng, rng() % 160);
    }
    out.push_back('}');
  });
}

// To hash data in pieces, pass the result for one piece as the hash of the next; size 0 returns
// hash unchanged.
uint64_t Fnv1a(const void* data, size_t size, uint64_t hash) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  // Xor comes before the multiplication, as FNV-1a requires, and the product wraps modulo 2^64.
  for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 0x100000001B3ull;
  return hash;
}

}  // namespace JsonTest
