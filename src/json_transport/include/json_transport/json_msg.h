#pragma once
// The JSON message envelope, its packet form (UTF-8 text, a 0 byte, the attachment), the factory
// chain that builds a message from a parsed object, and the common transport messages.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/err_info.h"
#include "core/metric_family.h"
#include "json/unfit_items.h"
#include "net/sock_addr.h"

namespace JSON {
class Value;
}

namespace Network {

class Packet;

// Names a component; the managers and connections take it at creation.
struct ComponentInfo {
  std::wstring name;
};

class JsonMsg;

// What a message's "att" announces, read with one width wherever it is read. A member that is
// missing, not a number or 0 announces nothing, and so does a real within 32 bits; a number outside
// 32 bits (an integer, a real, or one too long for any integer) is never read as 0, since the bytes
// it announces would then be taken for messages.
struct AnnouncedAttachment {
  enum Kind { None, Bytes, Negative, OutOfRange };
  Kind kind = None;
  uint32_t bytes = 0;  // Bytes only
  int64_t raw = 0;     // the integer as sent
  std::wstring sent;   // OutOfRange: the number as sent (cut when long)
};
AnnouncedAttachment ReadAnnouncedAttachment(const JSON::Value& message);
// The same, read from the text of a message the JSON parser refused (it refuses an integer beyond
// 64 bits): OutOfRange when a top-level "att" holds a number outside 32 bits, else None.
AnnouncedAttachment ReadRefusedAnnouncedAttachment(std::string_view text);

// Builds the messages of one catalogue by name. Create returns null for names it does not know.
class IJsonMsgFactory {
 public:
  virtual ~IJsonMsgFactory() = default;
  virtual std::unique_ptr<JsonMsg> Create(const std::wstring& name) = 0;
};

// Base of every message. A message object belongs to one thread at a time.
class JsonMsg {
 public:
  explicit JsonMsg(std::wstring name);
  virtual ~JsonMsg();
  JsonMsg(const JsonMsg&) = default;
  JsonMsg& operator=(const JsonMsg&) = default;

  // Writes the envelope ("msg", "msg_id", then "req", "ack_msg_id", "att" when set); a derived
  // message writes its own members after calling this.
  virtual ErrInfo Serialize(JSON::Value& target) const;
  // Reads "msg_id" strictly (throws JSON::Exception when it is missing or not a uint32),
  // "ack_msg_id" leniently, and "att" as ReadAnnouncedAttachment reads it: a negative count is 0,
  // one outside 32 bits throws. "msg" and "req" are not read.
  virtual ErrInfo Deserialize(const JSON::Value& source);

  // Text, a 0 byte, then the attachment. limit 0 means none; a limit is checked only when the
  // packet has to grow.
  ErrInfo ToPacket(Packet& packet, bool replyRequested, size_t limit) const;
  // Largest attachment a peer may announce; a larger announcement drops the message.
  static constexpr size_t kMaxAttachmentBytes = 16u << 20;

  // The message of one datagram, or null (also when "att" announces more than the bound). The
  // attachment holds the bytes that followed the text, at most att of them; att keeps the count
  // announced, so a shorter attachment still lacks segments. Nothing is allocated for bytes that
  // did not arrive.
  static std::unique_ptr<JsonMsg> FromPacket(const Packet& packet, IJsonMsgFactory* factory,
                                             const SockAddr* peer);
  // The factory chain: common messages first, then the factory. Never throws; null when the
  // value is not a readable message. When the message's reader refuses the value, *refusal (if
  // given) says why: the reader's error, then each item it could not take.
  static std::unique_ptr<JsonMsg> CreateFromValue(const JSON::Value& source, IJsonMsgFactory* factory,
                                                  const SockAddr* peer, std::wstring* refusal = nullptr);

  // The exact compact text.
  ErrInfo ToString(std::wstring& text) const;
  // The text for log lines: secrets rendered as "***"; "ERROR:" and the error when it fails.
  std::wstring ToString() const;

  const std::wstring& GetName() const { return name; }
  uint32_t GetMsgId() const { return msg_id; }

  // The next identity: starts at 1 and never yields 0. Any thread.
  static uint32_t NextMsgId();
  // Sets the value the next NextMsgId takes (tests of the wrap).
  static void SetNextMsgId(uint32_t value);

  std::wstring name;
  uint32_t msg_id;
  SockAddr peer;  // unset for messages made locally
  bool req = false;
  uint32_t ack_msg_id = 0;
  uint64_t att = 0;
  std::vector<uint8_t> attachment;
  // Items of the received text that the message's reader could not take (CreateFromValue).
  std::vector<JSON::UnfitItem> unfit;
};

// Replaces, at any depth, the values of the keys that carry secrets ("password", "Password",
// "NewPassword", "sip-pwd-<n>", "mobile-device-token") by "***".
void MaskSecrets(JSON::Value& value);
bool IsSecretKey(const std::wstring& key);

class JsonMsgIdle : public JsonMsg {
 public:
  JsonMsgIdle() : JsonMsg(L"idle") {}
};

class JsonMsgPing : public JsonMsg {
 public:
  JsonMsgPing() : JsonMsg(L"ping") {}
};

class JsonMsgAck : public JsonMsg {
 public:
  explicit JsonMsgAck(uint32_t ackedId = 0) : JsonMsg(L"ack") { ack_msg_id = ackedId; }
};

// One attachment segment of a datagram message.
class JsonMsgAtt : public JsonMsg {
 public:
  JsonMsgAtt() : JsonMsg(L"attach") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  uint32_t leader_id = 0;
  uint32_t seg_count = 0;
  uint32_t seg_number = 0;
};

class JsonMsgError : public JsonMsg {
 public:
  JsonMsgError() : JsonMsg(L"error") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  uint32_t code = 0;
  std::wstring txt;
};

class JsonMsgOk : public JsonMsg {
 public:
  explicit JsonMsgOk(uint32_t ackedId = 0) : JsonMsg(L"ok") { ack_msg_id = ackedId; }
};

class JsonMsgMetrics : public JsonMsg {
 public:
  JsonMsgMetrics();
  ~JsonMsgMetrics() override;
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  // Wall-clock microseconds since 1970-01-01 UTC.
  static int64_t CurrentTimeUs();

  int64_t ClientTime;
  std::vector<metrics::MetricFamily> Metrics;
};

class JsonMsgGetMetrics : public JsonMsg {
 public:
  JsonMsgGetMetrics() : JsonMsg(L"get_metrics") {}
};

}  // namespace Network
