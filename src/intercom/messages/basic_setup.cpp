/*
 * Converts the basic setup message to and from a flat JSON object. Single settings have a key
 * each, while per-channel values are spread over numbered keys such as "gain-in-0", with
 * "max-chans" giving the channel count. Writing lets the base class go first, then adds the
 * settings, then the channel sequences, whose largest length becomes the count. Reading goes the
 * same way, but limits the count before any sequence is sized by it. Both directions must agree on
 * keys and on what a missing key means.
 */
#include "intercom/messages/basic_setup.h"

#include "intercom/json_record_helpers.h"
#include "intercom/rtp_io_sync_rules.h"
#include "json/unfit_items.h"
#include "json/value.h"
#include "channel_items.h"
#include "message_fields.h"

namespace Network::Corvane {

// Gives the zero-based index in decimal with no padding, so "gain-in-" and 3 make "gain-in-3".
// ChannelOf accepts just this form, so a change here must be made there too.
std::wstring MakeIndexedKey(const std::wstring& prefix, size_t index) {
  return prefix + std::to_wstring(index);
}

// Returns an upper limit for channel numbers, not the number of channels found. A missing or zero
// count gives 0, -2 is noted and gives 0, and 5 in an object of 3 items is noted and gives 3.
size_t ReadMaxChans(const JSON::Value& source) {
  const int32_t given = source.GetInt32Or(L"max-chans", 0);
  if (given == 0) return 0;
  // The pointer can be dereferenced below because the default is 0: a nonzero count proves that
  // the item exists.
  const JSON::Value* item = source.FindItem(L"max-chans");
  if (given < 0) {
    JSON::NoteUnfitItem(L"max-chans", *item, L"a count of channels, 0 or more");
    return 0;
  }
  // A channel's data needs an item of the message, so more channels than items would size every
  // sequence by the count alone: ten million from a message of a few bytes.
  const size_t items = source.ObjectSize();
  if (static_cast<size_t>(given) <= items) return static_cast<size_t>(given);
  JSON::NoteUnfitItem(L"max-chans", *item, L"a count its " + std::to_wstring(items) + L" items can describe");
  return items;
}

// Only ever raises the count, so parts of a message that write to the same target can each call it
// in any order. With 8 already there, a count of 2 leaves 8. A count of 0 adds no key, which
// ReadMaxChans reads back as 0.
void WriteMaxChans(JSON::Value& target, size_t count) {
  if (count == 0) return;
  // The count the other part wrote, as written: the target holds only what this side made.
  const int64_t current = std::max<int64_t>(target.GetInt32Or(L"max-chans", 0), 0);
  target[L"max-chans"] = std::max(current, static_cast<int64_t>(count));
}

namespace Core {

namespace {

// Writes false bits as well as true ones and returns the length, so the caller can include it in
// the channel count.
size_t WriteBits(JSON::Value& target, const wchar_t* prefix, const std::vector<bool>& bits) {
  // Indexing a std::vector<bool> gives a proxy object; the cast makes it a real bool before it is
  // assigned.
  for (size_t i = 0; i < bits.size(); ++i) target[MakeIndexedKey(prefix, i)] = static_cast<bool>(bits[i]);
  return bits.size();
}

}  // namespace

ErrInfo JsonMsgBasicSetup::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  // Stops before any field of this class is added, so a failed base leaves no half of this message
  // behind it.
  if (!base.IsOk()) return base;
  target[L"sampling-rate"] = SamplingRate;
  if (StreamingProtocol)
    target[L"streaming-protocol"] = CorvaneCommon::StreamingProtocolToString(*StreamingProtocol);
  WriteIfPresent(target, L"disable-packet-pipe", DisablePacketPipe);
  WriteIfPresent(target, L"chan-mask", ChanMask);
  // An empty name is left out, while the error and build texts below are written even when empty.
  // Reading gives an empty string for a missing key, so both forms come back the same.
  if (!DeviceName.empty()) target[L"device-name"] = DeviceName;
  WriteIfPresent(target, L"nominal-level", NominalLevel);
  WriteIfPresent(target, L"level-overflow", LevelOverflow);
  WriteIfPresent(target, L"silence-audio-thr", SilenceAudioThr);
  WriteIfPresent(target, L"silence-count-thr", SilenceCountThr);
  WriteIfPresent(target, L"rtp-delay", RtpDelay);
  WriteIfPresent(target, L"rtp-delay-max", RtpDelayMax);
  target[L"errors"] = Errors;
  WriteIfPresent(target, L"enabled", Enabled);
  WriteIfPresent(target, L"stretch-buffer-type", StretchBufferType);
  // Indexing the target creates the key, so it must stay behind the check or an unset profile
  // would leave an empty item.
  if (RtpIoSyncProfile)
    ::Corvane::Core::RtpIoSyncParamsToJson(*RtpIoSyncProfile, target[L"rtp-io-sync-profile"]);
  WriteIfPresent(target, L"use-own-rtp-queue-params", UseOwnRtpQueueParams);
  WriteIfPresent(target, L"rtp-audio-data-length", RtpAudioDataLength);
  if (RtpAudioCodecType) target[L"rtp-audio-codec-type"] = media::AudioCodecTypeToString(*RtpAudioCodecType);
  if (RtpAudioCodecParams) RtpAudioCodecParams->ToJson(target[L"rtp-audio-codec-params"]);
  target[L"build-ver"] = BuildVer;
  target[L"build-date"] = BuildDate;
  target[L"hw-firmware"] = HwFirmware;
  target[L"fp-firmware"] = FpFirmware;

