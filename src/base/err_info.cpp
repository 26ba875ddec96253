/*
 * Implements an error value that reports itself: an ErrInfo still holding an unchecked error when
 * it dies writes its text form to the process log. Kind, code and texts live in a payload that
 * copies share, while method, file, line and the checked flag belong to each object. Copying or
 * moving passes the duty to report to the new object and marks the source checked, so a failure
 * handed up through several returns gives one line. An object without a payload prints as Ok, and
 * the setters create the payload on first use.
 */
#include "base/err_info.h"

#include <cstring>
#include <sstream>

#include "base/process_log.h"
#include "base/string_utils.h"

namespace {

// strerror_r text with control characters turned into blanks, as the OS part of the text form.
std::wstring OsErrorText(uint32_t code) {
  char buf[512];
  buf[0] = 0;
  // This form of strerror_r returns the text and may leave buf untouched, so the result is read
  // through the returned pointer.
  const char* text = strerror_r(static_cast<int>(code), buf, sizeof(buf));
  std::wstring wide = cmn::Utf8ToWide(text ? text : "");
  for (wchar_t& c : wide) {
    if (c < 32) c = L' ';
  }
  return wide;
}

// The string is never freed, so the reference that GetText returns stays valid even while static
// objects are being destroyed.
const std::wstring& EmptyText() {
  static const std::wstring* empty = new std::wstring;
  return *empty;
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

// The flag is taken over before the source is marked, so an unchecked error stays with the newest
// copy. The source changes although it is const.
ErrInfo::ErrInfo(const ErrInfo& other)
    : payload_(other.payload_),
      method_(other.method_),
      file_(other.file_),
      line_(other.line_),
      checked_(other.checked_) {
  other.checked_ = true;
}

ErrInfo::ErrInfo(ErrInfo&& other) noexcept
    : payload_(std::move(other.payload_)),
      method_(other.method_),
      file_(other.file_),
      line_(other.line_),
      checked_(other.checked_) {
  other.checked_ = true;
}

ErrInfo& ErrInfo::operator=(const ErrInfo& other) {
  // Without this test a self-assignment would mark the object as checked and its error would never
  // be reported.
  if (this == &other) return *this;
  // The target's former error is dropped here without a log line, even if nobody had checked it.
  payload_ = other.payload_;
  method_ = other.method_;
  file_ = other.file_;
  line_ = other.line_;
  checked_ = other.checked_;
  other.checked_ = true;
  return *this;
}

ErrInfo& ErrInfo::operator=(ErrInfo&& other) noexcept {
  if (this == &other) return *this;
  payload_ = std::move(other.payload_);
  method_ = other.method_;
  file_ = other.file_;
  line_ = other.line_;
  checked_ = other.checked_;
  other.checked_ = true;
  return *this;
}

ErrInfo::~ErrInfo() {
  if (checked_ || IsOk()) return;
  try {
    if (auto log = cmn::GetProcessLog()) log->WriteAlways(ToString());
  } catch (...) {
    // A destructor must not throw; the line is lost.
  }
}

const std::wstring& ErrInfo::GetText() const { return payload_ ? payload_->text : EmptyText(); }

std::wstring ErrInfo::ToString() const {
  std::wostringstream out;
  Print(out, false);
  return out.str();
}

std::wstring ErrInfo::ToUserText() const {
  std::wstring text = GetText();
  if (GetKind() == KindOs) text += L" (" + OsErrorText(GetCode()) + L")";
  return text;
}

std::wstring ErrInfo::ToStringNoLocation() const {
  std::wostringstream out;
  Print(out, true);
  return out.str();
}

// Writes the parts with one blank between them: kind and code, "Ok:" or "Error:", the text, then
// the location. A location with a file ends in a blank of its own.
void ErrInfo::Print(std::wostream& out, bool withoutLocation) const {
  bool first = true;
  auto part = [&](const std::wstring& text) {
    if (!first) out << L' ';
    out << text;
    first = false;
  };
  if (payload_) {
    const ErrData& d = *payload_;
    if (d.type == KindInfo) {
      // A text that already begins with Ok gets no second prefix: "note" becomes "Ok: note", while
      // "Ok done" stays as it is.
      if (!(d.text.size() > 1 && StartsWith(d.text, L"Ok"))) part(L"Ok:");
    } else {
      if (d.type != KindText) {
        wchar_t hex[16];
        swprintf(hex, 16, L"%X", d.code);
        std::wstring kindPart = L"ErrType: " + std::to_wstring(d.type) + L" ErrCode: " +
                                std::to_wstring(d.code) + L"/" + hex + L"h";
        if (d.type == KindOs) kindPart += L" (" + d.systemText + L")";
        part(kindPart);
      }
      if (!(d.text.size() > 4 && StartsWith(d.text, L"Error"))) part(L"Error:");
    }
    if (!d.text.empty()) part(d.text);
  } else {
    part(L"Ok:");
  }
  if (withoutLocation) return;
  std::wstring location;
  if (method_) location = L"Method=" + cmn::Utf8ToWide(method_);
  if (file_) {
    // Keeps what follows the last slash or backslash, so "/a/b\c/x.cpp" is printed as x.cpp.
    const char* name = file_;
    for (const char* p = file_; *p; ++p) {
      if (*p == '/' || *p == '\\') name = p + 1;
    }
    if (!location.empty()) location += L' ';
    location += L"File=" + cmn::Utf8ToWide(name) + L":" + std::to_wstring(line_) + L" ";
  }
  if (!location.empty()) part(location);
}

// A new payload starts as information, so text appended to a fresh object leaves it Ok. An
// existing payload keeps its kind.
ErrData& ErrInfo::TextPayload() {
  if (!payload_) {
    payload_ = std::make_shared<ErrData>();
    payload_->type = KindInfo;
  }
  return *payload_;
}

// Information loses its kind here, and the calling setter then picks an error kind. The payload is
// not cloned, so the change shows in the copies that share it.
ErrData& ErrInfo::ErrorPayload() {
  if (!payload_) payload_ = std::make_shared<ErrData>();
  if (payload_->type == KindInfo) payload_->type = KindNotSet;
  return *payload_;
}

ErrInfo& ErrInfo::SetError(uint32_t code, const std::wstring& text) {
  ErrData& d = ErrorPayload();
  d.type = KindOs;
  d.code = code;
  d.text = text;
  d.systemText = OsErrorText(code);
  return *this;
}

ErrInfo& ErrInfo::SetError(uint32_t code, const wchar_t* text) {
  return SetError(code, std::wstring(text ? text : L""));
}

ErrInfo& ErrInfo::SetErrorText(const std::wstring& text) {
  ErrData& d = ErrorPayload();
  d.type = KindText;
  d.text = text;
  return *this;
}

ErrInfo& ErrInfo::SetErrorText(const wchar_t* text) { return SetErrorText(std::wstring(text ? text : L"")); }

ErrInfo& ErrInfo::SetErrorText(std::wstring_view text) { return SetErrorText(std::wstring(text)); }

ErrInfo& ErrInfo::SetErrorText(const std::string& utf8) { return SetErrorText(cmn::Utf8ToWide(utf8)); }

ErrInfo& ErrInfo::AddErrorText(const std::wstring& text) {
  ErrData& d = ErrorPayload();
  // Only an undecided kind becomes a text error; an OS error stays one and just gains a line.
  if (d.type == KindNotSet) d.type = KindText;
  return AppendText(text);
}

ErrInfo& ErrInfo::AddErrorText(const wchar_t* text) { return AddErrorText(std::wstring(text ? text : L"")); }

ErrInfo& ErrInfo::AppendText(const std::wstring& text) {
  ErrData& d = TextPayload();
  if (d.text.empty()) {
    d.text = text;
  } else {
    auto log = cmn::GetProcessLog();
    d.text += log ? log->GetContinuationSeparator() : std::wstring(L"\r\n");
    d.text += text;
  }
  return *this;
}
