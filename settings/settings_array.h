#pragma once
// A growable array for the settings store whose growth can fail: where a
// std::vector or std::string would end the program when memory runs out, this
// one answers false and keeps what it held. A very large settings file can
// then be treated like a file that cannot be read instead of a crash.
//
// Holds trivially copyable values only; memory comes from the settings seam
// (settingsMemoryResize), which tests can make fail.
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "settings/settings_file.h"

template <typename T>
class SettingsArray {
  static_assert(std::is_trivially_copyable<T>::value, "SettingsArray moves its values as bytes");

 public:
  SettingsArray() = default;
  SettingsArray(SettingsArray&& other) noexcept : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  SettingsArray& operator=(SettingsArray&& other) noexcept {
    if (this != &other) {
      settingsMemoryFree(data_);
      data_ = other.data_;
      size_ = other.size_;
      capacity_ = other.capacity_;
      other.data_ = nullptr;
      other.size_ = other.capacity_ = 0;
    }
    return *this;
  }
  SettingsArray(const SettingsArray&) = delete;
  SettingsArray& operator=(const SettingsArray&) = delete;
  ~SettingsArray() { settingsMemoryFree(data_); }

  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  // Room for `count` values in all; false, with nothing changed, when the
  // memory cannot be had.
  bool reserve(std::size_t count) {
    if (count <= capacity_) return true;
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) return false;
    void* grown = settingsMemoryResize(data_, count * sizeof(T));
    if (grown == nullptr) return false;
    data_ = static_cast<T*>(grown);
    capacity_ = count;
    return true;
  }
  // The array at `count` values; new ones are left as the memory was.
  bool resize(std::size_t count) {
    if (!reserve(count)) return false;
    size_ = count;
    return true;
  }
  // Room for `count` values in all, growing by a quarter at least, so that
  // adding a little at a time copies the array only now and then.
  bool makeRoomFor(std::size_t count) {
    if (count <= capacity_) return true;
    const std::size_t more = capacity_ + capacity_ / 4 + 16;
    return (more > count && reserve(more)) || reserve(count);
  }
  bool append(const T* values, std::size_t count) {
    if (count > static_cast<std::size_t>(-1) - size_) return false;
    if (!makeRoomFor(size_ + count)) return false;
    if (count != 0) std::memcpy(static_cast<void*>(data_ + size_), values, count * sizeof(T));
    size_ += count;
    return true;
  }
  bool push_back(const T& value) { return append(&value, 1); }
  bool insert(std::size_t index, const T& value) {
    if (!makeRoomFor(size_ + 1)) return false;
    std::memmove(static_cast<void*>(data_ + index + 1), data_ + index, (size_ - index) * sizeof(T));
    data_[index] = value;
    ++size_;
    return true;
  }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};
