/*
 * Turns JSON text, fed a character or a block at a time, into callback events for objects, arrays,
 * keys, strings, literals and numbers, without building a tree. Step is the state machine: it
 * classifies one character and moves state_, while a stack of open containers decides what may
 * follow a finished value. PutRun drives the same states over blocks and takes the common runs
 * itself, so a rule changed in one must be changed in the other. State survives between calls, so
 * a text may arrive in pieces. The first error sticks, and nothing more is taken until Reset.
 */
#include "json/parser.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <type_traits>
#include <cmath>
#include <new>
#include <string_view>

#include "base/string_utils.h"
#include "decimal_real.h"
#include "feed_text.h"

namespace Parse {

// Feeds one character at a time for parsers with no faster way. The result counts the character
// that failed or that finished the document, so the caller can tell where reading stopped.
size_t IGenericCharParser::PutChars(const wchar_t* text, size_t count) {
  size_t used = 0;
  while (used < count) {
    const bool ok = PutChar(static_cast<uint32_t>(text[used++]));
    if (!ok || IsDone()) break;
  }
  return used;
}

}  // namespace Parse

namespace JSON {

namespace {

// Indexed by error code, so the order must follow the codes. ParserErrorText takes
// ErrRealOutOfRange as the last index: a new text and its code go in together, and that bound
// moves with them.
const char* const kErrorTexts[] = {
    "no error",
    "value expected",
    "invalid end stream chars",
    "mismatch or unclosed square brackets",
    "comma or right square bracket expected",
    "mismatch or unclosed curly braces",
    "key string expected",
    "colon separator expected",
    "comma or right curly brace expected",
    "invalid character in string",
    "invalid escape sequence in string",
    "number digit expected",
    "integer digits overflow",
    "fractional digits overflow",
    "exponent digits overflow",
    "wrong number syntax",
    "invalid comma character",
    "wrong literal character",
    "misplaced extra brace or bracket",
    "unclosed string",
    "unclosed/missing brace or bracket",
    "nesting too deep",
    "malformed exponent",
    "real number out of range",
};

constexpr uint64_t kInt64Max = 9223372036854775807ull;
// Compared before multiplying by ten. The largest value let through gives at most
// 9223372036854775809 with a 9 added, which still fits 64 unsigned bits, so the second comparison
// sees a true sum and not a wrapped one.
constexpr uint64_t kInt64MaxDiv10 = 922337203685477580ull;
// Character classes of the codes below 0x80; 24 is every code from 0x80 up.
enum Class : uint8_t {
  ClsEnd = 0,
  ClsControl = 1,
  // The order of these values matters: IsSpace tests ClsTab to ClsSpace as a range, and Step
  // refuses ClsControl to ClsCr inside strings, a range that must leave ClsSpace out.
  ClsTab = 2,
  ClsLf = 3,
  ClsCr = 4,
  ClsSpace = 5,
  ClsQuote = 6,
  ClsColon = 7,
  ClsSlash = 8,
  ClsBackslash = 9,
  ClsComma = 10,
  ClsDot = 11,
  ClsPlus = 12,
  ClsMinus = 13,
  ClsLBracket = 14,
  ClsRBracket = 15,
  ClsLBrace = 16,
  ClsRBrace = 17,
  ClsZero = 18,
  ClsDigit = 19,
  ClsHexUpper = 20,
  ClsHexLower = 21,
  ClsLetter = 22,
  ClsOther = 23,
  ClsHigh = 24,
};

struct ClassTable {
  uint8_t c[128];
  // Later assignments override earlier ones: all codes start as ClsOther, 1 to 0x1F become
  // ClsControl, and then tab, line feed and carriage return get classes of their own. Moving the
  // loops below the single entries would wipe those out.
  constexpr ClassTable() : c{} {
    for (int i = 0; i < 128; ++i) c[i] = ClsOther;
    c[0] = ClsEnd;
    for (int i = 1; i < 0x20; ++i) c[i] = ClsControl;
    c['\t'] = ClsTab;
    c['\n'] = ClsLf;
    c['\r'] = ClsCr;
    c[' '] = ClsSpace;
    c['"'] = ClsQuote;
    c[':'] = ClsColon;
    c['/'] = ClsSlash;
    c['\\'] = ClsBackslash;
    c[','] = ClsComma;
    c['.'] = ClsDot;
    c['+'] = ClsPlus;
    c['-'] = ClsMinus;
    c['['] = ClsLBracket;
    c[']'] = ClsRBracket;
    c['{'] = ClsLBrace;
    c['}'] = ClsRBrace;
    c['0'] = ClsZero;
    for (int i = '1'; i <= '9'; ++i) c[i] = ClsDigit;
    for (int i = 'A'; i <= 'F'; ++i) c[i] = ClsHexUpper;
    for (int i = 'a'; i <= 'f'; ++i) c[i] = ClsHexLower;
    for (int i = 'G'; i <= 'Z'; ++i) c[i] = ClsLetter;
    for (int i = 'g'; i <= 'z'; ++i) c[i] = ClsLetter;
  }
};
constexpr ClassTable kClasses;

// The bound keeps codes from 0x80 up from indexing past the 128 entries.
inline uint32_t ClassOf(uint32_t c) { return c < 128 ? kClasses.c[c] : static_cast<uint32_t>(ClsHigh); }
inline bool IsSpace(uint32_t cls) { return cls >= ClsTab && cls <= ClsSpace; }
// One comparison does for both ends because the subtraction is unsigned: '/' (47) minus 48 wraps
// to 4294967295, which is not below 10.
inline bool IsDigit(uint32_t c) { return c - '0' < 10; }

// True when one of eight bytes may be '"', '\\' or below 0x20 (false alarms are possible, misses
// are not), so a string run can skip eight plain bytes at a time.
inline bool MayEndRun(uint64_t x) {
  constexpr uint64_t k01 = 0x0101010101010101ull;
  constexpr uint64_t k80 = 0x8080808080808080ull;
  const uint64_t quote = x ^ (k01 * '"');
  const uint64_t backslash = x ^ (k01 * '\\');
  // Works on all eight bytes at once. A byte equal to the quote becomes 0 after the XOR, and
  // taking 1 from it sets its top bit; a byte such as 0x1F less 0x20 gives 0xFF, again with the
  // top bit set. The "& ~" parts drop bytes whose top bit was set to begin with, so UTF-8 bytes
  // from 0x80 up do not stop a run.
  const uint64_t found =
      ((quote - k01) & ~quote) | ((backslash - k01) & ~backslash) | ((x - k01 * 0x20) & ~x);
  return (found & k80) != 0;
}

// Reports nothing; stands in for a missing callback.
class NullCallback final : public IParserCallback {
 public:
  void Reset() override {}
  void OnError(int32_t) override {}
  void OnObjectBegin() override {}
  void OnObjectNextMember() override {}
  void OnObjectEnd() override {}
  void OnArrayBegin() override {}
  void OnArrayNextElement() override {}
  void OnArrayEnd() override {}
  void OnKeyBegin() override {}
  void OnKeyChar(uint32_t) override {}
  void OnKeyEnd() override {}
  void OnStringBegin() override {}
  void OnStringChar(uint32_t) override {}
  void OnStringEnd() override {}
  void OnLiteral(int32_t) override {}
  void OnInteger(int64_t) override {}
  void OnReal(double) override {}
  // The block forms are overridden too; the inherited ones would walk the text, and decode it
  // first if it is UTF-8, just to drop it.
  void OnKeyChars(const wchar_t*, size_t) override {}
  void OnStringChars(const wchar_t*, size_t) override {}
  void OnKeyUtf8(const char*, size_t) override {}
  void OnStringUtf8(const char*, size_t) override {}
};
// Parsers without a callback share this one object, whose overrides store nothing.
NullCallback gNullCallback;

const char kLiteralFalse[] = "false";
const char kLiteralNull[] = "null";
const char kLiteralTrue[] = "true";

}  // namespace

const char* ParserErrorText(int32_t code) {
  if (code < 0 || code > ErrRealOutOfRange) return "unidentified parser error";
  return kErrorTexts[code];
}

// Splits a block into single characters, so a callback that handles just OnKeyChar still receives
// the whole key.
void IParserCallback::OnKeyChars(const wchar_t* text, size_t count) {
  for (size_t i = 0; i < count; ++i) OnKeyChar(static_cast<uint32_t>(text[i]));
}

void IParserCallback::OnStringChars(const wchar_t* text, size_t count) {
  for (size_t i = 0; i < count; ++i) OnStringChar(static_cast<uint32_t>(text[i]));
}

// Each run is decoded on its own and nothing is carried to the next call, so a block should end
// between characters. The bytes that end a run inside a block are ASCII and cannot occur within a
// multi-byte character.
void IParserCallback::OnKeyUtf8(const char* text, size_t count) {
  const std::wstring wide = cmn::Utf8ToWide(std::string_view(text, count));
  OnKeyChars(wide.data(), wide.size());
}

void IParserCallback::OnStringUtf8(const char* text, size_t count) {
  const std::wstring wide = cmn::Utf8ToWide(std::string_view(text, count));
  OnStringChars(wide.data(), wide.size());
}

// callback_ keeps what the caller gave, null included, while sink_ is never null, so events are
// sent without a check. The reserve lets the first 32 levels of nesting go without a reallocation.
Parser::Parser(IParserCallback* callback) : callback_(callback), sink_(callback ? callback : &gNullCallback) {
  stack_.reserve(32);
}

// The caller owns the result. Null means that the parser or the stack its constructor reserves
// could not be allocated.
Parser* CreateParser(IParserCallback* callback) {
  try {
    return new Parser(callback);
  } catch (...) {
    return nullptr;
  }
}

// Needed before another text, since an error or a finished document stays in force until then. The
// callback is kept and told to reset as well, so that both start afresh together.
void Parser::Reset() {
  state_ = Start;
  keyMode_ = false;
  negative_ = false;
  exponentNegative_ = false;
  exponentSigned_ = false;
  error_ = 0;
  literalPos_ = 0;
  escape_ = 0;
  highSurrogate_ = 0;
  mantissa_ = 0;
  fraction_ = 0;
  exponent_ = 0;
  fractionDigits_ = 0;
  exponentDigits_ = 0;
  numberText_.clear();
  stack_.clear();
  if (callback_) callback_->Reset();
}

// Touches neither the state nor the error: a change in the middle of a text sends the remaining
// events to the new callback.
void Parser::SetCallback(IParserCallback* callback) {
  callback_ = callback;
  sink_ = callback ? callback : &gNullCallback;
}

// A nonzero error_ makes PutChar and PutRun refuse further input. It is set before the callback
// hears of it, and state_ stays as it was.
void Parser::Fail(int32_t code) {
  error_ = code;
  sink_->OnError(code);
}

bool Parser::Push(uint32_t kind) {
  // A bound on depth keeps hostile input from exhausting the stack in the recursive tree code.
  if (stack_.size() >= kMaxNestingDepth) {
    Fail(ErrNestingTooDeep);
    return false;
  }
  stack_.push_back({kind, 0});
  return true;
}

// Run once a value has ended. With no container open the document is finished; otherwise the value
// is counted in its container, which then expects a comma or its closing bracket. Literals,
// strings and containers call it before their closing event, so the state has already moved on
// when the callback runs.
void Parser::ValueComplete() {
  if (stack_.empty()) {
    state_ = Done;
    return;
  }
  Entry& top = stack_.back();
  ++top.count;
  state_ = top.kind == InObject ? ObjectNext : ArrayNext;
}

// kind is the container that the bracket just read would close. On a mismatch the error names the
// one that is open: ']' inside an object gives ErrCurlyBraces.
bool Parser::Pop(uint32_t kind) {
  if (stack_.empty()) {
    Fail(ErrExtraBrace);
    return false;
  }
  const uint32_t top = stack_.back().kind;
  if (top == InObject && kind == InArray) {
    Fail(ErrCurlyBraces);
    return false;
  }
  if (top == InArray && kind == InObject) {
    Fail(ErrSquareBrackets);
    return false;
  }
  // Popped first, so that ValueComplete counts the closed container as a value of its parent: in
  // "[[1]]" the first ']' adds one to the outer array.
  stack_.pop_back();
  ValueComplete();
  return true;
}

// Digits, not values, decide the kind: "1.0" has one fraction digit and "1e5" one exponent digit,
// so both are reported as reals, while "1" is an integer.
bool Parser::ReportNumber() {
  IParserCallback* cb = sink_;
  if (fractionDigits_ == 0 && exponentDigits_ == 0) {
    // Negated as unsigned, because a mantissa of 9223372036854775808, allowed after a minus, has
    // no positive int64_t to negate. Its bits convert to the smallest int64_t.
    const uint64_t bits = negative_ ? 0 - mantissa_ : mantissa_;
    cb->OnInteger(static_cast<int64_t>(bits));
    return true;
  }
  const detail::DecimalParts parts{negative_,           mantissa_, static_cast<uint64_t>(fraction_),
                                   fractionDigits_,     exponent_, exponentNegative_};
  double value;
  // ExactReal runs only when QuickReal declines. It also gets numberText_, which holds the sign,
  // the integer and fraction digits and the dot; the exponent travels in parts alone.
  if (!detail::QuickReal(parts, value) && !detail::ExactReal(parts, numberText_, value)) {
    Fail(ErrRealOutOfRange);
    return false;
  }
  cb->OnReal(value);
  return true;
}

// A number has no closing mark, so the character after it both ends it and does its own work. In
// "[12]" the ']' reports 12, counts it, pops the array and sends OnArrayEnd. A number at the end
// of a text is therefore not reported until a NUL or white space follows.
bool Parser::NumberEnd(wchar_t ch) {
  const uint32_t c = static_cast<uint32_t>(ch);
  const uint32_t cls = ClassOf(c);
  IParserCallback* cb = sink_;
  if (cls == ClsEnd) {
    ValueComplete();
    if (!ReportNumber()) return false;
    if (!stack_.empty()) Fail(ErrUnclosedContainer);
  } else if (IsSpace(cls)) {
    ValueComplete();
    if (!ReportNumber()) return false;
  } else if (cls == ClsComma) {
    // Counted here rather than through ValueComplete, since the comma sets the next state itself.
    // The count must rise before ArrayFirst or ObjectKey is entered, or a bracket right after the
    // comma would pass as an empty container.
    if (!stack_.empty()) ++stack_.back().count;
    if (!ReportNumber()) return false;
    if (stack_.empty()) {
      Fail(ErrComma);
    } else if (stack_.back().kind == InObject) {
      state_ = ObjectKey;
      cb->OnObjectNextMember();
    } else {
      state_ = ArrayFirst;
      cb->OnArrayNextElement();
    }
  } else if (cls == ClsRBracket) {
    if (!stack_.empty()) ++stack_.back().count;
    if (!ReportNumber()) return false;
    if (Pop(InArray)) cb->OnArrayEnd();
  } else if (cls == ClsRBrace) {
    if (!stack_.empty()) ++stack_.back().count;
    if (!ReportNumber()) return false;
    if (Pop(InObject)) cb->OnObjectEnd();
  } else {
    Fail(ErrNumberSyntax);
  }
  return error_ == 0;
}

// Narrowing loses nothing: PutRun passes characters that IsDigit has accepted.
void Parser::AppendDigits(const wchar_t* first, const wchar_t* last) {
  const size_t at = numberText_.size();
  numberText_.resize(at + static_cast<size_t>(last - first));
  char* out = numberText_.data() + at;
  for (const wchar_t* q = first; q < last; ++q) *out++ = static_cast<char>(*q);
}

void Parser::AppendDigits(const char* first, const char* last) {
  numberText_.append(first, static_cast<size_t>(last - first));
}

void Parser::AddChar(uint32_t c) {
  if (keyMode_)
    sink_->OnKeyChar(c);
  else
    sink_->OnStringChar(c);
}

// A lead surrogate waits in highSurrogate_ for its trail, 0 meaning none. Whatever comes instead,
// be it a character, a run or the closing quote, calls this first, so that U+FFFD lands in the
// text before it.
void Parser::FlushSurrogate() {
  if (!highSurrogate_) return;
  highSurrogate_ = 0;
  AddChar(0xFFFD);
}

// A \u code unit: a lead and a trail surrogate make one character; a lone one is U+FFFD.
void Parser::AddEscapedUnit(uint32_t unit) {
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    // Of two leads in a row the first becomes U+FFFD and the second starts waiting.
    FlushSurrogate();
    highSurrogate_ = unit;
  } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
    if (highSurrogate_) {
      const uint32_t c = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00);
      highSurrogate_ = 0;
      AddChar(c);
    } else {
      AddChar(0xFFFD);
    }
  } else {
    FlushSurrogate();
    AddChar(unit);
  }
}

