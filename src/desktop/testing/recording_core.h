#pragma once
// The whole application core for tests: a recording audio engine, no network adapters, and a
// configuration facing a fake server on loopback.

#include <memory>
#include <string>
#include <vector>

#include "core/key_storage.h"
#include "core/key_storage_filer.h"
#include "desktop/desktop_brain.h"
#include "desktop/desktop_config.h"
#include "desktop_testing/recording_rtp_audio_client.h"
#include "intercom/abonent_json_client.h"

namespace DesktopTest {

// A new configuration whose server A is 127.0.0.1 at jsonPort over plain TCP, with voice on
// 127.0.0.1 port 5004.
CrvDesktop::DesktopConfig LoopbackConfig(int jsonPort);

// The core over `folder` with these values stored at its start (none: the folder's files), not yet
// initialised. A null filer is the file-backed one.
std::unique_ptr<CrvDesktop::DesktopBrain> MakeRecordingCore(
    const std::wstring& folder, std::vector<Storage::KeyValuePair> initial,
    std::shared_ptr<RecordingRtpAudioClient::Shared> engine, Storage::KeyStorageFilerPtr filer = nullptr,
    CrvClient::AbonentJsonClientSettings client = {});

}  // namespace DesktopTest
