/*
 * Turns JSON messages into packets and back, and reads how many attachment bytes a text announces
 * in its "att" item. On the way in, the text before the first 0 byte is parsed, its "msg" name
 * picks the class, and that object's Deserialize fills the fields before the attachment bytes are
 * copied. On the way out, Serialize builds the JSON value that both the packet and the printable
 * text come from. Derived messages run the base step first and then handle their own fields. New
 * messages draw their ids from one process-wide atomic counter, and the "att" readers also serve
 * JsonMsgStreamParser.
 */
#include "json_transport/json_msg.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "base/string_format.h"
#include "base/string_utils.h"
#include "base/time_utils.h"
#include "core/metric_family.h"
#include "json/parsing_builder.h"
#include "json/value.h"
#include "net/packet.h"

namespace Network {

namespace {

std::atomic<uint32_t> g_msgIdCounter{1};

// Names match exactly, case included. CreateFromValue asks the factory only when this returns
// null, so a factory cannot replace one of these names.
std::unique_ptr<JsonMsg> CreateCommon(std::wstring_view name) {
  if (name == L"idle") return std::make_unique<JsonMsgIdle>();
  if (name == L"ping") return std::make_unique<JsonMsgPing>();
  if (name == L"ack") return std::make_unique<JsonMsgAck>();
  if (name == L"attach") return std::make_unique<JsonMsgAtt>();
  if (name == L"error") return std::make_unique<JsonMsgError>();
  if (name == L"ok") return std::make_unique<JsonMsgOk>();
  if (name == L"metrics") return std::make_unique<JsonMsgMetrics>();
  if (name == L"get_metrics") return std::make_unique<JsonMsgGetMetrics>();
  return nullptr;
}

}  // namespace

namespace {

// Bounds the number text that gets copied into error messages: a count of 40 digits is kept as its
// first 32 and "...".
constexpr size_t kSentShown = 32;

AnnouncedAttachment OutOfRange(std::wstring sent) {
  AnnouncedAttachment announced;
  announced.kind = AnnouncedAttachment::OutOfRange;
  if (sent.size() > kSentShown) sent = sent.substr(0, kSentShown) + L"...";
  announced.sent = std::move(sent);
  return announced;
}

// Sorts a count by range: 1 to 4294967295 is Bytes, -1 to -2147483648 is Negative, and anything
// beyond either end is OutOfRange. 4294967296 and -2147483649 are the first values refused. Zero
// keeps the default kind, as if nothing had been announced.
AnnouncedAttachment FromInteger(int64_t raw) {
  AnnouncedAttachment announced;
  announced.raw = raw;
  if (raw == 0) return announced;
  if (raw > 0 && raw <= static_cast<int64_t>(UINT32_MAX)) {
    announced.kind = AnnouncedAttachment::Bytes;
    announced.bytes = static_cast<uint32_t>(raw);
  } else if (raw < 0 && raw >= INT32_MIN) {
    announced.kind = AnnouncedAttachment::Negative;
  } else {
    announced = OutOfRange(std::to_wstring(raw));
    // The assignment above replaced the whole object, so raw has to be set again.
    announced.raw = raw;
  }
  return announced;
}

// A real counts as nothing, unless no 32-bit count could be meant.
AnnouncedAttachment FromReal(double value, std::wstring sent) {
  // 1.5 counts as nothing, while 1e20, an infinity or a NaN is OutOfRange. The bound is on
  // magnitude, so -3.0 is also nothing rather than Negative.
  if (std::isfinite(value) && std::fabs(value) <= static_cast<double>(UINT32_MAX)) return {};
  return OutOfRange(std::move(sent));
}

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Reads the string that starts at text[at] (a quote) into *out, escapes decoded as far as a key
// needs (an escaped character outside ASCII becomes '?'); at moves past the closing quote. False
// for a string that does not end.
bool ReadJsonString(std::string_view text, size_t& at, std::string* out) {
  ++at;
  while (at < text.size()) {
    const char c = text[at++];
    if (c == '"') return true;
    if (c != '\\') {
      if (out) out->push_back(c);
      continue;
    }
    // A backslash as the last byte leaves the string open. Otherwise the byte after it is consumed
    // here, so an escaped quote does not end the string.
    if (at >= text.size()) return false;
    const char e = text[at++];
    char decoded = e;
    if (e == 'u') {
      if (text.size() - at < 4) return false;
      unsigned code = 0;
      for (int i = 0; i < 4; ++i) {
        const char h = text[at++];
        code <<= 4;
        if (h >= '0' && h <= '9') code |= unsigned(h - '0');
        else if (h >= 'a' && h <= 'f') code |= unsigned(h - 'a' + 10);
        else if (h >= 'A' && h <= 'F') code |= unsigned(h - 'A' + 10);
        else return false;
      }
      decoded = code < 0x80 ? static_cast<char>(code) : '?';
    }
    if (out) out->push_back(decoded);
  }
  return false;
}

// The number whose text starts at text[at]: OutOfRange when it lies outside 32 bits.
AnnouncedAttachment FromNumberText(std::string_view text, size_t at) {
  size_t end = at;
  bool integer = true;
  while (end < text.size()) {
    const char c = text[end];
    if (c == '.' || c == 'e' || c == 'E') integer = false;
    else if (!(c == '-' || c == '+' || (c >= '0' && c <= '9'))) break;
    ++end;
  }
  // strtoll and strtod need a terminated string, which a string_view does not promise.
  const std::string number(text.substr(at, end - at));
  // Empty when the value is not a number at all, such as a quoted "7" or an object.
  if (number.empty() || number == "-") return {};
  const std::wstring sent(number.begin(), number.end());
  if (integer) {
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look out of range.
    errno = 0;
    char* stop = nullptr;
    const long long raw = std::strtoll(number.c_str(), &stop, 10);
    if (errno == ERANGE) return OutOfRange(sent);
    // The scan above accepts signs and digits in any order; a token such as "1-2" is parsed only
    // in part and counts as nothing.
    if (stop != number.c_str() + number.size()) return {};
    return FromInteger(raw);
  }
  char* stop = nullptr;
  // An exponent too large for a double, as in 1e999, comes back as infinity, which FromReal
  // reports as OutOfRange.
  const double value = std::strtod(number.c_str(), &stop);
  if (stop != number.c_str() + number.size()) return {};
  return FromReal(value, sent);
}

// A reader's refusal as a line gives it: its error, then each item it could not take as given. An
// error that ends as a sentence does ("wrong 'connect' message!") is followed by the first at once.
std::wstring RefusalText(const std::wstring& error, const std::vector<JSON::UnfitItem>& unfit) {
  std::wstring text = error;
  for (const JSON::UnfitItem& item : unfit) {
    // text equals error only until the first item is added, so the plain space can appear once at
    // most and later items are parted by "; ". With an empty error the first item gets no
    // separator.
    if (!text.empty()) text += text == error && (text.back() == L'!' || text.back() == L'.') ? L" " : L"; ";
    text += item.key + L" " + item.text + L" is not " + item.expected;
  }
  return text;
}

}  // namespace

// Reads "att" from a parsed message. Only numbers count: a missing item, a string such as "7" or a
// message that is not an object announces nothing.
AnnouncedAttachment ReadAnnouncedAttachment(const JSON::Value& message) {
  if (message.GetType() != JSON::ValueType::Object) return {};
  const JSON::Value* att = message.FindItem(L"att");
  if (!att) return {};
  if (att->GetType() == JSON::ValueType::Integer) return FromInteger(att->GetInt64());
  if (att->GetType() == JSON::ValueType::Real) {
    const double value = att->GetDouble();
    // 17 significant digits are enough to tell any two doubles apart; 1e20 is shown as "1e+20".
    return FromReal(value, StringFormat(L"%.17g", value));
  }
  return {};
}

// Scans a text the JSON parser refused, for instance because its count does not fit 64 bits. It
// reports only an "att" that is OutOfRange, since the bytes that follow such a text must not be
// read as messages; an ordinary count in a refused text is dropped.
AnnouncedAttachment ReadRefusedAnnouncedAttachment(std::string_view text) {
  int depth = 0;
  size_t at = 0;
  std::string key;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '"') {
      key.clear();
      // Strings at other depths are walked too, without keeping them: a brace or bracket inside a
      // string must not change depth.
      if (!ReadJsonString(text, at, depth == 1 ? &key : nullptr)) return {};
      if (depth != 1) continue;
      size_t next = at;
      while (next < text.size() && IsJsonSpace(text[next])) ++next;
      if (next >= text.size() || text[next] != ':') continue;  // a value, not a key
      at = next + 1;
      if (key != "att") continue;
      while (at < text.size() && IsJsonSpace(text[at])) ++at;
      // at is passed by value, so the scan resumes at the number itself. It goes on after a count
      // in range, so in {"att":5,"att":99999999999} the second one is still found.
      const AnnouncedAttachment announced = FromNumberText(text, at);
      if (announced.kind == AnnouncedAttachment::OutOfRange) return announced;
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') --depth;
    ++at;
  }
  return {};
}

