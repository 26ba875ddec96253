#pragma once
// Event selection for a set of sockets on one epoll instance, keeping the rules of a classic
// "event select" model rather than plain readiness:
//  - READ and ACCEPT are reported once and re-armed only by Reenable after the matching recv/accept;
//  - WRITE is reported once after select (or after connect) and then only after Reenable(WRITE),
//    which a sender calls when send returned EAGAIN;
//  - CONNECT and CLOSE are one-shot; a failed connect is reported as CLOSE with its error code;
//  - a CLOSE that comes with unread data is held until the data has been read.
// A socket that never reads is therefore reported once and then left alone.
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace platform {

// Same values as the network layer's event bits.
enum SocketEventBits : uint32_t {
  kSockEvRead = 0x02,
  kSockEvWrite = 0x04,
  kSockEvOob = 0x08,
  kSockEvClose = 0x10,
  kSockEvAccept = 0x20,
  kSockEvConnect = 0x40,
};

struct SocketNetworkEvents {
  uint32_t events = 0;   // kSockEv* bits that occurred since the last query
  int connectError = 0;  // errno of a failed connect (then events holds kSockEvClose)
};

// Why Wait returned.
enum SocketWaitResult : int {
  kWaitTimeout = 0,
  kWaitSockets = 1,  // a socket event or Wake
  kWaitTimer = 2,    // only WakeTimer
  kWaitFailed = -1,
};

class SocketEventSelector {
 public:
  SocketEventSelector();
  ~SocketEventSelector();
  SocketEventSelector(const SocketEventSelector&) = delete;
  SocketEventSelector& operator=(const SocketEventSelector&) = delete;

  bool IsValid() const { return epollFd_ >= 0 && wakeFd_ >= 0 && timerFd_ >= 0; }

  // Selects the events of `fd` (kSockEv* bits) and makes it non-blocking; mask 0 ends the
  // selection and forgets the socket. Returns 0 or an errno value. Any thread.
  int Select(int fd, uint32_t mask);

  // Takes the events recorded for `fd` since the last call. Returns 0 or an errno value.
  int Enum(int fd, SocketNetworkEvents* out);

  // Re-arms READ/ACCEPT (after a recv/accept) or WRITE (after a send that returned EAGAIN).
  void Reenable(int fd, uint32_t bits);

  // Waits for socket events, Wake or WakeTimer. A timeout below 0 waits without limit.
  SocketWaitResult Wait(int timeoutMs);

  void Wake();
  void WakeTimer();

  // Number of sockets currently selected.
  size_t Count() const;

 private:
  struct State {
    uint32_t mask = 0;
    uint32_t pending = 0;
    int connectError = 0;
    uint32_t generation = 0;
    uint32_t kernelInterest = 0;  // 0: not armed in the kernel (one-shot fired or nothing wanted)
    bool stream = false;
    bool readArmed = false;
    bool writeArmed = false;
    bool acceptArmed = false;
    bool connectArmed = false;
    bool closeArmed = false;
  };

  void ProcessLocked(int fd, State& s, uint32_t revents);
  void RearmLocked(int fd, State& s);
  static uint32_t InterestOf(const State& s);

  int epollFd_ = -1;
  int wakeFd_ = -1;
  int timerFd_ = -1;
  mutable std::mutex mutex_;
  std::unordered_map<int, State> states_;
  uint32_t nextGeneration_ = 1;
};

}  // namespace platform
