/*
 * Connects the QML screens with the desktop's brain. Stored records arrive through setters that
 * post to the GUI queue, where a copy is held, the settings screen is filled and change signals go
 * out. Requests travel the other way, as events or as functions queued to the brain, and answers
 * come back through a poster taken from the GUI queue. The settings screen edits a copy of its
 * own, which is checked here against the connections shown and then written in one queued job.
 * Texts for the screen are built from the held state and kept, so a state change has to be
 * followed by the matching rebuild.
 */
#include "gui/qml_bridge.h"

#include <QFile>
#include <QMetaEnum>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "audiodev/audio_system.h"
#include "base/process_log.h"
#include "base/string_utils.h"
#include "core/stored_value.h"
#include "desktop/connections_controller.h"
#include "desktop/operator_view.h"
#include "desktop/desktop_brain.h"
#include "desktop/desktop_config_check.h"
#include "desktop/desktop_events.h"
#include "intercom/device_enums.h"
#include "uicommon/core_ui_enum_maps.h"
#include "uicommon/qstring_convert.h"

namespace CrvDesktop {

namespace {

using QtCommon::QStringToWString;
using QtCommon::WStringToQString;
using CorvaneCommon::IntercomAbonentRef;
namespace UiEnums = CorvaneCommon::Ui;

// The settings rows of the table's layout, which the settings check reads.
const QString kLayoutColumns = QStringLiteral("layoutColumns");
const QString kLayoutRows = QStringLiteral("layoutRows");

// Fixes the type, so requests that get a bare id from QML address an abonent of that one type.
IntercomAbonentRef AbonentRef(const QString& id) {
  return {CorvaneCommon::AbonentType::Abonent, QStringToWString(id)};
}

// Gains closer than 1e-7 count as equal, so a repeated value raises neither a signal nor an event.
// A NaN compares as not different and is therefore ignored by the gain setters and senders.
bool FloatsDiffer(float a, float b) { return std::fabs(static_cast<double>(a - b)) >= 1e-7; }

// Callers run this inside a function queued to the brain, not on the GUI thread. The operation
// text goes with the write and names the method that asked for it.
template <class T>
void Store(DesktopBrain& brain, const std::wstring& key, std::shared_ptr<Storage::Value<T>> value,
           const wchar_t* operation) {
  brain.GetStorageProxy()->SetTypedValue(key, std::move(value), Storage::MakeOperationInfo(operation));
}

// The engine's device errors are English and technical: the screen shows their kind in the
// operator's language, the log keeps the text itself.
QString DeviceErrorSummary(const QString& error) {
  // The kind is found by phrase, whatever the case of the letters. If the engine's wording
  // changes, the error falls through to the general message at the end, so these phrases have to
  // follow it.
  static const char* const kFormatMarks[] = {"does not support any of the requested formats",
                                             "cannot convert the device's rate", "doesn't support sample rate"};
  for (const char* mark : kFormatMarks)
    if (error.contains(QLatin1String(mark), Qt::CaseInsensitive))
      return QmlBridge::tr("the device does not support the audio format (details in the log)");
  if (error.contains(QLatin1String("device object not created"), Qt::CaseInsensitive))
    return QmlBridge::tr("the device is not available (details in the log)");
  return QmlBridge::tr("the device does not work (details in the log)");
}

// Gives an empty text when the resource can't be opened. Since readLine drops the line end, one is
// put back after each line, the last one included.
QString ReadLicense() {
  QString text;
  QFile file(QStringLiteral(":/qt/qml/qt_common_gui/qml/resources/third-party-licenses/LGPL-3.0.txt"));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return text;
  QTextStream in(&file);
  while (!in.atEnd()) text += in.readLine() + u'\n';
  return text;
}

}  // namespace

QmlBridge::QmlBridge(DesktopBrain& brain, QObject* parent)
    : QmlBridgeInterface(parent), brain_(brain), guiQueue_(std::make_unique<GuiThreadQueue>()) {
  // The bridge is the timer's context, so a refresh still pending when the bridge is destroyed
  // doesn't run.
  scheduler_ = [this](int ms, std::function<void()> fn) { QTimer::singleShot(ms, this, std::move(fn)); };
  licenseText_ = ReadLicense();
  rebuildAudioDevicesText();
  // No connection state is held yet, so this gives the text for no address until a record arrives.
  rebuildVoiceAddressText();
  // Covers edits and loads that change which fields are wrong. A layout that goes from one valid
  // size to another leaves that list as it is, hence the second connection below.
  connect(&settings_, &Ui::Settings::invalidFieldsChanged, this, &QmlBridge::recheckSettings);
  // A layout loaded or edited is checked against the connections shown.
  connect(settings_.rows(), &Ui::SettingsListModel::valueChanged, this, [this](const QString& key) {
    // Other rows are passed over, as a check may queue a call to the brain.
    if (key == kLayoutColumns || key == kLayoutRows) recheckSettings();
  });
}

// The queue is destroyed ahead of the other members, since the functions posted to it reach them
// through this.
QmlBridge::~QmlBridge() { guiQueue_.reset(); }

// ---- record intake: wholly on the GUI thread

void QmlBridge::setDesktopConfig(std::shared_ptr<const Storage::Value<DesktopConfig>> value) {
  // The function shares ownership of the record, which keeps it alive until the GUI thread takes
  // it.
  guiQueue_->post([this, value = std::move(value)] { takeDesktopConfig(value); });
}

// Runs from the queue or directly from finishSettingsSave, in both cases on the GUI thread. A null
// value drops the held record but leaves the number list, the settings and the texts as they were.
void QmlBridge::takeDesktopConfig(std::shared_ptr<const Storage::Value<DesktopConfig>> value) {
  desktopConfig_ = value;
  if (!value) return;
  // The list is replaced, not merged: a number held here but absent from the record disappears
  // from the screen.
  lastCalledNumbers_ = value->Record().SipNumbers;
  rebuildSipNumbers();
  settings_.loadFromDesktopConfig(value->Record());
  // Has to follow the load above, because it reads the share path from the settings rows, and the
  // assignment of desktopConfig_, from which it takes the logging switch.
  updateAudioLogsShareEnable();
  rebuildVoiceAddressText();
  // The old values of these four properties aren't compared, so each record taken raises all four
  // signals.
  emit allowChannelWiseSpeakerGainChanged();
  emit allowChannelWiseMicGainChanged();
  emit allowOffPartnerChanged();
  emit disableAutoGainControlChanged();
}

void QmlBridge::setDesktopConnectionState(std::shared_ptr<const Storage::Value<DesktopConnectionState>> value) {
  guiQueue_->post([this, value = std::move(value)] {
    connectionStateRecord_ = value;
    // A null record is still held, which makes the next rebuild of the voice address say there is
    // none; the text shown now stays until then.
    if (!value) return;
    settings_.loadFromDesktopConnectionState(value->Record());
    // Both this intake and the one for the configuration call these two, because each result reads
    // both records and either record may be the last to arrive.
    updateAudioLogsShareEnable();
    rebuildVoiceAddressText();
  });
}

void QmlBridge::setUserPreferences(std::shared_ptr<const Storage::Value<UserPreferences>> value) {
  guiQueue_->post([this, value = std::move(value)] {
    // Read before the record is replaced: afterwards the old answer is gone, and the signal is
    // meant for a real change of it.
    const bool hadLoggedIn = hasEverLoggedIn();
    userPreferences_ = value;
    if (value) settings_.loadFromUserPreferences(value->Record());
    if (hasEverLoggedIn() != hadLoggedIn) emit hasEverLoggedInChanged();
  });
}

void QmlBridge::setAudioConfig(std::shared_ptr<const Storage::Value<AudioConfig>> value) {
  // The held audio settings are a plain record with no empty state, so a null value is dropped
  // here and the last values stay.
  if (!value) return;
  guiQueue_->post([this, value = std::move(value)] {
    // Compared when the function runs, not when it was posted, so it is measured against any mute
    // set in between. An equal record, such as a stored mute handed back, raises nothing.
    if (value->Record() == audioConfig_) return;
    audioConfig_ = value->Record();
    emit inputMutedChanged();
    emit outputMutedChanged();
  });
}

void QmlBridge::setAppWindowProperties(std::shared_ptr<const Storage::Value<AppWindowProperties>> value) {
  if (!value) return;
  guiQueue_->post([this, value = std::move(value)] {
    // The whole record is assigned before the first signal, so a handler that reads another window
    // property gets the new value too. The signals go out without a comparison.
    windowProperties_ = value->Record();
    emit appWindowXChanged();
    emit appWindowYChanged();
    emit appWindowWidthChanged();
    emit appWindowHeightChanged();
    emit visibilityChanged();
  });
}

// ---- state setters

void QmlBridge::setConnectedToServer(bool connected) {
  // The flag is set before the signal and the text is rebuilt after it. The text has a signal of
  // its own, so a handler of this one may still read the old text.
  if (connected == connectedToServer_) return;
  connectedToServer_ = connected;
  emit connectedToServerChanged();
  rebuildConnectionStateText();
}

void QmlBridge::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  emit enabledChanged();
  rebuildConnectionStateText();
}