uint32_t JsonMsg::NextMsgId() {
  // fetch_add returns the value before the increment. After 4294967295 the counter wraps to 0,
  // which is skipped because an ack_msg_id of 0 means no acknowledgement.
  uint32_t id = g_msgIdCounter.fetch_add(1);
  while (id == 0) id = g_msgIdCounter.fetch_add(1);
  return id;
}

// The value is the next id handed out, except that 0 leads to 1.
void JsonMsg::SetNextMsgId(uint32_t value) { g_msgIdCounter.store(value); }

// Every construction uses up an id, also for a received message, whose Deserialize then overwrites
// it.
JsonMsg::JsonMsg(std::wstring msgName) : name(std::move(msgName)), msg_id(NextMsgId()) {}

JsonMsg::~JsonMsg() = default;

// Optional items are left out when zero or false. The announced count is the att field, not the
// size of attachment; nothing here or in ToPacket brings the two into line, so whoever fills one
// must set the other.
ErrInfo JsonMsg::Serialize(JSON::Value& target) const {
  target[L"msg"] = name;
  target[L"msg_id"] = msg_id;
  if (req) target[L"req"] = 1;
  if (ack_msg_id != 0) target[L"ack_msg_id"] = ack_msg_id;
  if (att != 0) target[L"att"] = att;
  return ERR_INFO_HERE("Network::JsonMsg::Serialize");
}

