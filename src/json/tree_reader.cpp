#include "tree_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/string_utils.h"
#include "decimal_real.h"
#include "json/parser.h"
#include "members.h"

namespace JSON {

namespace {

constexpr uint64_t kInt64Max = 9223372036854775807ull;
constexpr uint64_t kInt64MaxDiv10 = 922337203685477580ull;

inline bool IsSpace(unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
inline bool IsDigit(unsigned char c) { return static_cast<unsigned>(c - '0') < 10; }
inline bool EndsRun(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

// The first '"', '\\' or control byte from p, or end; ascii is cleared when a byte from 0x80 up
// comes before it.
inline const unsigned char* ScanRun(const unsigned char* p, const unsigned char* end, bool& ascii) {
  unsigned high = 0;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i control = _mm_set1_epi8(0x1F);
  while (end - p >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                                     _mm_cmpeq_epi8(_mm_max_epu8(x, control), control));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    const unsigned top = static_cast<unsigned>(_mm_movemask_epi8(x));
    if (mask) {
      const unsigned at = static_cast<unsigned>(__builtin_ctz(mask));
      high |= top & ((1u << at) - 1);
      ascii = ascii && high == 0;
      return p + at;
    }
    high |= top;
    p += 16;
  }
#endif
  while (p < end && !EndsRun(*p)) high |= *p++ & 0x80;
  ascii = ascii && high == 0;
  return p;
}

#if defined(__SSE2__)
// Sixteen ASCII bytes at in widened to sixteen characters at o.
inline void Widen16(const unsigned char* in, wchar_t* o) {
  static_assert(sizeof(wchar_t) == 4);
  const __m128i zero = _mm_setzero_si128();
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i lo = _mm_unpacklo_epi8(x, zero);
  const __m128i hi = _mm_unpackhi_epi8(x, zero);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi16(lo, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 4), _mm_unpackhi_epi16(lo, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpacklo_epi16(hi, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 12), _mm_unpackhi_epi16(hi, zero));
}
#endif

// Plain bytes of a string as Utf8ToWide reads them, into room for n characters at o; ASCII is
// widened without the decoder. Returns the end of what was written.
inline wchar_t* WidenRun(const unsigned char* run, size_t n, bool ascii, wchar_t* o) {
  if (!ascii) return cmn::DecodeUtf8(std::string_view(reinterpret_cast<const char*>(run), n), o);
  size_t k = 0;
#if defined(__SSE2__)
  for (; n - k >= 16; k += 16) Widen16(run + k, o + k);
#endif
  for (; k < n; ++k) o[k] = static_cast<wchar_t>(run[k]);
  return o + n;
}

// The ASCII run of n bytes at run widened in whole blocks of 16: reads up to 15 bytes past the
// run and writes up to 15 characters past n, so both must have that room.
inline wchar_t* WidenAsciiBlocks(const unsigned char* run, size_t n, wchar_t* o) {
#if defined(__SSE2__)
  for (size_t k = 0; k < n; k += 16) Widen16(run + k, o + k);
  return o + n;
#else
  return WidenRun(run, n, true, o);
#endif
}

// The value of a hex digit, or all bits set (so above 0xFFFF in any combination) for another byte.
constexpr auto kHex = [] {
  std::array<uint32_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = 0xFFFFFFFF;
  for (int c = '0'; c <= '9'; ++c) t[c] = c - '0';
  for (int c = 'A'; c <= 'F'; ++c) t[c] = c - 'A' + 10;
  for (int c = 'a'; c <= 'f'; ++c) t[c] = c - 'a' + 10;
  return t;
}();

constexpr uint32_t kUnicodeEscape = 0xFFFFFFFF;
constexpr auto kEscapes = [] {
  std::array<uint32_t, 256> t{};
  t['b'] = 0x08;
  t['f'] = 0x0C;
  t['n'] = 0x0A;
  t['r'] = 0x0D;
  t['t'] = 0x09;
  t['"'] = '"';
  t['/'] = '/';
  t['\\'] = '\\';
  t['u'] = kUnicodeEscape;
  return t;
}();

}  // namespace

TreeReader::TreeReader() : chars_(new wchar_t[kFirstChars]), charsCapacity_(kFirstChars) {
  pending_.reserve(256);
  spans_.reserve(64);
}

bool TreeReader::Read(std::string_view text, Value& target) {
  // Scratch that a large text grew is given back after it, whichever way the read ends.
  struct Trim {
    TreeReader& reader;
    ~Trim() { reader.TrimScratch(); }
  } trim{*this};
  begin_ = p_ = reinterpret_cast<const unsigned char*>(text.data());
  end_ = p_ + text.size();
  if (text.size() >= 3 && p_[0] == 0xEF && p_[1] == 0xBB && p_[2] == 0xBF) p_ += 3;
  pending_.clear();
  spans_.clear();
  charsUsed_ = 0;
  target.Clear();
  SkipSpace();
  if (p_ == end_) return false;
  const unsigned char c = *p_;
  if (c == '[' || c == '{') return ReadValue(target, 0);
  if (!ReadScalar(target)) return false;
  // The parser stops after the first complete value; a number needs its end first.
  if (target.GetType() == ValueType::Integer || target.GetType() == ValueType::Real)
    return p_ == end_ || IsSpace(*p_);
  return true;
}

void TreeReader::TrimScratch() noexcept {
  if (pending_.capacity() * sizeof(Value) > kKeptScratchBytes) std::vector<Value>().swap(pending_);
  if (spans_.capacity() * sizeof(KeySpan) > kKeptScratchBytes) std::vector<KeySpan>().swap(spans_);
  if (charsCapacity_ * sizeof(wchar_t) > kKeptScratchBytes) {
    chars_.reset(new (std::nothrow) wchar_t[kFirstChars]);
    charsCapacity_ = chars_ ? kFirstChars : 0;
  }
}

bool TreeReader::ReadValue(Value& out, size_t depth) {
  const unsigned char c = *p_;
  if (c == '[') return ReadArray(out, depth + 1);
  if (c == '{') return ReadObject(out, depth + 1);
  return ReadScalar(out);
}

bool TreeReader::ReadScalar(Value& out) {
  const unsigned char c = *p_;
  if (c == '"') {
    const unsigned char* const run = ++p_;
    bool ascii = true;
    const unsigned char* const stop = ScanRun(p_, end_, ascii);
    // Plain ASCII up to the closing quote (most strings) is widened straight into the value.
    if (ascii && stop != end_ && *stop == '"') {
      p_ = stop + 1;
      new (&out.text_) std::wstring(run, stop);
      out.type_ = ValueType::String;
      return true;
    }
    size_t count;
    if (!ReadString(count)) return false;
    new (&out.text_) std::wstring(chars_.get() + charsUsed_, count);
    out.type_ = ValueType::String;
    return true;
  }
  if (c == '-' || IsDigit(c)) return ReadNumber(out);
  return ReadLiteral(out);
}

// An element or member value, then what follows it: `more` while a ',' follows, false unless
// a ',' or `close` follows.
bool TreeReader::ReadItem(size_t depth, char close, bool& more) {
  if (p_ == end_) return false;
  if (--itemsToStopCheck_ == 0) {
    itemsToStopCheck_ = kItemsPerStopCheck;
    if (stop_ && stop_->load(std::memory_order_relaxed)) return false;
  }
  const unsigned char c = *p_;
  if (c == '[' || c == '{') {
    Value child;
    if (!ReadValue(child, depth)) return false;
    pending_.push_back(std::move(child));
  } else {
    pending_.emplace_back();
    if (!ReadScalar(pending_.back())) return false;
  }
  SkipSpace();
  if (p_ == end_) return false;
  more = *p_ == ',';
  if (!more) return *p_ == close;
  ++p_;
  SkipSpace();
  return true;
}

bool TreeReader::ReadArray(Value& out, size_t depth) {
  if (depth > kMaxNestingDepth) return false;
  ++p_;
  const size_t first = pending_.size();
  SkipSpace();
  if (p_ == end_) return false;
  if (*p_ != ']') {
    for (bool more = true; more;)
      if (!ReadItem(depth, ']', more)) return false;
  }
  ++p_;
  const size_t n = pending_.size() - first;
  out.Become(ValueType::Array);
  out.elements_.reserve(n);
  for (size_t i = 0; i < n; ++i) out.elements_.emplace_back().RelocateFrom(pending_[first + i]);
  pending_.resize(first);
  return true;
}

bool TreeReader::ReadObject(Value& out, size_t depth) {
  if (depth > kMaxNestingDepth) return false;
  ++p_;
  const size_t first = pending_.size();
  const size_t firstSpan = spans_.size();
  const size_t keysAt = charsUsed_;
  SkipSpace();
  if (p_ == end_) return false;
  if (*p_ != '}') {
    for (bool more = true; more;) {
      if (p_ == end_ || *p_ != '"') return false;
      const unsigned char* const key = ++p_;
      bool ascii = true;
      const unsigned char* const stop = ScanRun(key, end_, ascii);
      if (ascii && stop != end_ && *stop == '"') {
        // Plain ASCII (most keys) stays where it is in the text until the object is made.
        spans_.push_back({static_cast<size_t>(key - begin_), static_cast<size_t>(stop - key), true});
        p_ = stop + 1;
      } else {
        size_t count;
        if (!ReadString(count)) return false;
        spans_.push_back({charsUsed_, count, false});
        charsUsed_ += count;
      }
      SkipSpace();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      SkipSpace();
      if (!ReadItem(depth, '}', more)) return false;
    }
  }
  ++p_;
  const size_t n = pending_.size() - first;
  out.Become(ValueType::Object);
  if (n > 0) {
    out.items_ = Members::FromParsed(
        n,
        [&](size_t i) {
          const KeySpan& span = spans_[firstSpan + i];
          if (span.inText) return ParsedKey{nullptr, begin_ + span.start, span.length};
          return ParsedKey{chars_.get() + span.start, nullptr, span.length};
        },
        [&](size_t i) -> Value& { return pending_[first + i]; });
  }
  pending_.resize(first);
  spans_.resize(firstSpan);
  charsUsed_ = keysAt;
  return true;
}

wchar_t* TreeReader::Grow(wchar_t* o, size_t n) {
  const size_t used = static_cast<size_t>(o - chars_.get());
  const size_t capacity = std::max(charsCapacity_ * 2, used + n);
  std::unique_ptr<wchar_t[]> grown(new wchar_t[capacity]);
  if (used) std::memcpy(grown.get(), chars_.get(), used * sizeof(wchar_t));
  chars_ = std::move(grown);
  charsCapacity_ = capacity;
  return chars_.get() + used;
}

// After the opening quote; decodes as the parser does: runs as Utf8ToWide reads them, escapes,
// \u pairs joined and a lone surrogate as U+FFFD. The count characters are left in the scratch
// from charsUsed_ on.
bool TreeReader::ReadString(size_t& count) {
  uint32_t lead = 0;  // a \u lead unit waiting for its trail unit
  wchar_t* o = Room(chars_.get() + charsUsed_, 0);
  for (;;) {
    const unsigned char* run = p_;
    bool ascii = true;
    p_ = ScanRun(p_, end_, ascii);
    if (p_ != run) {
      const size_t n = static_cast<size_t>(p_ - run);
      o = Room(o, n + 16);
      if (lead) {
        *o++ = static_cast<wchar_t>(0xFFFD);
        lead = 0;
      }
      // Short runs between escapes are common: whole blocks while the text goes on far enough.
      if (ascii && static_cast<size_t>(end_ - run) >= n + 15)
        o = WidenAsciiBlocks(run, n, o);
      else
        o = WidenRun(run, n, ascii, o);
    }
    if (p_ == end_) return false;
    const unsigned char c = *p_++;
    o = Room(o, 2);
    if (c == '"') {
      if (lead) *o++ = static_cast<wchar_t>(0xFFFD);
      count = static_cast<size_t>(o - chars_.get()) - charsUsed_;
      return true;
    }
    if (c != '\\' || p_ == end_) return false;
    // The character of a one-letter escape, kUnicodeEscape for \u, 0 for none; by table, as the
    // letters follow each other at random.
    uint32_t ch = kEscapes[*p_++];
    if (ch == kUnicodeEscape) {
      if (end_ - p_ < 4) return false;
      const uint32_t unit = (kHex[p_[0]] << 12) | (kHex[p_[1]] << 8) | (kHex[p_[2]] << 4) | kHex[p_[3]];
      if (unit > 0xFFFF) return false;
      p_ += 4;
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (lead) *o++ = static_cast<wchar_t>(0xFFFD);
        lead = unit;
        continue;
      }
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        *o++ = static_cast<wchar_t>(lead ? 0x10000 + ((lead - 0xD800) << 10) + (unit - 0xDC00) : 0xFFFD);
        lead = 0;
        continue;
      }
      ch = unit;
    } else if (ch == 0) {
      return false;
    }
    if (lead) {
      *o++ = static_cast<wchar_t>(0xFFFD);
      lead = 0;
    }
    *o++ = static_cast<wchar_t>(ch);
  }
}