  // Floats are widened to double and not rounded, so 0.1f goes out as about 0.100000001.
  const auto real = [](JSON::Value& v, float f) { v = static_cast<double>(f); };
  const auto text = [](JSON::Value& v, const std::wstring& t) { v = t; };
  // From here count holds the largest result of the writers so far. Sequences may differ in
  // length: four mute bits beside two gains still give 4.
  size_t count = WriteIndexed(target, L"gain-in-", GainIn, real);
  count = std::max(count, WriteIndexed(target, L"gain-out-", GainOut, real));
  count = std::max(count, WriteBits(target, L"mute-in-", MuteIn));
  count = std::max(count, WriteBits(target, L"mute-out-", MuteOut));
  count = std::max(count, WriteIndexed(target, L"chan-id-", ChanId, text));
  count = std::max(count, WriteIndexed(target, L"chan-name-", ChanName, text));
  count = std::max(count,
                   WriteIndexed(target, L"test-mode-", TestMode, [](JSON::Value& v, uint32_t n) { v = n; }));
  // Written as the number 1 or 0, not as a JSON boolean like the mute bits.
  count = std::max(count, WriteIndexed(target, L"chan-enabled-", ChanEnabled, [](JSON::Value& v, bool on) {
                     v = static_cast<uint32_t>(on ? 1 : 0);
                   }));
  // Must follow the last sequence, since the count is only final then.
  WriteMaxChans(target, count);
  return ERR_INFO_HERE("Network::Corvane::Core::JsonMsgBasicSetup::Serialize");
}

ErrInfo JsonMsgBasicSetup::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  SamplingRate = source.GetUInt32Or(L"sampling-rate", 0);
  {
    // A name read outside a field of its own is noted under the key it came in.
    const JSON::UnfitItems::InField named(L"streaming-protocol");
    StreamingProtocol =
        CorvaneCommon::StreamingProtocolFromString(source.GetOptionalWString(L"streaming-protocol"));
  }
  DisablePacketPipe = source.TryGetBool(L"disable-packet-pipe");
  ChanMask = source.TryGetInt(L"chan-mask");
  DeviceName = source.GetWStringOr(L"device-name", L"");
  NominalLevel = source.TryGetFloat(L"nominal-level");
  LevelOverflow = source.TryGetFloat(L"level-overflow");
  SilenceAudioThr = source.TryGetFloat(L"silence-audio-thr");
  SilenceCountThr = source.TryGetInt(L"silence-count-thr");
  RtpDelay = source.TryGetInt(L"rtp-delay");
  RtpDelayMax = source.TryGetInt(L"rtp-delay-max");
  Errors = source.GetWStringOr(L"errors", L"");
  Enabled = source.TryGetBool(L"enabled");
  // Unlike the fields around it, a missing item leaves the member as it was instead of clearing
  // it.
  if (auto stretch = source.TryGetInt(L"stretch-buffer-type")) StretchBufferType = stretch;
  if (const JSON::Value* sync = CorvaneCommon::FindMember(source, L"rtp-io-sync-profile")) {
    // Begins from fresh values, so nothing of a profile held before mixes with the one being read.
    RtpIoSyncProfile = ::Corvane::Core::RtpIoSyncParams{0, 5};
    ::Corvane::Core::RtpIoSyncParamsFromJson(*RtpIoSyncProfile, *sync);
  }
  UseOwnRtpQueueParams = source.TryGetBool(L"use-own-rtp-queue-params");
  RtpAudioDataLength = source.TryGetInt(L"rtp-audio-data-length");
  if (auto codec = source.GetOptionalWString(L"rtp-audio-codec-type")) {
    // A name that names no codec names none, as a streaming name that names none; it is noted.
    const JSON::UnfitItems::InField named(L"rtp-audio-codec-type");
    RtpAudioCodecType = media::TryAudioCodecTypeFromString(*codec);
  }
  // Cleared first because the read below is conditional; otherwise settings from an earlier
  // message would stay beside a codec they do not belong to.
  RtpAudioCodecParams.reset();
  // Only settings given: whoever applies the message keeps its own where it names none.
  const JSON::Value* params = CorvaneCommon::FindMember(source, L"rtp-audio-codec-params");
  // The settings can only be read once the codec is known, so this must come after the codec type,
  // and only compressed codecs have them read.
  if (params && RtpAudioCodecType && media::IsCompressedAudioCodecType(*RtpAudioCodecType)) {
    const JSON::UnfitItems::InField named(L"rtp-audio-codec-params");
    RtpAudioCodecParams = media::ReadCodecParameters(*RtpAudioCodecType, params);
  }
  BuildVer = source.GetWStringOr(L"build-ver", L"");
  BuildDate = source.GetWStringOr(L"build-date", L"");
  HwFirmware = source.GetWStringOr(L"hw-firmware", L"");
  FpFirmware = source.GetWStringOr(L"fp-firmware", L"");

