/*
 * Keeps the desktop's stored configuration in one table of fields, each row telling how a member
 * is read, written, reset, compared and shown for editing, and what has to restart when it
 * changes. The record's methods hand themselves to that table, so reading, writing, resetting and
 * comparing all follow the same rows. Reading, resetting and making a new record each end by
 * copying the RTP channel count into the audio processor's formats. Port repair and RTP validation
 * are separate steps that correct the record in place and are not run by reading it.
 */
#include "desktop/desktop_config.h"

#include "base/guid.h"
#include "base/process_log.h"
#include "core/record_fields.h"
#include "desktop/build_version_info.h"
#include "intercom/device_enums.h"
#include "json/unfit_items.h"
#include "json/value.h"
#include "rtp/rtp_param_rules.h"

namespace CrvDesktop {

namespace {

using Media::AudioProcessing::AudioProcEngine;
using Media::AudioProcessing::AudioProcEngineFromString;
using Media::AudioProcessing::AudioProcEngineToString;
using Media::AudioProcessing::AudioProcModeFromString;
using Media::AudioProcessing::AudioProcModeToString;

// Rate and sample type are fixed here and only the channel count varies. A record with "Channels"
// of 1 and no format of its own therefore becomes 16000 Hz with one channel, while a reset passes
// 2.
void SetDefaultRtpFormat(media::AudioFormat& format, uint32_t channels) {
  format.Set(media::PCM16Fixed, 16000, channels, nullptr);
}

// A missing port is the protocol's default (its security's). A port that is present but no number
// (a quoted "15352", say) reads as the default too, and is noted for the check to refuse and name.
void ReadJsonPort(const JSON::Value& source, const std::wstring& key, uint32_t& field,
                  const DesktopConfig& c) {
  // The flag comes from the record being filled, not from the JSON, so it must have been read
  // already. Otherwise the default would follow whatever flag the record held before.
  field = source.GetUInt32Or(key, DefaultJsonPort(c.ServerSecureTCP));
}

// Changes the two delays and nothing else in the queue parameters. The reader uses it for a
// missing item and the table for a reset, so both give 15 and 30.
void ResetQueueDelays(DesktopConfig& c) {
  c.RtpQueueParams.RecvDelayMax = 30;
  c.RtpQueueParams.RecvDelay = 15;
}

// Columns and Rows are left alone: a table of 4 by 6 with cells of 500 by 200 comes out as 4 by 6
// with cells of 350 by 150.
void ResetCellSize(AbonentsLayoutInfo& layout) {
  layout.CellWidth = 350;
  layout.CellHeight = 150;
}

// The item names have to stay the same as in ReadLayout(), which quietly takes a default for a
// name it does not find.
void WriteLayout(const AbonentsLayoutInfo& l, JSON::Value& object, const std::wstring& key) {
  JSON::Value& layout = object[key];
  layout[L"Columns"] = l.Columns;
  layout[L"Rows"] = l.Rows;
  layout[L"CellWidth"] = l.CellWidth;
  layout[L"CellHeight"] = l.CellHeight;
}

void ReadLayout(const JSON::Value& layout, AbonentsLayoutInfo& l) {
  // A layout that is present but lacks a member takes the type's own default for it, not the value
  // the record held before. That differs from a wholly missing layout, which keeps the record's
  // columns and rows.
  const AbonentsLayoutInfo defaults;
  l.Columns = layout.GetUInt32Or(L"Columns", defaults.Columns);
  // Slots are numbered row by row, so a table without columns cannot be laid out; whoever stores
  // the record hears of the 0 it replaced.
  if (l.Columns == 0) {
    // Looked up again because the note needs the value as it was given, not the number read from
    // it. Without the item there is nothing to report, and the default is taken silently.
    if (const JSON::Value* given = layout.FindItem(L"Columns"))
      JSON::NoteUnfitItem(L"Columns", *given,
                          L"a whole number from " + Storage::FieldCheckRange(Storage::FieldCheck::LayoutSide));
    l.Columns = defaults.Columns;
  }
  // Only the columns are guarded against 0; a row count of 0 is kept as read.
  l.Rows = layout.GetUInt32Or(L"Rows", defaults.Rows);
  l.CellWidth = layout.GetUInt32Or(L"CellWidth", defaults.CellWidth);
  l.CellHeight = layout.GetUInt32Or(L"CellHeight", defaults.CellHeight);
}

using Storage::FieldCheck;
using Storage::FieldEditor;
using Storage::Member;
namespace Restart = Storage::Restart;

constexpr const char* kStatus = "Status";
constexpr const char* kNetwork = "Network";
constexpr const char* kAudio = "Audio";

// The check defaults to None, so a row that names no check, such as a device name, carries no
// bound from this table.
Storage::FieldUi Ui(const char* group, const char* label, FieldEditor editor,
                    FieldCheck check = FieldCheck::None) {
  return {group, label, editor, check};
}

// Works from the flag as it stands at that moment, so the flag has to be reset before the ports.
// The flag resets to true, and the ports then take the default for a secure connection.
void ResetJsonPort(uint32_t& port, const DesktopConfig& c) { port = DefaultJsonPort(c.ServerSecureTCP); }

}  // namespace

void SipNumberInfo::ToJson(JSON::Value& target) const {
  target[L"Number"] = Number;
  target[L"Comment"] = Comment;
}

// There is no failing case: a missing member reads as an empty string and the result is true
// regardless. The list reader in Fields() ignores the result.
bool SipNumberInfo::FromJson(const JSON::Value& source) {
  Number = source.GetWStringOr(L"Number", std::wstring());
  Comment = source.GetWStringOr(L"Comment", std::wstring());
  return true;
}

// In reading order: the ports follow the TLS flag whose default port they take.
const Storage::RecordFields<DesktopConfig>& DesktopConfig::Fields() {
  using C = DesktopConfig;
  using Media::AudioProcessing::AudioProcEngine;
  using Media::AudioProcessing::AudioProcMode;
  // The rows marked with this are the ones IsNetworkConfigChanged() reacts to, and they are the
  // same members that NetworkSettings() returns. A new network member belongs in both places.
  constexpr uint32_t kLinks = Restart::ServerLinks;
  // Built on the first call and then shared by every record, so the rows hold member pointers and
  // functions that are handed the record, never a reference to one particular record.
  static const Storage::RecordFields<C> fields{
      Member(L"Version", &C::Version).NotCompared(),
      Member(L"ClientUniq", &C::ClientUniq)
          .Reset(L"")
          .Shown(Ui(kStatus, "Unique device ID", FieldEditor::Label)),
      Member(L"ClientName", &C::ClientName)
          .Reset(L"")
          .Restarts(Restart::ServerSetup)
          .Shown(Ui(kStatus, "Device name", FieldEditor::Text)),
      Member(L"AbonentUniq", &C::AbonentUniq)
          .Reset(L"")
          .Shown(Ui(kStatus, "Unique abonent ID", FieldEditor::Label)),
      Member(L"AbonentName", &C::AbonentName)
          .Reset(L"")
          .Restarts(Restart::ServerSetup)
          .Shown(Ui(kStatus, "Abonent name", FieldEditor::Text)),
      Member(L"ServerSecureTCP", &C::ServerSecureTCP).Reset(true).Restarts(kLinks),
      Member(L"ServerIpAddrA1", &C::ServerIpAddrA1)
          .Reset(L"")
          .Restarts(kLinks)
          .Shown(Ui(kNetwork, "Server A IP (Net 1)", FieldEditor::Text, FieldCheck::IpAddress)),
      Member(L"ServerIpAddrA2", &C::ServerIpAddrA2)
          .Reset(L"")
          .Restarts(kLinks)
          .Shown(Ui(kNetwork, "Server A IP (Net 2)", FieldEditor::Text, FieldCheck::IpAddress)),
      Member(L"ServerJsonPortA", &C::ServerJsonPortA)
          .Reads(ReadJsonPort)
          .ResetWith(ResetJsonPort)
          .Restarts(kLinks)
          .Shown(Ui(kNetwork, "Server A JSON port", FieldEditor::Number, FieldCheck::Port)),
      Member(L"ServerIpAddrB1", &C::ServerIpAddrB1)
          .Reset(L"")
          .Restarts(kLinks)
          .Shown(Ui(kNetwork, "Server B IP (Net 1)", FieldEditor::Text, FieldCheck::IpAddress)),
      Member(L"ServerIpAddrB2", &C::ServerIpAddrB2)
          .Reset(L"")
          .Restarts(kLinks)
          .Shown(Ui(kNetwork, "Server B IP (Net 2)", FieldEditor::Text, FieldCheck::IpAddress)),
      Member(L"ServerJsonPortB", &C::ServerJsonPortB)
          .Reads(ReadJsonPort)
          .ResetWith(ResetJsonPort)
          .Restarts(kLinks)
          .Shown(Ui(kNetwork, "Server B JSON port", FieldEditor::Number, FieldCheck::Port)),
      Member(L"AutoSelfIpEnabled", &C::AutoSelfIpEnabled)
          .Reset(false)
          .Restarts(kLinks)
          .Shown(Ui(kNetwork, "Auto self IP", FieldEditor::CheckBox)),
      Member(L"DesktopIpAddr1", &C::DesktopIpAddr1)
          .Reset(L"")
          .Restarts(kLinks)
          .Shown(Ui(kNetwork, "Desktop IP (Net 1)", FieldEditor::Text, FieldCheck::IpAddress)),
      Member(L"DesktopIpAddr2", &C::DesktopIpAddr2)
          .Reset(L"")
          .Restarts(kLinks)
          .Shown(Ui(kNetwork, "Desktop IP (Net 2)", FieldEditor::Text, FieldCheck::IpAddress)),
      Member(L"DesktopIpMask1", &C::DesktopIpMask1)
          .Reset(L"255.255.255.0")
          .Restarts(kLinks)
          .Shown(Ui(kNetwork, "Mask (Net 1)", FieldEditor::Text, FieldCheck::IpAddress)),
      Member(L"DesktopIpMask2", &C::DesktopIpMask2)
          .Reset(L"255.255.255.0")
          .Restarts(kLinks)
          .Shown(Ui(kNetwork, "Mask (Net 2)", FieldEditor::Text, FieldCheck::IpAddress)),
      Member(L"DesktopRtpPort", &C::DesktopRtpPort)
          .Reset(6799)
          .Restarts(kLinks)
          .Shown(Ui(kNetwork, "Desktop RTP port", FieldEditor::Number, FieldCheck::OwnPort)),
      Member(L"UseOwnRtpQueueParams", &C::UseOwnRtpQueueParams)
          .Reset(false)
          .Restarts(Restart::ServerSetup)
          .Shown(Ui(kNetwork, "Use self RTP queue params", FieldEditor::CheckBox)),
      // Missing, the delays are the defaults and the stretch buffer stays; only the delays go to the
      // servers.
      Member(L"RtpQueueParams", &C::RtpQueueParams)
          .Reads([](const JSON::Value& source, C& c) {
            // The default delays stand in only for the whole item. Once the item exists, its own
            // FromJson() decides what happens to a member missing inside it.
            if (const JSON::Value* queue = source.FindItem(L"RtpQueueParams"))
              c.RtpQueueParams.FromJson(*queue);
            else
              ResetQueueDelays(c);
          })
          .ResetWith(ResetQueueDelays)
          .Restarts(Restart::ServerSetup,
                    [](const Corvane::Core::RtpQueueParams& a, const Corvane::Core::RtpQueueParams& b) {
                      // Two records with equal delays count as unchanged here even if another
                      // queue parameter differs, so such an edit asks for no restart through this
                      // row.
                      return a.RecvDelay != b.RecvDelay || a.RecvDelayMax != b.RecvDelayMax;
                    }),
      Member(L"RtpAudioDataLength", &C::RtpAudioDataLength)
          .WhenMissing(10)
          .New(10)
          .Restarts(Restart::ServerSetup)
          // The RTP rule bounds it, with the receive delays.
          .Shown(Ui(kNetwork, "RTP audio data length (ms)", FieldEditor::Number)),
      Member(L"RtpSyncProtocolVersion", &C::RtpSyncProtocolVersion).WhenMissing(1).New(1).NotCompared(),
      Member(L"RecordQueueSizeMs", &C::RecordQueueSizeMs)
          .Reset(50)
          .Shown(Ui(kAudio, "Record queue size (ms)", FieldEditor::Number, FieldCheck::QueueMs)),
      Member(L"PlaybackQueueSizeMs", &C::PlaybackQueueSizeMs)
          .Reset(50)
          .Shown(Ui(kAudio, "Playback queue size (ms)", FieldEditor::Number, FieldCheck::QueueMs)),
      // Missing, the format is 16-bit PCM at 16 kHz with the channels of an older record's "Channels".
      Member(L"RtpAudioFormat", &C::RtpAudioFormat)
          .Reads([](const JSON::Value& source, C& c) {
            // "Channels" is consulted only without a format item. If a record has both, the
            // format's own count wins; if it has neither, the count is 2.
            if (const JSON::Value* format = source.FindItem(L"RtpAudioFormat"))
              c.RtpAudioFormat.FromJson(*format);
            else
              SetDefaultRtpFormat(c.RtpAudioFormat, source.GetUInt32Or(L"Channels", 2));
          })
          .ResetWith([](C& c) { SetDefaultRtpFormat(c.RtpAudioFormat, 2); })
          .Restarts(Restart::ServerReconnect),
      Member(L"AudioProcessorInfo", &C::AudioProcessorInfo).ResetWith([](C& c) {
        // The switches are set one by one instead of replacing the whole struct, so the near-end,
        // far-end and output formats survive. ResetToDefaults() afterwards adjusts just their
        // channel counts.
        auto& p = c.AudioProcessorInfo;
        p.EchoCancellerEnabled = true;
        p.EchoCancellerMobileMode = false;
        p.HighPassFilterEnabled = false;
        p.EchoDetectorEnabled = false;
        p.NoiseSuppressionEnabled = false;
        p.NoiseSuppressionLvl = Media::AudioProcessing::NoiseSuppressionLevel::Moderate;
        p.GainControllerEnabled = false;
        p.TransientSuppressionEnabled = false;
        p.SilenceDetectorEnabled = true;
        p.EchoDelay = 0;
      }),
      Member(L"AudioProcEngine", &C::AudioProcEngine)
          .Item([](const AudioProcEngine& engine, JSON::Value& object,
                   const std::wstring& key) { object[key] = AudioProcEngineToString(engine); },
                [](const JSON::Value& source, const std::wstring& key, AudioProcEngine& engine) {
                  // The fallback goes through the same conversion as stored text. It has to name
                  // the engine that New() sets below, or a record lacking this item and a newly
                  // made one would disagree.
                  engine = AudioProcEngineFromString(source.GetWStringOr(key, L"WebRTC3"));
                })
          .New(AudioProcEngine::WebRTC3),
      Member(L"AudioProcMode", &C::AudioProcMode)
          .Item([](const AudioProcMode& mode, JSON::Value& object,
                   const std::wstring& key) { object[key] = AudioProcModeToString(mode); },
                [](const JSON::Value& source, const std::wstring& key, AudioProcMode& mode) {
                  mode = AudioProcModeFromString(source.GetWStringOr(key, L"Sync"));
                }),
      Member(L"MobileDeviceToken", &C::MobileDeviceToken).Reset(L"").Restarts(Restart::ServerSetup),
      // Written only when set; missing, it is unset.
      Member(L"IsApnsProduction", &C::IsApnsProduction)
          .WhenMissing(std::nullopt)
          .Reset(std::nullopt)
          .Restarts(Restart::ServerSetup),
      Member(L"AllowChannelWiseSpeakerGain", &C::AllowChannelWiseSpeakerGain).Reset(false),
      Member(L"AllowChannelWiseMicGain", &C::AllowChannelWiseMicGain).Reset(false),
      Member(L"AllowOffPartner", &C::AllowOffPartner).Reset(false),
      Member(L"UseAboCellAsButton", &C::UseAboCellAsButton)
          .Reset(false)
          .Shown(Ui(kStatus, "Use cell as button", FieldEditor::CheckBox)),
      Member(L"FreeChannelInactivityTimeoutSec", &C::FreeChannelInactivityTimeoutSec).Reset(600),
      Member(L"SipNumbers", &C::SipNumbers)
          .Item(
              [](const std::vector<SipNumberInfo>& numbers, JSON::Value& object, const std::wstring& key) {
                object.SetArray<SipNumberInfo>(
                    key, numbers, [](JSON::Value& element, const SipNumberInfo& n) { n.ToJson(element); });
              },
              // A list that is not an array reads as empty rather than losing the whole record.
              [](const JSON::Value& source, const std::wstring& key, std::vector<SipNumberInfo>& numbers) {
                // Emptied first so that numbers the record already held cannot mix with the ones
                // being read.
                numbers.clear();
                if (!source.GetArray<SipNumberInfo>(key, numbers, [](const JSON::Value& element) {
                      SipNumberInfo n;
                      // An element that is not an object still yields an entry, left as
                      // constructed, rather than being dropped. In a list of an object, the number
                      // 5 and another object, the 5 becomes such an entry.
                      if (element.GetType() == JSON::ValueType::Object) n.FromJson(element);
                      return n;
                    }))
                  numbers.clear();
              })
          .Reset({}),
      Member(L"EnableAudioLogging", &C::EnableAudioLogging).Reset(false),
      Member(L"WriteAudioLogsToRootFolder", &C::WriteAudioLogsToRootFolder).Reset(false),
      Member(L"AudioLogSharePath", &C::AudioLogSharePath)
          .Reset(L"")
          .Shown(Ui(kNetwork, "Path to the audio logs directory", FieldEditor::Text)),
      Member(L"Server1AudioLogPath", &C::Server1AudioLogPath).Reset(L""),
      Member(L"Server2AudioLogPath", &C::Server2AudioLogPath).Reset(L""),
      Member(L"DisableAutoGainControl", &C::DisableAutoGainControl).Reset(true),
      Member(L"OpenDialerOnStartup", &C::OpenDialerOnStartup)
          .Reset(false)
          .Shown(Ui(kStatus, "Open dialer on startup", FieldEditor::CheckBox)),
      Member(L"DialerWindowBehavior", &C::DialerWindowBehavior)
          .Item(
              [](const CorvaneCommon::WindowBehavior& behavior, JSON::Value& object,
                 const std::wstring& key) { object[key] = CorvaneCommon::WindowBehaviorToString(behavior); },
              [](const JSON::Value& source, const std::wstring& key,
                 CorvaneCommon::WindowBehavior& behavior) {
                // Text that converts to no known behavior falls back to Ordinary, the same value a
                // reset gives.
                behavior = CorvaneCommon::WindowBehaviorFromString(source.GetOptionalWString(key))
                               .value_or(CorvaneCommon::WindowBehavior::Ordinary);
              })
          .Reset(CorvaneCommon::WindowBehavior::Ordinary),
      // Missing, the cells take their default size and the table keeps its columns and rows; only
      // the columns and rows go to the servers.
      Member(L"AbonentsLayout", &C::AbonentsLayout)
          .Item(WriteLayout,
                [](const JSON::Value& source, const std::wstring& key, AbonentsLayoutInfo& layout) {
                  if (const JSON::Value* item = source.FindItem(key))
                    ReadLayout(*item, layout);
                  else
                    ResetCellSize(layout);
                })
          .ResetWith([](C& c) { ResetCellSize(c.AbonentsLayout); })
          .Restarts(Restart::ServerSetup,
                    [](const AbonentsLayoutInfo& a, const AbonentsLayoutInfo& b) {
                      // Widening the cells from 350 to 400 gives false here, while going from 4
                      // columns to 5 gives true.
                      return a.Columns != b.Columns || a.Rows != b.Rows;
                    }),
  };
  return fields;
}

// The identifiers and names are emptied too, so the record has no identity afterwards; InitNew()
// is the method that gives it one.
void DesktopConfig::ResetToDefaults() {
  Fields().Reset(*this);
  // The reset puts the RTP format at 2 channels but does not touch the processor's formats. If
  // those stood at 1, this brings them to 2.
  MatchProcessorChannels();
}

void DesktopConfig::InitNew(const std::wstring& clientName, const std::wstring& abonentName) {
  // Has to come before the assignments below, since filling in the new-record values afterwards
  // could overwrite the identifiers and names.
  Fields().MakeNew(*this);
  MatchProcessorChannels();
  ClientUniq = CorvaneCommon::NewShortUniqueId();
  ClientName = clientName;
  // Derived from the device identifier, so that one must be set first: a device "abc" gets the
  // abonent "abc.00".
  AbonentUniq = ClientUniq + L".00";
  AbonentName = abonentName;
  const BuildVersionInfo build = GetBuildVersionInfo();
  Version.BuildVersion = build.Version;
  Version.BuildDate = build.Date;
}

void DesktopConfig::ToJson(JSON::Value& target) const {
  // Drops whatever the target held. An item written only when set, such as IsApnsProduction, would
  // otherwise linger from earlier contents and be read back as if it were set.
  target.Clear();
  Fields().Write(*this, target);
}

// Returns true if it changed the ports. A port counts as wrong only when it equals the other
// protocol's default; custom ports are left alone as long as neither port is wrong.
bool DesktopConfig::RepairJsonPorts() {
  const uint32_t wrongPort = ServerSecureTCP ? kJsonPortPlain : kJsonPortSecure;
  if (ServerJsonPortA != wrongPort && ServerJsonPortB != wrongPort) return false;
  // One wrong port resets both, so a custom number in the other port is replaced as well.
  ServerJsonPortA = ServerJsonPortB = DefaultJsonPort(ServerSecureTCP);
  return true;
}

// Always returns true: items that are missing or unfit are handled row by row while reading, not
// reported through the result.
bool DesktopConfig::FromJson(const JSON::Value& source) {
  Fields().Read(source, *this);
  // The RTP format decides the channel count, so counts that came with the processor's own formats
  // are overridden.
  MatchProcessorChannels();
  return true;
}

// Must run after anything here that changes RtpAudioFormat. It carries over the channel count
// alone; the other properties of the three formats stay as they are.
void DesktopConfig::MatchProcessorChannels() {
  const uint32_t channels = RtpAudioFormat.GetNumChans();
  AudioProcessorInfo.nearEndFormat.SetNumChans(channels);
  AudioProcessorInfo.farEndFormat.SetNumChans(channels);
  AudioProcessorInfo.outputFormat.SetNumChans(channels);
}

// Corrects the record in place and returns the error bits of both validators in one mask; 0 means
// neither found anything to correct.
uint32_t DesktopConfig::ValidateRtpParams() {
  uint32_t bits = 0;
  // The length comes first because the queue rules are judged against it. A corrected length is
  // stored before they run, so they never see the refused one.
  if (auto length = CorvaneCommon::ValidateRtpPacketLength(RtpAudioDataLength, kDesktopDeviceType)) {
    RtpAudioDataLength = length->lengthMs;
    bits |= length->errors;
  }
  // With own parameters off, a queue that passes ends the work here with flag and values
  // untouched. A queue that fails turns the flag on and carries on to the correction below.
  if (!UseOwnRtpQueueParams) {
    if (auto queue =
            CorvaneCommon::ValidateRtpQueueParams(RtpQueueParams, RtpAudioDataLength, kDesktopDeviceType)) {
      UseOwnRtpQueueParams = true;
      bits |= queue->errors;
    }
    if (!UseOwnRtpQueueParams) return bits;
  }
  // Reached only with the flag on, whether it was set from the start or just now. In the second
  // case the queue is checked twice with the same inputs, and adding the same bits again leaves
  // the mask unchanged, as 2 | 2 is 2.
  if (auto queue =
          CorvaneCommon::ValidateRtpQueueParams(RtpQueueParams, RtpAudioDataLength, kDesktopDeviceType)) {
    RtpQueueParams = queue->params;
    bits |= queue->errors;
  }
  return bits;
}

// Version and RtpSyncProtocolVersion are marked as not compared, so records differing only in
// those are equal.
bool DesktopConfig::operator==(const DesktopConfig& o) const { return Fields().Equal(*this, o); }

DesktopNetworkSettings DesktopConfig::NetworkSettings() const {
  // The values are matched to the members of DesktopNetworkSettings by position. Two addresses
  // swapped here could still compile, so the order must follow that type's declaration.
  return {ServerSecureTCP, ServerIpAddrA1,  ServerIpAddrA2,    ServerJsonPortA, ServerIpAddrB1,
          ServerIpAddrB2,  ServerJsonPortB, AutoSelfIpEnabled, DesktopIpAddr1,  DesktopIpAddr2,
          DesktopIpMask1,  DesktopIpMask2,  DesktopRtpPort};
}

bool IsNetworkConfigChanged(const DesktopConfig& a, const DesktopConfig& b) {
  // The table returns a mask that may carry other restart bits as well, and only the one for the
  // server links counts here. Moving the RTP port from 6799 to 6800 is enough to give true.
  return (DesktopConfig::Fields().ChangedRestarts(a, b) & Storage::Restart::ServerLinks) != 0;
}

}  // namespace CrvDesktop