constexpr uint64_t kTens[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Up to eighteen digits from p into value, which they cannot overflow. Eight bytes at a time
// while eight are in the text: the digits that lead them are counted and converted at once.
inline const unsigned char* UncheckedDigits(const unsigned char* p, const unsigned char* end,
                                            uint64_t& value) {
  const unsigned char* const last = p + std::min<ptrdiff_t>(end - p, 18);
  uint64_t v = value;
  while (end - p >= 8) {
    uint64_t block;
    std::memcpy(&block, p, 8);
    // A byte of other is non-zero where block holds no digit.
    const uint64_t other =
        ((block & 0xF0F0F0F0F0F0F0F0ull) | (((block + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) ^
        0x3333333333333333ull;
    size_t k = other ? static_cast<size_t>(__builtin_ctzll(other)) / 8 : 8;
    k = std::min<size_t>(k, static_cast<size_t>(last - p));
    if (k == 0) break;
    // The k digits moved to the top bytes; the bytes below them read as leading zeros.
    block = (block - 0x3030303030303030ull) << (8 * (8 - k));
    block = block * 10 + (block >> 8);
    block = (((block & 0x000000FF000000FFull) * 0x000F424000000064ull) +
             (((block >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >>
            32;
    v = v * kTens[k] + static_cast<uint32_t>(block);
    p += k;
    if (k < 8) {
      value = v;
      return p;
    }
  }
  while (p < last && IsDigit(*p)) v = v * 10 + (*p++ - '0');
  value = v;
  return p;
}

// The grammar and the overflow bounds of the parser; the value by the same rule.
bool TreeReader::ReadNumber(Value& out) {
  const unsigned char* p = p_;
  const unsigned char* const end = end_;
  const unsigned char* const start = p;
  const bool negative = *p == '-';
  if (negative && ++p == end) return false;
  uint64_t mantissa = 0;
  if (*p == '0') {
    ++p;
  } else if (IsDigit(*p)) {
    p = UncheckedDigits(p, end, mantissa);
    const uint64_t limit = negative ? kInt64Max + 1 : kInt64Max;
    while (p < end && IsDigit(*p)) {
      const uint64_t d = *p - '0';
      if (mantissa > kInt64MaxDiv10 || mantissa * 10 + d > limit) return false;
      mantissa = mantissa * 10 + d;
      ++p;
    }
  } else {
    return false;
  }
  uint64_t fraction = 0;
  int64_t fractionDigits = 0;
  if (p < end && *p == '.') {
    const unsigned char* const digits = ++p;
    p = UncheckedDigits(p, end, fraction);
    while (p < end && IsDigit(*p)) {
      const uint64_t d = *p - '0';
      if (fraction > kInt64MaxDiv10 || fraction * 10 + d > kInt64Max) return false;
      fraction = fraction * 10 + d;
      ++p;
    }
    fractionDigits = p - digits;
    if (fractionDigits == 0) return false;
  }
  const unsigned char* const digitsEnd = p;
  uint64_t exponent = 0;
  bool exponentNegative = false;
  bool hasExponent = false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    hasExponent = true;
    if (++p < end && (*p == '+' || *p == '-')) exponentNegative = *p++ == '-';
    const unsigned char* const digits = p;
    while (p < end && IsDigit(*p)) {
      const uint64_t d = *p - '0';
      if (exponent > kInt64MaxDiv10 || exponent * 10 + d > kInt64Max) return false;
      exponent = exponent * 10 + d;
      ++p;
    }
    if (p == digits) return false;
  }
  p_ = p;
  if (fractionDigits == 0 && !hasExponent) {
    out.type_ = ValueType::Integer;
    out.num_.integer = static_cast<int64_t>(negative ? 0 - mantissa : mantissa);
    return true;
  }
  const detail::DecimalParts parts{
      negative, mantissa, fraction, fractionDigits, static_cast<int64_t>(exponent), exponentNegative};
  double value;
  if (!detail::QuickReal(parts, value)) {
    numberText_.assign(reinterpret_cast<const char*>(start), static_cast<size_t>(digitsEnd - start));
    if (!detail::ExactReal(parts, numberText_, value)) return false;
  }
  out.type_ = ValueType::Real;
  out.num_.real = value;
  return true;
}

bool TreeReader::ReadLiteral(Value& out) {
  const size_t left = static_cast<size_t>(end_ - p_);
  int32_t code;
  size_t n;
  if (left >= 4 && std::memcmp(p_, "true", 4) == 0) {
    code = LiteralTrue;
    n = 4;
  } else if (left >= 5 && std::memcmp(p_, "false", 5) == 0) {
    code = LiteralFalse;
    n = 5;
  } else if (left >= 4 && std::memcmp(p_, "null", 4) == 0) {
    code = LiteralNull;
    n = 4;
  } else {
    return false;
  }
  p_ += n;
  out.type_ = ValueType::Literal;
  out.literal_ = code;
  return true;
}

}  // namespace JSON
