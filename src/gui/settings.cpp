/*
 * Backs an editable settings screen whose rows mirror fields of three records: DesktopConfig,
 * DesktopConnectionState and UserPreferences. A load fills the rows from one record, a copy writes
 * them back, and each edit in between arrives through the list's edited signal in rowEdited. That
 * handler flags the row's record as modified, reruns the checks that span several rows and, when
 * asked, fills the machine's own addresses from its network adapters. The row list holds the
 * values being edited; this class keeps the modified flags and the last reported validity, so that
 * its signals go out on real changes.
 */
#include "gui/settings.h"

#include <QRegularExpression>
#include <array>
#include <utility>

#include "audiodev/audio_system.h"
#include "desktop/build_version_info.h"
#include "desktop/desktop_config.h"
#include "desktop/desktop_records.h"
#include "gui/validation_notice_translator.h"
#include "intercom/device_enums.h"
#include "rtp/rtp_param_rules.h"
#include "uicommon/core_ui_enum_maps.h"
#include "uicommon/qstring_convert.h"

namespace CrvDesktop::Ui {

namespace {

using QtCommon::QStringToWString;
using QtCommon::WStringToQString;

constexpr const char* kNetworkGroup = "Network";
constexpr const char* kAudioGroup = "Audio";
// The Status screen interleaves its rows with texts of the bridge and the build: each run of rows is
// a group of its own.
constexpr const char* kLanguageGroup = "Language";
constexpr const char* kStatusGroup = "Status";
constexpr const char* kDialerGroup = "Dialer";
// The cell size, edited beside the grid rather than on the screen.
constexpr const char* kCellGroup = "Cell";

// The keys of the rows the settings copy reads besides the list.
const QString kAutoSelfIp = QStringLiteral("autoSelfIpEnabled");
// These keys link the rows to the ValidatedInt members: rowEdited recognises an RTP edit by them,
// revalidateRtp reads the values by them, and the notice callbacks write back to them.
const QString kRecvDelay = QStringLiteral("rtpRecvDelaySize");
const QString kRecvDelayMax = QStringLiteral("rtpRecvDelayMaxSize");
const QString kAudioDataLength = QStringLiteral("rtpAudioDataLength");
const QString kStreamingProtocol = QStringLiteral("streamingProtocol");
const QString kAudioInput = QStringLiteral("audioInputName");
const QString kAudioOutput = QStringLiteral("audioOutputName");
const QString kNoiseLevel = QStringLiteral("noiseReductionLevel");
// The order is relied on by index. checkServerPorts takes entries 2n and 2n+1 as the pair of
// server n, while updateAutoSelfIp takes 0 and 2 as the first network and 1 and 3 as the second.
const QString kServerAddresses[] = {QStringLiteral("serverIpAddrA1"), QStringLiteral("serverIpAddrA2"),
                                    QStringLiteral("serverIpAddrB1"), QStringLiteral("serverIpAddrB2")};
// Server A's port, then server B's: each serves the two addresses of its server above.
const QString kServerPorts[] = {QStringLiteral("serverJsonPortA"), QStringLiteral("serverJsonPortB")};

// The platform device of this name, when one is found; an empty name or none found leaves the target.
void PickDevice(const QString& name, media::AudioDeviceType type, media::AudioDeviceRef& target) {
  if (name.isEmpty()) return;
  media::AudioDeviceRef found = media::GetAudioSystem()->FindDevice(QStringToWString(name), type,
                                                                    {media::AudioDeviceDriverType::Platform}, true);
  // Keeping the target means that a copy made while the chosen device is absent still holds the
  // device the caller's record had before.
  if (found.DriverType != media::AudioDeviceDriverType::NullDevice) target = found;
}

// The desktop configuration's rows in the screen's order, with the values the screen derives from it.
SettingsListModel::RecordRows<DesktopConfig> DesktopConfigRows() {
  using C = DesktopConfig;
  using Editor = SettingsListModel::Editor;
  using Row = SettingsListModel::Row;
  namespace U = CorvaneCommon::Ui;
  // A chooser over the screen's list of this name, shown while the screen's condition holds (if one is named).
  auto choices = [](QString list, QString shownIf = {}) {
    // The strings are captured by value because this setter, and the condition it stores in the
    // row, run after the call to choices has returned.
    return [list, shownIf](Row& row) {
      row.choices = list;
      if (!shownIf.isEmpty())
        row.visibleIf = [shownIf](const SettingsListModel& m) { return m.condition(shownIf); };
    };
  };
  const QString network = QString::fromLatin1(kNetworkGroup);
  const QString audio = QString::fromLatin1(kAudioGroup);
  const QString status = QString::fromLatin1(kStatusGroup);
  const QString dialer = QString::fromLatin1(kDialerGroup);
  const QString cell = QString::fromLatin1(kCellGroup);
  // Reads the row rather than a stored record, so the rows that depend on the switch follow it
  // while it is being edited, before anything is copied out.
  auto autoSelfIp = [](const SettingsListModel& m) { return m.value(kAutoSelfIp).toBool(); };
  // Taken from the link to the server as the screen found it when opened.
  auto whenConnected = [](Row& row) {
    row.enabledIf = [](const SettingsListModel& m) { return m.condition(QStringLiteral("connected")); };
  };
  // A number of one of the record's parts, shown as an int.
  auto partNumber = []<class P>(P C::*whole, uint32_t P::*number) {
    // Turns two member pointers into a getter and setter pair: the first pointer picks the part of
    // the configuration, the second the number inside it. For recvDelay, both functions therefore
    // work on c.RtpQueueParams.RecvDelay. Callers pass .first and .second on to Derived.
    return std::pair{std::function<int(const C&)>(
                         [whole, number](const C& c) { return static_cast<int>((c.*whole).*number); }),
                     std::function<void(C&, const int&)>([whole, number](C& c, const int& v) {
                       (c.*whole).*number = static_cast<uint32_t>(v);
                     })};
  };
  const auto recvDelay = partNumber(&C::RtpQueueParams, &Corvane::Core::RtpQueueParams::RecvDelay);
  const auto recvDelayMax = partNumber(&C::RtpQueueParams, &Corvane::Core::RtpQueueParams::RecvDelayMax);
  const auto columns = partNumber(&C::AbonentsLayout, &AbonentsLayoutInfo::Columns);
  const auto layoutRows = partNumber(&C::AbonentsLayout, &AbonentsLayoutInfo::Rows);
  const auto cellWidth = partNumber(&C::AbonentsLayout, &AbonentsLayoutInfo::CellWidth);
  const auto cellHeight = partNumber(&C::AbonentsLayout, &AbonentsLayoutInfo::CellHeight);
  // A switch of the audio processor.
  auto processor = [](bool Media::AudioProcessing::AudioProcessorInfo::*on) {
    // Same shape as partNumber, for one bool inside AudioProcessorInfo; the member pointer is
    // captured by value, so each pair stays bound to its own switch.
    return std::pair{std::function<bool(const C&)>([on](const C& c) { return c.AudioProcessorInfo.*on; }),
                     std::function<void(C&, const bool&)>([on](C& c, const bool& v) { c.AudioProcessorInfo.*on = v; })};
  };
  using Info = Media::AudioProcessing::AudioProcessorInfo;
  const auto echo = processor(&Info::EchoCancellerEnabled);
  const auto gain = processor(&Info::GainControllerEnabled);
  const auto transient = processor(&Info::TransientSuppressionEnabled);
  const auto noise = processor(&Info::NoiseSuppressionEnabled);
  // rowEdited asks marksModified before it raises a record's flag, so an edit of a row set up this
  // way leaves the flags alone.
  auto unmarked = [](Row& row) { row.marksModified = false; };
  auto layoutSide = [](Row& row) { row.check = Storage::FieldCheck::LayoutSide; };
  // The chain below fixes the order of the rows, and With adjusts the row added just before it.
  // Derived works on DesktopConfig unless a second type argument names another record. That record
  // decides which load and copy the row takes part in and which modified flag its edits raise.
  SettingsListModel::RecordRows<C> rows(C::Fields());
  // The interface language, by its number in the screen's list of languages.
  rows.Derived<int, UserPreferences>(
          QStringLiteral("uiLanguage"), QString::fromLatin1(kLanguageGroup),
          QStringLiteral(QT_TRANSLATE_NOOP("SettingsWindowArea", "Interface Language")), Editor::Chooser,
          [](const UserPreferences& p) { return static_cast<int>(p.Language); },
          [](UserPreferences& p, const int& v) { p.Language = static_cast<::CorvaneCommon::UiLanguage>(v); })
      .With(choices(QStringLiteral("languages")))
      // The Status group holds the table's layout, then the identities and names.
      .Derived<int>(QStringLiteral("layoutColumns"), status,
                    QStringLiteral(QT_TRANSLATE_NOOP("SettingsWindowArea", "Layout columns")), Editor::Number,
                    columns.first, columns.second)
      .With(layoutSide)
      .Derived<int>(QStringLiteral("layoutRows"), status,
                    QStringLiteral(QT_TRANSLATE_NOOP("SettingsWindowArea", "Layout rows")), Editor::Number,
                    layoutRows.first, layoutRows.second)
      .With(layoutSide)
      .Place(L"UseAboCellAsButton")
      .With(unmarked)
      .Spacer(status)
      .Place(L"ClientUniq")
      .Place(L"ClientName")
      .Place(L"AbonentUniq")
      .Place(L"AbonentName")
      // The dialer's settings take effect as they are edited: none counts as an unsaved change.
      .Place(L"OpenDialerOnStartup")
      .With([dialer](Row& row) {
        row.group = dialer;
        row.marksModified = false;
      })
      .Spacer(dialer)
      .Derived<int>(
          QStringLiteral("dialerWindowBehavior"), dialer,
          QStringLiteral(QT_TRANSLATE_NOOP("SettingsWindowArea", "Dialer window behavior")), Editor::Chooser,
          [](const C& c) { return static_cast<int>(U::windowBehaviorMap().ToUi(c.DialerWindowBehavior)); },
          [](C& c, const int& v) {
            // The row holds the number of the UI enum, so both directions go through the map.
            // Storing the row's number directly would tie the chooser to the numbering of the core
            // enum.
            c.DialerWindowBehavior = U::windowBehaviorMap().ToCore(static_cast<U::WindowBehavior>(v));
          })
      .With([choices](Row& row) {
        // choices returns a row setter, so it can be applied by hand here and combined with
        // another change in the same With.
        choices(QStringLiteral("windowBehaviors"))(row);
        row.marksModified = false;
      })
      // Neither size counts as an unsaved change: the grid stores it on its own.
      .Derived<int>(QStringLiteral("abonentCellWidth"), cell, QString(), Editor::Number, cellWidth.first,
                    cellWidth.second)
      .With(unmarked)
      .Derived<int>(QStringLiteral("abonentCellHeight"), cell, QString(), Editor::Number, cellHeight.first,
                    cellHeight.second)
      .With(unmarked)
      .Place(L"ServerIpAddrA1")
      .Place(L"ServerIpAddrA2")
      .Place(L"ServerJsonPortA")
      .Spacer(network)
      .Place(L"ServerIpAddrB1")
      .Place(L"ServerIpAddrB2")
      .Place(L"ServerJsonPortB")
      .Spacer(network)
      .Spacer(network)
      .Spacer(network)
      .Place(L"AutoSelfIpEnabled")
      .Spacer(network)
      // While the addresses are found automatically, they are shown with their masks, read-only.
      .Place(L"DesktopIpAddr1")
      .With([autoSelfIp](Row& row) {
        // Editable only in manual mode, because updateAutoSelfIp overwrites this address while the
        // switch is on.
        row.enabledIf = [autoSelfIp](const SettingsListModel& m) { return !autoSelfIp(m); };
      })
      .Place(L"DesktopIpMask1")
      .With([autoSelfIp](Row& row) {
        // Locked in both modes: the mask comes from the loaded record or from the adapter matched
        // in updateAutoSelfIp, not from typing.
        row.enabledIf = [](const SettingsListModel&) { return false; };
        row.visibleIf = autoSelfIp;
      })
      .Place(L"DesktopIpAddr2")
      .With([autoSelfIp](Row& row) {
        row.enabledIf = [autoSelfIp](const SettingsListModel& m) { return !autoSelfIp(m); };
      })
      .Place(L"DesktopIpMask2")
      .With([autoSelfIp](Row& row) {
        row.enabledIf = [](const SettingsListModel&) { return false; };
        row.visibleIf = autoSelfIp;
      })
      .Place(L"DesktopRtpPort")
      .Spacer(network, QStringLiteral("desktopIpSpacer"))
      .With([autoSelfIp](Row& row) {
        row.visibleIf = [autoSelfIp](const SettingsListModel& m) {
          return autoSelfIp(m) || m.condition(QStringLiteral("secondNetwork"));
        };
      })
      .Spacer(network)
      .Spacer(network)
      .Place(L"AudioLogSharePath")
      .With([](Row& row) { row.marksModified = false; })
      .Spacer(network)
      .Spacer(network)
      .Spacer(network)
      .Place(L"UseOwnRtpQueueParams")
      .With(whenConnected)
      .Spacer(network)
      // The three RTP numbers take any value; their rules read each other and show as notices.
      .Derived<int>(kRecvDelay, network,
                    QStringLiteral(QT_TRANSLATE_NOOP("SettingsWindowArea", "RTP delay size (ms)")),
                    Editor::Number, recvDelay.first, recvDelay.second)
      .With(whenConnected)
      .Derived<int>(kRecvDelayMax, network,
                    QStringLiteral(QT_TRANSLATE_NOOP("SettingsWindowArea", "RTP delay size max (ms)")),
                    Editor::Number, recvDelayMax.first, recvDelayMax.second)
      .With(whenConnected)
      .Place(L"RtpAudioDataLength")
      .With(whenConnected)
      .Derived<int, DesktopConnectionState>(
          kStreamingProtocol, network,
          QStringLiteral(QT_TRANSLATE_NOOP("SettingsWindowArea", "Streaming protocol")), Editor::Chooser,
          [](const DesktopConnectionState& s) {
            // This row belongs to DesktopConnectionState, so an edit raises that record's flag and
            // not the configuration's, although the row sits among the network settings.
            return static_cast<int>(U::streamingProtocolMap().ToUi(s.StreamingProtocol));
          },
          [](DesktopConnectionState& s, const int& v) {
            s.StreamingProtocol = U::streamingProtocolMap().ToCore(static_cast<U::StreamingProtocol>(v));
          })
      .With(choices(QStringLiteral("streamingProtocols")))
      // The devices are offered only where the build lets the operator choose them.
      .Derived<QString, UserPreferences>(
          kAudioInput, audio, QStringLiteral(QT_TRANSLATE_NOOP("SettingsWindowArea", "Capture device")),
          Editor::Chooser, [](const UserPreferences& p) { return WStringToQString(p.InputAudioDevice.Name); },
          [](UserPreferences& p, const QString& name) {
            // The row carries just the device name. The full device reference is looked up when
            // the rows are copied back into the preferences.
            PickDevice(name, media::AudioDeviceType::Capture, p.InputAudioDevice);
          })
      .With(choices(QStringLiteral("inputDevices"), QStringLiteral("audioSources")))
      .Derived<QString, UserPreferences>(
          kAudioOutput, audio, QStringLiteral(QT_TRANSLATE_NOOP("SettingsWindowArea", "Playback device")),
          Editor::Chooser,
          [](const UserPreferences& p) { return WStringToQString(p.OutputAudioDevice.Name); },
          [](UserPreferences& p, const QString& name) {
            PickDevice(name, media::AudioDeviceType::Playback, p.OutputAudioDevice);
          })
      .With(choices(QStringLiteral("outputDevices"), QStringLiteral("audioSources")))
      .Place(L"RecordQueueSizeMs")
      .Place(L"PlaybackQueueSizeMs")
      // Two channels or one.
      .Derived<bool>(
          QStringLiteral("stereoEnabled"), audio,
          QStringLiteral(QT_TRANSLATE_NOOP("SettingsWindowArea", "Stereo")), Editor::CheckBox,
          [](const C& c) { return c.RtpAudioFormat.GetNumChans() > 1; },
          [](C& c, const bool& on) { c.RtpAudioFormat.SetNumChans(on ? 2 : 1); })
      .Derived<bool>(QStringLiteral("echoCancellerEnabled"), audio,
                     QStringLiteral(QT_TRANSLATE_NOOP("SettingsWindowArea", "Enable echo cancellation")),
                     Editor::CheckBox, echo.first, echo.second)
      .Derived<bool>(QStringLiteral("gainControllerEnabled"), audio,
                     QStringLiteral(QT_TRANSLATE_NOOP("SettingsWindowArea", "Enable gain control")),
                     Editor::CheckBox, gain.first, gain.second)
      // Locked while the servers turn automatic gain control off, as the screen found it when opened.
      .With([](SettingsListModel::Row& row) {
        row.enabledIf = [](const SettingsListModel& m) { return m.condition(QStringLiteral("autoGainControl")); };
      })
      .Derived<bool>(QStringLiteral("transientSuppressionEnabled"), audio,
                     QStringLiteral(QT_TRANSLATE_NOOP("SettingsWindowArea", "Transient Suppression")),
                     Editor::CheckBox, transient.first, transient.second)
      .Derived<bool>(QStringLiteral("noiseSuppressionEnabled"), audio,
                     QStringLiteral(QT_TRANSLATE_NOOP("SettingsWindowArea", "Enable noise suppression")),
                     Editor::CheckBox, noise.first, noise.second)
      // Chosen while noise suppression is on.
      .Derived<int>(
          kNoiseLevel, audio,
          QStringLiteral(QT_TRANSLATE_NOOP("SettingsWindowArea", "Noise reduction level")), Editor::Chooser,
          [](const C& c) {
            return static_cast<int>(U::noiseReductionLevelMap().ToUi(c.AudioProcessorInfo.NoiseSuppressionLvl));
          },
          [](C& c, const int& v) {
            c.AudioProcessorInfo.NoiseSuppressionLvl =
                U::noiseReductionLevelMap().ToCore(static_cast<U::NoiseReductionLevel>(v));
          })
      .With([choices](Row& row) {
        choices(QStringLiteral("noiseReductionLevels"))(row);
        // choices was called without a condition and so left visibleIf unset; this rule reads the
        // live checkbox row, so the chooser follows it before anything is saved.
        row.visibleIf = [](const SettingsListModel& m) {
          return m.value(QStringLiteral("noiseSuppressionEnabled")).toBool();
        };
      });
  return rows;
}

}  // namespace

// Sets the fixed bounds and the notice callbacks, builds the rows, then connects the edit signal
// and records the first validity state. The default adapter source queries the adapter table when
// it is called, not here.
Settings::Settings(QObject* parent)
    : QObject(parent), adapterTableSource_([] { return Ipv4AdapterTable(); }) {
  const BuildVersionInfo build = GetBuildVersionInfo();
  buildRelease_ = WStringToQString(build.Version);
  buildDate_ = WStringToQString(build.Date);

  // One minimum serves all three RTP numbers. Both delays are capped by the longest queue, the
  // audio data length by the longest packet.
  const int minLength = static_cast<int>(::CorvaneCommon::GetMinRtpPacketLengthMs(kDesktopDeviceType));
  const int maxLength = static_cast<int>(::CorvaneCommon::GetMaxRtpPacketLengthMs(kDesktopDeviceType));
  const int maxQueue = static_cast<int>(::CorvaneCommon::GetMaxRtpQueueLengthMs(kDesktopDeviceType));
  rtpRecvDelay_.lowerBound = minLength;
  rtpRecvDelay_.upperBound = maxQueue;
  rtpRecvDelayMax_.lowerBound = minLength;
  rtpRecvDelayMax_.upperBound = maxQueue;
  rtpAudioDataLength_.lowerBound = minLength;
  rtpAudioDataLength_.upperBound = maxLength;
  // A notice reaches its row through these callbacks, so revalidateRtp only has to validate the
  // fields and writes no notices itself.
  rtpRecvDelay_.onNoticeChanged = [this] { rows_.setNotice(kRecvDelay, rtpRecvDelay_.notice); };
  rtpRecvDelayMax_.onNoticeChanged = [this] { rows_.setNotice(kRecvDelayMax, rtpRecvDelayMax_.notice); };
  rtpAudioDataLength_.onNoticeChanged = [this] { rows_.setNotice(kAudioDataLength, rtpAudioDataLength_.notice); };

  QStringList groups;
  for (const char* group : {kLanguageGroup, kStatusGroup, kDialerGroup, kCellGroup, kNetworkGroup, kAudioGroup})
    groups << QString::fromLatin1(group);
  rows_.setRows(DesktopConfigRows().Build(groups));
  connect(&rows_, &SettingsListModel::edited, this, &Settings::rowEdited);
  // The state the first check compares with: the RTP numbers are unchecked until a load, so a load
  // that makes them valid is reported as a change of the invalid fields.
  lastInvalidFields_ = invalidFields();
  lastValid_ = lastInvalidFields_.isEmpty();
}

Settings::~Settings() = default;

// ---- row edits

void Settings::rowEdited(const QString& key, bool accepted) {
  // The unsaved change is flagged on the row's record first, before the checks that follow it.
  if (const std::type_info* record = rows_.record(key); record && rows_.marksModified(key)) {
    // The type_info objects are compared, not their addresses, because one type may have several
    // such objects in a program. A row without a record raises no flag, and any record other than
    // the two named here counts as configuration.
    if (*record == typeid(DesktopConnectionState))
      setConnectionStateModified(true);
    else if (*record == typeid(UserPreferences))
      setUserPreferencesModified(true);
    else
      setConfigModified(true);
  }
  // Returning early loses no signal, since revalidateRtp ends with updateValid itself.
  if (key == kRecvDelay || key == kRecvDelayMax || key == kAudioDataLength) {
    revalidateRtp();
    return;
  }
  const bool serverAddress = std::find(std::begin(kServerAddresses), std::end(kServerAddresses), key) !=
                             std::end(kServerAddresses);
  // Whether a port is required depends on its server's addresses, so an edit on either side has to
  // rerun the check. Clearing both addresses of a server, for example, lifts the demand for its
  // port.
  if (serverAddress || std::find(std::begin(kServerPorts), std::end(kServerPorts), key) != std::end(kServerPorts))
    checkServerPorts();
  // The lookup blanks the found addresses before it searches, so running it on a refused,
  // half-typed server address would wipe a good result.
  if (accepted && (serverAddress || key == kAutoSelfIp)) updateAutoSelfIp();
  // Comes last because the steps above may change notices and address rows, which invalidFields
  // reads.
  updateValid();
}

void Settings::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  emit enabledChanged();
}

