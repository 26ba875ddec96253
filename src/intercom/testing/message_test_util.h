#pragma once
// Helpers for the catalogue message tests: key sets, reads, write-and-read-back, envelope-only reads.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "base/string_utils.h"
#include "intercom_testing/record_test_util.h"
#include "json/parsing_builder.h"
#include "json/value.h"
#include "json_transport/json_msg.h"

namespace IntercomTest {

inline std::set<std::wstring> Keys(const JSON::Value& v) {
  std::set<std::wstring> keys;
  v.ForEachItem([&](const std::wstring& k, const JSON::Value&) { keys.insert(k); });
  return keys;
}

inline JSON::Value Serialized(const Network::JsonMsg& msg) {
  JSON::Value v;
  EXPECT_TRUE(msg.Serialize(v).IsOk());
  return v;
}

// The message's keys beside "msg" and "msg_id".
inline std::set<std::wstring> OwnKeys(const Network::JsonMsg& msg) {
  std::set<std::wstring> keys = Keys(Serialized(msg));
  EXPECT_TRUE(keys.erase(L"msg") && keys.erase(L"msg_id"));
  return keys;
}

// Reads a value into msg; the result is returned when the caller wants it, else the read must succeed.
inline ErrInfo ReadValue(Network::JsonMsg& msg, const JSON::Value& v, bool wantResult) {
  ErrInfo r = msg.Deserialize(v);
  r.SetChecked();
  if (!wantResult) {
    EXPECT_TRUE(r.IsOk()) << cmn::WideToUtf8(v.ToString()) << ": " << cmn::WideToUtf8(r.ToString());
  }
  return r;
}

// Reads a value into a new M; the result goes to *error when asked for, else it must succeed.
template <class M>
std::unique_ptr<M> ReadMsg(const JSON::Value& v, ErrInfo* error = nullptr) {
  auto m = std::make_unique<M>();
  ErrInfo r = ReadValue(*m, v, error != nullptr);
  if (error) *error = r;
  return m;
}

template <class M>
std::unique_ptr<M> ReadMsg(const std::string& utf8, ErrInfo* error = nullptr) {
  return ReadMsg<M>(Json(utf8), error);
}

// Reads a text into a message that already holds values, to see what a second read keeps. The
// result's text goes to *error when asked for (empty on success), else the read must succeed.
template <class M>
M& ReadInto(M& msg, const std::string& utf8, std::wstring* error = nullptr) {
  const ErrInfo r = ReadValue(msg, Json(utf8), error != nullptr);
  if (error) *error = r.IsOk() ? std::wstring() : r.GetText();
  return msg;
}

// Writes the message as text, reads the text into a new M, and checks that it writes the same text.
template <class M>
std::unique_ptr<M> RoundTrip(const M& msg) {
  const std::wstring text = Serialized(msg).ToString();
  JSON::Value parsed;
  EXPECT_TRUE(JSON::ParseText(text, parsed));
  auto back = std::make_unique<M>();
  EXPECT_TRUE(back->Deserialize(parsed).IsOk()) << cmn::WideToUtf8(text);
  EXPECT_EQ(Serialized(*back).ToString(), text);
  return back;
}

// An object with only "msg" and "msg_id" reads as a new message: both write the same text.
inline void ExpectEnvelopeOnlyReadsAsNew(const std::function<std::unique_ptr<Network::JsonMsg>()>& make) {
  auto fresh = make();
  fresh->msg_id = 1;
  auto read = make();
  const std::string name = cmn::WideToUtf8(fresh->GetName());
  ErrInfo e = read->Deserialize(Json(R"({"msg":")" + name + R"(","msg_id":1})"));
  e.SetChecked();
  ASSERT_TRUE(e.IsOk()) << name << ": " << cmn::WideToUtf8(e.ToString());
  EXPECT_EQ(Serialized(*read).ToString(), Serialized(*fresh).ToString()) << name;
}

template <class... M>
void ExpectEnvelopeOnlyReadsAsNew() {
  (ExpectEnvelopeOnlyReadsAsNew([]() -> std::unique_ptr<Network::JsonMsg> { return std::make_unique<M>(); }),
   ...);
}

}  // namespace IntercomTest
