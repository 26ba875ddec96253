#pragma once
// A server stand-in for the whole client: a JSON server (plain or TLS) that answers a "login" with
// "connect" naming its RTP port and then its conversation list (one abonent per slot), applies the
// operator's listen and talk requests to that list and reports the change, and an RTP port that
// either sends every datagram back to the client or sends a tone of its own. It records what it
// hears of the client's RTP.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/err_info.h"
#include "base/mutex.h"
#include "base/task_queue.h"
#include "base/thread_annotations.h"
#include "desktop_testing/rtp_stream_reader.h"
#include "intercom/conversation_info.h"

namespace Network {
class INetManager;
class IJsonTcpConnect;
class JsonMsg;
namespace net_testing {
class RawUdpPeer;
}
}  // namespace Network
namespace CrvClient::testing {
class FakeJsonServer;
}

namespace DesktopTest {

class FakeIntercomServer {
 public:
  struct Options {
    std::wstring host = L"127.0.0.1";
    int jsonPort = 0;               // 0: a free port
    bool secure = false;            // TLS with the process's TLS contexts
    uint16_t rtpPort = 0;           // 0: the system's choice
    uint16_t clientRtpPort = 6799;  // until a login names the client's own
    uint32_t samplingRate = 16000;  // named in "connect"
    uint32_t channels = 2;          // of 16-bit packets whose payload type has no fixed layout
    uint32_t role = 0;              // "redund-role" of "connect": 0 server A, 1 server B
    double toneHz = 0;              // 0: echo the client's RTP; else send this tone
    // Named in "connect" when set: the codec and its settings as the server's JSON text.
    std::wstring codec;
    std::wstring codecParams;
    // A "setup" sent after each "connect", as the server's JSON text of its keys, sent as given
    // (keys left out stay out); empty: none.
    std::wstring setup;
    // Answers each "setup" of the client with that "setup", as a server that insists does, this long
    // after it came (real time; 0: at once).
    bool answerSetup = false;
    std::chrono::milliseconds answerDelay{0};
    std::vector<std::wstring> abonents;  // the conversation list: abonent i in slot i
  };

  explicit FakeIntercomServer(Options options);
  ~FakeIntercomServer();
  FakeIntercomServer(const FakeIntercomServer&) = delete;
  FakeIntercomServer& operator=(const FakeIntercomServer&) = delete;

  ErrInfo Start();
  // Sends the "setup" of the options on every link (nothing without one).
  void SendSetup();
  // Posts a message of the test's own on every link; false when there is none.
  bool Post(const std::shared_ptr<Network::JsonMsg>& message);
  // The "setup" keys sent from now on (after a "connect", in answer, by SendSetup), as Options::setup.
  void SetSetup(std::wstring keys) EXCLUDES(mutex_);

  int JsonPort() const;
  uint16_t RtpPort() const;
  size_t Logins() const EXCLUDES(mutex_);
  // The "setup" messages received from the client.
  size_t Setups() const { return setups_.load(); }
  uint64_t Packets() const { return packets_.load(); }
  uint64_t SentPackets() const { return sent_.load(); }
  // Datagrams the kernel dropped at the RTP socket because this peer read too late.
  uint64_t RtpKernelDrops() const;
  // The payload type of the last datagram.
  int LastPayloadType() const { return lastType_.load(); }
  // Channel 0 of the client's audio as the stream reader decodes it, as float; the last ten seconds
  // at most.
  std::vector<float> Heard() const EXCLUDES(mutex_);
  // What was heard from sample `position` on (counted from the first packet; samples no longer
  // kept are skipped); `position` becomes the count heard so far.
  std::vector<float> HeardSince(uint64_t& position) const EXCLUDES(mutex_);
  // The RTP header of a received packet and the frames it carried.
  using Arrival = RtpStreamReader::Arrival;
  // The packets received from packet `position` on, in order of arrival (the last minute's worth
  // at most); `position` becomes the count received so far.
  std::vector<Arrival> ArrivalsSince(uint64_t& position) const EXCLUDES(mutex_);
  // The conversation list as it stands.
  std::vector<CorvaneCommon::ConversationInfo> Conversations() const EXCLUDES(mutex_);
  // The conversations of the given abonent names, abonent i in slot i (names as given).
  static std::vector<CorvaneCommon::ConversationInfo> MakeConversations(const std::vector<std::wstring>& names);

  // Runs on the echo thread for each datagram, before it goes back.
  std::function<void(const std::string& datagram)> onDatagram;
  // Runs on the network thread for each message received, before it is answered.
  std::function<void(const Network::JsonMsg& message)> onMessage;

 private:
  void OnMessage(const std::shared_ptr<Network::IJsonTcpConnect>& link, const std::shared_ptr<Network::JsonMsg>& message);
  void Greet(const std::shared_ptr<Network::IJsonTcpConnect>& link) EXCLUDES(mutex_);
  std::shared_ptr<Network::JsonMsg> ListMessage() const EXCLUDES(mutex_);
  std::shared_ptr<Network::JsonMsg> SetupMessage() const EXCLUDES(mutex_);
  void ApplyRequest(const Network::JsonMsg& message) EXCLUDES(mutex_);
  void Receive();
  void SendTone();
  void Decode(const std::string& datagram) EXCLUDES(mutex_);

  const Options options_;
  std::shared_ptr<Network::INetManager> net_;
  std::unique_ptr<CrvClient::testing::FakeJsonServer> server_;
  std::unique_ptr<Network::net_testing::RawUdpPeer> rtp_;
  std::atomic<bool> running_{false};
  std::atomic<uint64_t> packets_{0};
  std::atomic<uint64_t> sent_{0};
  std::atomic<size_t> setups_{0};
  std::atomic<int> lastType_{-1};
  std::thread receiver_;
  std::thread toneSender_;
  // Sends the delayed answers; only with an answer delay.
  std::unique_ptr<os::TaskQueue> answers_;
  mutable os::Mutex mutex_;
  size_t logins_ GUARDED_BY(mutex_) = 0;
  std::wstring setup_ GUARDED_BY(mutex_);
  std::string clientHost_ GUARDED_BY(mutex_);
  uint16_t clientRtpPort_ GUARDED_BY(mutex_);
  std::wstring ownAbonent_ GUARDED_BY(mutex_);
  RtpStreamReader reader_ GUARDED_BY(mutex_);
  std::vector<float> heard_ GUARDED_BY(mutex_);
  uint64_t heardCount_ GUARDED_BY(mutex_) = 0;
  std::vector<Arrival> arrivals_ GUARDED_BY(mutex_);
  uint64_t arrivalCount_ GUARDED_BY(mutex_) = 0;
  std::vector<CorvaneCommon::ConversationInfo> conversations_ GUARDED_BY(mutex_);
};

}  // namespace DesktopTest