// The transitions that Step and the run loop of PutRun share.
void Parser::BeginString(bool key) {
  keyMode_ = key;
  state_ = InString;
  if (key)
    sink_->OnKeyBegin();
  else
    sink_->OnStringBegin();
}

void Parser::NextMember() {
  state_ = ObjectKey;
  sink_->OnObjectNextMember();
}

void Parser::NextElement() {
  state_ = ArrayFirst;
  sink_->OnArrayNextElement();
}

// The closing quote of a key or a string value.
void Parser::EndString() {
  // A key is not a value, so it leaves the container's count alone and waits for a colon; a string
  // value goes through ValueComplete.
  if (keyMode_) {
    keyMode_ = false;
    state_ = ObjectColon;
    sink_->OnKeyEnd();
  } else {
    ValueComplete();
    sink_->OnStringEnd();
  }
}

bool Parser::PutChar(uint32_t c) {
  if (error_) return false;
  return Step(static_cast<wchar_t>(c));
}

// One character in the current state; returns false once an error is recorded.
bool Parser::Step(wchar_t ch) {
  const uint32_t c = static_cast<uint32_t>(ch);
  const uint32_t cls = ClassOf(c);
  IParserCallback* cb = sink_;
  switch (state_) {
    case Start:
      // Set before the call below, so that Step recurses just once. One leading byte-order mark is
      // dropped, and any other character is read as the start of the value.
      state_ = ExpectValue;
      if (c == 0xFEFF) return true;
      return Step(ch);
    case ArrayFirst:
      if (IsSpace(cls)) return true;
      // ArrayFirst is also the state after a comma, and the count tells the two apart: "[]" closes
      // with 0, while in "[1,]" the count is 1 and the ']' falls through to ErrValueExpected.
      if (cls == ClsRBracket && stack_.back().count == 0) {
        if (Pop(InArray)) cb->OnArrayEnd();
        return error_ == 0;
      }
      [[fallthrough]];
    case ExpectValue:
      switch (cls) {
        case ClsTab:
        case ClsLf:
        case ClsCr:
        case ClsSpace:
          return true;
        case ClsQuote:
          BeginString(false);
          return true;
        case ClsLBracket:
          if (!Push(InArray)) return false;
          state_ = ArrayFirst;
          cb->OnArrayBegin();
          return true;
        case ClsLBrace:
          if (!Push(InObject)) return false;
          state_ = ObjectKey;
          cb->OnObjectBegin();
          return true;
        case ClsMinus:
        case ClsZero:
        case ClsDigit:
          // These still hold the previous number's parts, so all are cleared before the first
          // character is stored.
          mantissa_ = 0;
          fraction_ = 0;
          exponent_ = 0;
          fractionDigits_ = 0;
          exponentDigits_ = 0;
          negative_ = cls == ClsMinus;
          exponentNegative_ = false;
          exponentSigned_ = false;
          numberText_.clear();
          numberText_.push_back(static_cast<char>(c));
          if (cls == ClsMinus) {
            state_ = NumberMinus;
          } else if (cls == ClsZero) {
            state_ = NumberZero;
          } else {
            mantissa_ = c - '0';
            state_ = NumberInteger;
          }
          return true;
        default:
          if (c == 'f' || c == 'n' || c == 't') {
            // The first letter is matched already.
            literalPos_ = 1;
            state_ = c == 'f' ? LiteralFalse : c == 'n' ? LiteralNull : LiteralTrue;
            return true;
          }
          Fail(ErrValueExpected);
          return false;
      }
    case ArrayNext:
      if (IsSpace(cls)) return true;
      if (cls == ClsComma) {
        NextElement();
        return true;
      }
      if (cls == ClsRBracket) {
        if (Pop(InArray)) cb->OnArrayEnd();
        return error_ == 0;
      }
      Fail(ErrCommaOrBracketExpected);
      return false;
    case ObjectKey:
      if (IsSpace(cls)) return true;
      if (cls == ClsQuote) {
        BeginString(true);
        return true;
      }
      // As with arrays, a count above 0 means that a comma came before, so "{"a":1,}" ends in
      // ErrKeyExpected.
      if (cls == ClsRBrace && stack_.back().count == 0) {
        if (Pop(InObject)) cb->OnObjectEnd();
        return error_ == 0;
      }
      Fail(ErrKeyExpected);
      return false;
    case ObjectColon:
      if (IsSpace(cls)) return true;
      if (cls == ClsColon) {
        state_ = ExpectValue;
        return true;
      }
      Fail(ErrColonExpected);
      return false;
    case ObjectNext:
      if (IsSpace(cls)) return true;
      if (cls == ClsComma) {
        NextMember();
        return true;
      }
      if (cls == ClsRBrace) {
        if (Pop(InObject)) cb->OnObjectEnd();
        return error_ == 0;
      }
      Fail(ErrCommaOrBraceExpected);
      return false;
    case InString:
      if (cls == ClsEnd) {
        Fail(ErrUnclosedString);
        return false;
      }
      if (cls >= ClsControl && cls <= ClsCr) {
        Fail(ErrStringChar);
        return false;
      }
      if (cls == ClsQuote) {
        FlushSurrogate();
        EndString();
        return true;
      }
      if (cls == ClsBackslash) {
        // The pending lead surrogate is not flushed here, since this escape may bring its trail.
        state_ = Escape;
        return true;
      }
      FlushSurrogate();
      AddChar(c);
      return true;
    case Escape: {
      uint32_t out;
      switch (c) {
        case 'b':
          out = 0x08;
          break;
        case 'f':
          out = 0x0C;
          break;
        case 'n':
          out = 0x0A;
          break;
        case 'r':
          out = 0x0D;
          break;
        case 't':
          out = 0x09;
          break;
        case '"':
        case '/':
        case '\\':
          out = c;
          break;
        case 'u':
          escape_ = 0;
          // literalPos_ counts the hex digits from here on; it is free because no literal is being
          // read inside a string.
          literalPos_ = 0;
          state_ = UnicodeEscape;
          return true;
        default:
          Fail(ErrEscape);
          return false;
      }
      state_ = InString;
      FlushSurrogate();
      AddChar(out);
      return true;
    }
    case UnicodeEscape: {
      uint32_t digit;
      if (cls == ClsZero || cls == ClsDigit)
        digit = c - '0';
      else if (cls == ClsHexUpper)
        digit = c - 'A' + 10;
      else if (cls == ClsHexLower)
        digit = c - 'a' + 10;
      else {
        Fail(ErrEscape);
        return false;
      }
      escape_ = escape_ * 16 + digit;
      if (++literalPos_ == 4) {
        state_ = InString;
        AddEscapedUnit(escape_);
      }
      return true;
    }
    case LiteralFalse:
    case LiteralNull:
    case LiteralTrue: {
      const char* word = state_ == LiteralFalse  ? kLiteralFalse
                         : state_ == LiteralNull ? kLiteralNull
                                                 : kLiteralTrue;
      if (c != static_cast<unsigned char>(word[literalPos_])) {
        Fail(ErrLiteral);
        return false;
      }
      if (word[++literalPos_] == 0) {
        // Worked out before ValueComplete, which overwrites the state_ that tells the three words
        // apart.
        const int32_t code = state_ == LiteralFalse ? 2 : state_ == LiteralNull ? 1 : 3;  // literal codes
        ValueComplete();
        cb->OnLiteral(code);
      }
      return true;
    }
    case NumberMinus:
      if (cls == ClsZero) {
        numberText_.push_back('0');
        state_ = NumberZero;
        return true;
      }
      if (cls == ClsDigit) {
        numberText_.push_back(static_cast<char>(c));
        mantissa_ = c - '0';
        state_ = NumberInteger;
        return true;
      }
      Fail(ErrDigitExpected);
      return false;
    case NumberZero:
      // Nothing but a dot or an exponent extends a leading 0: in "012" the 1 goes to NumberEnd,
      // which fails with ErrNumberSyntax.
      if (cls == ClsDot) {
        numberText_.push_back('.');
        state_ = NumberFraction;
        return true;
      }
      if (c == 'e' || c == 'E') {
        state_ = NumberExponent;
        return true;
      }
      return NumberEnd(ch);
    case NumberInteger:
      if (cls == ClsZero || cls == ClsDigit) {
        const uint64_t d = c - '0';
        // A minus allows one more: 9223372036854775808 is taken after '-' and refused without it.
        // The limit also binds the integer part of a real, as the digits are checked before any
        // dot or exponent is seen.
        const uint64_t limit = negative_ ? kInt64Max + 1 : kInt64Max;
        if (mantissa_ > kInt64MaxDiv10 || mantissa_ * 10 + d > limit) {
          Fail(ErrIntegerOverflow);
          return false;
        }
        mantissa_ = mantissa_ * 10 + d;
        numberText_.push_back(static_cast<char>(c));
        return true;
      }
      if (cls == ClsDot) {
        numberText_.push_back('.');
        state_ = NumberFraction;
        return true;
      }
      if (c == 'e' || c == 'E') {
        state_ = NumberExponent;
        return true;
      }
      return NumberEnd(ch);
    case NumberFraction:
      if (cls == ClsZero || cls == ClsDigit) {
        const uint64_t d = c - '0';
        const uint64_t f = static_cast<uint64_t>(fraction_);
        if (f > kInt64MaxDiv10 || f * 10 + d > kInt64Max) {
          Fail(ErrFractionOverflow);
          return false;
        }
        fraction_ = static_cast<int64_t>(f * 10 + d);
        // Counts the leading zeros that fraction_ cannot show: "1.05" gives a fraction of 5 with 2
        // digits, where "1.5" gives 5 with 1.
        ++fractionDigits_;
        numberText_.push_back(static_cast<char>(c));
        return true;
      }
      // Refuses "1." and "1.e5".
      if (fractionDigits_ == 0) {
        Fail(ErrDigitExpected);
        return false;
      }
      if (c == 'e' || c == 'E') {
        state_ = NumberExponent;
        return true;
      }
      return NumberEnd(ch);
    case NumberExponent:
      if (cls == ClsPlus || cls == ClsMinus) {
        // One sign, before the first digit.
        if (exponentSigned_ || exponentDigits_ != 0) {
          Fail(ErrMalformedExponent);
          return false;
        }
        // The digit count alone would miss "1e+-5", where the second sign comes before any digit.
        exponentSigned_ = true;
        exponentNegative_ = cls == ClsMinus;
        return true;
      }
      if (cls == ClsZero || cls == ClsDigit) {
        const uint64_t d = c - '0';
        const uint64_t x = static_cast<uint64_t>(exponent_);
        if (x > kInt64MaxDiv10 || x * 10 + d > kInt64Max) {
          Fail(ErrExponentOverflow);
          return false;
        }
        exponent_ = static_cast<int64_t>(x * 10 + d);
        ++exponentDigits_;
        return true;
      }
      // Refuses "1e" and "1e+".
      if (exponentDigits_ == 0) {
        Fail(ErrDigitExpected);
        return false;
      }
      return NumberEnd(ch);
    case Done:
      // After the value, white space and NUL may follow; anything else is an error.
      if (cls == ClsEnd || IsSpace(cls)) return true;
      Fail(ErrEndStreamChars);
      return false;
  }
  return error_ == 0;
}

