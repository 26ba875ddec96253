/*
 * Measures input frames per output frame over a sliding window of recent output. Both gather in a
 * pending chunk; a later output closes it into a ring and opens the next, and running sums over
 * the ring give the ratio.
 */
#include "rtp/io_ratio_meter.h"

void IoRatioMeter::Init(uint64_t rate, uint64_t window, uint64_t minimumChunk) {
  rate_ = rate;
  window_ = window;
  minimumChunk_ = minimumChunk;
  capacity_ = window == 0 ? 0 : window / (minimumChunk ? minimumChunk : 1) + 10;
  entries_.assign(capacity_, Entry{});
  Clear();
}

void IoRatioMeter::Clear() {
  head_ = count_ = sumIn_ = sumOut_ = 0;
  pendingIn_ = pendingOut_ = 0;
}

void IoRatioMeter::OnInput(uint64_t frames) {
  // Input before the first output is dropped, as no output interval is open yet.
  if (frames != 0 && pendingOut_ != 0) pendingIn_ += static_cast<uint32_t>(frames);
}

bool IoRatioMeter::OnOutput(uint64_t frames) {
  if (frames == 0) return false;
  if (pendingOut_ == 0) {
    pendingOut_ = static_cast<uint32_t>(frames);
    return false;
  }
  // With a minimum of 480 and input present, outputs of 160 close a chunk on the fourth call: 480
  // were pending, and the new 160 open the next.
  if (pendingIn_ == 0 || pendingOut_ < minimumChunk_) {
    pendingOut_ += static_cast<uint32_t>(frames);
    return false;
  }
  if (capacity_ != 0) {
    if (count_ == capacity_) {
      Entry& newest = entries_[(head_ + count_ - 1) % capacity_];
      newest.in += pendingIn_;
      newest.out += pendingOut_;
    } else {
      entries_[(head_ + count_) % capacity_] = Entry{pendingIn_, pendingOut_};
      ++count_;
    }
  }
  sumIn_ += pendingIn_;
  sumOut_ += pendingOut_;
  pendingIn_ = 0;
  pendingOut_ = static_cast<uint32_t>(frames);
  if (capacity_ != 0) {
    while (sumOut_ > window_ && count_ > 1) {
      const Entry& oldest = entries_[head_];
      // The oldest chunk goes only if the rest still covers the window.
      if (sumOut_ - oldest.out < window_) break;
      sumIn_ -= oldest.in;
      sumOut_ -= oldest.out;
      head_ = (head_ + 1) % capacity_;
      --count_;
    }
  }
  return true;
}

double IoRatioMeter::GetRatio() const {
  return sumOut_ == 0 ? 1.0 : static_cast<double>(sumIn_) / static_cast<double>(sumOut_);
}
