/*
 * Puts a brain, bridge and connections manager together without a server and supplies lists for
 * the grid. Lists are built in code by GridConversation and posted to the brain's operator view
 * without waiting, so the grid changes some time after a probe call returns. The desktop
 * configuration reaches the bridge separately, through LoadStoredDesktopConfig, which the
 * constructor does not call. Users check ready first, because a failed Init leaves the bridge,
 * manager and probe null.
 */
#include "gui_testing/grid_rig.h"

#include "core/stored_value.h"
#include "desktop/operator_view.h"
#include "desktop_testing/recording_rtp_audio_client.h"
#include "media/audio_codec_type.h"
#include "media/codec_parameters.h"
#include "media/compressed_pcm_parameters.h"
#include "platform/net_adapters.h"

namespace GuiTest {

media::AudioFormat MonoOnlyFormat() {
  auto params = media::CreateCodecParameters(media::CompressedPCM);
  params->AsCompressedPcm()->MaxEncodedLength = 5;
  return media::AudioFormat(media::CompressedPCM, 16000, 1, std::move(params));
}

using CS = CorvaneCommon::IntercomConnectionState;

// Partner reference and name derive from the id, so different connections get different partners:
// id "a" gives partner "p-a" named "Name a".
CorvaneCommon::ConversationInfo GridConversation(const std::wstring& id, uint32_t slot, CS self, float gain) {
  CorvaneCommon::ConversationInfo c;
  c.ConnectionId = id;
  c.PartnerInfo.Ref = {CorvaneCommon::AbonentType::Abonent, L"p-" + id};
  c.PartnerInfo.Name = L"Name " + id;
  CorvaneCommon::PageSlotInfo page;
  page.Type = CorvaneCommon::SlotType::Slot;
  page.Slots = {slot};
  c.PageSlot = page;
  c.SelfIntercomState.OperationMode = CorvaneCommon::IntercomOperationMode::Any;
  c.SelfIntercomState.ConnectState = self;
  c.InGain = gain;
  return c;
}

// Returns before the list is applied. The queued function shares ownership of the list but holds
// the brain by plain pointer, so the brain must outlive it.
void PostListReset(CrvDesktop::DesktopBrain& brain, std::shared_ptr<const CrvDesktop::ConversationList> list) {
  CrvDesktop::DesktopBrain* b = &brain;
  brain.DoVoidFuncAsync([b, list = std::move(list)] { b->GetOperatorView()->Reset(list); });
}

void PostListUpdate(CrvDesktop::DesktopBrain& brain, std::shared_ptr<const CrvDesktop::ConversationList> changed,
                    std::shared_ptr<const CrvDesktop::AbonentRefList> removed) {
  CrvDesktop::DesktopBrain* b = &brain;
  brain.DoVoidFuncAsync([b, changed = std::move(changed), removed = std::move(removed)] {
    b->GetOperatorView()->Update(changed, removed);
  });
}

void GridProbe::resetList() {
  auto list = std::make_shared<CrvDesktop::ConversationList>(CrvDesktop::ConversationList{
      GridConversation(L"a", 0, CS::Listen, 1.0f), GridConversation(L"b", 0, CS::Speak, 1.0f),
      GridConversation(L"c", 1, CS::Off, 1.0f)});
  PostListReset(brain_, std::move(list));
}

// Id, slot and state match the record "c" of resetList, so the gain is all that differs from it.
void GridProbe::changeGainOfSlot1(double gain) {
  auto list = std::make_shared<CrvDesktop::ConversationList>(
      CrvDesktop::ConversationList{GridConversation(L"c", 1, CS::Off, float(gain))});
  PostListUpdate(brain_, std::move(list));
}

GridRig::GridRig(uint32_t columns, uint32_t rows, bool timeEvents) {
  CrvDesktop::DesktopConfig config;
  config.InitNew(L"grid", L"grid@host");
  config.AbonentsLayout.Columns = columns;
  config.AbonentsLayout.Rows = rows;
  Core::BrainParams params;
  params.BaseFolder = folder.wpath();
  params.SuppressTimeEvents = !timeEvents;
  // Seeding the configuration here gives the brain the requested grid size from Init on, before
  // the manager is built.
  params.InitialValues = {{CrvDesktop::DesktopBrain::GetDesktopConfigKey(), Storage::MakeValue(config)}};
  brain = std::make_unique<CrvDesktop::DesktopBrain>(params);
  brain->SetRtpAudioClientFactory(DesktopTest::RecordingRtpAudioClient::Factory(
      std::make_shared<DesktopTest::RecordingRtpAudioClient::Shared>()));
  // An empty adapter table keeps the test independent of the network adapters of the machine it
  // runs on.
  brain->SetAdapterTableSource([] { return Ipv4AdapterTable(std::vector<platform::NetAdapter>{}); });
  initialised = brain->Init().IsOk();
  if (!initialised) return;
  bridge = std::make_unique<CrvDesktop::QmlBridge>(*brain);
  manager = std::make_unique<CrvDesktop::ConnectionsManager>(*brain, *bridge);
  probe = std::make_unique<GridProbe>(*brain);
  // Started last, so the bridge, manager and probe exist before the brain begins its work.
  ready = brain->Start().IsOk();
}

void GridRig::LoadStoredDesktopConfig() {
  bridge->setDesktopConfig(Storage::ValueCast<CrvDesktop::DesktopConfig>(
      brain->GetStorageProxy()->GetValue(CrvDesktop::DesktopBrain::GetDesktopConfigKey())));
}

// Changes only the audio format of the stored record and keeps the rest. The record is used
// without a null check, which relies on the constructor having stored one under this key.
void GridRig::StoreMonoOnlyFormat() {
  const auto& storage = brain->GetStorageProxy();
  const std::wstring key = CrvDesktop::DesktopBrain::GetDesktopConfigKey();
  CrvDesktop::DesktopConfig config = storage->GetValue<CrvDesktop::DesktopConfig>(key)->Record();
  config.RtpAudioFormat = MonoOnlyFormat();
  storage->SetTypedValue(key, Storage::MakeValue(config), Storage::MakeOperationInfo(L"GridRig"));
  LoadStoredDesktopConfig();
}

// Takes things down in reverse: subscriptions and the objects that refer to the brain go while it
// still exists. The two flags match Stop and Deinit to the steps that succeeded, so a rig whose
// Init failed calls neither.
GridRig::~GridRig() {
  for (const auto& h : handles) brain->Unsubscribe(h);
  probe.reset();
  manager.reset();
  bridge.reset();
  if (ready) brain->Stop();
  if (initialised) brain->Deinit();
}

}  // namespace GuiTest