void QmlBridge::setAbonentEnabled(bool enabled) {
  if (enabled == abonentEnabled_) return;
  abonentEnabled_ = enabled;
  emit abonentEnabledChanged();
  rebuildConnectionStateText();
}

void QmlBridge::setActiveServer(QString server) {
  if (server == activeServer_) return;
  activeServer_ = std::move(server);
  emit activeServerChanged();
}

void QmlBridge::setRtpInputStreamActive(bool active) {
  if (active == rtpInputStreamActive_) return;
  rtpInputStreamActive_ = active;
  emit rtpInputStreamActiveChanged();
  rebuildRtpStreamText();
}

void QmlBridge::setOutputGain(float gain) {
  // A difference below the threshold also leaves the held value alone, so the senders below go on
  // comparing with the last gain that was announced.
  if (!FloatsDiffer(outputGain_, gain)) return;
  outputGain_ = gain;
  emit outputGainChanged();
}

void QmlBridge::setInputGain(float gain) {
  if (!FloatsDiffer(inputGain_, gain)) return;
  inputGain_ = gain;
  emit inputGainChanged();
}

// With no error text, a device that isn't running is shown as waiting for RTP parameters rather
// than as failed.
void QmlBridge::setCaptureDeviceErrState(bool is_ok) {
  // A cleared error text changes the shown text as well.
  const bool changed = is_ok != captureDeviceOk_ || !captureDeviceError_.isEmpty();
  captureDeviceError_.clear();
  captureDeviceOk_ = is_ok;
  if (changed) rebuildAudioDevicesText();
}

// The text is kept even when is_ok is true. It isn't shown then, because the state text tests the
// flag first.
void QmlBridge::setCaptureDeviceErrState(bool is_ok, QString err) {
  const bool okChanged = is_ok != captureDeviceOk_;
  captureDeviceOk_ = is_ok;
  // The comparison has to come before the move. A changed text and a changed flag together still
  // cause one rebuild, not two.
  if (err != captureDeviceError_) {
    captureDeviceError_ = std::move(err);
    rebuildAudioDevicesText();
  } else if (okChanged) {
    rebuildAudioDevicesText();
  }
}

// Follows the same rules as the capture device; both states share one text, so a change of either
// rebuilds the whole.
void QmlBridge::setPlaybackDeviceErrState(bool is_ok) {
  // A cleared error text changes the shown text as well.
  const bool changed = is_ok != playbackDeviceOk_ || !playbackDeviceError_.isEmpty();
  playbackDeviceError_.clear();
  playbackDeviceOk_ = is_ok;
  if (changed) rebuildAudioDevicesText();
}

void QmlBridge::setPlaybackDeviceErrState(bool is_ok, QString err) {
  const bool okChanged = is_ok != playbackDeviceOk_;
  playbackDeviceOk_ = is_ok;
  if (err != playbackDeviceError_) {
    playbackDeviceError_ = std::move(err);
    rebuildAudioDevicesText();
  } else if (okChanged) {
    rebuildAudioDevicesText();
  }
}

void QmlBridge::setPasswordPolicyConfig(QVariantMap config) {
  if (config == passwordPolicyConfig_) return;
  passwordPolicyConfig_ = std::move(config);
  emit passwordPolicyConfigChanged();
}

// The texts are translated when they are built and then kept, so they stay in the earlier language
// until they are rebuilt like this.
void QmlBridge::updateStatusTexts() {
  rebuildConnectionStateText();
  rebuildAudioDevicesText();
  rebuildRtpStreamText();
  rebuildVoiceAddressText();
}

