#include "platform/termination_signal.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace platform {

namespace {

// Instances alive; the first sets the pipe and handlers up, the last takes them down.
std::atomic<int> g_instances{0};
int g_pipe[2] = {-1, -1};
struct sigaction g_previousInt;
struct sigaction g_previousTerm;
struct sigaction g_previousHup;

void OnSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  // A full pipe already holds a wake-up; nothing more is needed.
  [[maybe_unused]] ssize_t written = ::write(g_pipe[1], &byte, 1);
  errno = saved;
}

sigset_t TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

// Held signals are taken once the handlers are in place; a pending one is delivered here.
void ReleaseTerminationSignals() {
  const sigset_t set = TerminationSignals();
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace

void HoldTerminationSignals() {
  const sigset_t set = TerminationSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationSignalWaiter::TerminationSignalWaiter() {
  if (g_instances.load() > 0) {
    ++g_instances;
    valid_ = true;
    ReleaseTerminationSignals();
    return;
  }
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    ReleaseTerminationSignals();  // uncaught, they end the process as before
    return;
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, &g_previousInt);
  ::sigaction(SIGTERM, &action, &g_previousTerm);
  ::sigaction(SIGHUP, &action, &g_previousHup);
  g_instances = 1;
  valid_ = true;
  ReleaseTerminationSignals();
}

TerminationSignalWaiter::~TerminationSignalWaiter() {
  if (!valid_ || --g_instances > 0) return;
  ::sigaction(SIGINT, &g_previousInt, nullptr);
  ::sigaction(SIGTERM, &g_previousTerm, nullptr);
  ::sigaction(SIGHUP, &g_previousHup, nullptr);
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

int TerminationSignalWaiter::ReadyHandle() const { return valid_ ? g_pipe[0] : -1; }

int TerminationSignalWaiter::Wait(std::chrono::milliseconds limit) {
  if (!valid_) return 0;
  const int timeout = limit.count() < 0 ? -1 : static_cast<int>(limit.count());
  for (;;) {
    unsigned char byte = 0;
    if (::read(g_pipe[0], &byte, 1) == 1) return byte;
    pollfd fd{g_pipe[0], POLLIN, 0};
    const int ready = ::poll(&fd, 1, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return 0;
  }
}

}  // namespace platform