// ---- modified flags

void Settings::setGroupFlag(bool& flag, bool value) {
  // The signal reports a change of modified() as a whole, not of one flag: if another record
  // already makes it true, flagging a second one emits nothing. modifiedNotifications_ is false
  // during a load, so flags raised then stay silent until finishLoad.
  if (flag == value) return;
  const bool wasModified = modified();
  flag = value;
  if (modified() != wasModified && modifiedNotifications_) emit modifiedChanged();
}

void Settings::setConfigModified(bool value) {
  // Done before the flag changes, so a listener of modifiedChanged finds the list already reset.
  // Setting the flag to true leaves the list as it is.
  if (!value) rows_.setModified(false);
  setGroupFlag(configModified_, value);
}
void Settings::setConnectionStateModified(bool value) { setGroupFlag(connectionStateModified_, value); }
void Settings::setUserPreferencesModified(bool value) { setGroupFlag(userPreferencesModified_, value); }

// Closes a load that began by switching modifiedNotifications_ off. The loaded record's flag is
// cleared directly, and the signal goes out only if modified() is false afterwards; while another
// record still has unsaved edits, nothing is emitted.
void Settings::finishLoad(bool& flag) {
  modifiedNotifications_ = true;
  if (!flag) return;
  flag = false;
  if (!modified()) emit modifiedChanged();
}