ErrInfo JsonMsg::Deserialize(const JSON::Value& source) {
  msg_id = source[L"msg_id"].GetUInt32();
  ack_msg_id = source.GetUInt32Or(L"ack_msg_id", 0);
  const AnnouncedAttachment announced = ReadAnnouncedAttachment(source);
  // CreateFromValue catches this and returns null. Taking the count as 0 instead would hide that
  // bytes follow the text.
  if (announced.kind == AnnouncedAttachment::OutOfRange) throw JSON::Exception("overflow 'att' value");
  att = announced.kind == AnnouncedAttachment::Bytes ? announced.bytes : 0;
  return ERR_INFO_HERE("Network::JsonMsg::Deserialize");
}

// Lays out the UTF-8 text, one 0 byte, then the attachment: 40 bytes of text and 5 attached make
// 46. The limit is consulted only when the packet has to grow, and 0 means no limit. Exceptions
// come back as an error text.
ErrInfo JsonMsg::ToPacket(Packet& packet, bool replyRequested, size_t limit) const {
  ErrInfo result = ERR_INFO_HERE("Network::JsonMsg::ToPacket");
  try {
    JSON::Value value;
    ErrInfo serialized = Serialize(value);
    if (!serialized.IsOk()) return serialized;
    // Added to the temporary value only; the message's own req stays as it was.
    if (replyRequested) value[L"req"] = 1;
    const std::string utf8 = value.ToUtf8String();
    if (utf8.empty()) return result.SetErrorText(L"Can not deserialize msg");
    const size_t total = utf8.size() + 1 + attachment.size();
    if (packet.Capacity() < total) {
      if (limit != 0 && total > limit)
        return result.SetErrorText(L"Can not deserialize msg. Packet too small");
      packet.Reserve(total);
    }
    std::vector<uint8_t>& bytes = packet.Vector();
    bytes.resize(total);
    std::memcpy(bytes.data(), utf8.data(), utf8.size());
    bytes[utf8.size()] = 0;
    // memcpy must not be given a null pointer even for zero bytes, and an empty vector may hold
    // one.
    if (!attachment.empty())
      std::memcpy(bytes.data() + utf8.size() + 1, attachment.data(), attachment.size());
  } catch (const std::exception& e) {
    result.SetErrorText(std::string(e.what()));
  }
  return result;
}

