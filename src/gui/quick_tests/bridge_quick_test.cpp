// The QML side of the bridge: a real brain over a temporary folder, the bridge as the context
// property "QmlBridge", and a probe that reads what the brain stored.
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>
#include <memory>
#include <vector>

#include "base_testing/temp_folder.h"
#include "core/stored_value.h"
#include "desktop/desktop_brain.h"
#include "desktop_testing/recording_rtp_audio_client.h"
#include "gui/qml_bridge.h"
#include "platform/net_adapters.h"

class BridgeProbe : public QObject {
  Q_OBJECT

 public:
  explicit BridgeProbe(CrvDesktop::DesktopBrain& brain) : brain_(brain) {}
  // The output mute flag of the stored "AudioConfig0" (read without waiting for the brain).
  Q_INVOKABLE bool storedOutputMuted() const {
    auto value = brain_.GetStorageProxy()->GetValue<CrvDesktop::AudioConfig>(CrvDesktop::DesktopBrain::GetAudioConfigKey());
    return value && value->Record().OutputMuted;
  }

 private:
  CrvDesktop::DesktopBrain& brain_;
};

class Setup : public QObject {
  Q_OBJECT

 public:
  Setup() {
    Core::BrainParams params;
    params.BaseFolder = folder_.wpath();
    params.SuppressTimeEvents = true;
    brain_ = std::make_unique<CrvDesktop::DesktopBrain>(params);
    brain_->SetRtpAudioClientFactory(DesktopTest::RecordingRtpAudioClient::Factory(
        std::make_shared<DesktopTest::RecordingRtpAudioClient::Shared>()));
    brain_->SetAdapterTableSource([] { return Ipv4AdapterTable(std::vector<platform::NetAdapter>{}); });
    initialised_ = brain_->Init().IsOk();
    started_ = initialised_ && brain_->Start().IsOk();
  }
  ~Setup() override {
    probe_.reset();
    bridge_.reset();
    if (started_) brain_->Stop();
    if (initialised_) brain_->Deinit();
  }

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    // One bridge per test file, made on the GUI thread once the application exists.
    if (!bridge_) {
      bridge_ = std::make_unique<CrvDesktop::QmlBridge>(*brain_);
      probe_ = std::make_unique<BridgeProbe>(*brain_);
    }
    engine->rootContext()->setContextProperty(QStringLiteral("QmlBridge"), bridge_.get());
    engine->rootContext()->setContextProperty(QStringLiteral("bridgeProbe"), probe_.get());
  }

 private:
  testing_support::TempFolder folder_;
  std::unique_ptr<CrvDesktop::DesktopBrain> brain_;
  std::unique_ptr<CrvDesktop::QmlBridge> bridge_;
  std::unique_ptr<BridgeProbe> probe_;
  bool initialised_ = false, started_ = false;
};

QUICK_TEST_MAIN_WITH_SETUP(gui_quick_tests, Setup)

#include "bridge_quick_test.moc"
