/*
 * Writes and reads the device specific part of a setup message. Most members are single optionals
 * under fixed keys, while the SIP data is kept in parallel lists, one slot per channel, under keys
 * with a common prefix. Writing derives the channel count from those lists and stores it last;
 * reading needs that count before it can size and fill them. Board entries are read at the end,
 * and they are the part that can make Deserialize return an error text. By then the members before
 * them have already been assigned.
 */
#include "intercom/messages/device_specific_setup.h"

#include "intercom/json_record_helpers.h"
#include "intercom/messages/basic_setup.h"
#include "json/unfit_items.h"
#include "json/value.h"
#include "channel_items.h"
#include "message_fields.h"

namespace Network::Corvane {

namespace {

void WriteTexts(JSON::Value& target, const std::vector<std::wstring>& texts) {
  // Turned into an array before the loop, so that a list without texts still goes out as an array.
  target.MakeArray();
  for (size_t i = 0; i < texts.size(); ++i) target[i] = texts[i];
}

// Present with the item, holding what of it reads as a list of texts.
std::optional<std::vector<std::wstring>> ReadTexts(const JSON::Value& item, std::wstring_view) {
  // Lives outside the try block, so the function returns a present list even when the conversion
  // throws. An item of the wrong type therefore differs from an absent one, whose slot stays
  // empty.
  std::vector<std::wstring> texts;
  try {
    item.ToWStringArray(texts);
  } catch (const JSON::Exception&) {
  }
  return texts;
}

// The basic setup, read first from the same object, has already noted whatever the count
// could not take; noted again here, it would be reported twice.
size_t ReadChannelCountQuietly(const JSON::Value& source) {
  // Declared before the collector that refers to it, so it is destroyed after it. The collector
  // stays in force while ReadMaxChans runs, and what it gathers is dropped on return.
  JSON::UnfitItems noted;
  const JSON::UnfitItems::Collect quiet(noted);
  return ReadMaxChans(source);
}

}  // namespace

ErrInfo DeviceSpecificSetupData::Serialize(JSON::Value& target) const {
  if (RegistrationMode)
    target[L"registration-mode"] = CorvaneCommon::DectRegistrationModeToString(*RegistrationMode);
  WriteIfPresent(target, L"UseScreensaver", UseScreensaver);
  WriteIfPresent(target, L"ScreensaverOnTimeS", ScreensaverOnTimeS);
  WriteIfPresent(target, L"ScreensaverText", ScreensaverText);
  WriteIfPresent(target, L"use-headset", UseHeadset);
  WriteIfPresent(target, L"headset-speaker-gain", HeadsetSpeakerGain);
  WriteIfPresent(target, L"headset-mic-gain", HeadsetMicGain);
  WriteIfPresent(target, L"device-speaker-gain", DeviceSpeakerGain);
  WriteIfPresent(target, L"device-mic-gain", DeviceMicGain);
  WriteIfPresent(target, L"board-info", BoardInfo);
  WriteIfPresent(target, L"board-revision", BoardRevision);
  WriteIfPresent(target, L"system", System);
  WriteIfPresent(target, L"mobile-device-token", MobileDeviceToken);
  WriteIfPresent(target, L"apns-is-production", ApnsIsProduction);
  WriteIfPresent(target, L"info-channel-view", InfoChannelView);
  WriteIfPresent(target, L"info-channel-top-view", InfoChannelTopView);
  WriteIfPresent(target, L"gpi", Gpi);
  WriteIfPresent(target, L"gpo", Gpo);
  WriteIfPresent(target, L"rtp-buffer-stat-period", RtpBufferStatPeriod);
  WriteIfPresent(target, L"AbonentPage", AbonentPage);
  WriteIfPresent(target, L"gpi-amount", GpiAmount);
  WriteIfPresent(target, L"gpo-amount", GpoAmount);
  WriteIfPresent(target, L"custom-slots-layout-columns", CustomSlotsLayoutColumns);
  WriteIfPresent(target, L"custom-slots-layout-rows", CustomSlotsLayoutRows);
  WriteIfPresent(target, L"ChanCtrlBlockingMode", ChanCtrlBlockingMode);
  WriteIfPresent(target, L"rtp-delay-ms", RtpDelayMs);
  WriteIfPresent(target, L"rtp-delay-max-ms", RtpDelayMaxMs);
  WriteOptionalList(target, L"sip-transport-list", SipTransportList);
  WriteOptionalList(target, L"board-info-extended", BoardInfoExtended);

  // The callback that stores one text, shared by the five lists of plain texts. The lists of texts
  // use WriteTexts, and the flags have a callback of their own.
  const auto text = [](JSON::Value& v, const std::wstring& t) { v = t; };
  // Keeps the largest value returned by the nine WriteIndexed calls, since the lists may differ in
  // length: results of 2, 4 and 3 give 4. A new per-channel list has to join this maximum, or its
  // last channels may lie beyond the count that a reader goes by.
  size_t count = WriteIndexed(target, L"sip-dom-", SipDom, text);
  count = std::max(count, WriteIndexed(target, L"sip-lgn-", SipLgn, text));
  count = std::max(count, WriteIndexed(target, L"sip-usrn-", SipUsrn, text));
  count = std::max(count, WriteIndexed(target, L"sip-pwd-", SipPwd, text));
  count = std::max(count, WriteIndexed(target, L"sip-assist-nums-", SipAssistNums, WriteTexts));
  count = std::max(count, WriteIndexed(target, L"sip-assist-ids-", SipAssistIds, WriteTexts));
  count = std::max(count, WriteIndexed(target, L"sip-proxy-list-", SipProxyList, WriteTexts));
  count = std::max(count, WriteIndexed(target, L"sip-auto-join-enabled-", SipAutoJoinEnabled,
                                       [](JSON::Value& v, bool b) { v = b; }));
  count = std::max(count, WriteIndexed(target, L"sip-abon-transport-", SipAbonTransport, text));
  // Has to follow all the indexed lists, as the count is not final before the last of them is
  // written.
  WriteMaxChans(target, count);
  return ERR_INFO_HERE("Network::Corvane::DeviceSpecificSetupData::Serialize");
}

ErrInfo DeviceSpecificSetupData::Deserialize(const JSON::Value& source) {
  ErrInfo result = ERR_INFO_HERE("Network::Corvane::DeviceSpecificSetupData::Deserialize");
  RegistrationMode =
      CorvaneCommon::DectRegistrationModeFromString(source.GetOptionalWString(L"registration-mode"));
  UseScreensaver = source.TryGetBool(L"UseScreensaver");
  ScreensaverOnTimeS = source.TryGetInt(L"ScreensaverOnTimeS");
  ScreensaverText = source.GetOptionalWString(L"ScreensaverText");
  UseHeadset = source.TryGetBool(L"use-headset");
  HeadsetSpeakerGain = source.TryGetFloat(L"headset-speaker-gain");
  HeadsetMicGain = source.TryGetFloat(L"headset-mic-gain");
  DeviceSpeakerGain = source.TryGetFloat(L"device-speaker-gain");
  DeviceMicGain = source.TryGetFloat(L"device-mic-gain");
  BoardInfo = source.GetOptionalWString(L"board-info");
  // Reset by hand because GetUInt32 is not a lenient read: an integer such as -1 throws. The
  // revision is then empty, the members above already hold new values and those below still hold
  // their old ones.
  BoardRevision.reset();
  if (const JSON::Value* revision = CorvaneCommon::FindMember(source, L"board-revision"))
    BoardRevision = revision->GetUInt32();
  // Assigned only if a number was read, so a text without this key keeps the earlier value. The
  // two info channel views below follow the same rule, unlike AbonentPage, which takes whatever
  // TryGetInt returns.
  if (auto system = source.TryGetInt(L"system")) System = system;
  MobileDeviceToken = source.GetOptionalWString(L"mobile-device-token");
  ApnsIsProduction = source.TryGetBool(L"apns-is-production");
  if (auto view = source.TryGetInt(L"info-channel-view")) InfoChannelView = view;
  if (auto view = source.TryGetInt(L"info-channel-top-view")) InfoChannelTopView = view;
  // The nullopt fallback makes text or a fraction such as 1.5 read as empty, without an error.
  Gpi = source.GetOptionalUInt64Or(L"gpi", std::nullopt);
  Gpo = source.GetOptionalUInt64Or(L"gpo", std::nullopt);
  RtpBufferStatPeriod = source.GetOptionalUInt64Or(L"rtp-buffer-stat-period", std::nullopt);
  AbonentPage = source.TryGetInt(L"AbonentPage");
  GpiAmount = source.TryGetInt(L"gpi-amount");
  GpoAmount = source.TryGetInt(L"gpo-amount");
  CustomSlotsLayoutColumns = source.TryGetInt(L"custom-slots-layout-columns");
  CustomSlotsLayoutRows = source.TryGetInt(L"custom-slots-layout-rows");
  ChanCtrlBlockingMode = source.TryGetBool(L"ChanCtrlBlockingMode");
  RtpDelayMs = source.TryGetInt(L"rtp-delay-ms");
  RtpDelayMaxMs = source.TryGetInt(L"rtp-delay-max-ms");
  ReadOptionalList(source, L"sip-transport-list", SipTransportList);
  ReadOptionalList(source, L"board-info-extended", BoardInfoExtended);

  // A count of 0 skips the whole block and leaves the SIP lists as they were; it does not clear
  // them.
  if (const size_t count = ReadChannelCountQuietly(source)) {
    const auto sizeTo = [this](size_t n) {
      // assign, unlike resize, also drops the old content: a list of 5 filled slots sized to 3
      // becomes 3 empty ones. Three statements are needed because the lists hold three different
      // element types.
      for (auto* v : {&SipDom, &SipLgn, &SipUsrn, &SipPwd, &SipAbonTransport}) v->assign(n, std::nullopt);
      for (auto* v : {&SipAssistNums, &SipAssistIds, &SipProxyList}) v->assign(n, std::nullopt);
      SipAutoJoinEnabled.assign(n, std::nullopt);
    };
    // Each entry ties a key prefix to the list it fills and to the function that converts one
    // item. sizeTo is handed over as a callback and not called here. A new per-channel list has to
    // be added both here and in sizeTo, or its slots will not match the count.
    ReadChannelItems(source, count,
                     {StoredIn(L"sip-dom-", SipDom, JSON::TryWStringItem),
                      StoredIn(L"sip-lgn-", SipLgn, JSON::TryWStringItem),
                      StoredIn(L"sip-usrn-", SipUsrn, JSON::TryWStringItem),
                      StoredIn(L"sip-pwd-", SipPwd, JSON::TryWStringItem),
                      StoredIn(L"sip-abon-transport-", SipAbonTransport, JSON::TryWStringItem),
                      StoredIn(L"sip-auto-join-enabled-", SipAutoJoinEnabled, JSON::TryBoolItem),
                      StoredIn(L"sip-assist-nums-", SipAssistNums, ReadTexts),
                      StoredIn(L"sip-assist-ids-", SipAssistIds, ReadTexts),
                      StoredIn(L"sip-proxy-list-", SipProxyList, ReadTexts)},
                     sizeTo);
  }

  const JSON::Value* boards = CorvaneCommon::FindMember(source, L"board-type-specific");
  // Board data is optional, so its absence is a success and leaves BoardTypeSpecific untouched.
  if (!boards) return result;
  if (boards->GetType() != JSON::ValueType::Array)
    return result.SetErrorText(L"Cannot deserialize board-type-specific");
  for (size_t i = 0; i < boards->ArraySize(); ++i) {
    const JSON::Value& element = (*boards)[i];
    const JSON::Value* mapKey = element.FindItem(L"map_key");
    // An element without an integer map_key is passed over and does not fail the message.
    if (!mapKey || mapKey->GetType() != JSON::ValueType::Integer) continue;
    const int32_t key = mapKey->GetInt32();
    // A negative key ends the read with an error, even for an element whose Name would be skipped
    // below. Entries added earlier in the loop remain: with keys 1 and -1, a matching board 1 is
    // already stored.
    if (key < 0) return result.SetErrorText(L"Cannot deserialize map_key of board-type-specific");
    // Boards with another Name are skipped without an error, so a list may mix kinds of board.
    if (element.GetWStringOr(L"Name", L"") != L"Vq534MicBoardSpecific") continue;
    CorvaneCommon::Vq534MicBoardSpecific mic;
    mic.FromJson(element);
    BoardTypeSpecific.emplace(key, std::move(mic));
  }
  return result;
}

}  // namespace Network::Corvane
