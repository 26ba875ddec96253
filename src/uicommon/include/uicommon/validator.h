#pragma once
// Device-type dependent limits, choice lists and predicates for the settings and panel pages. Stateless:
// core rules are asked in core numbering through the core/UI enum maps.

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include "uicommon/ui_enums.h"

namespace CorvaneCommon::Ui {

class Validator : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "auto")
  Q_CLASSINFO("QML.Singleton", "true")

 public:
  Validator() = default;

  // The receive-delay rules compare the UI number with SipProxy directly.
  Q_INVOKABLE quint32 getRtpRecvDelayMax(CorvaneCommon::Ui::DeviceType dev_type) const;
  Q_INVOKABLE quint32 getRtpRecvDelay(CorvaneCommon::Ui::DeviceType dev_type) const;
  Q_INVOKABLE quint32 getValidRecvDelayMax(CorvaneCommon::Ui::DeviceType dev_type, quint32 delay) const;
  Q_INVOKABLE quint32 getValidRecvDelay(CorvaneCommon::Ui::DeviceType dev_type, quint32 delay) const;
  Q_INVOKABLE QVariantList getAllComplexities() const;
  Q_INVOKABLE QVariantList getAllAudioCodecPresets() const;
  // The codecs the core allows for the type, version and class, in the core's order.
  Q_INVOKABLE QVariantList getAvailableRtpCodecs(
      CorvaneCommon::Ui::DeviceType dev_type, CorvaneCommon::Ui::RtpPayloadProtocolVersion protocol_ver,
      CorvaneCommon::Ui::Vq5xxDeviceClass dev_class = CorvaneCommon::Ui::Vq5xxDeviceClass::Hardware) const;
  // The same, linear PCM only (UI numbers up to 15).
  Q_INVOKABLE QVariantList getAvailablePcmRtpCodecs(
      CorvaneCommon::Ui::DeviceType dev_type, CorvaneCommon::Ui::RtpPayloadProtocolVersion protocol_ver,
      CorvaneCommon::Ui::Vq5xxDeviceClass dev_class = CorvaneCommon::Ui::Vq5xxDeviceClass::Hardware) const;
  Q_INVOKABLE bool isRtpCodecEnabled(
      CorvaneCommon::Ui::DeviceType dev_type, CorvaneCommon::Ui::RtpPayloadProtocolVersion protocol_ver,
      CorvaneCommon::Ui::Vq5xxDeviceClass dev_class = CorvaneCommon::Ui::Vq5xxDeviceClass::Hardware) const;
  Q_INVOKABLE bool isDeviceTypeVq5xx(CorvaneCommon::Ui::DeviceType type) const;
  Q_INVOKABLE bool isDeviceTypeVq542Like(CorvaneCommon::Ui::DeviceType type) const;
  Q_INVOKABLE bool isGatewayDevice(CorvaneCommon::Ui::DeviceType type) const;
  Q_INVOKABLE bool canSetChannelsCount(CorvaneCommon::Ui::DeviceType type) const;
  // -2 when the type (or, for VQ562, the screen) has no service channel slot.
  Q_INVOKABLE qint32 getServiceChannelSlot(CorvaneCommon::Ui::DeviceType type, int screen_id) const;
  // 0 for a type without a control screen.
  Q_INVOKABLE quint32 getControlScreenIndexByType(CorvaneCommon::Ui::DeviceType type) const;
  Q_INVOKABLE QStringList getAvailableIoCount(CorvaneCommon::Ui::DeviceType type) const;
  Q_INVOKABLE bool isServiceDevice(CorvaneCommon::Ui::DeviceType type) const;
};

}  // namespace CorvaneCommon::Ui