void QmlBridge::rebuildConnectionStateText() {
  // The enabled flag counts only while connected: without a server the text is Disconnected
  // whatever that flag holds.
  const QString text =
      connectedToServer_ ? (enabled_ ? tr("Connected, active") : tr("Connected, inactive")) : tr("Disconnected");
  if (text == connectionStateText_) return;
  connectionStateText_ = text;
  emit connectionStateChanged();
}

void QmlBridge::rebuildRtpStreamText() {
  const QString text = rtpInputStreamActive_ ? QStringLiteral("OK") : tr("Inactive");
  if (text == rtpStreamStateText_) return;
  rtpStreamStateText_ = text;
  emit rtpStreamStateChanged();
}

void QmlBridge::rebuildAudioDevicesText() {
  // OK only while the device runs; one that is not running without an error waits for the server's
  // RTP parameters.
  auto state = [](bool ok, const QString& error) {
    // The flag wins over a leftover error text. An error is shown only when the device isn't
    // running and a text was given.
    if (ok) return QStringLiteral("OK");
    if (error.isEmpty()) return tr("waiting for RTP parameters");
    return tr("error: ") + DeviceErrorSummary(error);
  };
  audioDevicesStateText_ = tr("Capture: ") + state(captureDeviceOk_, captureDeviceError_) + u'\n' +
                           tr("Playback: ") + state(playbackDeviceOk_, playbackDeviceError_);
  // Sent without comparing the texts; the error setters look for a change before they call.
  emit audioDevicesStateChanged();
}

void QmlBridge::rebuildVoiceAddressText() {
  QString text = tr("none");
  // The first address decides: when it is empty the text says none, even if a second one is
  // present.
  if (connectionStateRecord_ && !connectionStateRecord_->ClientIpAddr1.empty()) {
    const DesktopConnectionState& state = connectionStateRecord_->Record();
    text = WStringToQString(state.ClientIpAddr1);
    if (!state.ClientIpAddr2.empty()) text += QStringLiteral(", ") + WStringToQString(state.ClientIpAddr2);
    // The mark is set when an address in use has no configured counterpart. With the first one
    // configured, the second left empty and both in use, the second test holds. The mark then
    // stands once, after both addresses.
    const bool found = !desktopConfig_ || desktopConfig_->DesktopIpAddr1.empty() ||
                       (!state.ClientIpAddr2.empty() && desktopConfig_->DesktopIpAddr2.empty());
    if (found) text += tr(" (automatic)");
  }
  if (text == voiceAddressText_) return;
  voiceAddressText_ = text;
  emit voiceAddressChanged();
}

// ---- QML writes

void QmlBridge::setInputMuted(bool muted) {
  // Stops a QML binding that writes back the value it has just read from causing another store.
  if (muted == audioConfig_.InputMuted) return;
  // Changed before the write is queued, since the write copies this record. The signal doesn't
  // wait for the storage.
  audioConfig_.InputMuted = muted;
  writeAudioConfigToStorage();
  emit inputMutedChanged();
}

void QmlBridge::setOutputMuted(bool muted) {
  if (muted == audioConfig_.OutputMuted) return;
  audioConfig_.OutputMuted = muted;
  writeAudioConfigToStorage();
  emit outputMutedChanged();
}

// While the window is fullscreen its position and size aren't taken, so the record keeps those of
// the normal window to return to. The setters change only the held record;
// writeAppWindowPropertiesToStorage stores it.
#define ORV_WINDOW_SETTER(Setter, field, signal) \
  void QmlBridge::Setter(int value) {            \
    if (windowProperties_.Fullscreen) return;    \
    if (windowProperties_.field == value) return; \
    windowProperties_.field = value;             \
    emit signal();                               \
  }
ORV_WINDOW_SETTER(setAppWindowX, X, appWindowXChanged)
ORV_WINDOW_SETTER(setAppWindowY, Y, appWindowYChanged)
ORV_WINDOW_SETTER(setAppWindowWidth, Width, appWindowWidthChanged)
ORV_WINDOW_SETTER(setAppWindowHeight, Height, appWindowHeightChanged)
#undef ORV_WINDOW_SETTER

void QmlBridge::setVisibility(QWindow::Visibility visibility) {
  // Hiding says nothing about the window's mode. Without this test, hiding a fullscreen window
  // would record it as not fullscreen.
  if (visibility == QWindow::Hidden) return;
  // Any other state, a maximized window included, counts as not fullscreen.
  const bool fullscreen = visibility == QWindow::FullScreen;
  if (fullscreen == windowProperties_.Fullscreen) return;
  windowProperties_.Fullscreen = fullscreen;
  emit visibilityChanged();
}

// ---- meters

void QmlBridge::showLevels(QObject* meter, bool seen) {
  if (!meter) return;
  if (!seen) {
    // The connection is cut together with the entry; otherwise a meter that is hidden and seen
    // again would gather one more handler each time. Hiding a meter that was never seen does
    // nothing.
    if (auto it = levelViewers_.find(meter); it != levelViewers_.end()) {
      disconnect(it->second);
      levelViewers_.erase(it);
    }
    return;
  }
  if (levelViewers_.count(meter)) return;
  // A meter destroyed without being reported as hidden removes itself, or the polling would go on
  // for it. The handler uses the pointer as a key only, because the object is already being
  // destroyed.
  levelViewers_.emplace(
      meter, connect(meter, &QObject::destroyed, this, [this, meter] { levelViewers_.erase(meter); }));
  // A refresh still pending carries on; otherwise the first seen meter starts the reading.
  if (!levelsPolling_) updateVolumeIndicators();
}

void QmlBridge::updateVolumeIndicators() {
  // With the last viewer gone, no new timer is set and the chain ends here. The cleared flag lets
  // showLevels start it again.
  levelsPolling_ = !levelViewers_.empty();
  if (!levelsPolling_) return;
  // Turns a fall per second into a fall per refresh. With a rate of 20 and a refresh of 50 ms,
  // 1000 / 50 gives 20 refreshes a second and a fall of 1 for each.
  const float fall = static_cast<float>(levelFallRate_) / (1000.0f / static_cast<float>(levelRefreshInterval_));
  // A rise is shown at once, a drop is slowed and stops at the real level. With a fall of 1, a
  // shown 10 over a level of 4 becomes 9, while a shown 4.5 becomes 4, not 3.5.
  auto next = [fall](float shown, float level) { return level > shown ? level : std::max(shown - fall, level); };
  const float capture = next(captureLevel_, brain_.GetCaptureLevel());
  const float playback = next(playbackLevel_, brain_.GetPlaybackLevel());
  // A level at rest raises no signal, so the meters aren't redrawn on each refresh.
  if (std::fabs(capture - captureLevel_) > 1.1920929e-7f) {
    captureLevel_ = capture;
    emit captureLevelChanged();
  }
  if (std::fabs(playback - playbackLevel_) > 1.1920929e-7f) {
    playbackLevel_ = playback;
    emit playbackLevelChanged();
  }
  // The next run is asked for at the end of this one, so there is one chain of refreshes, and a
  // changed interval counts from the next step.
  scheduler_(static_cast<int>(levelRefreshInterval_), [this] { updateVolumeIndicators(); });
}