// ---- validation

void Settings::revalidateRtp() {
  // Every rule is checked on every change: a rule of one field reads the others, so checking only
  // the changed field's rules left stale notices (and valid false) behind. Each field's notice
  // changes at most once per check.
  rtpRecvDelay_.value = rows_.value(kRecvDelay).toInt();
  // The fields take their values from the rows at each check, so the rows stay the single source
  // and an RTP field may be out of date between checks.
  rtpRecvDelayMax_.value = rows_.value(kRecvDelayMax).toInt();
  rtpAudioDataLength_.value = rows_.value(kAudioDataLength).toInt();
  // Collects the outcome and the range to report for one field, so that the rules can tighten the
  // range step by step before the field itself is touched.
  struct Check {
    ValidatedInt& field;
    bool valid;
    int32_t lo, hi;
  };
  // The first pass tests a number against its fixed bounds alone; narrow then replaces both the
  // range and the outcome when a rule between two numbers applies.
  auto own = [](ValidatedInt& f) {
    return Check{f, f.lowerBound <= f.value && f.value <= f.upperBound, f.lowerBound, f.upperBound};
  };
  auto narrow = [](Check& c, int32_t lo, int32_t hi) {
    c.lo = lo;
    c.hi = hi;
    c.valid = lo <= c.field.value && c.field.value <= hi;
  };
  Check delay = own(rtpRecvDelay_), delayMax = own(rtpRecvDelayMax_), length = own(rtpAudioDataLength_);
  // Rules between numbers apply only where both sides pass so far, so one bad number does not
  // spread notices to the others. Suppose the length may be 10 to 60 and both delays 10 to 500,
  // with delay 40, maximum 30 and length 20. The length range becomes 10 to 40 and passes, the
  // maximum's range becomes 40 to 500 and fails, and the delay keeps its own range. Only the
  // maximum is refused.
  if (length.valid && delay.valid)
    narrow(length, rtpAudioDataLength_.lowerBound, std::min(rtpAudioDataLength_.upperBound, rtpRecvDelay_.value));
  if (delayMax.valid && delay.valid) narrow(delayMax, rtpRecvDelay_.value, rtpRecvDelayMax_.upperBound);
  // Has to follow the two rules above. When all three are valid here, length <= delay <= maximum
  // already holds, so this step cannot refuse the delay; it only hands the tighter range to
  // validate.
  if (delay.valid && delayMax.valid && length.valid)
    narrow(delay, rtpAudioDataLength_.value, rtpRecvDelayMax_.value);
  // Each field is validated once, with its final range. Validating after each rule could make a
  // notice appear and change again within one edit.
  for (Check* c : {&delay, &delayMax, &length}) c->field.validate(c->lo, c->hi);
  updateValid();
}

