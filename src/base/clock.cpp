#include "base/clock.h"

namespace cmn {
namespace {

class RealClock final : public Clock {
 public:
  SteadyTime SteadyNow() const override { return std::chrono::steady_clock::now(); }
  UtcTime UtcNow() const override { return std::chrono::system_clock::now(); }
};

}  // namespace

Clock& SystemClock() {
  static RealClock* clock = new RealClock();  // never destroyed: threads may read it at exit
  return *clock;
}

}  // namespace cmn
