#include "base/process_log.h"

#include <mutex>

namespace cmn {
namespace {

struct Holder {
  std::mutex mutex;
  std::shared_ptr<IProcessLog> log;
};

// Never destroyed: ErrInfo values in static destructors still reach it.
Holder& GetHolder() {
  static Holder* holder = new Holder;
  return *holder;
}

}  // namespace

std::shared_ptr<IProcessLog> GetProcessLog() {
  Holder& h = GetHolder();
  std::lock_guard<std::mutex> lock(h.mutex);
  return h.log;
}

void SetProcessLog(std::shared_ptr<IProcessLog> log) {
  Holder& h = GetHolder();
  std::shared_ptr<IProcessLog> old;
  {
    std::lock_guard<std::mutex> lock(h.mutex);
    old = std::move(h.log);
    h.log = std::move(log);
  }
  // The old log is released outside the lock: its destructor may write lines of its own.
}

}  // namespace cmn