// A server counts as configured when either of its two addresses has text, and only then must its
// port be nonzero. This sets notices but does not signal validity, so callers have to run
// updateValid afterwards, directly or through revalidateRtp.
void Settings::checkServerPorts() {
  for (int server = 0; server < 2; ++server) {
    const bool configured = !rows_.value(kServerAddresses[2 * server]).toString().isEmpty() ||
                            !rows_.value(kServerAddresses[2 * server + 1]).toString().isEmpty();
    // toInt also gives 0 for a value that is not a number, so such a port is refused just like a
    // typed 0.
    const bool refused = configured && rows_.value(kServerPorts[server]).toInt() == 0;
    // The notice is written for both outcomes, so one left by an earlier run goes away once the
    // port is filled in or the server's addresses are cleared.
    rows_.setNotice(kServerPorts[server], refused ? ValidationNoticeTranslator::intervalNotice(
                                                        1, int(SettingsListModel::kMaxPort))
                                                  : QString());
  }
}

QStringList Settings::invalidFields() const {
  // Half-typed addresses and noticed RTP numbers, in the screen's order; then RTP numbers never checked.
  QStringList fields = rows_.invalidKeys();
  const std::pair<const QString*, const ValidatedInt*> numbers[] = {
      {&kRecvDelay, &rtpRecvDelay_}, {&kRecvDelayMax, &rtpRecvDelayMax_}, {&kAudioDataLength, &rtpAudioDataLength_}};
  // The contains test keeps a number from being listed twice when the row list already reported it
  // because of its notice.
  for (const auto& [name, field] : numbers)
    if (!field->valid && !fields.contains(*name)) fields << *name;
  return fields;
}