// ---- recently called numbers

void QmlBridge::addLastCalledNumber(const std::wstring& number) {
  // The list runs from the oldest to the newest, with a number in it once. Removing an earlier
  // entry first keeps a repeated call from pushing out another number: with a limit of 3, calling
  // B in A, B, C gives A, C, B, while calling D gives B, C, D. The new entry starts with an empty
  // comment.
  std::erase_if(lastCalledNumbers_, [&number](const SipNumberInfo& e) { return e.Number == number; });
  if (lastCalledNumbers_.size() >= lastCalledNumbersLimit_) lastCalledNumbers_.erase(lastCalledNumbers_.begin());
  lastCalledNumbers_.push_back({number, L""});
  rebuildSipNumbers();
}

void QmlBridge::rebuildSipNumbers() {
  sipNumbers_.clear();
  // The list is walked backwards so that the screen has the latest number on top: A, C, B is shown
  // as B, C, A.
  for (auto it = lastCalledNumbers_.rbegin(); it != lastCalledNumbers_.rend(); ++it)
    sipNumbers_.append(QVariantMap{{QStringLiteral("number"), WStringToQString(it->Number)},
                                   {QStringLiteral("comment"), WStringToQString(it->Comment)}});
  emit sipNumbersChanged();
}

// A number that isn't in the list is ignored. The comment is changed in the held list and reaches
// the storage with the next settings save or window write.
void QmlBridge::changeSipNumberComment(QString number, QString comment) {
  const std::wstring n = QStringToWString(number);
  for (auto& e : lastCalledNumbers_)
    if (e.Number == n) {
      e.Comment = QStringToWString(comment);
      rebuildSipNumbers();
      return;
    }
}

void QmlBridge::removeSipNumber(QString number) {
  const std::wstring n = QStringToWString(number);
  // The signal and the rebuild are left out when no entry had this number.
  if (std::erase_if(lastCalledNumbers_, [&n](const SipNumberInfo& e) { return e.Number == n; }) > 0)
    rebuildSipNumbers();
}

QString QmlBridge::getLastCalledNumber() {
  // New numbers are added at the end, so the last entry is the latest call; an empty list gives an
  // empty text.
  return lastCalledNumbers_.empty() ? QString() : WStringToQString(lastCalledNumbers_.back().Number);
}

// ---- requests on connections and slots (brain thread)

void QmlBridge::changeSlotListenState(int slot_number) {
  onOperatorView([slot = static_cast<uint32_t>(slot_number)](OperatorView& view) { view.PressSlotListen(slot); });
}

void QmlBridge::changeSlotSpeakState(int slot_number) {
  onOperatorView([slot = static_cast<uint32_t>(slot_number)](OperatorView& view) { view.PressSlotSpeak(slot); });
}

void QmlBridge::changeConnectionListenState(QString conn_id) {
  // The id is converted before queueing, so the function carries its own text to the brain's side.
  onOperatorView([id = QStringToWString(conn_id)](OperatorView& view) { view.PressConnectionListen(id); });
}

void QmlBridge::changeConnectionSpeakState(QString conn_id) {
  onOperatorView([id = QStringToWString(conn_id)](OperatorView& view) { view.PressConnectionSpeak(id); });
}

void QmlBridge::moveConnections(int slot_from, int slot_to) {
  onOperatorView([from = static_cast<uint32_t>(slot_from), to = static_cast<uint32_t>(slot_to)](OperatorView& view) {
    view.MoveConnections(from, to);
  });
}

void QmlBridge::offPartner(int slot_number) {
  onOperatorView([slot = static_cast<uint32_t>(slot_number)](OperatorView& view) { view.OffPartners(slot); });
}

void QmlBridge::changeChannelInputGain(int slot_number, float gain) {
  onOperatorView([slot = static_cast<uint32_t>(slot_number), gain](OperatorView& view) {
    // The other gain goes as nullopt instead of as a number, so this request carries no possibly
    // outdated value for it.
    view.ChangeChannelGains(slot, gain, std::nullopt);
  });
}

void QmlBridge::changeChannelOutputGain(int slot_number, float gain) {
  onOperatorView([slot = static_cast<uint32_t>(slot_number), gain](OperatorView& view) {
    view.ChangeChannelGains(slot, std::nullopt, gain);
  });
}

// The view is looked up when the function runs, not when it is queued, and the request is dropped
// if there is none by then. The function captures the brain and the request but not the bridge.
void QmlBridge::onOperatorView(std::function<void(OperatorView&)> request) {
  DesktopBrain* brain = &brain_;
  brain_.DoVoidFuncAsync([brain, request = std::move(request)] {
    if (OperatorView* view = brain->GetOperatorView()) request(*view);
  });
}

// ---- requests posted directly

void QmlBridge::requestNewSelfIntercomState(QString conn_id, QString abonent_id, int abonent_type, int voice_state) {
  // QML hands over the UI's number for the type, which the map turns into the core's.
  const auto type = UiEnums::abonentTypeMap().ToCore(static_cast<UiEnums::AbonentType>(abonent_type));
  // The UI's voice flags are put together into the core's state by hand: talk adds 2 and listen
  // adds 1, so both give 3 and neither gives 0. Other flags in voice_state are left out.
  int state = 0;
  if (voice_state & static_cast<int>(UiEnums::AbonentVoiceState::LocalTalk)) state |= 2;
  if (voice_state & static_cast<int>(UiEnums::AbonentVoiceState::LocalListen)) state |= 1;
  brain_.PostEvent(std::make_shared<SelfIntercomStateChangeRequestedEvent>(
      QStringToWString(conn_id), IntercomAbonentRef{type, QStringToWString(abonent_id)},
      static_cast<CorvaneCommon::IntercomConnectionState>(state)));
}

