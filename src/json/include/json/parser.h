#pragma once

// The character-driven JSON parser: fed one character (or one run of characters) at a time, it
// keeps all its state between calls and reports what it recognises to a callback.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Parse {

class IGenericCharParser {
 public:
  virtual ~IGenericCharParser() = default;
  virtual void Reset() = 0;
  // True while no error is recorded.
  virtual bool PutChar(uint32_t c) = 0;
  // Feeds the end-of-text character 0.
  virtual bool PutEnd() = 0;
  virtual bool HasError() const = 0;
  virtual bool IsDone() const = 0;
  // Feeds characters until they are used up, an error is recorded or a complete value has been
  // read (at most one character when the value was complete already). Returns the count used.
  virtual size_t PutChars(const wchar_t* text, size_t count);
};

}  // namespace Parse

namespace JSON {

// Parser error codes; ErrorText gives their texts.
enum ParserError : int32_t {
  ErrNone = 0,
  ErrValueExpected = 1,
  ErrEndStreamChars = 2,
  ErrSquareBrackets = 3,
  ErrCommaOrBracketExpected = 4,
  ErrCurlyBraces = 5,
  ErrKeyExpected = 6,
  ErrColonExpected = 7,
  ErrCommaOrBraceExpected = 8,
  ErrStringChar = 9,
  ErrEscape = 10,
  ErrDigitExpected = 11,
  ErrIntegerOverflow = 12,
  ErrFractionOverflow = 13,
  ErrExponentOverflow = 14,
  ErrNumberSyntax = 15,
  ErrComma = 16,
  ErrLiteral = 17,
  ErrExtraBrace = 18,
  ErrUnclosedString = 19,
  ErrUnclosedContainer = 20,
  ErrNestingTooDeep = 21,
  ErrMalformedExponent = 22,
  ErrRealOutOfRange = 23,
};

constexpr size_t kMaxNestingDepth = 512;

// The text of a parser error code; "unidentified parser error" outside 0 to 23.
const char* ParserErrorText(int32_t code);

class IParserCallback {
 public:
  virtual ~IParserCallback() = default;
  virtual void Reset() = 0;
  virtual void OnError(int32_t code) = 0;
  virtual void OnObjectBegin() = 0;
  virtual void OnObjectNextMember() = 0;
  virtual void OnObjectEnd() = 0;
  virtual void OnArrayBegin() = 0;
  virtual void OnArrayNextElement() = 0;
  virtual void OnArrayEnd() = 0;
  virtual void OnKeyBegin() = 0;
  virtual void OnKeyChar(uint32_t c) = 0;
  virtual void OnKeyEnd() = 0;
  virtual void OnStringBegin() = 0;
  virtual void OnStringChar(uint32_t c) = 0;
  virtual void OnStringEnd() = 0;
  virtual void OnLiteral(int32_t code) = 0;
  virtual void OnInteger(int64_t value) = 0;
  virtual void OnReal(double value) = 0;
  // A run of plain characters; the defaults report them one by one.
  virtual void OnKeyChars(const wchar_t* text, size_t count);
  virtual void OnStringChars(const wchar_t* text, size_t count);
  // A run of plain UTF-8 bytes, whole characters only (a bad byte reads as '?'); the defaults
  // decode it and pass it on as wide characters.
  virtual void OnKeyUtf8(const char* text, size_t count);
  virtual void OnStringUtf8(const char* text, size_t count);
};

class IParser : public Parse::IGenericCharParser {
 public:
  virtual void SetCallback(IParserCallback* callback) = 0;
  virtual IParserCallback* GetCallback() const = 0;
  virtual int32_t GetErrorCode() const = 0;
};

class Parser final : public IParser {
 public:
  explicit Parser(IParserCallback* callback = nullptr);

  void Reset() override;
  bool PutChar(uint32_t c) override;
  bool PutEnd() override { return PutChar(0); }
  bool HasError() const override { return error_ != 0; }
  bool IsDone() const override { return state_ == Done; }
  size_t PutChars(const wchar_t* text, size_t count) override;
  // As PutChars, for UTF-8 bytes read as Utf8ToWide reads them; the block must not end inside a
  // character.
  size_t PutUtf8Chars(const char* text, size_t count);
  void SetCallback(IParserCallback* callback) override;
  IParserCallback* GetCallback() const override { return callback_; }
  int32_t GetErrorCode() const override { return error_; }

  // Feeds text up to its first NUL; true as soon as a complete value was read. With finish, the
  // end of text is fed too and the value must then be complete. Exceptions give false.
  static bool ParseText(Parse::IGenericCharParser& parser, const std::wstring& text, bool finish);

 private:
  enum State : uint8_t {
    Start,
    ExpectValue,
    ArrayFirst,
    ArrayNext,
    ObjectKey,
    ObjectColon,
    ObjectNext,
    InString,
    Escape,
    UnicodeEscape,
    LiteralFalse,
    LiteralNull,
    LiteralTrue,
    NumberMinus,
    NumberZero,
    NumberInteger,
    NumberFraction,
    NumberExponent,
    Done,
  };
  enum Container : uint8_t { InObject = 1, InArray = 2 };
  struct Entry {
    uint32_t kind;
    uint32_t count;
  };

  void Fail(int32_t code);
  bool Push(uint32_t kind);
  void ValueComplete();
  bool Pop(uint32_t kind);
  bool ReportNumber();
  bool NumberEnd(wchar_t c);
  void AddChar(uint32_t c);
  void AppendDigits(const wchar_t* first, const wchar_t* last);
  void AppendDigits(const char* first, const char* last);
  void FlushSurrogate();
  void AddEscapedUnit(uint32_t unit);
  bool Step(wchar_t c);
  void BeginString(bool key);
  void NextMember();
  void NextElement();
  void EndString();
  template <class Ch>
  size_t PutRun(const Ch* text, size_t count);

  IParserCallback* callback_;
  IParserCallback* sink_;  // the callback, or one that ignores everything
  State state_ = Start;
  bool keyMode_ = false;
  bool negative_ = false;
  bool exponentNegative_ = false;
  bool exponentSigned_ = false;
  int32_t error_ = 0;
  uint32_t literalPos_ = 0;
  uint32_t escape_ = 0;
  uint32_t highSurrogate_ = 0;  // a \u lead unit waiting for its trail unit
  uint64_t mantissa_ = 0;
  int64_t fraction_ = 0;
  int64_t exponent_ = 0;
  int64_t fractionDigits_ = 0;
  int64_t exponentDigits_ = 0;
  std::string numberText_;  // the digits as read, for the correctly rounded real conversion
  std::vector<Entry> stack_;
};

// Returns a new parser, or null when it cannot be made.
Parser* CreateParser(IParserCallback* callback);

}  // namespace JSON