// The reverse of ToPacket. Every failure, an exception included, gives null without a reason;
// callers that need the reason use CreateFromValue with refusal.
std::unique_ptr<JsonMsg> JsonMsg::FromPacket(const Packet& packet, IJsonMsgFactory* factory,
                                             const SockAddr* peer) {
  if (packet.Size() < 2) return nullptr;
  const uint8_t* data = packet.Data();
  const void* zero = std::memchr(data, 0, packet.Size());
  if (!zero || zero == data) return nullptr;
  const size_t textLength = static_cast<size_t>(static_cast<const uint8_t*>(zero) - data);
  try {
    const std::wstring raw =
        cmn::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), textLength));
    if (raw.empty()) return nullptr;
    // Raw line breaks become escapes: valid inside a string, an error between tokens.
    std::wstring text;
    text.reserve(raw.size());
    for (wchar_t c : raw) {
      if (c == L'\n')
        text += L"\\n";
      else if (c == L'\r')
        text += L"\\r";
      else
        text += c;
    }
    JSON::Value value;
    JSON::ParsingBuilder builder(&value);
    JSON::Parser parser(&builder);
    if (!JSON::Parser::ParseText(parser, text, true)) return nullptr;
    std::unique_ptr<JsonMsg> msg = CreateFromValue(value, factory, peer);
    if (!msg) return nullptr;
    if (msg->att > kMaxAttachmentBytes) return nullptr;
    if (msg->att != 0) {
      // Cannot wrap below zero: the 0 byte was found inside the packet, so textLength + 1 is at
      // most its size.
      const size_t available = packet.Size() - textLength - 1;
      // A short packet is accepted with what it holds: att 5 followed by 3 bytes gives an
      // attachment of 3 while att stays 5.
      const size_t copied = static_cast<size_t>(std::min<uint64_t>(msg->att, available));
      const uint8_t* first = data + textLength + 1;
      msg->attachment.assign(first, first + copied);
    }
    return msg;
  } catch (...) {
    return nullptr;
  }
}

// Picks the class by "msg", lets it read its fields, then adds the peer. refusal is written only
// when Deserialize fails or throws; a missing name or an unknown message returns null and leaves
// it untouched.
std::unique_ptr<JsonMsg> JsonMsg::CreateFromValue(const JSON::Value& source, IJsonMsgFactory* factory,
                                                  const SockAddr* peer, std::wstring* refusal) {
  try {
    if (source.GetType() != JSON::ValueType::Object) return nullptr;
    const JSON::Value* nameValue = source.FindItem(L"msg");
    if (!nameValue || nameValue->GetType() != JSON::ValueType::String) return nullptr;
    const std::wstring_view msgName = nameValue->GetWStringView();
    if (msgName.empty()) return nullptr;
    std::unique_ptr<JsonMsg> msg = CreateCommon(msgName);
    if (!msg) {
      if (!factory) return nullptr;
      msg = factory->Create(std::wstring(msgName));
      if (!msg) return nullptr;
    }
    JSON::UnfitItems unfit;
    ErrInfo read;
    std::wstring thrown;
    {
      // Lives only in this inner block, so collecting has ended before unfit is read below.
      const JSON::UnfitItems::Collect collect(unfit);
      try {
        read = msg->Deserialize(source);
      } catch (const std::exception& e) {
        // Caught here rather than by the outer handler, so that the refusal can carry both the
        // error and the collected items.
        thrown = cmn::Utf8ToWide(e.what());
      }
    }
    if (!read.IsOk() || !thrown.empty()) {
      read.SetChecked();
      if (refusal) *refusal = RefusalText(thrown.empty() ? read.GetText() : thrown, unfit.Items());
      return nullptr;
    }
    // A message can succeed and still have items that were not taken as given; they travel with it
    // for the caller to see.
    msg->unfit = unfit.Items();
    if (peer) msg->peer = *peer;
    return msg;
  } catch (...) {
    return nullptr;
  }
}

// Gives the full JSON, secrets included; the overload that returns a string masks them. On failure
// text is left unchanged.
ErrInfo JsonMsg::ToString(std::wstring& text) const {
  ErrInfo result = ERR_INFO_HERE("Network::JsonMsg::ToString");
  try {
    JSON::Value value;
    ErrInfo serialized = Serialize(value);
    if (!serialized.IsOk()) return serialized;
    text = value.ToString();
  } catch (const std::exception& e) {
    result.SetErrorText(std::string(e.what()));
  }
  return result;
}

std::wstring JsonMsg::ToString() const {
  ErrInfo result = ERR_INFO_HERE("Network::JsonMsg::ToString");
  try {
    JSON::Value value;
    ErrInfo serialized = Serialize(value);
    if (serialized.IsOk()) {
      // Works on the temporary JSON, so the message keeps its real values.
      MaskSecrets(value);
      return value.ToString();
    }
    result = std::move(serialized);
  } catch (const std::exception& e) {
    result.SetErrorText(std::string(e.what()));
  }
  result.SetChecked();
  return L"ERROR:" + result.ToString();
}