void QmlBridge::requestMakeSipCall(QString conn_id, QString sip_abonent_id, QString dest_sip_addr) {
  const std::wstring dest = QStringToWString(dest_sip_addr);
  // The number is listed as called whatever becomes of the call, since the event is posted
  // afterwards and no answer is awaited.
  addLastCalledNumber(dest);
  brain_.PostEvent(
      std::make_shared<MakeSipCallRequestedEvent>(QStringToWString(conn_id), AbonentRef(sip_abonent_id), dest));
}

void QmlBridge::requestSipSessionInfo(QString abonent_id) {
  brain_.PostEvent(std::make_shared<AbonentSipSessionInfoRequestedEvent>(AbonentRef(abonent_id)));
}

void QmlBridge::requestSipAbonentHangup(QString abonent_id) {
  brain_.PostEvent(std::make_shared<HangupSipCallsRequestedEvent>(AbonentRef(abonent_id)));
}

void QmlBridge::sendOutputGain(float gain) {
  // The event carries both gains, input first, so the one not being moved goes with its held
  // value. The held output gain isn't changed here; it follows when setOutputGain is called.
  if (FloatsDiffer(gain, outputGain_)) brain_.PostEvent(std::make_shared<GainChangeEvent>(inputGain_, gain));
}

void QmlBridge::sendInputGain(float gain) {
  if (FloatsDiffer(gain, inputGain_)) brain_.PostEvent(std::make_shared<GainChangeEvent>(gain, outputGain_));
}

void QmlBridge::sendLoginAndPassToServer(QString login, QString password) {
  UserAuthorizationFields f;
  f.Login = QStringToWString(login);
  f.Password = QStringToWString(password);
  // Login and password change use the same event, and this flag is what marks a login.
  f.NeedAuthorize = true;
  DesktopBrain* brain = &brain_;
  brain_.DoVoidFuncAsync(
      [brain, f] { brain->PostEvent(std::make_shared<UserAuthorizationDesktopRequestEvent>(f)); });
}

void QmlBridge::sendPasswordToServer(QString login, QString new_pass, QString old_pass) {
  UserAuthorizationFields f;
  f.Login = QStringToWString(login);
  // Password carries the present one and NewPassword the one to set, while the parameters come
  // with the new one first. Mixing them up would still compile.
  f.Password = QStringToWString(old_pass);
  f.NewPassword = QStringToWString(new_pass);
  f.NeedChangePassword = true;
  DesktopBrain* brain = &brain_;
  brain_.DoVoidFuncAsync(
      [brain, f] { brain->PostEvent(std::make_shared<UserAuthorizationDesktopRequestEvent>(f)); });
}

// ---- settings screen

void QmlBridge::recheckSettings() {
  // Numbers the checks, because the brain's answer comes later. A check that ends at once below
  // takes a number as well, so an older answer still on its way can't replace its result.
  const uint64_t generation = ++settingsCheckGeneration_;
  // Ends a check: the result, a pending check cleared, the change announced.
  auto finish = [this](bool ok, const QString& reason, const QStringList& fields) {
    // The result is set before the signals, so that their handlers read the new one.
    settingsValidity_.set(ok, reason, fields);
    if (std::exchange(settingsCheckPending_, false)) emit settingsCheckPendingChanged();
    emit isSettingsValidChanged();
  };
  // The screen's own rules come first: while a field breaks them, the brain isn't asked about the
  // layout.
  if (!settings_.valid()) {
    finish(false, QString(), settings_.invalidFields());
    return;
  }
  const int columns = settings_.rows()->value(kLayoutColumns).toInt();
  const int rows = settings_.rows()->value(kLayoutRows).toInt();
  // A table without a column or a row shows nothing, and every later check would fail against it.
  if (columns < 1 || rows < 1) {
    QStringList fields;
    if (columns < 1) fields << kLayoutColumns;
    if (rows < 1) fields << kLayoutRows;
    finish(false, tr("The layout needs at least one column and one row."), fields);
    return;
  }
  // A check started while another is pending leaves the flag set without a second signal, and the
  // newest one clears it. From here both sizes are at least 1, so the casts to unsigned below keep
  // their values.
  if (!std::exchange(settingsCheckPending_, true)) emit settingsCheckPendingChanged();
  DesktopBrain* brain = &brain_;
  // Runs on the brain's side, where the storage and the connections are read. The bridge pointer
  // and finish are only passed on to the posted function, which uses them on the GUI thread.
  brain_.DoVoidFuncAsync([this, brain, post = guiQueue_->poster(), generation, finish,
                          columns = uint32_t(columns), rows = uint32_t(rows)] {
    std::wstring detail;
    QStringList fields;
    std::optional<std::pair<uint32_t, uint32_t>> hidden;  // row and column of the first hidden slot
    // The stored layout is the one to compare with, as the edited one isn't in force yet. Without
    // a stored record or a connections controller there is nothing to hide, and the layout is
    // accepted.
    auto stored = brain->GetStorageProxy()->GetValue<DesktopConfig>(DesktopBrain::GetDesktopConfigKey());
    const ConnectionsController* table = brain->GetConnectionsController();
    if (stored && table) {
      const AbonentsLayoutInfo& layout = stored->Record().AbonentsLayout;
      // True when the size would hide a connection that the stored layout shows.
      auto hides = [&](uint32_t newColumns, uint32_t newRows, std::wstring* text) {
        auto result = table->replaceConnectionsOnTableResize(layout.Columns, layout.Rows, newColumns, newRows);
        const bool refused = !result.IsOk();
        if (refused && text) *text = result.GetErrInfo().GetText();
        // Marked as checked on either outcome, after the text was taken: a refusal is an ordinary
        // answer to this question.
        result.GetErrInfo().SetChecked();
        return refused;
      };
      if (hides(columns, rows, &detail)) {
        // Each size is tried alone against the other's stored value to find which field to mark.
        // If a stored 4 by 4 becomes 3 columns and 5 rows, and the conversation in the fourth
        // column is what stands in the way, only the columns are marked. If just the pair is
        // refused, no field is named.
        if (hides(columns, layout.Rows, nullptr)) fields << kLayoutColumns;
        if (hides(layout.Columns, rows, nullptr)) fields << kLayoutRows;
        // The operator is shown the first cell, row by row, that the stored layout shows and the new
        // one would not.
        std::vector<uint32_t> occupied = table->occupiedSlots();
        // Slots are numbered row by row, so sorting them makes the first hit the topmost one, and
        // the leftmost in its row.
        std::sort(occupied.begin(), occupied.end());
        for (uint32_t slot : occupied) {
          // Keeps the division below from running with a stored layout of no columns.
          if (layout.Columns == 0) break;
          const uint32_t row = slot / layout.Columns, column = slot % layout.Columns;
          // With 4 stored columns, slot 6 is row 1, column 2, counted from zero; a new width of 2
          // hides it, as 2 >= 2. Slots beyond the stored rows aren't shown now either, so they are
          // not reported as lost.
          if (row < layout.Rows && (row >= rows || column >= columns)) {
            hidden = std::pair{row, column};
            break;
          }
        }
      }
    }
    post([this, generation, detail, fields, hidden, finish] {
      if (generation != settingsCheckGeneration_) return;  // a newer check is on its way
      // The text is filled by a refusal of the full new size, so an empty one means the layout is
      // accepted.
      if (detail.empty()) {
        finish(true, QString(), {});
        return;
      }
      // The controller's own text names connection ids and zero-based slots: for the log only.
      if (detail != loggedLayoutRefusal_) {
        // The check runs again as the layout is edited, so the same refusal is written to the log
        // once, until a different one takes its place.
        loggedLayoutRefusal_ = detail;
        if (auto log = cmn::GetProcessLog()) log->Write(1, L"Settings check: the layout is refused: " + detail);
      }
      // The cell is counted from 1 for the operator: the slot found at row 1, column 2 is told as
      // row 2, column 3. When no single cell was found, the general sentence is used.
      finish(false,
             hidden ? tr("The layout must keep room for the conversation in row %1, column %2.")
                          .arg(hidden->first + 1)
                          .arg(hidden->second + 1)
                    : tr("The layout must keep room for every conversation shown."),
             fields);
    });
  });
}

