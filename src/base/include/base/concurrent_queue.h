#pragma once
#include <deque>
#include <mutex>

// Mutex-guarded double-ended queue with a closed flag; every operation is atomic with respect to
// the others. Pushes after close() are dropped silently.
template <class T>
class ConcurrentQueue {
 public:
  virtual ~ConcurrentQueue() = default;

  // Each push returns whether the queue was empty before the call (also when the item was
  // dropped because the queue is closed).
  bool PushBack(T item) {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool wasEmpty = items_.empty();
    if (!closed_) items_.push_back(std::move(item));
    return wasEmpty;
  }
  bool PushFront(T item) {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool wasEmpty = items_.empty();
    if (!closed_) items_.push_front(std::move(item));
    return wasEmpty;
  }

  // The front (TryPop) or back (TryPopBack) element; a default T when the queue is empty.
  T TryPop() {
    T out{};
    TryPop(out);
    return out;
  }
  T TryPopBack() {
    T out{};
    TryPopBack(out);
    return out;
  }
  // The same for element types whose default value is a valid element.
  bool TryPop(T& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (items_.empty()) return false;
    out = std::move(items_.front());
    items_.pop_front();
    return true;
  }
  bool TryPopBack(T& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (items_.empty()) return false;
    out = std::move(items_.back());
    items_.pop_back();
    return true;
  }

  size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_.size();
  }
  bool empty() const { return size() == 0; }
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  bool closed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.clear();
  }

  // Holds the queue's mutex so that several items go in as one step.
  class Locked {
   public:
    explicit Locked(ConcurrentQueue& q) : q_(q), lock_(q.mutex_) {}
    void PushBack(T item) {
      if (!q_.closed_) q_.items_.push_back(std::move(item));
    }
    void PushFront(T item) {
      if (!q_.closed_) q_.items_.push_front(std::move(item));
    }
    size_t size() const { return q_.items_.size(); }

   private:
    ConcurrentQueue& q_;
    std::lock_guard<std::mutex> lock_;
  };
  Locked Lock() { return Locked(*this); }

 private:
  mutable std::mutex mutex_;
  std::deque<T> items_;
  bool closed_ = false;
};
