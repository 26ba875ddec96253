#pragma once
// Sliding-window median of the last N values: a ring of N nodes in arrival order, each node also in
// the lower or the upper ordered half. Nodes are allocated once by Reset; Push only relinks them.
// No lock: the owner serialises every call.
#include <cstddef>
#include <set>
#include <vector>

namespace dsp {

class MedianFilter {
 public:
  MedianFilter() = default;
  virtual ~MedianFilter() = default;

  // N nodes all holding value, alternately in the lower and the upper half; the window is full.
  void Reset(size_t n, double value);
  void Fill(double value) { Reset(size_, value); }
  // Replaces the oldest value; nothing when N is 0.
  void Push(double x);
  // 0 with an empty lower half; the middle value, or the mean of the two middle values.
  double Median() const;
  double Sum() const { return sum_; }
  size_t Size() const { return size_; }

 private:
  struct Node {
    double value;
    size_t slot;  // position in the arrival ring
  };
  struct ByValue {
    bool operator()(const Node& a, const Node& b) const { return a.value < b.value; }
  };
  using Half = std::multiset<Node, ByValue>;
  struct Slot {
    Half::iterator it;
    bool lower = true;
  };

  void Move(Half& from, Half::iterator it, Half& to, bool toLower);

  std::vector<Slot> slots_;
  Half lower_;
  Half upper_;
  size_t size_ = 0;
  size_t head_ = 0;  // the oldest node
  double sum_ = 0;
};

}  // namespace dsp
