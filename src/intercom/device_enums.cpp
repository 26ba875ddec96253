/*
 * Defines, through ORV_ENUM_NAME_TABLE, one name table for each device-side enum, used to write a
 * value as text and to read the text back. Each pair ties an enumerator to its written name, so
 * the order of the pairs need not follow the numeric values. Names match exactly, without trimming
 * or case folding. A text that no pair holds reads as the value 0 of its enum; DeviceType states
 * its fallback explicitly, while the other tables rely on the default of the macro.
 */
#include "intercom/device_enums.h"

namespace CorvaneCommon {

using DT = DeviceType;
// The last two arguments set the fallback: an unknown text reads as None, and a value without a
// pair, such as 28 or -1, is written as None. The written form is not the enumerator's spelling:
// the enumerator Omnimed has the name OMNIMED, and the text Omnimed reads as None. The list is not
// in number order either, as Vq562 (21) stands before Vq570 (19).
ORV_ENUM_NAME_TABLE(DeviceType,
                    {{DT::None, L"None"},         {DT::Vq534, L"VQ534"},     {DT::Desktop, L"Desktop"},
                     {DT::Vq531, L"VQ531"},       {DT::Vq532, L"VQ532"},     {DT::Vq533, L"VQ533"},
                     {DT::Vq533P, L"VQ533P"},     {DT::Vq535, L"VQ535"},     {DT::Vq536, L"VQ536"},
                     {DT::Vq536N, L"VQ536N"},     {DT::Vq536N2, L"VQ536N2"}, {DT::Vq538, L"VQ538"},
                     {DT::Vq540, L"VQ540"},       {DT::Vq542, L"VQ542"},     {DT::Vq546, L"VQ546"},
                     {DT::Vq546S, L"VQ546S"},     {DT::Vq550, L"VQ550"},     {DT::Vq554, L"VQ554"},
                     {DT::Vq562, L"VQ562"},       {DT::Vq570, L"VQ570"},     {DT::Vq570T, L"VQ570T"},
                     {DT::SipProxy, L"SipProxy"}, {DT::Trunk, L"Trunk"},     {DT::Ingest, L"Ingest"},
                     {DT::Virtual, L"Virtual"},   {DT::DECT, L"DECT"},       {DT::Vq537, L"VQ537"},
                     {DT::Omnimed, L"OMNIMED"}},
                    DT::None, L"None")

using ST = OmnimedServiceType;
// Meter is listed before HttpStreamer but has the value 10 against 8, so a place in the list must
// not be taken for the number. An unknown text reads as Undefined.
ORV_ENUM_NAME_TABLE(OmnimedServiceType, {{ST::Undefined, L"Undefined"},
                                         {ST::Logging, L"Logging"},
                                         {ST::Generator, L"Generator"},
                                         {ST::RtpProxy, L"RtpProxy"},
                                         {ST::SharedMem, L"SharedMem"},
                                         {ST::Aes67, L"Aes67"},
                                         {ST::SysAudio, L"SysAudio"},
                                         {ST::Corvane, L"Corvane"},
                                         {ST::Meter, L"Meter"},
                                         {ST::HttpStreamer, L"HttpStreamer"},
                                         {ST::VoiceRecognition, L"VoiceRecognition"}})

using SN = SystemName;
// The mixed case of macOS and iOS is part of the name: MacOS would find no pair and read as
// Undefined.
ORV_ENUM_NAME_TABLE(SystemName, {{SN::Undefined, L"Undefined"},
                                 {SN::Windows, L"Windows"},
                                 {SN::Linux, L"Linux"},
                                 {SN::FreeBSD, L"FreeBSD"},
                                 {SN::macOS, L"macOS"},
                                 {SN::iOS, L"iOS"},
                                 {SN::Android, L"Android"}})

using TST = ETestMode;
// The values have gaps: PlayAudioFile is 12 and NotSet is 255, while 11 has no pair and so no name
// of its own. An unknown text reads as Off, not as NotSet.
ORV_ENUM_NAME_TABLE(ETestMode, {{TST::Off, L"Off"},
                                {TST::Tone, L"Tone"},
                                {TST::Loop, L"Loop"},
                                {TST::LoopAndTone, L"LoopAndTone"},
                                {TST::LoopBack, L"LoopBack"},
                                {TST::Tone2, L"Tone2"},
                                {TST::LoopAndTone2, L"LoopAndTone2"},
                                {TST::ToneServer, L"ToneServer"},
                                {TST::Tone2Server, L"Tone2Server"},
                                {TST::ToneAll, L"ToneAll"},
                                {TST::Tone2All, L"Tone2All"},
                                {TST::NotSet, L"NotSet"},
                                {TST::PlayAudioFile, L"PlayAudioFile"}})

using BT = Vq534BoardType;
// DECT is also a name in the DeviceType table. Each enum has a table of its own, so the same text
// gives the board value 5 here and the device value 26 there.
ORV_ENUM_NAME_TABLE(Vq534BoardType, {{BT::None, L"None"},
                                     {BT::AES, L"AES"},
                                     {BT::Analog, L"Analog"},
                                     {BT::Dante, L"Dante"},
                                     {BT::Dante_Ex, L"Dante_Ex"},
                                     {BT::DECT, L"DECT"},
                                     {BT::MIC, L"MIC"}})

ORV_ENUM_NAME_TABLE(DectCtrlType, {{DectCtrlType::VQ536, L"VQ536"},
                                   {DectCtrlType::VQ536N, L"VQ536N"},
                                   {DectCtrlType::VQ536N2, L"VQ536N2"}})

ORV_ENUM_NAME_TABLE(DectRegistrationMode, {{DectRegistrationMode::Roaming, L"Roaming"},
                                           {DectRegistrationMode::Direct, L"Direct"},
                                           {DectRegistrationMode::Unknown, L"Unknown"}})

ORV_ENUM_NAME_TABLE(Vq534MicBoardGainAdjustingMode,
                    {{Vq534MicBoardGainAdjustingMode::ImmediateGainUpdate, L"ImmediateGainUpdate"},
                     {Vq534MicBoardGainAdjustingMode::ZeroCrossingGainUpdate, L"ZeroCrossingGainUpdate"}})

using IO = AudioIoMode;
// The numbers combine a layout and a direction: mono adds 4 and stereo 8, in adds 1 and out adds
// 2. MonoIo is 4 + 1 + 2 = 7 and StereoOut is 8 + 2 = 10. A part alone, such as 1 or 8, has no
// pair.
ORV_ENUM_NAME_TABLE(AudioIoMode, {{IO::Default, L"Default"},
                                  {IO::MonoIo, L"MonoIo"},
                                  {IO::MonoIn, L"MonoIn"},
                                  {IO::MonoOut, L"MonoOut"},
                                  {IO::StereoIo, L"StereoIo"},
                                  {IO::StereoIn, L"StereoIn"},
                                  {IO::StereoOut, L"StereoOut"}})

ORV_ENUM_NAME_TABLE(TrunkOperationMode,
                    {{TrunkOperationMode::Conference, L"Conference"}, {TrunkOperationMode::Proxy, L"Proxy"}})

ORV_ENUM_NAME_TABLE(TrunkRole, {{TrunkRole::Master, L"Master"},
                                {TrunkRole::Partner, L"Partner"},
                                {TrunkRole::Unknown, L"Unknown"}})

ORV_ENUM_NAME_TABLE(Vq5xxDeviceClass,
                    {{Vq5xxDeviceClass::Hardware, L"Hardware"}, {Vq5xxDeviceClass::Emulator, L"Emulator"}})

ORV_ENUM_NAME_TABLE(AutomatonType, {{AutomatonType::ConditionOperated, L"ConditionOperated"},
                                    {AutomatonType::Full, L"Full"}})

using APT = AutomationParameterType;
// IntercomConnectionState, SipStatus, Direction and SwitchOperation are names of parameter kinds
// here; the values of those enums are written through their own tables.
ORV_ENUM_NAME_TABLE(AutomationParameterType, {{APT::Undefined, L"Undefined"},
                                              {APT::DeviceId, L"DeviceId"},
                                              {APT::GpioPinNum, L"GpioPinNum"},
                                              {APT::AbonentId, L"AbonentId"},
                                              {APT::AutomationId, L"AutomationId"},
                                              {APT::IntercomConnectionState, L"IntercomConnectionState"},
                                              {APT::SipStatus, L"SipStatus"},
                                              {APT::ServerRole, L"ServerRole"},
                                              {APT::OnOff, L"OnOff"},
                                              {APT::SwitchOperation, L"SwitchOperation"},
                                              {APT::Direction, L"Direction"},
                                              {APT::Message, L"Message"}})

ORV_ENUM_NAME_TABLE(Direction, {{Direction::In, L"In"}, {Direction::Out, L"Out"}})

ORV_ENUM_NAME_TABLE(SwitchOperation, {{SwitchOperation::Off, L"Off"},
                                      {SwitchOperation::On, L"On"},
                                      {SwitchOperation::Toggle, L"Toggle"}})

}  // namespace CorvaneCommon