// Works in three steps: the records to write are put together here on the GUI thread, the queued
// function checks and stores those that differ, and finishSettingsSave reports back. The values
// are copied before queueing, so edits made meanwhile don't get into this save.
void QmlBridge::writeSettingsToStorage() {
  // Starts from the held record, so that fields without a place on the settings screen keep their
  // values.
  auto config = Storage::MakeValue(desktopConfig_ ? desktopConfig_->Record() : DesktopConfig());
  // The addresses a password was given for: a change of any of them drops the protection.
  const DesktopConfig& before = desktopConfig_ ? desktopConfig_->Record() : DesktopConfig();
  auto edited = [this](const char* key) {
    return QStringToWString(settings_.rows()->value(QLatin1String(key)).toString());
  };
  const bool addressesChanged = before.ServerIpAddrA1 != edited("serverIpAddrA1") ||
                                before.ServerIpAddrA2 != edited("serverIpAddrA2") ||
                                before.ServerIpAddrB1 != edited("serverIpAddrB1") ||
                                before.ServerIpAddrB2 != edited("serverIpAddrB2");
  settings_.copyToDesktopConfig(config->Record());
  // Numbers called since start would be lost otherwise.
  config->Record().SipNumbers = lastCalledNumbers_;
  // Cleared as soon as the values are copied, without waiting for the store, so an edit made from
  // now on is marked as unsaved again.
  settings_.setConfigModified(false);

  if (addressesChanged) emit resetPasswordProtect();
  // Starts from the stored record when none is held yet (it comes only with its first change).
  DesktopConnectionState stateFields;
  // A default record is enough here, because only its streaming protocol is used below. The rest
  // of the connection state, such as the client's addresses, isn't the screen's to write.
  settings_.copyToDesktopConnectionState(stateFields);
  auto heldState = connectionStateRecord_;
  settings_.setConnectionStateModified(false);

  auto prefs = Storage::MakeValue(userPreferences_ ? userPreferences_->Record() : UserPreferences());
  settings_.copyToUserPreferences(prefs->Record());
  settings_.setUserPreferencesModified(false);

  DesktopBrain* brain = &brain_;
  brain_.DoVoidFuncAsync([this, brain, post = guiQueue_->poster(), config, heldState, stateFields, prefs] {
    const auto& storage = brain->GetStorageProxy();
    const wchar_t* operation = L"QmlBridge::writeSettingsToStorage";
    auto storedConfig = storage->GetValue<DesktopConfig>(DesktopBrain::GetDesktopConfigKey());
    // What the check changed, as sent and as checked, with the record stored after it.
    std::shared_ptr<const DesktopConfig> sent, checked;
    std::shared_ptr<const Storage::Value<DesktopConfig>> stored;
    // An equal record isn't stored again, and then the check isn't run either.
    if (!storedConfig || !(storedConfig->Record() == config->Record())) {
      // Copied before the check, which corrects the record in place; without the copy, the values
      // sent couldn't be compared with those kept.
      auto asSent = std::make_shared<const DesktopConfig>(config->Record());
      const ConfigCheck check =
          CheckDesktopConfig(config->Record(), storedConfig ? &storedConfig->Record() : nullptr,
                             ConfigRoute::Write, L"the settings window");
      if (auto log = cmn::GetProcessLog())
        for (const std::wstring& line : check.Lines(L"Tried to set incorrect rtp params: "))
          log->Write(0, line);
      Store(*brain, DesktopBrain::GetDesktopConfigKey(), config, operation);
      // When the check changed nothing, the three pointers stay null, which finishSettingsSave
      // takes as nothing to report and nothing to reload.
      if (check.Changed()) {
        sent = std::move(asSent);
        checked = std::make_shared<const DesktopConfig>(config->Record());
        // Read back after the store, so that the bridge takes over the record as the storage now
        // holds it.
        stored = storage->GetValue<DesktopConfig>(DesktopBrain::GetDesktopConfigKey());
      }
    }
    auto storedState = storage->GetValue<DesktopConnectionState>(DesktopBrain::GetDesktopConnectionStateKey());
    // The base is the held state, then the stored one, then a default. The protocol chosen on the
    // screen is laid over whichever was found.
    auto state = Storage::MakeValue(heldState ? heldState->Record()
                                              : storedState ? storedState->Record() : DesktopConnectionState());
    state->Record().StreamingProtocol = stateFields.StreamingProtocol;
    if (!storedState || !(storedState->Record() == state->Record()))
      Store(*brain, DesktopBrain::GetDesktopConnectionStateKey(), state, operation);
    // Preferences are compared and stored on their own, so a change in one record doesn't rewrite
    // the others.
    auto storedPrefs = storage->GetValue<UserPreferences>(DesktopBrain::GetUserPreferencesKey());
    if (!storedPrefs || !(storedPrefs->Record() == prefs->Record()))
      Store(*brain, DesktopBrain::GetUserPreferencesKey(), prefs, operation);
    // Posted even when nothing was stored, so each save ends with settingsSaved. The function owns
    // the records that the plain pointers refer to during the call.
    post([this, sent, checked, stored] { finishSettingsSave(sent.get(), checked.get(), stored); });
  });
}

