/*
 * Keeps the bridge's plain state in one map keyed by property name: the getters read it, and set()
 * writes it and emits the matching change signal. Requests are appended to a call log, and queries
 * are logged too, then answered from the results a test has stored. The SIP number methods log the
 * call first and then rewrite the sipNumbers state through set(). Settings validity is kept apart
 * from the map and is worked out from the settings object and the last check's outcome.
 */
#include "fake_qml_bridge.h"

#include <QtCore/QMetaEnum>

#include <utility>

#include "uicommon/enum_convert.h"
#include "uicommon/ui_enums.h"

namespace orvqmltest {

namespace Ui = CorvaneCommon::Ui;

namespace {
constexpr int kMaxSipNumbers = 10;
}  // namespace

FakeQmlBridge::FakeQmlBridge(QObject* parent) : CrvDesktop::QmlBridgeInterface(parent) {
  // Each key must be spelled exactly like its property: set() refuses a key that is not here, and
  // a getter whose key is absent reads an invalid QVariant, which converts to false, 0 or empty.
  state_ = {{QStringLiteral("inputMuted"), false},
            {QStringLiteral("outputMuted"), false},
            {QStringLiteral("outputGain"), 0.0f},
            {QStringLiteral("inputGain"), 0.0f},
            {QStringLiteral("appWindowX"), 100},
            {QStringLiteral("appWindowY"), 100},
            {QStringLiteral("appWindowWidth"), 1200},
            {QStringLiteral("appWindowHeight"), 800},
            {QStringLiteral("visibility"), static_cast<int>(QWindow::AutomaticVisibility)},
            {QStringLiteral("connectedToServer"), false},
            {QStringLiteral("activeServer"), QStringLiteral("A")},
            {QStringLiteral("enabled"), true},
            {QStringLiteral("abonentEnabled"), true},
            {QStringLiteral("rtpInputStreamActive"), false},
            {QStringLiteral("connectionState"), QStringLiteral("Disconnected")},
            {QStringLiteral("audioDevicesState"), QStringLiteral("Capture: OK\nPlayback: OK")},
            {QStringLiteral("rtpStreamState"), QStringLiteral("Inactive")},
            {QStringLiteral("voiceAddress"), QStringLiteral("none")},
            {QStringLiteral("topNotchHeight"), 0},
            {QStringLiteral("bottomBarHeight"), 0},
            {QStringLiteral("allowChannelWiseSpeakerGain"), false},
            {QStringLiteral("allowChannelWiseMicGain"), false},
            {QStringLiteral("allowOffPartner"), false},
            {QStringLiteral("disableAutoGainControl"), true},
            {QStringLiteral("playbackLevel"), -100.0f},
            {QStringLiteral("captureLevel"), -100.0f},
            {QStringLiteral("sipNumbers"), QVariantList()},
            {QStringLiteral("audioLogsShareEnable"), false},
            {QStringLiteral("passwordPolicyConfig"), QVariantMap()},
            {QStringLiteral("hasEverLoggedIn"), false},
            {QStringLiteral("settingsCheckPending"), false}};
  // Fills the validity object once at the start; after that it follows the settings object's
  // signal and finishSettingsCheck.
  refreshSettingsValidity();
  connect(&settings_, &CrvDesktop::Ui::Settings::invalidFieldsChanged, this, [this] {
    refreshSettingsValidity();
    emit isSettingsValidChanged();
  });
}
FakeQmlBridge::~FakeQmlBridge() = default;

void FakeQmlBridge::set(const QString& property, const QVariant& value) {
  if (!state_.contains(property)) {
    qWarning("FakeQmlBridge::set: no state property %s", qPrintable(property));
    return;
  }
  // An equal value emits nothing, so a test waiting for the signal must set a different one.
  if (state_.value(property) == value) return;
  // Stored before the signal goes out, because handlers read the new value back through the
  // getter.
  state_.insert(property, value);
  // The signal is found by name: "inputMuted" invokes inputMutedChanged. The direct call means
  // handlers have run by the time set() returns.
  QMetaObject::invokeMethod(this, (property + QStringLiteral("Changed")).toLatin1().constData(), Qt::DirectConnection);
}

void FakeQmlBridge::record(const char* name, const QVariantList& args) {
  calls_.append(QVariantMap{{QStringLiteral("name"), QString::fromLatin1(name)}, {QStringLiteral("args"), args}});
  emit callsChanged();
}

QVariant FakeQmlBridge::query(const char* name, const QVariant& fallback) {
  record(name, {});
  // The fallback counts only while no result is stored under this name.
  return results_.value(QString::fromLatin1(name), fallback);
}

void FakeQmlBridge::showLevels(QObject* meter, bool seen) {
  if (!meter) return;
  const auto it = seenMeters_.find(meter);
  // A meter that repeats its current state changes nothing, so it is never counted twice.
  if (seen == (it != seenMeters_.end())) return;
  if (seen) {
    // A meter destroyed while seen drops out by itself. The handler uses the pointer only as a map
    // key, as the object is already being destroyed.
    seenMeters_.emplace(meter, connect(meter, &QObject::destroyed, this, [this, meter] {
                          seenMeters_.erase(meter);
                          emit seenMetersChanged();
                        }));
  } else {
    // Without this, a meter hidden and shown again would carry two destroyed handlers and announce
    // its end twice.
    disconnect(it->second);
    seenMeters_.erase(it);
  }
  emit seenMetersChanged();
}

int FakeQmlBridge::callCount(const QString& name) const {
  int n = 0;
  for (const auto& c : calls_) n += c.toMap().value(QStringLiteral("name")).toString() == name;
  return n;
}

QVariantList FakeQmlBridge::lastCall(const QString& name) const {
  // Searches from the newest call back. A call recorded without arguments also gives an empty
  // list; callCount tells it from no call at all.
  for (auto it = calls_.crbegin(); it != calls_.crend(); ++it) {
    const QVariantMap c = it->toMap();
    if (c.value(QStringLiteral("name")).toString() == name) return c.value(QStringLiteral("args")).toList();
  }
  return {};
}

void FakeQmlBridge::clearCalls() {
  calls_.clear();
  emit callsChanged();
}

int FakeQmlBridge::sipNumberIndex(const QString& number) const {
  const QVariantList numbers = sipNumbers();
  for (int i = 0; i < numbers.size(); ++i)
    if (numbers[i].toMap().value(QStringLiteral("number")).toString() == number) return i;
  return -1;
}

void FakeQmlBridge::requestMakeSipCall(QString conn_id, QString sip_abonent_id, QString dest_sip_addr) {
  record("requestMakeSipCall", {conn_id, sip_abonent_id, dest_sip_addr});
  QVariantList numbers = sipNumbers();
  // Taking out the old entry before trimming keeps a full list whole: redialling one of ten
  // numbers leaves nine, so none is trimmed and the new entry makes ten. A new number on a full
  // list pushes out the oldest instead.
  if (const int i = sipNumberIndex(dest_sip_addr); i >= 0) numbers.removeAt(i);
  while (numbers.size() >= kMaxSipNumbers) numbers.removeLast();
  // The entry is built afresh, so its comment starts empty even for a number that was listed
  // before.
  numbers.prepend(QVariantMap{{QStringLiteral("number"), dest_sip_addr}, {QStringLiteral("comment"), QString()}});
  set(QStringLiteral("sipNumbers"), numbers);
}

void FakeQmlBridge::changeSipNumberComment(QString number, QString comment) {
  record("changeSipNumberComment", {number, comment});
  const int i = sipNumberIndex(number);
  // An unknown number leaves the list alone, though the call has been recorded.
  if (i < 0) return;
  // Edits a copy, since set() must still find the old list in the state to see a difference and
  // signal it.
  QVariantList numbers = sipNumbers();
  QVariantMap entry = numbers[i].toMap();
  entry.insert(QStringLiteral("comment"), comment);
  numbers[i] = entry;
  set(QStringLiteral("sipNumbers"), numbers);
}

void FakeQmlBridge::removeSipNumber(QString number) {
  record("removeSipNumber", {number});
  const int i = sipNumberIndex(number);
  if (i < 0) return;
  QVariantList numbers = sipNumbers();
  numbers.removeAt(i);
  set(QStringLiteral("sipNumbers"), numbers);
}

QString FakeQmlBridge::getLastCalledNumber() {
  const QVariantList numbers = sipNumbers();
  const QString newest =
      numbers.isEmpty() ? QString() : numbers.first().toMap().value(QStringLiteral("number")).toString();
  // A result stored with setResult wins over the newest number.
  return query("getLastCalledNumber", newest).toString();
}

void FakeQmlBridge::setResult(const QString& name, const QVariant& value) { results_.insert(name, value); }

void FakeQmlBridge::refreshSettingsValidity() {
  // Invalid fields in the settings object hide the last check's outcome; that outcome is kept and
  // shows again once the fields are valid.
  if (settings_.valid())
    settingsValidity_.set(checkOk_, checkOk_ ? QString() : checkError_, checkOk_ ? QStringList() : checkFields_);
  else
    settingsValidity_.set(false, QString(), settings_.invalidFields());
}

void FakeQmlBridge::writeSettingsToStorage() {
  record("writeSettingsToStorage", {});
  // Queued, so settingsSaved comes after the caller has returned and can start waiting for it. The
  // hold flag is read here: holding later does not stop a save already queued.
  if (!holdSaves_)
    QMetaObject::invokeMethod(
        this, [this] { finishSettingsSave(); }, Qt::QueuedConnection);
}

void FakeQmlBridge::finishSettingsCheck(bool ok, const QString& error, const QStringList& fields) {
  checkOk_ = ok;
  checkError_ = error;
  checkFields_ = fields;
  // Refreshed before the pending flag drops, so a handler of settingsCheckPendingChanged already
  // reads the new outcome.
  refreshSettingsValidity();
  set(QStringLiteral("settingsCheckPending"), false);
  // Emitted even when no check was pending, in which case set() above stays silent.
  emit isSettingsValidChanged();
}

QString FakeQmlBridge::abonentTypeToLocalizedQStr(int type) const {
  return Ui::enumToStr(static_cast<Ui::AbonentType>(type));
}
QString FakeQmlBridge::deviceTypeToLocalizedQStr(int type) const {
  return Ui::enumToStr(static_cast<Ui::DeviceType>(type));
}
QString FakeQmlBridge::intercomNetworkStatusToLocalizedQStr(int status) const {
  return Ui::enumToStr(static_cast<Ui::IntercomNetworkStatus>(status));
}
QString FakeQmlBridge::intercomPartnerCapsToLocalizedQStr(int caps) const {
  return Ui::enumToStr(static_cast<Ui::IntercomPartnerCaps>(caps));
}
QString FakeQmlBridge::sipStatusToLocalizedQStr(int status) const {
  return Ui::enumToStr(static_cast<Ui::SipStatus>(status));
}
QString FakeQmlBridge::icomConnectionStateLocalizedQStr(int state) const {
  return Ui::enumToStr(static_cast<Ui::IntercomConnectionState>(state));
}
QString FakeQmlBridge::systemNameToQstr(int system) const {
  // Gives the enum key itself, not a display text; valueToKey returns null for a number outside
  // the enum, which becomes an empty string.
  const char* key = QMetaEnum::fromType<Ui::SystemName>().valueToKey(system);
  return key ? QString::fromLatin1(key) : QString();
}

}  // namespace orvqmltest