void Settings::updateValid() {
  QStringList fields = invalidFields();
  // Taken before the list is moved into lastInvalidFields_, after which it could no longer be
  // relied on.
  const bool now = fields.isEmpty();
  if (fields != lastInvalidFields_) {
    // Stored before the signal is emitted, so a slot that leads back here compares with the new
    // state and does not emit the same change again.
    lastInvalidFields_ = std::move(fields);
    emit invalidFieldsChanged();
  }
  // The list can change while validity does not: when a second field turns invalid,
  // invalidFieldsChanged goes out but validChanged does not.
  if (now == lastValid_) return;
  lastValid_ = now;
  emit validChanged();
}

// ---- auto self IP

void Settings::updateAutoSelfIp() {
  // In manual mode the typed addresses must survive an edit of the server addresses, so nothing is
  // touched.
  if (!rows_.value(kAutoSelfIp).toBool()) return;
  const QString addr1 = QStringLiteral("desktopIpAddr1"), mask1 = QStringLiteral("desktopIpMask1");
  const QString addr2 = QStringLiteral("desktopIpAddr2"), mask2 = QStringLiteral("desktopIpMask2");
  // Cleared before the search, so a network without a matching adapter ends up empty instead of
  // showing an address that belonged to the previous servers.
  for (const QString& key : {addr1, addr2, mask1, mask2}) rows_.setValue(key, QString());
  auto parts = [this](const QString& key) { return ParseIpv4Parts(QStringToWString(rows_.value(key).toString())); };
  // Each network is matched against both servers: the first addresses of A and B stand for network
  // one, the second addresses for network two. An adapter that reaches either server is enough.
  const std::array<Ipv4Parts, 2> net1 = {parts(kServerAddresses[0]), parts(kServerAddresses[2])};
  const std::array<Ipv4Parts, 2> net2 = {parts(kServerAddresses[1]), parts(kServerAddresses[3])};
  // Fetched anew for each lookup, so with the default source an adapter that came up since the
  // last one is taken into account.
  const Ipv4AdapterTable table = adapterTableSource_();
  bool found1 = false, found2 = false;
  for (const auto& [name, adapter] : table) {
    for (const Ipv4AddrMask& entry : adapter.addresses) {
      auto match = [&entry](const std::array<Ipv4Parts, 2>& candidates) {
        for (const Ipv4Parts& parts : candidates)
          if (entry.IsInSubnet(parts)) return true;
        return false;
      };
      // The first match in table order wins, and the found flag keeps later adapters from
      // replacing it. Address and mask are taken from the same entry so that they belong together.
      if (!found1 && match(net1)) {
        found1 = true;
        rows_.setValue(addr1, WStringToQString(entry.AddrToString()));
        rows_.setValue(mask1, WStringToQString(entry.MaskToString()));
      }
      // Independent of the test above, so one adapter entry may serve both networks when its
      // subnet holds servers of each.
      if (!found2 && match(net2)) {
        found2 = true;
        rows_.setValue(addr2, WStringToQString(entry.AddrToString()));
        rows_.setValue(mask2, WStringToQString(entry.MaskToString()));
      }
    }
  }
}

