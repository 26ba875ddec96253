// Compact JSON text of a JSON::Value.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "base/string_utils.h"
#include "json/value.h"
#include "members.h"
#include "real_format.h"

namespace JSON {

// The UTF-8 text being written: room is asked for before writing through a pointer.
class Utf8Sink {
 public:
  // The string's size is the room available, while size_ counts the bytes written; the two differ
  // until Take.
  Utf8Sink() { buffer_.resize(4096); }
  // Returns a place for at least n more bytes without counting them as written. Growth doubles the
  // buffer or takes what is needed, whichever is more: with 4000 of 4096 bytes used, asking for
  // 200 gives 8192. Growing may move the text, so a pointer from an earlier call must not be used
  // after it.
  char* Room(size_t n) {
    if (buffer_.size() - size_ < n) buffer_.resize(std::max(buffer_.size() * 2, size_ + n));
    return buffer_.data() + size_;
  }
  // Takes the end of what was written, which has to lie within the room last asked for.
  void Commit(const char* end) { size_ = static_cast<size_t>(end - buffer_.data()); }
  void Put(char c) { *Room(1) = c, ++size_; }
  void Put(const char* text, size_t n) {
    std::memcpy(Room(n), text, n);
    size_ += n;
  }
  // Cuts off the unused room and moves the text out. This is the last call on a sink, since size_
  // still counts the text that has left.
  std::string Take() {
    buffer_.resize(size_);
    return std::move(buffer_);
  }
  bool bad = false;  // a character UTF-8 cannot carry was met

 private:
  std::string buffer_;
  size_t size_ = 0;
};

namespace {

// Characters that need an escape: controls, '"', '/', '\'.
inline bool NeedsEscape(wchar_t c) { return c < 0x20 || c == L'"' || c == L'/' || c == L'\\'; }

// Copies each run of plain characters with a single append and stops only at those that need an
// escape.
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

// As AppendEscaped, encoding every character as UTF-8.
void WriteEscapedUtf8(Utf8Sink& sink, std::wstring_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  // Six bytes per character at most (an escape), and the quotes.
  char* o = sink.Room(text.size() * 6 + 2);
  *o++ = '"';
  // Nothing in this loop may ask the sink for room: o points into the buffer, and the space for
  // the longest outcome was reserved above.
  for (const wchar_t wc : text) {
    const uint32_t c = static_cast<uint32_t>(wc);
    // Signed as AppendEscaped compares it: a negative character is escaped like a control.
    if (wc < 0x80) {
      if (wc >= 0x20 && c != '"' && c != '/' && c != '\\') {
        *o++ = static_cast<char>(c);
        continue;
      }
      *o++ = '\\';
      switch (c) {
        case '"':
        case '/':
        case '\\':
          *o++ = static_cast<char>(c);
          break;
        case 0x08:
          *o++ = 'b';
          break;
        case 0x09:
          *o++ = 't';
          break;
        case 0x0A:
          *o++ = 'n';
          break;
        case 0x0C:
          *o++ = 'f';
          break;
        case 0x0D:
          *o++ = 'r';
          break;
        default:
          *o++ = 'u';
          *o++ = '0';
          *o++ = '0';
          *o++ = kHex[(c >> 4) & 0xF];
          *o++ = kHex[c & 0xF];
          break;
      }
    } else if (c < 0x800) {
      *o++ = static_cast<char>(0xC0 | (c >> 6));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // A surrogate on its own is no character in UTF-8. It is still encoded so that the walk can
      // go on, and the flag makes ToUtf8String drop the whole text.
      if (c >= 0xD800 && c <= 0xDFFF) sink.bad = true;
      *o++ = static_cast<char>(0xE0 | (c >> 12));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // U+10FFFF is the last code point; anything higher is flagged in the same way as a
      // surrogate.
      if (c > 0x10FFFF) sink.bad = true;
      *o++ = static_cast<char>(0xF0 | ((c >> 18) & 0x07));
      *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  *o++ = '"';
  // Only here do the bytes count as written, the closing quote included.
  sink.Commit(o);
}

// Does not return, so the default branches that call it need no break.
[[noreturn]] void ThrowUndefined() {
  throw Exception("JSON value undefined: cannot generate text representation");
}

}  // namespace

// Appends to out without clearing it and returns it. When a nested value cannot be written, the
// exception leaves the text produced so far in out, so a caller that catches it has to discard or
// cut the tail.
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
      // An object without members may have no list at all; it is then written as {}.
      if (items_) {
        bool first = true;
        // The list is already in key order, so the text comes out sorted without any work here.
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
      // The longest integer, -9223372036854775808, has 20 characters, which leaves space for a
      // terminator.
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
      // FormatReal reports a length, so exactly n characters are widened one by one; they are
      // plain ASCII.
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

// The same walk as AppendText, into UTF-8.
void Value::WriteUtf8(Utf8Sink& sink) const {
  // Both walks have to stay in step: a change to the layout, the escapes or the refusals in one
  // needs the same change in the other.
  switch (type_) {
    case Literal:
      switch (literal_) {
        case LiteralNull:
          sink.Put("null", 4);
          break;
        case LiteralFalse:
          sink.Put("false", 5);
          break;
        case LiteralTrue:
          sink.Put("true", 4);
          break;
        default:
          ThrowUndefined();
      }
      break;
    case Object: {
      sink.Put('{');
      if (items_) {
        bool first = true;
        for (const Member* member : *items_) {
          if (!first) sink.Put(',');
          first = false;
          WriteEscapedUtf8(sink, member->Key());
          sink.Put(':');
          member->value.WriteUtf8(sink);
        }
      }
      sink.Put('}');
      break;
    }
    case Array: {
      sink.Put('[');
      bool first = true;
      for (const Value& element : elements_) {
        if (!first) sink.Put(',');
        first = false;
        element.WriteUtf8(sink);
      }
      sink.Put(']');
      break;
    }
    case Integer: {
      char* o = sink.Room(24);
      // 24 bytes hold any 64-bit integer, so to_chars cannot run out of room and its end pointer
      // can be committed directly.
      sink.Commit(std::to_chars(o, o + 24, num_.integer).ptr);
      break;
    }
    case Real: {
      if (!std::isfinite(num_.real))
        throw Exception("JSON real value is not finite: cannot generate text representation");
      // The digits go straight into the sink, and only the length FormatReal returns is committed.
      char* o = sink.Room(40);
      sink.Commit(o + detail::FormatReal(num_.real, o));
      break;
    }
    case String:
      WriteEscapedUtf8(sink, text_);
      break;
    default:
      ThrowUndefined();
  }
}

// Returns an empty string when some character cannot be carried by UTF-8. An undefined or
// non-finite value throws instead, and the partial text goes away with the sink.
std::string Value::ToUtf8String() const {
  Utf8Sink sink;
  WriteUtf8(sink);
  if (sink.bad) return std::string();
  return sink.Take();
}

}  // namespace JSON
