/*
 * Answers questions about device types for the UI: delay limits, codec choices, screens, slots and
 * channel counts. Most methods convert their UI enums to the core ones through the enum maps, ask
 * a core rule, and turn the answer into Qt types. The delay limits, complexities and presets are
 * decided here without the core. Nothing is stored between calls, so the methods can be called in
 * any order.
 */
#include "uicommon/validator.h"

#include "intercom/core_client_records.h"
#include "intercom/device_type_rules.h"
#include "rtp/rtp_param_rules.h"
#include "uicommon/core_ui_enum_maps.h"
#include "uicommon/enum_convert.h"

namespace CorvaneCommon::Ui {
namespace core = ::CorvaneCommon;

namespace {

core::DeviceType ToCore(DeviceType type) { return deviceTypeMap().ToCore(type); }

std::vector<media::AudioCodecType> AllowedCodecs(DeviceType dev_type, RtpPayloadProtocolVersion protocol_ver,
                                                 Vq5xxDeviceClass dev_class) {
  // The maps run before the casts, so the rule receives the numbers of the core enums and not
  // those of the UI enums.
  return core::GetAllowedRtpAudioCodecTypes(
      static_cast<uint32_t>(ToCore(dev_type)),
      static_cast<uint32_t>(rtpPayloadProtocolVersionMap().ToCore(protocol_ver)),
      static_cast<uint32_t>(vq5xxDeviceClassMap().ToCore(dev_class)));
}

// Keeps the order of the core's list. Each entry is a map with "number" and "string", the same
// shape that the complexity and preset lists use.
QVariantList CodecList(const std::vector<media::AudioCodecType>& codecs, bool pcmOnly) {
  QVariantList list;
  for (media::AudioCodecType codec : codecs) {
    const AudioCodecType ui = audioCodecTypeMap().ToUi(codec);
    // The limit applies to the UI number: 3, 7, 11 and 15 stay, 27 and 28 are dropped. Through the
    // unsigned cast a negative number becomes huge and is dropped too.
    if (pcmOnly && static_cast<unsigned>(ui) > 15) continue;
    list.append(QVariantMap{{QStringLiteral("number"), static_cast<int>(ui)},
                            {QStringLiteral("string"), enumToStr(ui)}});
  }
  return list;
}

}  // namespace

quint32 Validator::getRtpRecvDelayMax(DeviceType dev_type) const {
  return dev_type == DeviceType::SipProxy ? 120 : 30;
}

quint32 Validator::getRtpRecvDelay(DeviceType dev_type) const { return dev_type == DeviceType::SipProxy ? 60 : 15; }

// Only raises a value, never lowers it: for SipProxy 119 becomes 120 and 200 stays 200. Other
// types get their delay back unchanged, even 0 or one above their own maximum of 30.
quint32 Validator::getValidRecvDelayMax(DeviceType dev_type, quint32 delay) const {
  return dev_type == DeviceType::SipProxy && delay < 120 ? 120 : delay;
}

quint32 Validator::getValidRecvDelay(DeviceType dev_type, quint32 delay) const {
  return dev_type == DeviceType::SipProxy && delay < 60 ? 60 : delay;
}

QVariantList Validator::getAllComplexities() const {
  QVariantList list;
  for (int i = 1; i <= 10; ++i)
    list.append(QVariantMap{{QStringLiteral("number"), i}, {QStringLiteral("string"), QString::number(i)}});
  return list;
}

// tr() runs on each call, so the texts follow the translation installed at that moment; a list
// kept by the caller does not change with the language.
QVariantList Validator::getAllAudioCodecPresets() const {
  return {QVariantMap{{QStringLiteral("number"), 0}, {QStringLiteral("string"), tr("Default")}},
          QVariantMap{{QStringLiteral("number"), 1}, {QStringLiteral("string"), tr("Custom")}}};
}

QVariantList Validator::getAvailableRtpCodecs(DeviceType dev_type, RtpPayloadProtocolVersion protocol_ver,
                                              Vq5xxDeviceClass dev_class) const {
  return CodecList(AllowedCodecs(dev_type, protocol_ver, dev_class), false);
}

QVariantList Validator::getAvailablePcmRtpCodecs(DeviceType dev_type, RtpPayloadProtocolVersion protocol_ver,
                                                 Vq5xxDeviceClass dev_class) const {
  return CodecList(AllowedCodecs(dev_type, protocol_ver, dev_class), true);
}

// Looks at the whole list without the PCM limit, so one compressed codec alone is enough for true.
bool Validator::isRtpCodecEnabled(DeviceType dev_type, RtpPayloadProtocolVersion protocol_ver,
                                  Vq5xxDeviceClass dev_class) const {
  return !AllowedCodecs(dev_type, protocol_ver, dev_class).empty();
}

bool Validator::isDeviceTypeVq5xx(DeviceType type) const { return core::IsVq5xxDevice(ToCore(type)); }

bool Validator::isDeviceTypeVq542Like(DeviceType type) const { return core::IsVq542LikeDevice(ToCore(type)); }

bool Validator::isGatewayDevice(DeviceType type) const { return core::IsGatewayDevice(ToCore(type)); }

bool Validator::canSetChannelsCount(DeviceType type) const {
  switch (ToCore(type)) {
    case core::DeviceType::Desktop:
    case core::DeviceType::SipProxy:
    case core::DeviceType::Ingest:
    case core::DeviceType::Virtual: return true;
    // A core type added later lands here and gets false until it is listed above.
    default: return false;
  }
}

qint32 Validator::getServiceChannelSlot(DeviceType type, int screen_id) const {
  // A negative screen_id wraps in the cast: -1 reaches the core rule as 4294967295.
  return core::GetServiceChannelSlot(ToCore(type), static_cast<uint32_t>(screen_id));
}

quint32 Validator::getControlScreenIndexByType(DeviceType type) const {
  return core::GetControlScreenIndex(ToCore(type));
}

QStringList Validator::getAvailableIoCount(DeviceType type) const {
  QStringList counts;
  // Counts are handed out as text, in the core's order; a type without counts gives an empty list.
  for (uint32_t count : core::GetAvailableIoCounts(ToCore(type))) counts << QString::number(count);
  return counts;
}

bool Validator::isServiceDevice(DeviceType type) const {
  // The service type is fixed at 0, so the answer depends on the device type alone.
  return Corvane::Core::IsOmnimedBasicService(ToCore(type), static_cast<core::OmnimedServiceType>(0));
}

}  // namespace CorvaneCommon::Ui