bool IsSecretKey(const std::wstring& key) {
  if (key == L"password" || key == L"Password" || key == L"NewPassword" || key == L"mobile-device-token")
    return true;
  static constexpr std::wstring_view kSipPwd = L"sip-pwd-";
  // The strict comparison demands at least one digit after the prefix: "sip-pwd-12" is secret,
  // "sip-pwd-" and "sip-pwd-1a" are not.
  if (key.size() > kSipPwd.size() && key.compare(0, kSipPwd.size(), kSipPwd) == 0) {
    for (size_t i = kSipPwd.size(); i < key.size(); ++i)
      if (key[i] < L'0' || key[i] > L'9') return false;
    return true;
  }
  return false;
}

// Walks arrays and objects to any depth and changes value in place; other types are left alone.
void MaskSecrets(JSON::Value& value) {
  if (value.GetType() == JSON::ValueType::Array) {
    for (size_t i = 0; i < value.ArraySize(); ++i) MaskSecrets(value[i]);
    return;
  }
  if (value.GetType() != JSON::ValueType::Object) return;
  // ForEachItem hands out const values, so the keys are gathered first and each member is then
  // reached by key for writing.
  std::vector<std::wstring> keys;
  value.ForEachItem([&keys](const std::wstring& key, const JSON::Value&) { keys.push_back(key); });
  for (const std::wstring& key : keys) {
    JSON::Value& member = value[std::wstring_view(key)];
    // A secret key loses its whole value whatever its type, so nothing nested under it is visited.
    if (IsSecretKey(key))
      member = L"***";
    else
      MaskSecrets(member);
  }
}

ErrInfo JsonMsgAtt::Serialize(JSON::Value& target) const {
  ErrInfo result = JsonMsg::Serialize(target);
  if (!result.IsOk()) return result;
  target[L"leader_id"] = leader_id;
  target[L"seg_count"] = seg_count;
  target[L"seg_number"] = seg_number;
  return result;
}

// The base part goes first, and its error returns before any segment field is touched.
ErrInfo JsonMsgAtt::Deserialize(const JSON::Value& source) {
  ErrInfo result = JsonMsg::Deserialize(source);
  if (!result.IsOk()) return result;
  leader_id = source[L"leader_id"].GetUInt32();
  seg_count = source[L"seg_count"].GetUInt32();
  seg_number = source[L"seg_number"].GetUInt32();
  return result;
}

ErrInfo JsonMsgError::Serialize(JSON::Value& target) const {
  ErrInfo result = JsonMsg::Serialize(target);
  if (!result.IsOk()) return result;
  target[L"code"] = code;
  target[L"txt"] = txt;
  return result;
}

ErrInfo JsonMsgError::Deserialize(const JSON::Value& source) {
  ErrInfo result = JsonMsg::Deserialize(source);
  if (!result.IsOk()) return result;
  code = source[L"code"].GetUInt32();
  txt = source[L"txt"].GetWString();
  return result;
}

// ClientTime is taken at construction, not when the message is sent.
JsonMsgMetrics::JsonMsgMetrics() : JsonMsg(L"metrics"), ClientTime(CurrentTimeUs()) {}

JsonMsgMetrics::~JsonMsgMetrics() = default;

// Ten units of 100 ns make a microsecond; the division drops the remainder, so 25 units give 2.
int64_t JsonMsgMetrics::CurrentTimeUs() { return cmn::GetUtcTime100ns() / 10; }

ErrInfo JsonMsgMetrics::Serialize(JSON::Value& target) const {
  ErrInfo result = JsonMsg::Serialize(target);
  if (!result.IsOk()) return result;
  target[L"ClientTime"] = ClientTime;
  JSON::Value& families = target[L"Metrics"];
  families.MakeArray();
  // Makes one slot per family before the loop fills them by index. With no families "Metrics" is
  // still written, as an empty array.
  families.ResizeArray(Metrics.size());
  for (size_t i = 0; i < Metrics.size(); ++i) Metrics[i].ToJson(families[i]);
  return result;
}

ErrInfo JsonMsgMetrics::Deserialize(const JSON::Value& source) {
  ErrInfo result = JsonMsg::Deserialize(source);
  if (!result.IsOk()) return result;
  // Without the item the time becomes 0, replacing the one the constructor took.
  ClientTime = source.GetInt64Or(L"ClientTime", 0);
  // Unreadable families fail the whole message: CreateFromValue then returns null and passes this
  // text on as the refusal.
  if (!metrics::ReadMetricFamilies(source[L"Metrics"], Metrics))
    result.SetErrorText(L"JsonMsgMetrics::Deserialize - can't deserialize metrics");
  return result;
}

}  // namespace Network
