#pragma once
#include <cstdint>
#include <exception>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

// The payload shared by the copies of one ErrInfo.
struct ErrData {
  uint32_t code = 0;
  // 1 = OS error (errno), 3 = text error, 7 = success with an informational text, 0 = not set yet.
  uint32_t type = 0;
  std::wstring text;
  // strerror text of code, kept with a kind-1 error.
  std::wstring systemText;
};

// Result of a fallible operation. An error destroyed without being marked checked writes itself
// to the process log, so a one-off log line is an ErrInfo given a text and dropped unchecked.
class ErrInfo {
 public:
  enum Kind : uint32_t { KindNotSet = 0, KindOs = 1, KindText = 3, KindInfo = 7 };

  // Success without a location.
  ErrInfo() = default;
  ErrInfo(const char* method, const char* file, int line) : method_(method), file_(file), line_(line) {}
  // Copies and moves hand the duty to report to the new value.
  ErrInfo(const ErrInfo& other);
  ErrInfo(ErrInfo&& other) noexcept;
  ErrInfo& operator=(const ErrInfo& other);
  ErrInfo& operator=(ErrInfo&& other) noexcept;
  virtual ~ErrInfo();

  bool IsOk() const { return !payload_ || payload_->type == KindInfo; }
  bool IsChecked() const { return checked_; }
  const std::wstring& GetText() const;
  // errno for kind 1; 0 unless set otherwise.
  uint32_t GetCode() const { return payload_ ? payload_->code : 0; }
  uint32_t GetKind() const { return payload_ ? payload_->type : 0; }
  const char* GetMethod() const { return method_; }
  const char* GetFile() const { return file_; }
  int GetLine() const { return line_; }

  std::wstring ToString() const;
  std::wstring ToStringNoLocation() const;
  // For a person: the text, then the OS error's own text in parentheses ("... (Permission denied)").
  std::wstring ToUserText() const;
  void Print(std::wostream& out, bool withoutLocation) const;

  ErrInfo& SetChecked() {
    checked_ = true;
    return *this;
  }
  // Kind 1: an OS error with its errno; the strerror text is kept beside the text.
  ErrInfo& SetError(uint32_t code, const std::wstring& text);
  ErrInfo& SetError(uint32_t code, const wchar_t* text);
  // Kind 3; the code stays as it was.
  ErrInfo& SetErrorText(const std::wstring& text);
  ErrInfo& SetErrorText(const wchar_t* text);
  ErrInfo& SetErrorText(std::wstring_view text);
  ErrInfo& SetErrorText(const std::string& utf8);
  // Makes the value an error (an unset kind becomes 3) and appends the text as a new line.
  ErrInfo& AddErrorText(const std::wstring& text);
  ErrInfo& AddErrorText(const wchar_t* text);
  // Appends a line without making the value an error; an Ok value stays Ok.
  ErrInfo& AppendText(const std::wstring& text);

 private:
  ErrData& TextPayload();
  ErrData& ErrorPayload();

  std::shared_ptr<ErrData> payload_;
  const char* method_ = nullptr;
  const char* file_ = nullptr;
  int line_ = 0;
  mutable bool checked_ = false;
};

#define ERR_INFO_HERE(method) ErrInfo(method, __FILE__, __LINE__)

// Narrow-message exception of the JSON-over-UDP transport.
class ErrException : public std::exception {
 public:
  explicit ErrException(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};
