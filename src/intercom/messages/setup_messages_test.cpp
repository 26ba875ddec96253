/*
 * Checks how the setup, connect and login messages, and a few core and conversation-list ones, are
 * written to JSON and read back, and what becomes of input that does not fit. ReadMsg and direct
 * Deserialize calls exercise one message class on its own. JsonMsg::CreateFromValue instead lets
 * the factory choose the class from the "msg" key, and the tests then look at the items noted in
 * the message's unfit list or at the refusal text. The last group compares messages read from a
 * bare envelope with newly made ones.
 */
#include "intercom/messages/setup_messages.h"

#include <functional>

#include "base/string_utils.h"
#include "intercom/messages/conversation_list_messages.h"
#include "intercom/messages/json_msg_factory.h"
#include "media/compressed_pcm_parameters.h"
#include "media/mpeg_parameters.h"
#include "media/opus_parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>

#include "intercom_testing/message_test_util.h"
#include "json/value.h"

namespace Network::Corvane {
namespace {

using namespace IntercomTest;

const std::set<std::wstring> kEnvelope = {L"msg", L"msg_id"};
const std::set<std::wstring> kSetupAlways = {L"sampling-rate", L"errors",      L"build-ver",
                                             L"build-date",    L"hw-firmware", L"fp-firmware"};

// Merges the sets, so a key named in two of them counts once, just as it would appear once in the
// JSON object.
std::set<std::wstring> Union(std::initializer_list<std::set<std::wstring>> sets) {
  std::set<std::wstring> out;
  for (const auto& s : sets) out.insert(s.begin(), s.end());
  return out;
}

// The key sets are compared for equality, so a missing key and an extra one both fail. A new
// optional field must therefore stay out of the JSON until it is set, or be added to the sets
// here.
TEST(SetupMessages, NewMessagesWriteTheirAlwaysWrittenKeys) {
  JsonMsgSetup setup;
  setup.msg_id = 1;
  EXPECT_EQ(Keys(Serialized(setup)), Union({kEnvelope, kSetupAlways}));

  JsonMsgConnect connect;
  connect.msg_id = 2;
  EXPECT_EQ(Keys(Serialized(connect)), Union({kEnvelope, kSetupAlways, {L"rtp-port", L"redund-role"}}));

  JsonMsgLogin login;
  login.msg_id = 3;
  EXPECT_EQ(Keys(Serialized(login)),
            Union({kEnvelope,
                   kSetupAlways,
                   {L"peer-type", L"peer-id", L"guid", L"rtp-addr", L"rtp-addr2", L"rtp-port",
                    L"tcp-addr-server-a", L"tcp-addr-server-a2", L"tcp-port-server-a", L"tcp-addr-server-b",
                    L"tcp-addr-server-b2", L"tcp-port-server-b", L"num-chans", L"login", L"password",
                    L"protocol-version", L"rtp-sync-protocol-version"}}));

  Core::JsonMsgServerMode mode;
  mode.msg_id = 4;
  EXPECT_EQ(Keys(Serialized(mode)), Union({kEnvelope, {L"Mode", L"RedundancyRole"}}));
  Core::JsonMsgConnectState state;
  state.msg_id = 5;
  const JSON::Value stateJson = Serialized(state);
  EXPECT_EQ(
      Keys(stateJson),
      Union({kEnvelope,
             {L"ConnectionStateA1", L"ConnectionStateA2", L"ConnectionStateB1", L"ConnectionStateB2"}}));
  // A new state message starts this link at 2, while one read without the key holds 0, as the
  // later tests show. The two defaults differ on purpose of the format, so they must not be
  // merged.
  EXPECT_EQ(stateJson[L"ConnectionStateB2"].GetInt32(), 2);
}

TEST(SetupMessages, FullSetupRoundTrip) {
  JsonMsgSetup s;
  s.msg_id = 9;
  s.SamplingRate = 48000;
  s.StreamingProtocol = CorvaneCommon::StreamingProtocol::RtpOverTcp;
  s.DisablePacketPipe = true;
  s.ChanMask = 5;
  s.DeviceName = L"desk";
  s.NominalLevel = -18.0f;
  s.RtpDelay = 20;
  s.Enabled = false;
  s.StretchBufferType = 2;
  s.RtpIoSyncProfile = ::Corvane::Core::RtpIoSyncParams{6, 7};
  s.RtpAudioDataLength = 10;
  s.RtpAudioCodecType = media::OPUS;
  s.RtpAudioCodecParams = media::CreateCodecParameters(media::OPUS);
  s.BuildVer = L"1.0.0.1";
  // The longest sequence decides max-chans: GainIn has three entries, so the count is 3 although
  // MuteOut and ChanName have two. The unset middle entry keeps its place, so 2.0 comes back at
  // index 2 and not at index 1.
  s.GainIn = {0.5f, std::nullopt, 2.0f};
  s.MuteOut = {true, false};
  s.ChanName = {std::nullopt, L"two"};
  s.ChanEnabled = {true};
  s.SipPwd = {L"secret"};
  // The list is set but empty, which is different from unset: it is written as an empty array and
  // must come back as an empty list.
  s.SipProxyList = {std::vector<std::wstring>{}};
  s.BoardInfoExtended =
      std::vector<CorvaneCommon::DeviceBoardInfo>{{L"sn", CorvaneCommon::Vq534BoardType::MIC}};
  const JSON::Value v = Serialized(s);
  EXPECT_EQ(v[L"max-chans"].GetInt32(), 3);
  // The flag is held as a boolean but written as an integer. The reader accepts both forms, which
  // PerChannelKeys checks.
  EXPECT_EQ(v[L"chan-enabled-0"].GetType(), JSON::ValueType::Integer);
  EXPECT_EQ(v[L"sip-proxy-list-0"].ArraySize(), 0u);
  auto back = ReadMsg<JsonMsgSetup>(v);
  EXPECT_EQ(back->SamplingRate, 48000u);
  EXPECT_EQ(back->StreamingProtocol, s.StreamingProtocol);
  EXPECT_EQ(back->DeviceName, L"desk");
  EXPECT_EQ(back->NominalLevel, -18.0f);
  EXPECT_EQ(back->StretchBufferType, 2u);
  EXPECT_EQ(back->RtpIoSyncProfile, s.RtpIoSyncProfile);
  EXPECT_EQ(back->RtpAudioCodecType, media::OPUS);
  ASSERT_TRUE(back->RtpAudioCodecParams);
  EXPECT_EQ(back->GainIn, (std::vector<std::optional<float>>{0.5f, std::nullopt, 2.0f}));
  // Two mutes were written, but the core part is read with three channels. A mute has no unset
  // state, so the added third entry reads as false.
  EXPECT_EQ(back->MuteOut, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(back->ChanName[1], L"two");
  EXPECT_EQ(back->ChanEnabled[0], true);
  // Both parts read within the one count, each as far as its own items reach; neither part's data is
  // lost.
  ASSERT_EQ(back->SipPwd.size(), 1u);
  // The SIP items name channel 0 only, so this sequence has one entry although max-chans is 3.
  EXPECT_EQ(back->SipPwd[0], L"secret");
  EXPECT_EQ(back->SipProxyList[0], std::vector<std::wstring>{});
  ASSERT_TRUE(back->BoardInfoExtended);
  EXPECT_EQ(back->BoardInfoExtended->at(0).Type, CorvaneCommon::Vq534BoardType::MIC);

  // The log form of the message hides the SIP password.
  EXPECT_EQ(s.ToString().find(L"secret"), std::wstring::npos);
  // The key stays in the log text with its value masked, so a reader of the log can still see that
  // a password was set.
  EXPECT_NE(s.ToString().find(L"\"sip-pwd-0\":\"***\""), std::wstring::npos);
}

// Works on the core part alone, to show which keys a partly filled sequence gives and how the
// count follows from it.
TEST(SetupMessages, PerChannelKeys) {
  Core::JsonMsgBasicSetup gainOnly;
  gainOnly.msg_id = 1;
  gainOnly.GainIn = {std::nullopt, std::nullopt, 1.5f};
  JSON::Value v = Serialized(gainOnly);
  EXPECT_EQ(v[L"max-chans"].GetInt32(), 3);
  // Unset entries give no key, even below the count, and neither do sequences that were never
  // filled.
  for (const wchar_t* absent : {L"gain-in-0", L"gain-in-1", L"mute-in-0", L"gain-out-2"})
    EXPECT_FALSE(v.FindItem(absent));
  auto back = ReadMsg<Core::JsonMsgBasicSetup>(v);
  EXPECT_EQ(back->GainIn, (std::vector<std::optional<float>>{std::nullopt, std::nullopt, 1.5f}));
  // No mute was sent, yet the sequence has three entries: the core part's sequences are sized
  // together, by the furthest item among them.
  EXPECT_EQ(back->MuteIn.size(), 3u);

  Core::JsonMsgBasicSetup mute;
  mute.msg_id = 1;
  // False is a value here, not an absence, so two false mutes still give a count of 2.
  mute.MuteIn = {false, false};
  v = Serialized(mute);
  EXPECT_EQ(v[L"max-chans"].GetInt32(), 2);
  EXPECT_FALSE(v[L"mute-in-1"].GetBool());

  Core::JsonMsgBasicSetup none;
  none.msg_id = 1;
  EXPECT_FALSE(Serialized(none).FindItem(L"max-chans"));

  // No count (or a negative one) empties every sequence; chan-enabled takes 1 and true alike.
  for (const char* text : {R"({"msg_id":1})", R"({"msg_id":1,"max-chans":-4,"gain-in-0":1})"}) {
    // The sequences are filled before reading, so an empty result proves that the reader cleared
    // them and did not merely leave them alone.
    Core::JsonMsgBasicSetup held;
    held.GainIn = {1.0f};
    held.MuteOut = {true};
    ASSERT_TRUE(held.Deserialize(Json(text)).IsOk());
    EXPECT_TRUE(held.GainIn.empty() && held.MuteOut.empty()) << text;
  }
  auto enabled = ReadMsg<Core::JsonMsgBasicSetup>(Json(
      R"({"msg_id":1,"max-chans":2,"chan-enabled-0":1,"chan-enabled-1":true,"stretch-buffer-type":"Soxr"})"));
  EXPECT_EQ(enabled->ChanEnabled, (std::vector<std::optional<bool>>{true, true}));
  // The text "Soxr" does not fit this numeric field. The field stays unset and the rest of the
  // message is still read.
  EXPECT_EQ(enabled->StretchBufferType, std::nullopt);

  // Codec parameters are read only beside a compressed codec type.
  auto pcm = ReadMsg<Core::JsonMsgBasicSetup>(
      Json(R"({"msg_id":1,"rtp-audio-codec-type":"PCM16Fixed","rtp-audio-codec-params":{}})"));
  EXPECT_FALSE(pcm->RtpAudioCodecParams);
}

// A count sizes a part's per-channel sequences only as far as that part's own items reach, so a few
// bytes cannot make the reader build (and walk) tables of millions, nor one part's items the other's;
// a count the reader cuts or refuses is noted once, whichever part of the message reads it.
TEST(SetupMessages, ChannelCountsStayWithinTheMessage) {
  // The expected sizes follow from the items for channels 1 and 4. With count 7 or 6, channel 4 is
  // within reach, so the core part gets 4 + 1 = 5 entries. With 3, channel 4 lies past the count
  // and channel 1 is the furthest, giving 2. With 1, only channel 0 would be allowed and no item
  // names it, giving 0.
  struct Case {
    const char* count;
    size_t channels;     // of the core part, whose items name channels 1 and 4
    size_t sipChannels;  // of the device part, whose one item names channel 1
    // The message has six items, counting msg, msg_id and max-chans itself, so 6 passes without a
    // note and 7 is cut. A negative, fractional or too large number is refused and reads as no
    // channels. A count of 0 or 1 is valid and gives no note.
    bool noted;
  } cases[] = {
      {"100000", 5, 2, true},  // six items in the message below
      {"7", 5, 2, true},       {"6", 5, 2, false},       {"3", 2, 2, false},  {"1", 0, 0, false},
      {"0", 0, 0, false},      {"-5", 0, 0, true},       {"2.5", 0, 0, true}, {"4294967296", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const std::string text = std::string(R"({"msg":"setup","msg_id":7,"max-chans":)") + c.count +
                             R"(,"gain-in-1":2.5,"sip-dom-1":"d","chan-name-4":"far"})";
    // Reading goes through the factory here because the notes are checked on the finished message,
    // after both of its parts have read the count.
    std::unique_ptr<JsonMsg> read =
        JsonMsg::CreateFromValue(Json(text), &JsonMsgFactory::Instance(), nullptr);
    // The cast pointer only borrows the message; read keeps the ownership and has to outlive it.
    auto* setup = dynamic_cast<JsonMsgSetup*>(read.get());
    ASSERT_TRUE(setup);
    // Sequences without a single item are listed too, since they must be sized like their
    // neighbours in the same part.
    for (size_t size :
         {setup->GainIn.size(), setup->GainOut.size(), setup->MuteIn.size(), setup->MuteOut.size(),
          setup->ChanId.size(), setup->ChanName.size(), setup->TestMode.size(), setup->ChanEnabled.size()})
      EXPECT_EQ(size, c.channels);
    for (size_t size :
         {setup->SipDom.size(), setup->SipLgn.size(), setup->SipUsrn.size(), setup->SipPwd.size(),
          setup->SipAssistNums.size(), setup->SipAssistIds.size(), setup->SipProxyList.size(),
          setup->SipAutoJoinEnabled.size(), setup->SipAbonTransport.size()})
      EXPECT_EQ(size, c.sipChannels);
    // Indexing needs the guard, as some rows leave the sequences empty. In each row with more than
    // one core channel the device part has two, so SipDom[1] exists as well.
    if (c.channels > 1) {
      EXPECT_EQ(setup->GainIn[1], 2.5f);
      EXPECT_EQ(setup->SipDom[1], L"d");
    }
    if (c.channels > 4) {
      EXPECT_EQ(setup->ChanName[4], L"far");
    }
    // Both parts read max-chans, so a note made by each of them would show up here as 2.
    const size_t notes = std::count_if(read->unfit.begin(), read->unfit.end(),
                                       [](const JSON::UnfitItem& item) { return item.key == L"max-chans"; });
    EXPECT_EQ(notes, c.noted ? 1u : 0u);
  }
}

// Per-channel items are read channel by channel, whatever their order in the text: each goes to its
// channel, what is not taken is noted in channel order (2 before 10), and keys that do not name a
// channel as the writer does (a leading zero, a sign, a tail, past the count) are no channel's.
TEST(SetupMessages, PerChannelItemsAreReadChannelByChannel) {
  // The items mix three sorts: values of a wrong type for channels 2 and 10, usable values for
  // channels 1, 11 and 149, and keys that look like channel keys but name no channel below 150.
  // The first sort must be noted, the last must be passed over without a note.
  std::vector<std::string> items = {R"("gain-in-10":"loud")", R"("gain-in-2":"x")", R"("mute-in-2":"yes")",
                                    R"("chan-id-2":5)", R"("test-mode-10":-1)", R"("sip-dom-10":true)",
                                    R"("sip-dom-2":[])", R"("gain-in-1":1.5)", R"("gain-in-01":9)",
                                    R"("gain-in-+3":9)", R"("gain-in-3x":9)", R"("gain-in-150":9)",
                                    R"("mute-out-149":true)", R"("sip-proxy-list-11":["p"])"};
  // The 150 names make the core part reach channel 149. They also bring the message to 167 items,
  // so a max-chans of 150 is not above the item count and adds no note of its own. Each name is
  // its channel number, so a value put in the wrong channel shows.
  for (int i = 0; i < 150; ++i)
    items.push_back("\"chan-name-" + std::to_string(i) + "\":\"" + std::to_string(i) + "\"");
  // The fixed seed repeats the same shuffle from run to run, so a failure can be reproduced. The
  // expectations below hold for any order.
  std::shuffle(items.begin(), items.end(), std::mt19937(5));
  std::string text = R"({"msg":"setup","msg_id":7,"max-chans":150)";
  for (const std::string& item : items) text += "," + item;
  std::unique_ptr<JsonMsg> read =
      JsonMsg::CreateFromValue(Json(text + "}"), &JsonMsgFactory::Instance(), nullptr);
  auto* setup = dynamic_cast<JsonMsgSetup*>(read.get());
  ASSERT_TRUE(setup);
  ASSERT_EQ(setup->ChanName.size(), 150u);
  for (size_t i = 0; i < 150; ++i) EXPECT_EQ(setup->ChanName[i], std::to_wstring(i));
  EXPECT_EQ(setup->GainIn[1], 1.5f);
  // Channel 0 has no item, 2 and 10 have values of the wrong type, and 3 is named only by the
  // malformed keys "+3" and "3x". A lenient number parser would put 9 into channel 3.
  for (size_t i : {0, 2, 3, 10}) EXPECT_EQ(setup->GainIn[i], std::nullopt) << i;
  // Exactly one true value shows that the rejected "yes" for mute-in-2 did not spill into the
  // outgoing mutes.
  EXPECT_EQ(std::count(setup->MuteOut.begin(), setup->MuteOut.end(), true), 1);
  EXPECT_TRUE(setup->MuteOut[149]);
  EXPECT_EQ(setup->SipProxyList[11], std::vector<std::wstring>{L"p"});
  std::vector<std::wstring> noted;
  for (const JSON::UnfitItem& item : read->unfit) noted.push_back(item.key);
  // The core part's notes come before the device part's, which is why sip-dom-2 follows
  // test-mode-10. Inside a part the channel number orders the notes, compared as a number: as
  // text, 10 would sort before 2.
  EXPECT_EQ(noted, (std::vector<std::wstring>{L"gain-in-2", L"mute-in-2", L"chan-id-2", L"gain-in-10",
                                              L"test-mode-10", L"sip-dom-2", L"sip-dom-10"}));
}

// A name that names nothing names no value: whoever applies the message keeps its own, and the
// name is noted under its key as given.
TEST(SetupMessages, UnknownNamesNameNothingAndAreNoted) {
  std::unique_ptr<JsonMsg> read = JsonMsg::CreateFromValue(
      Json(R"({"msg":"setup","msg_id":3,"rtp-audio-codec-type":"Bogus","rtp-audio-codec-params":{},)"
           R"("streaming-protocol":"Carrier pigeon","rtp-delay":40})"),
      &JsonMsgFactory::Instance(), nullptr);
  auto* setup = dynamic_cast<JsonMsgSetup*>(read.get());
  ASSERT_TRUE(setup);
  EXPECT_FALSE(setup->RtpAudioCodecType);
  // The settings object is present, but without a known codec there is no type to read it as, so
  // it is left out and not noted.
  EXPECT_FALSE(setup->RtpAudioCodecParams);
  EXPECT_FALSE(setup->StreamingProtocol);
  // The value after the unknown names is still read, so one unknown name does not end the reading.
  EXPECT_EQ(setup->RtpDelay, 40u);
  std::vector<std::wstring> noted;
  for (const JSON::UnfitItem& item : read->unfit) noted.push_back(item.Name() + L" " + item.text);
  // The notes follow the order in which the reader takes the fields, not the text, where the codec
  // type comes first. The item's text keeps the quotes of a JSON string.
  EXPECT_EQ(noted, (std::vector<std::wstring>{L"streaming-protocol \"Carrier pigeon\"",
                                              L"rtp-audio-codec-type \"Bogus\""}));
}

// The codec settings a peer may send in any shape never cost the rest of a "setup": a missing
// codec key takes the codec's default, an unreadable block the codec's defaults.
TEST(SetupMessages, CodecSettingsNeverDropTheSetup) {
  // Each row pairs a codec with a settings value that is partial, of a wrong type or not an
  // object, and a check on the settings that result.
  struct Case {
    const char* codec;
    const char* params;
    std::function<void(const media::CodecParameters&)> check;
  } cases[] = {
      {"OPUS", R"({"FrameSize":"20","Complexity":5})",
       [](const media::CodecParameters& p) {
         // The frame size is given as the text "20" and the complexity as a number; both are
         // taken, while Streams is not in the object and gets its default of 0.
         EXPECT_EQ(p.AsOpus()->FrameSize, media::OpusFrame20);
         EXPECT_EQ(p.AsOpus()->Complexity, 5);
         EXPECT_EQ(p.AsOpus()->Streams, 0u);
       }},
      {"OPUS", R"({"Bitrate":"fast"})",
       [](const media::CodecParameters& p) { EXPECT_EQ(p.AsOpus()->Bitrate, media::kOpusBitrateAuto); }},
      {"OPUS", R"("not an object")", [](const media::CodecParameters& p) { EXPECT_TRUE(p.AsOpus()); }},
      {"CompressedPCM", R"({"FrameLengthMs":5})",
       [](const media::CodecParameters& p) { EXPECT_EQ(p.AsCompressedPcm()->FrameLengthMs, 5u); }},
      {"MP3", R"({"Flags":[7]})", [](const media::CodecParameters& p) { EXPECT_TRUE(p.AsMp3()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codec) + " " + c.params);
    const std::string text = std::string(R"({"msg":"setup","msg_id":4,"sampling-rate":16000,"rtp-delay":40,)") +
                             R"("rtp-audio-codec-type":")" + c.codec + R"(","rtp-audio-codec-params":)" +
                             c.params + "}";
    std::unique_ptr<JsonMsg> read = JsonMsg::CreateFromValue(Json(text), &JsonMsgFactory::Instance(), nullptr);
    ASSERT_TRUE(read);
    auto* setup = dynamic_cast<JsonMsgSetup*>(read.get());
    ASSERT_TRUE(setup);
    // The sampling rate and the delay surround no codec data; they are the witnesses that the rest
    // of the message survived.
    EXPECT_EQ(setup->SamplingRate, 16000u);
    EXPECT_EQ(setup->RtpDelay, 40u);
    // This has to be a fatal check, since the next line dereferences the settings.
    ASSERT_TRUE(setup->RtpAudioCodecParams);
    c.check(*setup->RtpAudioCodecParams);
  }
}

// A codec named without its settings object leaves them out of "setup" and "connect" (whoever
// applies the message keeps its own); the codec's settings for that case are those of an empty
// object; settings given are read; a type without settings has none.
TEST(SetupMessages, ACodecNamedWithoutSettingsLeavesThemOut) {
  // Settings that differ from the defaults, for codecs that need something other than the general
  // bitrate text used further down. The comparison at the end fails if an entry here happens to
  // equal its codec's defaults.
  const std::map<int32_t, const char*> given = {
      {media::MP2, R"({"BitRate":128})"},
      {media::MP3, R"({"BitRate":128})"},
      {media::OPUS, R"({"FrameSize":"20","Bitrate":"32000"})"},
      {media::CompressedPCM, R"({"FrameLengthMs":10})"},
      {media::G726, R"({"Bitrate":"32Kbit_s","FrameSizeSamples":160})"},
  };
  // Builds one message of the given name and reads it through the factory. The port and sampling
  // rate are always included because "connect" is refused without them; a null settings argument
  // leaves the settings key out altogether.
  const auto read = [](const char* name, const std::string& codec, const char* settings) {
    std::string text = std::string(R"({"msg":")") + name +
                       R"(","msg_id":1,"sampling-rate":16000,"rtp-port":6800,"rtp-audio-codec-type":")" + codec +
                       "\"";
    if (settings) text += std::string(R"(,"rtp-audio-codec-params":)") + settings;
    std::unique_ptr<JsonMsg> read =
        JsonMsg::CreateFromValue(Json(text + "}"), &JsonMsgFactory::Instance(), nullptr);
    auto* setup = dynamic_cast<Core::JsonMsgBasicSetup*>(read.get());
    EXPECT_TRUE(setup) << text;
    // Ownership moves to the shared pointer only when the cast succeeded. Otherwise the unique
    // pointer still deletes the message and the caller gets null.
    if (setup) read.release();
    return std::shared_ptr<Core::JsonMsgBasicSetup>(setup);
  };
  // Settings are compared through their JSON text, which works for every codec without knowing its
  // concrete type.
  const auto written = [](const media::CodecParameters& params) {
    JSON::Value json;
    json.MakeObject();
    params.ToJson(json);
    return cmn::WideToUtf8(json.ToString());
  };
  // The loop covers the whole range of type numbers between these two, so a codec added inside it
  // is tested without a new row. If its settings do not take the fallback text below, it needs an
  // entry in the map above.
  for (int32_t type = media::AudioCodecUndefined; type <= media::AC_OTHER; ++type) {
    const std::string codec = cmn::WideToUtf8(media::AudioCodecTypeToString(type));
    // Creation returns null for a type that has no settings, and the remaining expectations branch
    // on that.
    const bool hasSettings = media::CreateCodecParameters(type) != nullptr;
    const char* full = given.count(type) ? given.at(type) : R"({"Bitrate":"32000"})";
    const auto defaults = media::ReadCodecParameters(type, nullptr);
    ASSERT_EQ(defaults != nullptr, hasSettings) << codec;
    for (const char* name : {"setup", "connect"}) {
      SCOPED_TRACE(codec + " in \"" + name + "\"");
      // Three reads of the same codec: no settings key, an empty object and a filled one. The
      // first must leave the settings unset, the second must give the defaults.
      const auto absent = read(name, codec, nullptr);
      const auto empty = read(name, codec, "{}");
      const auto set = read(name, codec, full);
      // The helper reports a failed read without stopping the test, so the results must be checked
      // before they are used.
      ASSERT_TRUE(absent && empty && set);
      EXPECT_EQ(absent->RtpAudioCodecType, media::AudioCodecType(type));
      EXPECT_FALSE(absent->RtpAudioCodecParams);
      // Left out, they stay out when the message is written again.
      JSON::Value again;
      ASSERT_TRUE(absent->Serialize(again).IsOk());
      EXPECT_FALSE(again.FindItem(L"rtp-audio-codec-params"));
      ASSERT_EQ(empty->RtpAudioCodecParams != nullptr, hasSettings);
      ASSERT_EQ(set->RtpAudioCodecParams != nullptr, hasSettings);
      // Without settings, the pointers compared below are null and must not be dereferenced.
      if (!hasSettings) continue;
      EXPECT_EQ(written(*defaults), written(*empty->RtpAudioCodecParams));
      // Being different from the defaults proves that the given values were read; a reader that
      // ignored them would pass the checks before this one.
      EXPECT_NE(written(*set->RtpAudioCodecParams), written(*empty->RtpAudioCodecParams))
          << written(*set->RtpAudioCodecParams);
    }
  }
}

TEST(SetupMessages, ValidityErrorsAndLoginReading) {
  struct Case {
    const char* text;
    const wchar_t* error;  // null: accepted
  };
  // The first row is accepted and each other row breaks one thing: no channel count, a peer type
  // in lower case, no peer id. The refusal text is the same for all three and does not name the
  // field.
  const Case logins[] = {
      {R"({"msg_id":1,"peer-id":"p","peer-type":"Desktop","num-chans":2})", nullptr},
      {R"({"msg_id":1,"peer-id":"p","peer-type":"Desktop"})", L"wrong 'login' message!"},
      {R"({"msg_id":1,"peer-id":"p","peer-type":"desktop","num-chans":2})", L"wrong 'login' message!"},
      {R"({"msg_id":1,"peer-type":"Desktop","num-chans":2})", L"wrong 'login' message!"},
  };
  for (const auto& c : logins) {
    ErrInfo e;
    ReadMsg<JsonMsgLogin>(Json(c.text), &e);
    EXPECT_EQ(e.IsOk(), c.error == nullptr) << c.text;
    if (c.error) {
      EXPECT_EQ(e.GetText(), c.error) << c.text;
    }
  }
  // Unlike login, connect names the fields at fault, the port before the sampling rate, and quotes
  // the value as it was sent. A zero rate fits the type but is still refused, and 65535 is the
  // highest port accepted.
  const Case connects[] = {
      {R"({"msg_id":1,"rtp-port":6799,"sampling-rate":48000})", nullptr},
      {R"({"msg_id":1,"rtp-port":6799})", L"wrong 'connect' message! sampling-rate missing"},
      {R"({"msg_id":1,"sampling-rate":48000})", L"wrong 'connect' message! rtp-port missing"},
      {R"({"msg_id":1,"rtp-port":6799,"sampling-rate":0})", L"wrong 'connect' message! sampling-rate 0"},
      {R"({"msg_id":1,"rtp-port":6799,"sampling-rate":-1})", L"wrong 'connect' message! sampling-rate -1"},
      {R"({"msg_id":1,"rtp-port":"x","sampling-rate":1.5})",
       L"wrong 'connect' message! rtp-port \"x\", sampling-rate 1.5"},
      // A port beyond 16 bits names no port.
      {R"({"msg_id":1,"rtp-port":-1,"sampling-rate":48000})", L"wrong 'connect' message! rtp-port -1"},
      {R"({"msg_id":1,"rtp-port":70000,"sampling-rate":48000})", L"wrong 'connect' message! rtp-port 70000"},
      {R"({"msg_id":1,"rtp-port":65535,"sampling-rate":48000})", nullptr},
  };
  for (const auto& c : connects) {
    ErrInfo e;
    ReadMsg<JsonMsgConnect>(Json(c.text), &e);
    EXPECT_EQ(e.IsOk(), c.error == nullptr) << c.text;
    if (c.error) {
      EXPECT_EQ(e.GetText(), c.error) << c.text;
    }
  }
  // The refusal as its line gives it, with the notes of the reader: each field at fault is named
  // once, one the reader could not take with what the field takes.
  const std::wstring kWrong = L"wrong 'connect' message!";
  const std::wstring kNotUInt32 = L" is not a whole number from 0 to 4294967295";
  const std::wstring kNotUInt16 = L" is not a whole number from 0 to 65535";
  // A value the reader could take but the message refuses, such as 0, is given without a range; a
  // value that does not fit the type gets the range as well. Faults the reader did not note come
  // first, then its notes in reading order, so the sampling rate stands before the port when both
  // are unfit.
  const struct {
    const char* keys;
    std::wstring line;
  } refusedConnects[] = {
      {R"("rtp-port":6799,"sampling-rate":0)", kWrong + L" sampling-rate 0"},
      {R"("rtp-port":0,"sampling-rate":48000)", kWrong + L" rtp-port 0"},
      {R"("rtp-port":6799,"sampling-rate":-1)", kWrong + L" sampling-rate -1" + kNotUInt32},
      {R"("rtp-port":70000,"sampling-rate":48000)", kWrong + L" rtp-port 70000" + kNotUInt16},
      {R"("rtp-port":4294967296,"sampling-rate":16000)", kWrong + L" rtp-port 4294967296" + kNotUInt16},
      {R"("rtp-port":-1,"sampling-rate":16000)", kWrong + L" rtp-port -1" + kNotUInt16},
      {R"("rtp-port":"x","sampling-rate":1.5)",
       kWrong + L" sampling-rate 1.5" + kNotUInt32 + L"; rtp-port \"x\"" + kNotUInt16},
      {R"("sampling-rate":4294967296)", kWrong + L" rtp-port missing; sampling-rate 4294967296" + kNotUInt32},
  };
  for (const auto& c : refusedConnects) {
    std::wstring refusal;
    const std::string text = std::string(R"({"msg":"connect","msg_id":1,"redund-role":0,)") + c.keys + "}";
    // A refused message gives a null result, and the last argument receives the reason.
    EXPECT_FALSE(JsonMsg::CreateFromValue(Json(text), &JsonMsgFactory::Instance(), nullptr, &refusal))
        << text;
    EXPECT_EQ(refusal, c.line) << text;
  }

  auto login =
      ReadMsg<JsonMsgLogin>(Json(R"({"msg_id":1,"peer-id":"p","peer-type":"Desktop","num-chans":2})"));
  // Reading fills in some absent keys: the address becomes an empty text and the class becomes
  // Hardware, so both are written again although a new login writes neither. The trunk role has no
  // such default and stays out.
  const JSON::Value again = Serialized(*login);
  EXPECT_EQ(again[L"mac-addr"].GetWString(), L"");
  EXPECT_EQ(again[L"device-5xx-class"].GetWString(), L"Hardware");
  EXPECT_FALSE(again.FindItem(L"trunk-role"));

  auto state = ReadMsg<Core::JsonMsgConnectState>(Json(R"({"msg_id":1,"ConnectionStateA1":1})"));
  EXPECT_EQ(state->ConnectionStateA1, 1);
  EXPECT_EQ(state->ConnectionStateA2, 0);
  EXPECT_EQ(state->ConnectionStateB2, 0);

  ErrInfo e;
  // The key must hold an array; an object in its place is an error returned for the whole message,
  // not just a noted item.
  ReadMsg<JsonMsgSetup>(Json(R"({"msg_id":1,"board-type-specific":{}})"), &e);
  EXPECT_EQ(e.GetText(), L"Cannot deserialize board-type-specific");
  ReadMsg<JsonMsgSetup>(Json(R"({"msg_id":1,"board-type-specific":[{"map_key":-1}]})"), &e);
  EXPECT_EQ(e.GetText(), L"Cannot deserialize map_key of board-type-specific");
  // Of two entries with the same map_key the first wins, so Gain is 7 and not 8. The entry with
  // the unrecognised name is dropped without an error, which leaves one board. What was read is
  // not written back.
  auto boards = ReadMsg<JsonMsgSetup>(
      Json(R"({"msg_id":1,"board-type-specific":[{"map_key":1,"Name":"Vq534MicBoardSpecific","Gain":7},)"
           R"({"map_key":1,"Name":"Vq534MicBoardSpecific","Gain":8},{"map_key":2,"Name":"Other"}]})"));
  ASSERT_EQ(boards->BoardTypeSpecific.size(), 1u);
  EXPECT_EQ(boards->BoardTypeSpecific.at(1).Gain, 7);
  EXPECT_FALSE(Serialized(*boards).FindItem(L"board-type-specific"));
  auto board = std::make_unique<JsonMsgSetup>();
  // A wrong type for this key throws out of Deserialize and is not returned as an error, so
  // callers have to be ready for both.
  EXPECT_THROW(board->Deserialize(Json(R"({"msg_id":1,"board-revision":"3"})")), JSON::Exception);

  // The core factory alone knows only some of the names, and it compares them with regard to case.
  Core::JsonMsgFactoryCorvaneCore core;
  EXPECT_TRUE(core.Create(L"login"));
  EXPECT_TRUE(core.Create(L"server_mode"));
  EXPECT_FALSE(core.Create(L"connections_state"));
  EXPECT_FALSE(core.Create(L"Login"));
}

}  // namespace
}  // namespace Network::Corvane

namespace Network::Corvane {
namespace {

// An object holding only the envelope reads as a new message (the validity rules aside).
TEST(MainRoadMessages, EnvelopeOnlyReadsAsANewMessage) {
  // The maker is called twice per row, once for an untouched message and once for the one that is
  // read. A null error means that the envelope alone must be accepted.
  struct Case {
    std::function<std::unique_ptr<JsonMsg>()> make;
    const wchar_t* error;
  };
  const Case cases[] = {
      {[] { return std::make_unique<JsonMsgSetup>(); }, nullptr},
      {[] { return std::make_unique<Core::JsonMsgBasicSetup>(); }, nullptr},
      {[] { return std::make_unique<Core::JsonMsgServerMode>(); }, nullptr},
      {[] { return std::make_unique<JsonMsgReqConversationsList>(); }, nullptr},
      {[] { return std::make_unique<JsonMsgConversationsList>(); }, nullptr},
      {[] { return std::make_unique<JsonMsgConversationsListUpdate>(); }, nullptr},
      {[] { return std::make_unique<JsonMsgLogin>(); }, L"wrong 'login' message!"},
      {[] { return std::make_unique<JsonMsgConnect>(); },
       L"wrong 'connect' message! rtp-port missing, sampling-rate missing"},
  };
  for (const auto& c : cases) {
    auto fresh = c.make();
    // The id has to match the one in the text below, or the two written forms would differ in
    // msg_id.
    fresh->msg_id = 1;
    auto read = c.make();
    ErrInfo e = read->Deserialize(Json(R"({"msg_id":1})"));
    e.SetChecked();
    EXPECT_EQ(e.IsOk(), c.error == nullptr) << cmn::WideToUtf8(fresh->GetName());
    if (c.error) {
      EXPECT_EQ(e.GetText(), c.error);
    }
    JSON::Value a, b;
    // Writing must succeed for a message whose read was refused as well. The refused connect is
    // even compared below, so its failed read must leave nothing that shows in the JSON.
    ASSERT_TRUE(fresh->Serialize(a).IsOk());
    ASSERT_TRUE(read->Serialize(b).IsOk());
    // Login leaves the loop before the text comparison, because the address set by the failed read
    // would be written and a new login does not write it.
    if (auto* login = dynamic_cast<JsonMsgLogin*>(read.get())) {
      // The core part sets the address members before its validity check; the failed check
      // skips the device part and the class key.
      EXPECT_EQ(login->MacAddr, L"");
      EXPECT_EQ(login->Device5xxClass, std::nullopt);
      continue;
    }
    EXPECT_EQ(a.ToString(), b.ToString()) << cmn::WideToUtf8(fresh->GetName());
  }
  // A received link state without keys reads Disconnected where a new one says NotConfigured.
  Core::JsonMsgConnectState state;
  ASSERT_TRUE(state.Deserialize(Json(R"({"msg_id":1})")).IsOk());
  EXPECT_EQ(state.ConnectionStateA1, 0);
  // The envelope's own error passes through unchanged.
  JsonMsgSetup noId;
  // A missing msg_id throws, in contrast to the validity errors above, which are returned.
  EXPECT_THROW(noId.Deserialize(Json(R"({"msg":"setup"})")), JSON::Exception);
}

}  // namespace
}  // namespace Network::Corvane
