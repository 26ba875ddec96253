#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Network {

// A growable byte buffer: the unit of every socket send and receive. Travels between components
// as std::unique_ptr; send queues hold std::shared_ptr. The bytes are read and written in place
// through the vector.
class Packet {
 public:
  explicit Packet(size_t capacity = 0) { data_.reserve(capacity); }
  virtual ~Packet() = default;

  static std::unique_ptr<Packet> Create(size_t capacity) { return std::make_unique<Packet>(capacity); }

  // Nothing happens for a null pointer or a length of 0.
  void Append(const void* data, size_t length);
  size_t Capacity() const { return data_.capacity(); }
  size_t Size() const { return data_.size(); }
  void Reserve(size_t n) { data_.reserve(n); }
  // Truncates, or appends zero bytes.
  void Resize(size_t n) { data_.resize(n); }
  // Drops the first n bytes (all of them when n >= Size()).
  void EraseFront(size_t n);

  std::vector<uint8_t>& Vector() { return data_; }
  const std::vector<uint8_t>& Vector() const { return data_; }
  uint8_t* Data() { return data_.data(); }
  const uint8_t* Data() const { return data_.data(); }

 private:
  std::vector<uint8_t> data_;
};

}  // namespace Network