  // ReadChannelItems calls this once, before storing any value, with the highest channel found
  // plus one. With "max-chans" 8 and nothing above "gain-in-2" the size is 3. All sequences get
  // the same length, and assign drops old values, so a channel without an item stays empty, or
  // unmuted for the mute bits.
  const auto sizeTo = [this](size_t n) {
    for (auto* v : {&GainIn, &GainOut}) v->assign(n, std::nullopt);
    MuteIn.assign(n, false);
    MuteOut.assign(n, false);
    ChanId.assign(n, std::nullopt);
    ChanName.assign(n, std::nullopt);
    TestMode.assign(n, std::nullopt);
    ChanEnabled.assign(n, std::nullopt);
  };
  // The mute sequences hold plain bits with no unset state, so an item that gives no bool counts
  // as not muted.
  const auto muted = [](const JSON::Value& item, std::wstring_view key) {
    return JSON::TryBoolItem(item, key).value_or(false);
  };
  // Items are read channel by channel, and within a channel in the order of this list. A number at
  // or above the count is skipped, so with a count of 2 "gain-in-2" is not read. A new per-channel
  // field needs an entry here, an assign in sizeTo and a writer in Serialize.
  ReadChannelItems(source, ReadMaxChans(source),
                   {StoredIn(L"gain-in-", GainIn, JSON::TryFloatItem),
                    StoredIn(L"gain-out-", GainOut, JSON::TryFloatItem),
                    StoredIn(L"mute-in-", MuteIn, muted),
                    StoredIn(L"mute-out-", MuteOut, muted),
                    StoredIn(L"chan-id-", ChanId, JSON::TryWStringItem),
                    StoredIn(L"chan-name-", ChanName, JSON::TryWStringItem),
                    StoredIn(L"test-mode-", TestMode, JSON::TryUInt32Item),
                    StoredIn(L"chan-enabled-", ChanEnabled, JSON::TryBoolItem)},
                   sizeTo);
  return ERR_INFO_HERE("Network::Corvane::Core::JsonMsgBasicSetup::Deserialize");
}

}  // namespace Core
}  // namespace Network::Corvane
