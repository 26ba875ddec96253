// Compact JSON text of a JSON::Value.
#include <cmath>

#include "base/string_utils.h"
#include "json/value.h"
#include "members.h"
#include "real_format.h"

namespace JSON {

namespace {

// Characters that need an escape: controls, '"', '/', '\'.
inline bool NeedsEscape(wchar_t c) { return c < 0x20 || c == L'"' || c == L'/' || c == L'\\'; }

void AppendEscaped(std::wstring& out, std::wstring_view text) {
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  out.push_back(L'"');
  const wchar_t* p = text.data();
  const wchar_t* const end = p + text.size();
  while (p < end) {
    const wchar_t* run = p;
    while (p < end && !NeedsEscape(*p)) ++p;
    if (p != run) out.append(run, static_cast<size_t>(p - run));
    if (p == end) break;
    const wchar_t c = *p++;
    wchar_t esc[6] = {L'\\', 0, 0, 0, 0, 0};
    size_t n = 2;
    switch (c) {
      case L'"':
        esc[1] = L'"';
        break;
      case L'/':
        esc[1] = L'/';
        break;
      case L'\\':
        esc[1] = L'\\';
        break;
      case 0x08:
        esc[1] = L'b';
        break;
      case 0x09:
        esc[1] = L't';
        break;
      case 0x0A:
        esc[1] = L'n';
        break;
      case 0x0C:
        esc[1] = L'f';
        break;
      case 0x0D:
        esc[1] = L'r';
        break;
      default:
        esc[1] = L'u';
        esc[2] = L'0';
        esc[3] = L'0';
        esc[4] = kHex[(c >> 4) & 0xF];
        esc[5] = kHex[c & 0xF];
        n = 6;
        break;
    }
    out.append(esc, n);
  }
  out.push_back(L'"');
}

[[noreturn]] void ThrowUndefined() {
  throw Exception("JSON value undefined: cannot generate text representation");
}

}  // namespace

std::wstring& Value::AppendText(std::wstring& out) const {
  switch (type_) {
    case Literal:
      switch (literal_) {
        case LiteralNull:
          out.append(L"null", 4);
          break;
        case LiteralFalse:
          out.append(L"false", 5);
          break;
        case LiteralTrue:
          out.append(L"true", 4);
          break;
        default:
          ThrowUndefined();
      }
      break;
    case Object: {
      out.push_back(L'{');
      if (items_) {
        bool first = true;
        for (const Member* member : *items_) {
          if (!first) out.push_back(L',');
          first = false;
          AppendEscaped(out, member->Key());
          out.push_back(L':');
          member->value.AppendText(out);
        }
      }
      out.push_back(L'}');
      break;
    }
    case Array: {
      out.push_back(L'[');
      bool first = true;
      for (const Value& element : elements_) {
        if (!first) out.push_back(L',');
        first = false;
        element.AppendText(out);
      }
      out.push_back(L']');
      break;
    }
    case Integer: {
      wchar_t buffer[24];
      const wchar_t* text = cmn::Int64ToText(num_.integer, buffer);
      out.append(text);
      break;
    }
    case Real: {
      // JSON has no text for them; writing one would make a document no reader accepts.
      if (!std::isfinite(num_.real))
        throw Exception("JSON real value is not finite: cannot generate text representation");
      char buffer[40];
      const size_t n = detail::FormatReal(num_.real, buffer);
      const size_t at = out.size();
      out.resize(at + n);
      for (size_t i = 0; i < n; ++i) out[at + i] = static_cast<wchar_t>(buffer[i]);
      break;
    }
    case String:
      AppendEscaped(out, text_);
      break;
    default:
      ThrowUndefined();
  }
  return out;
}

std::wstring Value::ToString() const {
  std::wstring text;
  AppendText(text);
  return text;
}

}  // namespace JSON