void QmlBridge::finishSettingsSave(const DesktopConfig* sent, const DesktopConfig* checked,
                                   std::shared_ptr<const Storage::Value<DesktopConfig>> stored) {
  // Each entry has the row's key, the value sent and the value kept: a row sent as 25 and
  // corrected to 20 is listed with both. The list is empty when the save went through unchanged.
  QVariantList changed;
  if (sent && checked)
    for (const auto& d : settings_.rows()->differences(*sent, *checked))
      changed.append(QVariantMap{{QStringLiteral("key"), d.key},
                                 {QStringLiteral("sent"), d.before},
                                 {QStringLiteral("kept"), d.after}});
  // The copy no longer holds what the check refused, so a later save does not send it again.
  if (stored) takeDesktopConfig(std::move(stored));
  // Comes after the reload, so a handler finds the corrected values already in the rows.
  emit settingsSaved(changed);
}

void QmlBridge::resetSettingsFromStorage() {
  // Locks the screen until the reload is through, so that no edit is made to values about to be
  // replaced.
  settings_.setEnabled(false);
  DesktopBrain* brain = &brain_;
  brain_.DoVoidFuncAsync([this, brain, post = guiQueue_->poster()] {
    const auto& storage = brain->GetStorageProxy();
    auto config = storage->GetValue<DesktopConfig>(DesktopBrain::GetDesktopConfigKey());
    auto state = storage->GetValue<DesktopConnectionState>(DesktopBrain::GetDesktopConnectionStateKey());
    auto prefs = storage->GetValue<UserPreferences>(DesktopBrain::GetUserPreferencesKey());
    // In posting order: the three reloads, then the screen is enabled again.
    post([this, config, state, prefs] {
      // A record that isn't stored is passed over, and its rows keep what they show.
      if (config) setDesktopConfig(config);
      if (state) setDesktopConnectionState(state);
      if (prefs) setUserPreferences(prefs);
      // The setters above only post their work, so enabling has to be posted too. A direct call
      // here would open the screen before the stored values are in.
      guiQueue_->post([this] { settings_.setEnabled(true); });
    });
  });
}

QVariantList QmlBridge::getAvailableStretchBuffers() {
  // The held record: asking the brain would make the GUI thread wait.
  const bool stereo = desktopConfig_ && desktopConfig_->Record().RtpAudioFormat.GetNumChans() > 1;
  QVariantList out;
  // With more than one channel, the entry for stretching by channels is left out of the choices;
  // for mono, or with no configuration held, the full list is returned.
  for (const QVariant& entry : enumConvert_.getAllStretchBufferTypes())
    if (!stereo || entry.toMap().value(QStringLiteral("number")).toInt() !=
                       static_cast<int>(UiEnums::StretchBufferType::Channels))
      out.append(entry);
  return out;
}

// ---- storage writes

void QmlBridge::writeAudioConfigToStorage() {
  // Copied now, so a mute switched before the function runs doesn't alter this write; it queues
  // one of its own.
  auto value = Storage::MakeValue(audioConfig_);
  DesktopBrain* brain = &brain_;
  brain_.DoVoidFuncAsync([brain, value] {
    Store(*brain, DesktopBrain::GetAudioConfigKey(), value, L"QmlBridge::writeAudioConfigToStorage");
  });
}

// Takes the held record and replaces just the cell size and the called numbers, so other unsaved
// edits on the settings screen aren't written with them. Null means that neither differs and no
// write is needed.
std::shared_ptr<Storage::Value<DesktopConfig>> QmlBridge::cfgDataToStore() const {
  auto value = Storage::MakeValue(desktopConfig_ ? desktopConfig_->Record() : DesktopConfig());
  AbonentsLayoutInfo& layout = value->Record().AbonentsLayout;
  auto cell = [this](const char* key) {
    return static_cast<uint32_t>(settings_.rows()->value(QLatin1String(key)).toInt());
  };
  const uint32_t width = cell("abonentCellWidth"), height = cell("abonentCellHeight");
  if (layout.CellWidth == width && layout.CellHeight == height &&
      value->Record().SipNumbers == lastCalledNumbers_)
    return nullptr;
  layout.CellHeight = height;
  layout.CellWidth = width;
  value->Record().SipNumbers = lastCalledNumbers_;
  return value;
}

void QmlBridge::writeCfgDataToStorage() {
  auto value = cfgDataToStore();
  if (!value) return;
  DesktopBrain* brain = &brain_;
  brain_.DoVoidFuncAsync([brain, value] {
    Store(*brain, DesktopBrain::GetDesktopConfigKey(), value, L"QmlBridge::writeCfgDataToStorage");
  });
}

// Blocks the caller until the data is on its way through the writer. The configuration goes first,
// with the cell size and called numbers that change without a settings save.
void QmlBridge::writeAppWindowPropertiesToStorage() {
  writeCfgDataToStorage();
  auto value = Storage::MakeValue(windowProperties_);
  DesktopBrain* brain = &brain_;
  brain_.DoVoidFuncAsync([brain, value] {
    Store(*brain, DesktopBrain::GetAppWindowPropertiesKey(), value, L"QmlBridge::writeAppWindowPropertiesToStorage");
  });
  // The window is gone: wait until both writes ran and reached the files.
  brain_.DoVoidFuncSync([] {});
  // The stores having run doesn't mean that the files are written, so the writer is waited for
  // separately. Without a filer there is nothing to wait for.
  if (const auto& filer = brain_.GetFiler()) filer->WaitWriterIdle();
}

// ---- queries

