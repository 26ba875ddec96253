/*
 * Turns changes of stored records into calls on the audio engine. Storage notifications arrive at
 * one handler per key, which compares the old and the new record and passes on just the settings
 * that differ; without a live `_rtpClient` no handler makes an engine call. Stream parameters are
 * derived from two records at once, the configuration and the connection state, so both of their
 * handlers go through the same parameter builder. The remaining part works the other way round: it
 * looks up the machine's own addresses and writes them back to the configuration record when they
 * have changed.
 */
#include "desktop/desktop_brain.h"

#include <algorithm>

#include "base/string_utils.h"
#include "base_log/debug_log.h"
#include "intercom/abonent_json_client.h"
#include "intercom/core_client_records.h"
#include "media/audio_codec_type.h"
#include "net/ipv4_adapter_table.h"
#include "rtp_client/engine_formats.h"
#include "self_addresses.h"

namespace CrvDesktop {

namespace {

// Only the first change of a batch counts; a value of another type counts as absent.
template <typename T>
std::shared_ptr<const Storage::Value<T>> OldOf(const Storage::NotifyBatch& batch) {
  // The emptiness test has to come first, since `front()` on an empty vector is undefined. The
  // handlers read a null result here as "no earlier record" and then treat each field they watch
  // as changed.
  return batch.empty() ? nullptr : Storage::ValueCast<T>(batch.front().OldValue);
}
template <typename T>
std::shared_ptr<const Storage::Value<T>> NewOf(const Storage::NotifyBatch& batch) {
  return batch.empty() ? nullptr : Storage::ValueCast<T>(batch.front().NewValue);
}

// A NaN on either side counts as a change.
bool GainChanged(float a, float b) { return !(a == b); }

// Common start of the pipe names for audio over TCP. The name helpers append the direction and,
// for sending, the server: with `ActiveServer` 1 the send pipe is "DesktopTcpAudio.to_tcp.B".
const wchar_t kTcpAudioPipeBase[] = L"DesktopTcpAudio";

// Takes the address by value, so clearing its port leaves the caller's copy alone. Unset addresses
// and hosts already in the list are dropped.
void AddHost(std::vector<Network::SockAddr>& hosts, Network::SockAddr host) {
  host.In().sin_port = 0;
  if (host.IsAddrSet() && std::find(hosts.begin(), hosts.end(), host) == hosts.end()) hosts.push_back(host);
}

// A configured server given as an IPv4 address (a host name is not looked up here: the live link's
// peer stands for it).
void AddServerHost(std::vector<Network::SockAddr>& hosts, const std::wstring& text) {
  const Ipv4Parts parts = ParseIpv4Parts(text);
  if (parts.IsAddress()) AddHost(hosts, Network::SockAddr(cmn::Utf8ToWide(parts.ToString()), 0));
}

}  // namespace

// Each callback captures `this`, so none may run once the brain is gone; the returned handles are
// collected in `_listenerHandles` for that reason.
void DesktopBrain::RegisterStorageListeners() {
  Storage::IKeyStorage& storage = *GetStorage();
  _listenerHandles.push_back(
      storage.AddKeyChangeListener(GetDesktopConnectionStateKey(),
                                   [this](const Storage::NotifyBatch& b) { OnConnectionStateChanged(b); }));
  _listenerHandles.push_back(storage.AddKeyChangeListener(
      GetAudioConfigKey(), [this](const Storage::NotifyBatch& b) { OnAudioConfigChanged(b); }));
  _listenerHandles.push_back(storage.AddKeyChangeListener(
      GetUserPreferencesKey(), [this](const Storage::NotifyBatch& b) { OnUserPreferencesChanged(b); }));
  _listenerHandles.push_back(storage.AddKeyChangeListener(
      GetDesktopConfigKey(), [this](const Storage::NotifyBatch& b) { OnDesktopConfigChanged(b); }));
}

void DesktopBrain::OnAudioConfigChanged(const Storage::NotifyBatch& batch) {
  const auto now = NewOf<AudioConfig>(batch);
  // A removed record, or one of another type, gives null here and leaves the engine with the mute
  // settings it last received.
  if (!now || !_rtpClient) return;
  const auto before = OldOf<AudioConfig>(batch);
  if (!before || before->InputMuted != now->InputMuted) _rtpClient->SetInputMuted(now->InputMuted);
  if (!before || before->OutputMuted != now->OutputMuted) _rtpClient->SetOutputMuted(now->OutputMuted);
}

void DesktopBrain::OnUserPreferencesChanged(const Storage::NotifyBatch& batch) {
  const auto now = NewOf<UserPreferences>(batch);
  if (!now || !_rtpClient) return;
  const auto before = OldOf<UserPreferences>(batch);
  if (!before || before->InputAudioDevice != now->InputAudioDevice) {
    ErrInfo res = _rtpClient->SetCaptureDevice(now->InputAudioDevice);
  }
  if (!before || before->OutputAudioDevice != now->OutputAudioDevice) {
    ErrInfo res = _rtpClient->SetPlaybackDevice(now->OutputAudioDevice);
  }
}

void DesktopBrain::OnDesktopConfigChanged(const Storage::NotifyBatch& batch) {
  const auto now = NewOf<DesktopConfig>(batch);
  // The check works on a temporary copy, because the notified record is shared with the other
  // listeners. Work is queued only if the repair would change something, so the notification of an
  // already repaired record does not queue another round.
  if (now && DesktopConfig(now->Record()).RepairJsonPorts()) {
    // An edited record gets the start-up port rule too; after this notification has reached every
    // listener, so that none of them is left with the unrepaired record.
    DoVoidFuncAsync([this] {
      // The record is read again when the queued call runs: it may have been replaced or removed
      // since the notification, and repairing the old copy would overwrite a newer edit.
      if (const auto stored = GetStorage()->GetValue<DesktopConfig>(GetDesktopConfigKey())) {
        DesktopConfig config = stored->Record();
        RepairJsonPorts(config);
      }
    });
  }
  if (!now || !_rtpClient) return;
  const auto before = OldOf<DesktopConfig>(batch);
  // Kept in a variable because a new audio format concerns both halves below, the engine's audio
  // settings and the RTP stream.
  const bool formatChanged = !before || before->RtpAudioFormat != now->RtpAudioFormat;

  // A change of `AudioProcEngine` alone makes no call; the new value travels with the next call
  // that one of the fields tested here causes.
  if (!before || formatChanged || before->RecordQueueSizeMs != now->RecordQueueSizeMs ||
      before->PlaybackQueueSizeMs != now->PlaybackQueueSizeMs ||
      before->AudioProcessorInfo != now->AudioProcessorInfo) {
    // The stored processing mode takes effect at the next start.
    _rtpClient->SetAudioConfig(now->RecordQueueSizeMs, now->PlaybackQueueSizeMs,
                               uint32_t(now->AudioProcEngine), &now->AudioProcessorInfo,
                               uint32_t(Media::AudioProcessing::AudioProcMode::Async));
  }

  if (!before || formatChanged || before->RtpQueueParams != now->RtpQueueParams ||
      before->RtpAudioDataLength != now->RtpAudioDataLength) {
    const auto state = GetStorage()->GetValue<DesktopConnectionState>(GetDesktopConnectionStateKey());
    // Without a server there is no stream to reset. A "connect" stores the codec before the
    // connection; the connection state then brings both to the engine.
    if (state && state->ConnectedToServer) {
      ErrInfo res = _rtpClient->ResetRtp(StreamParams(*now, *state));
    }
  }
}

void DesktopBrain::OnConnectionStateChanged(const Storage::NotifyBatch& batch) {
  if (!_rtpClient) return;
  const auto now = NewOf<DesktopConnectionState>(batch);
  if (!now || !now->ConnectedToServer) {
    // This branch comes before the comparison of old and new state, so every notification without
    // a connection stops the engine, even if the state before it was disconnected too.
    _rtpClient->Stop(false);
    return;
  }
  const auto before = OldOf<DesktopConnectionState>(batch);
  if (before && before->Record() == now->Record()) return;

  const auto config = GetStorage()->GetValue<DesktopConfig>(GetDesktopConfigKey());
  if (config) {
    Corvane::Core::ClientRtpParams params = StreamParams(*config, *now);
    if (!before || MakeClientRtpParams(*config, *before) != params) {
      ErrInfo res = _rtpClient->ResetRtp(params);
    }
  }
  // The state holds one gain per direction, and both channels get it: an `InputGain` of -3 is sent
  // as {-3, -3}.
  if (before && GainChanged(before->InputGain, now->InputGain))
    _rtpClient->SetCaptureChannelGains({now->InputGain, now->InputGain}, false);
  if (before && GainChanged(before->OutputGain, now->OutputGain))
    _rtpClient->SetPlaybackChannelGains({now->OutputGain, now->OutputGain}, false);
}

// Builds the parameters with `MakeClientRtpParams` and logs when the stream cannot run at the
// connection's rate. The log entry is written once per combination of rate and format, since this
// is called for each reset.
Corvane::Core::ClientRtpParams DesktopBrain::StreamParams(const DesktopConfig& config,
                                                          const DesktopConnectionState& state) {
  std::optional<std::wstring> why;
  Corvane::Core::ClientRtpParams params = MakeClientRtpParams(config, state, &why);
  if (!why) {
    // The connection's rate works again, so the memory is emptied and a later mismatch is logged
    // anew.
    _toldStreamRates.clear();
    return params;
  }
  const std::wstring told = std::to_wstring(state.SamplingRate) + L" " + config.RtpAudioFormat.ToString();
  if (std::find(_toldStreamRates.begin(), _toldStreamRates.end(), told) != _toldStreamRates.end())
    return params;
  constexpr size_t kToldRates = 8;
  // Keeps the list at eight entries by dropping the oldest; a ninth combination pushes out the
  // first, which would then be logged again if it came back.
  if (_toldStreamRates.size() == kToldRates) _toldStreamRates.erase(_toldStreamRates.begin());
  _toldStreamRates.push_back(told);
  if (_log)
    _log->Write(_prefix + L"RTP stream: " +
                    media::AudioCodecTypeToString(config.RtpAudioFormat.GetCodecType()) +
                    L" does not run at the connection's " + std::to_wstring(state.SamplingRate) +
                    L" Hz (it has " + *why + L"); it runs at " +
                    std::to_wstring(params.RtpFormat.GetSampleFreq()) + L" Hz, the configured format's rate",
                0);
  return params;
}

// Writes no log and changes no member, which lets the connection handler call it for the old state
// just to compare. Over UDP the result also depends on the links that are up at the moment, not on
// the two arguments alone.
Corvane::Core::ClientRtpParams DesktopBrain::MakeClientRtpParams(
    const DesktopConfig& config, const DesktopConnectionState& state,
    std::optional<std::wstring>* whyNotConnectionRate) const {
  Corvane::Core::ClientRtpParams params;
  params.Name = config.ClientUniq;
  Media::EngineStream stream = Media::EngineStreamFormat(config.RtpAudioFormat, state.SamplingRate);
  params.RtpFormat = std::move(stream.format);
  if (whyNotConnectionRate) *whyNotConnectionRate = std::move(stream.whyNotConnectionRate);
  for (Network::RtpTransportInfo* direction : {&params.SendTransport, &params.RecvTransport}) {
    direction->RecvDelay = config.RtpQueueParams.RecvDelay;
    direction->RecvDelayMax = config.RtpQueueParams.RecvDelayMax;
  }
  params.UseTcp = state.StreamingProtocol == CorvaneCommon::StreamingProtocol::RtpOverTcp;
  // Over TCP both directions run through packet pipes, and `AcceptedSenders` stays empty. The
  // transports get a raw pointer to the manager that `_pipes` holds, so the manager has to outlive
  // their use of it.
  if (params.UseTcp) {
    params.SendTransport.SetPipe(_pipes.get(),
                                 Corvane::Core::MakeToTcpPipeName(kTcpAudioPipeBase, state.ActiveServer));
    params.RecvTransport.SetPipe(_pipes.get(), Corvane::Core::MakeFromTcpPipeName(kTcpAudioPipeBase));
  } else {
    // Receiving uses the client's own addresses and port, sending those of the active server. All
    // of them come from the connection state, not from the configuration.
    params.RecvTransport.SetAddresses(state.ClientIpAddr1, state.ClientIpAddr2, int(state.ClientRtpPort));
    params.SendTransport.SetAddresses(state.ActiveServerIpAddr1, state.ActiveServerIpAddr2,
                                      int(state.ActiveServerRtpPort));
    // The server's RTP may come from any of its addresses, or through a NAT from the link's peer.
    for (const std::wstring* host :
         {&config.ServerIpAddrA1, &config.ServerIpAddrA2, &config.ServerIpAddrB1, &config.ServerIpAddrB2})
      AddServerHost(params.AcceptedSenders, *host);
    std::vector<CrvClient::JsonClientState> links;
    if (_serverClient) _serverClient->GetClientStates(&links);
    for (const CrvClient::JsonClientState& link : links) {
      Network::SockAddr peer;
      // A peer text that is empty or cannot be parsed is skipped. The peer's port belongs to the
      // JSON link, not to RTP, and `AddHost` clears it.
      if (!link.peerAddress.empty() && peer.SetFromString(link.peerAddress)) AddHost(params.AcceptedSenders, peer);
    }
  }
  params.RtpAudioDataLength = config.RtpAudioDataLength;
  params.RtpIoSyncParams = state.RtpIoSyncParams;
  params.RtpSyncProtocolVersion = config.RtpSyncProtocolVersion;
  // The engine sets both again itself before it starts RTP input and output.
  params.InitReceiver = true;
  params.InitSender = false;
  return params;
}

void DesktopBrain::SelfIpCheckForChanges() {
  const auto stored = GetStorage()->GetValue<DesktopConfig>(GetDesktopConfigKey());
  if (!stored || !stored->AutoSelfIpEnabled) return;
  const SelfAddresses found =
      FindSelfAddresses(stored->NetworkSettings(), _adapters ? _adapters() : Ipv4AdapterTable());
  // Addresses and masks are compared first so that an unchanged result writes nothing and notifies
  // nobody.
  if (found.addr[0] == stored->DesktopIpAddr1 && found.mask[0] == stored->DesktopIpMask1 &&
      found.addr[1] == stored->DesktopIpAddr2 && found.mask[1] == stored->DesktopIpMask2)
    return;
  // The stored record is const and shared, so a copy is changed and stored. Where no adapter was
  // found, the empty address and mask replace the old ones and thereby clear stale values.
  auto config = Storage::MakeValue<DesktopConfig>(stored->Record());
  config->DesktopIpAddr1 = found.addr[0];
  config->DesktopIpMask1 = found.mask[0];
  config->DesktopIpAddr2 = found.addr[1];
  config->DesktopIpMask2 = found.mask[1];
  GetStorage()->SetTypedValue(GetDesktopConfigKey(), config,
                              Storage::MakeOperationInfo(L"DesktopBrain::SelfIpCheckForChanges"));
}

}  // namespace CrvDesktop