// The loop of PutChars and PutUtf8Chars: runs of string characters, digits and whole literals
// are taken without a call per character; everything else goes through Step. Bytes from 0x80 up
// outside a string are class 24 whether decoded or not, so a UTF-8 block only needs decoding
// inside strings (and for a leading byte-order mark).
template <class Ch>
size_t Parser::PutRun(const Ch* text, size_t count) {
  if (error_ || count == 0) return 0;
  using Unit = std::make_unsigned_t<Ch>;
  // The loop below stops as soon as the document is done, so what follows is checked here, one
  // character per call.
  if (state_ == Done) {
    Step(static_cast<wchar_t>(static_cast<Unit>(text[0])));
    return 1;
  }
  const Ch* p = text;
  const Ch* const end = text + count;
  if constexpr (sizeof(Ch) == 1) {
    // The UTF-8 form of U+FEFF. Step would see the single byte 0xEF and not the mark, so it is
    // handled before the loop.
    if (state_ == Start && count >= 3 && static_cast<Unit>(p[0]) == 0xEF && static_cast<Unit>(p[1]) == 0xBB &&
        static_cast<Unit>(p[2]) == 0xBF) {
      p += 3;
      state_ = ExpectValue;
    }
  }
  while (p < end) {
    if (state_ == InString) {
      // A run of plain characters goes to the callback in one call.
      const Ch* run = p;
      if constexpr (sizeof(Ch) == 1) {
        while (end - p >= 8) {
          uint64_t block;
          // memcpy reads the eight bytes at any alignment. When the test hits, the loop further
          // down finds the exact byte.
          std::memcpy(&block, p, 8);
          if (MayEndRun(block)) break;
          p += 8;
        }
      }
      while (p < end) {
        const uint32_t c = static_cast<Unit>(*p);
        if (c == '"' || c == '\\' || c < 0x20) break;
        ++p;
      }
      if (p != run) {
        // The run cannot supply an escaped trail, so a waiting lead is settled before the run is
        // sent.
        FlushSurrogate();
        const size_t n = static_cast<size_t>(p - run);
        if constexpr (sizeof(Ch) == 1) {
          if (keyMode_)
            sink_->OnKeyUtf8(run, n);
          else
            sink_->OnStringUtf8(run, n);
        } else {
          if (keyMode_)
            sink_->OnKeyChars(run, n);
          else
            sink_->OnStringChars(run, n);
        }
        // The state stays InString, so a string split over blocks reaches the callback in several
        // pieces between one begin and one end.
        if (p == end) break;
      }
      if (*p == '"') {
        ++p;
        FlushSurrogate();
        EndString();
        if (state_ == Done) break;
        continue;
      }
    } else if (state_ == NumberInteger) {
      // Digits of the integer part, with the same overflow rule as Step.
      const Ch* run = p;
      const uint64_t limit = negative_ ? kInt64Max + 1 : kInt64Max;
      uint64_t m = mantissa_;
      while (p < end && IsDigit(static_cast<Unit>(*p)) && m <= kInt64MaxDiv10) {
        const uint64_t next = m * 10 + static_cast<uint32_t>(static_cast<Unit>(*p) - '0');
        // The digit that would overflow is left in place; Step takes it below and reports
        // ErrIntegerOverflow.
        if (next > limit) break;
        m = next;
        ++p;
      }
      mantissa_ = m;
      AppendDigits(run, p);
      // The block ended within the number. mantissa_ and numberText_ hold what was read, and the
      // next call goes on from there.
      if (p == end) break;
    } else if (state_ == NumberFraction) {
      const Ch* run = p;
      uint64_t f = static_cast<uint64_t>(fraction_);
      while (p < end && IsDigit(static_cast<Unit>(*p)) && f <= kInt64MaxDiv10) {
        const uint64_t next = f * 10 + static_cast<uint32_t>(static_cast<Unit>(*p) - '0');
        if (next > kInt64Max) break;
        f = next;
        ++p;
      }
      fraction_ = static_cast<int64_t>(f);
      // Like Step, counts all the digits taken, leading zeros included.
      fractionDigits_ += p - run;
      AppendDigits(run, p);
      if (p == end) break;
    } else if (state_ == ObjectKey || state_ == ObjectColon || state_ == ObjectNext || state_ == ArrayNext) {
      // The separators of compact text, as Step takes them.
      const uint32_t c = static_cast<Unit>(*p);
      // Just the expected separator is taken here; white space, closing brackets and errors fall
      // through to Step.
      if (state_ == ObjectKey && c == '"') {
        ++p;
        BeginString(true);
        continue;
      }
      if (state_ == ObjectColon && c == ':') {
        ++p;
        state_ = ExpectValue;
        continue;
      }
      if (state_ == ObjectNext && c == ',') {
        ++p;
        NextMember();
        continue;
      }
      if (state_ == ArrayNext && c == ',') {
        ++p;
        NextElement();
        continue;
      }
    } else if (state_ <= ArrayFirst && state_ >= ExpectValue) {
      // The range test on state_ means that ExpectValue and ArrayFirst must stay next to each
      // other in the state enumeration.
      const uint32_t c = static_cast<Unit>(*p);
      if (c == '"') {
        ++p;
        BeginString(false);
        continue;
      }
      // A whole literal in the block.
      if (c == 't' || c == 'f' || c == 'n') {
        const char* word = c == 't' ? kLiteralTrue : c == 'f' ? kLiteralFalse : kLiteralNull;
        const size_t n = c == 'f' ? 5 : 4;
        // A word cut off by the end of the block, or misspelt, leaves p unmoved and goes to Step
        // letter by letter, so an error falls on the letter that differs.
        if (static_cast<size_t>(end - p) >= n) {
          size_t i = 1;
          while (i < n && static_cast<Unit>(p[i]) == static_cast<unsigned char>(word[i])) ++i;
          if (i == n) {
            p += n;
            ValueComplete();
            sink_->OnLiteral(c == 't' ? 3 : c == 'f' ? 2 : 1);
            if (state_ == Done) break;
            continue;
          }
        }
      }
    }
    // The cast through Unit keeps a byte from 0x80 up from being sign-extended. p moves on before
    // the result is known, so the returned count includes a refused character.
    const bool ok = Step(static_cast<wchar_t>(static_cast<Unit>(*p++)));
    if (!ok || state_ == Done) break;
  }
  return static_cast<size_t>(p - text);
}

size_t Parser::PutChars(const wchar_t* text, size_t count) { return PutRun(text, count); }

size_t Parser::PutUtf8Chars(const char* text, size_t count) { return PutRun(text, count); }

bool Parser::ParseText(Parse::IGenericCharParser& parser, const std::wstring& text, bool finish) {
  try {
    // Reading stops at the first NUL. Without one, find gives npos, the largest size_t, and min
    // picks the full size.
    const size_t length = std::min(text.find(L'\0'), text.size());
    // FeedText calls back with a position and gets the number of characters taken from there.
    return FeedText(parser, length, finish,
                    [&](size_t pos) { return parser.PutChars(text.data() + pos, length - pos); });
  } catch (const std::exception&) {
    // A standard exception, from a callback or a failed allocation say, becomes a plain false;
    // other exception types pass through to the caller.
    return false;
  }
}

}  // namespace JSON
