#pragma once
// The process-wide allocator of a buffer class, alive between its library init and term steps.
// Buffers are not recycled: Allocate makes a new one and the buffer's handle deletes it.
#include <atomic>
#include <cstddef>

namespace media {

template <class T>
class ObjectPool {
 public:
  virtual ~ObjectPool() = default;

  static void Init() { delete instance_.exchange(new ObjectPool<T>); }
  static void Term() { delete instance_.exchange(nullptr); }
  // Null outside the library's lifetime; the hint is ignored.
  static T* Allocate(size_t sizeHint = 0) {
    ObjectPool<T>* pool = instance_.load();
    return pool ? pool->New(sizeHint) : nullptr;
  }

 protected:
  virtual T* New(size_t) { return new T(); }

 private:
  static inline std::atomic<ObjectPool<T>*> instance_{nullptr};
};

}  // namespace media