// ---- loads and copies

void Settings::loadFromDesktopConfig(const DesktopConfig& c) {
  // Holds back modifiedChanged until finishLoad, so that filling the rows does not look like a
  // series of user edits.
  modifiedNotifications_ = false;
  rows_.load(c);
  // The checks read the rows, so they follow the load. The ports go first because revalidateRtp
  // ends with updateValid, which then reports the port notices and the RTP results together.
  checkServerPorts();
  revalidateRtp();
  // Reset ahead of finishLoad, so the list is already unmodified when modifiedChanged may be
  // emitted.
  rows_.setModified(false);
  finishLoad(configModified_);
}

void Settings::loadFromDesktopConnectionState(const DesktopConnectionState& s) {
  // No checks follow this load: the record supplies just the streaming protocol, which neither the
  // RTP rules nor the port rules read.
  modifiedNotifications_ = false;
  rows_.load(s);
  finishLoad(connectionStateModified_);
}

void Settings::loadFromUserPreferences(const UserPreferences& p) {
  modifiedNotifications_ = false;
  rows_.load(p);
  // Clears the preferences flag alone; unsaved edits to the configuration or the connection state
  // stay flagged.
  finishLoad(userPreferencesModified_);
}

void Settings::copyToDesktopConfig(DesktopConfig& c) const {
  // Copies the rows as they stand, without asking whether they are valid and without clearing the
  // modified flag. A caller that needs valid settings has to check first, and one that saves them
  // has to reset the flag itself.
  rows_.copyTo(c);
}

void Settings::copyToDesktopConnectionState(DesktopConnectionState& s) const { rows_.copyTo(s); }

// Pass in the stored preferences rather than a fresh record: a device whose name is empty or
// cannot be found keeps whatever reference p already holds.
void Settings::copyToUserPreferences(UserPreferences& p) const {
  // Held while the devices are looked up, so that both lookups see one audio system.
  media::AudioSystemReference audioSystem;
  rows_.copyTo(p);
}

}  // namespace CrvDesktop::Ui