QVariantList QmlBridge::getInputAudioDevices() {
  // Declared first and so destroyed last: it spans the whole query, the device list included.
  media::AudioSystemReference audioSystem;
  std::vector<media::AudioDeviceRef> devices;
  media::GetAudioSystem()->GetCaptureDevices(devices, {media::AudioDeviceDriverType::Platform}, true);
  QVariantList out;
  for (const auto& d : devices) out.append(QVariantMap{{QStringLiteral("name"), WStringToQString(d.Name)}});
  return out;
}

QVariantList QmlBridge::getOutputAudioDevices() {
  media::AudioSystemReference audioSystem;
  std::vector<media::AudioDeviceRef> devices;
  media::GetAudioSystem()->GetPlaybackDevices(devices, {media::AudioDeviceDriverType::Platform}, true);
  QVariantList out;
  for (const auto& d : devices) out.append(QVariantMap{{QStringLiteral("name"), WStringToQString(d.Name)}});
  return out;
}

// The path and the id come from the settings rows, edits included, while the choice between the
// share itself and a folder below it comes from the held record. With a share of logs and an id of
// 7, the folder is logs/7, or logs if logs go to the root. Without a held record the share itself
// is tested.
std::optional<std::wstring> QmlBridge::audioLogShareFolder() const {
  std::wstring path = QStringToWString(settings_.rows()->value(QStringLiteral("audioLogSharePath")).toString());
  if (desktopConfig_ && !desktopConfig_->Record().WriteAudioLogsToRootFolder) {
    const std::wstring uniq = QStringToWString(settings_.rows()->value(QStringLiteral("abonentUniq")).toString());
    // The abonent id names one folder below the share: it may not climb out of it.
    if (uniq.find_first_of(L"/\\") != std::wstring::npos || uniq.find(L"..") != std::wstring::npos) return std::nullopt;
    path += L"/" + uniq;
  }
  cmn::NormalizePath(path);
  // With the error code, a share that can't be reached gives no folder instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_directory(std::filesystem::path(path), ec)) return std::nullopt;
  return path;
}

// Empty unless the confined path names an existing folder: the URL goes to the desktop's opener.
QUrl QmlBridge::getAudioLogShareFolderUrl() {
  const auto folder = audioLogShareFolder();
  return folder ? QUrl::fromLocalFile(WStringToQString(*folder)) : QUrl();
}

void QmlBridge::updateAudioLogsShareEnable() {
  // Needs both records; the intake that brings the second one calls this again.
  if (!desktopConfig_ || !connectionStateRecord_) return;
  bool enable = false;
  // The file system is asked only when logging is on and a path is given, as the folder test may
  // have to reach a network share.
  if (desktopConfig_->Record().EnableAudioLogging && !settings_.rows()->value(QStringLiteral("audioLogSharePath")).toString().isEmpty())
    enable = audioLogShareFolder().has_value();
  if (enable == audioLogsShareEnable_) return;
  audioLogsShareEnable_ = enable;
  emit audioLogsShareEnableChanged();
}

// One message raises at most one of the three signals, tested in this order.
void QmlBridge::applyUserAuthorizationRequest(const UserAuthorizationFields& request,
                                              std::optional<bool> showLastLiteral, std::optional<bool> hideLiterals) {
  // Holds only the parts that the message carried. The map replaces the earlier policy as a whole,
  // while a message with neither part leaves that policy in place.
  QVariantMap policy;
  if (showLastLiteral) policy.insert(QStringLiteral("ShowLastLiteral"), *showLastLiteral);
  if (hideLiterals) policy.insert(QStringLiteral("HideLiterals"), *hideLiterals);
  if (!policy.isEmpty()) setPasswordPolicyConfig(policy);
  // A flag that is absent counts as false. A message with no flag set and no result raises none of
  // the signals, though it may have changed the policy above.
  if (request.NeedAuthorize.value_or(false))
    emit needUserAuthorization(getUserLogin());
  else if (request.NeedChangePassword.value_or(false))
    emit changePassword(getUserLogin());
  else if (request.AuthorizationalResult)
    emit userAuthorizationResult(*request.AuthorizationalResult, WStringToQString(request.Error.value_or(L"")));
}

QString QmlBridge::getUserLogin() {
  // Answered from the held record, so the GUI thread doesn't wait for the brain; empty until
  // preferences arrive.
  return userPreferences_ ? WStringToQString(userPreferences_->Record().AbonentLogin) : QString();
}

QString QmlBridge::qtVersionDetails() {
  // The first number is fixed when the program is built, the second is asked of the Qt library in
  // use, so the two can differ.
  return tr("compiled against: %1, run-time: %2").arg(QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion()));
}

QString QmlBridge::systemNameToQstr(int system) const {
  // Gives the enumerator's own name, untranslated. A number with no enumerator has a null key,
  // which becomes an empty text.
  const char* key = QMetaEnum::fromType<UiEnums::SystemName>().valueToKey(system);
  return key ? QString::fromLatin1(key) : QString();
}

// QML passes enum values as plain ints. This function and those below turn them back into the UI's
// type and leave the choice of the text to the converter.
QString QmlBridge::icomConnectionStateLocalizedQStr(int icom_state) const {
  return enumConvert_.intercomConnectionStateToStr(static_cast<UiEnums::IntercomConnectionState>(icom_state));
}
QString QmlBridge::abonentTypeToLocalizedQStr(int type) const {
  return enumConvert_.abonentTypeToStr(static_cast<UiEnums::AbonentType>(type));
}
QString QmlBridge::abonentCellTypeToLocalizedQStr(int type) const {
  return enumConvert_.abonentCellTypeToStr(static_cast<UiEnums::AbonentCellType>(type));
}
QString QmlBridge::intercomNetworkStatusToLocalizedQStr(int status) const {
  return enumConvert_.intercomNetworkStatusToStr(static_cast<UiEnums::IntercomNetworkStatus>(status));
}
QString QmlBridge::intercomPartnerCapsToLocalizedQStr(int caps) const {
  return enumConvert_.intercomPartnerCaptToStr(static_cast<UiEnums::IntercomPartnerCaps>(caps));
}
QString QmlBridge::deviceTypeToLocalizedQStr(int type) const {
  return enumConvert_.deviceTypeToStr(static_cast<UiEnums::DeviceType>(type));
}
QString QmlBridge::sipStatusToLocalizedQStr(int status) const {
  return enumConvert_.sipStatusToStr(static_cast<UiEnums::SipStatus>(status));
}

}  // namespace CrvDesktop
