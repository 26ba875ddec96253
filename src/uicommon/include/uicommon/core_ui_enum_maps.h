#pragma once
// The process-wide maps between the core enums and the UI enums, one per joined pair. Each is a
// constant built on first use: a static initialiser elsewhere may read it before main, and globals
// of different files have no defined start order. Read from any thread without locks.

#include "intercom/abonent_enums.h"
#include "intercom/desktop_enums.h"
#include "intercom/device_enums.h"
#include "intercom/intercom_enums.h"
#include "intercom/rtp_enums.h"
#include "intercom/sip_enums.h"
#include "media/audio_codec_type.h"
#include "media/audio_processor_info.h"
#include "rtp/rtp_io_info.h"
#include "uicommon/enum_map.h"
#include "uicommon/enum_text_map.h"
#include "uicommon/ui_enums.h"

namespace CorvaneCommon::Ui {

const EnumMap<::CorvaneCommon::AbonentCellType, AbonentCellType>& abonentCellTypeMap();
const EnumMap<::CorvaneCommon::AbonentType, AbonentType>& abonentTypeMap();
const EnumMap<media::AudioCodecType, AudioCodecType>& audioCodecTypeMap();
const EnumMap<::CorvaneCommon::DeviceType, DeviceType>& deviceTypeMap();
const EnumMap<::CorvaneCommon::EFreeChannelSlotType, EFreeChannelSlotType>& freeChannelSlotTypeMap();
const EnumMap<::CorvaneCommon::IntercomCommutationType, IntercomCommutationType>& intercomCommutationTypeMap();
// UI Undefined (no pair) becomes the core's Disabled.
const EnumMap<::CorvaneCommon::IntercomConnectionState, IntercomConnectionState>& intercomConnectionStateMap();
const EnumMap<::CorvaneCommon::IntercomNetworkStatus, IntercomNetworkStatus>& intercomNetworkStatusMap();
const EnumMap<::CorvaneCommon::IntercomPartnerCaps, IntercomPartnerCaps>& intercomPartnerCapsMap();
const EnumMap<Media::AudioProcessing::NoiseSuppressionLevel, NoiseReductionLevel>& noiseReductionLevelMap();
const EnumMap<Network::RtpPayloadProtocolVersion, RtpPayloadProtocolVersion>& rtpPayloadProtocolVersionMap();
// Both sides are UI enums: the service tap mode names the tap mode it stands for.
const EnumMap<ServiceTapMode, IntercomTapMode>& serviceTapModeToTapModeMap();
// The call direction text of a SIP call status ("Incoming", "Outgoing") to SipCallDirection.
const EnumTextMap& sipCallDirectionNames();
const EnumMap<::CorvaneCommon::SipCallState, SipCallState>& sipCallStateMap();
const EnumMap<::CorvaneCommon::SipStatus, SipStatus>& sipStatusMap();
const EnumMap<::CorvaneCommon::StreamingProtocol, StreamingProtocol>& streamingProtocolMap();
const EnumMap<::CorvaneCommon::SystemName, SystemName>& systemNameMap();
const EnumMap<::CorvaneCommon::UiLanguage, UiLanguage>& uiLanguageMap();
const EnumMap<::CorvaneCommon::Vq5xxDeviceClass, Vq5xxDeviceClass>& vq5xxDeviceClassMap();
const EnumMap<::CorvaneCommon::WindowBehavior, WindowBehavior>& windowBehaviorMap();

}  // namespace CorvaneCommon::Ui
