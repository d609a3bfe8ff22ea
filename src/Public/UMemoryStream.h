#pragma once
// A growable in-memory byte stream with a read/write position.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class TMemoryStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string_view bytes) : data_(bytes.begin(), bytes.end()) {}

  const uint8_t* Memory() const { return data_.data(); }
  uint8_t* Memory() { return data_.data(); }
  size_t Size() const { return data_.size(); }
  size_t Position() const { return pos_; }
  void Seek(size_t pos) { pos_ = pos; }
  void Clear() {
    data_.clear();
    pos_ = 0;
  }
  void SetSize(size_t n) {
    data_.resize(n);
    if (pos_ > n) pos_ = n;
  }

  // Writes at the position, growing the stream as needed.
  void Write(const void* src, size_t n) {
    if (n == 0) return;
    if (pos_ + n > data_.size()) data_.resize(pos_ + n);
    std::memcpy(data_.data() + pos_, src, n);
    pos_ += n;
  }
  // Reads up to n bytes from the position; returns the count read.
  size_t Read(void* dst, size_t n) {
    size_t avail = pos_ < data_.size() ? data_.size() - pos_ : 0;
    if (n > avail) n = avail;
    if (n) std::memcpy(dst, data_.data() + pos_, n);
    pos_ += n;
    return n;
  }

  std::string_view View() const {
    return {reinterpret_cast<const char*>(data_.data()), data_.size()};
  }
  std::vector<uint8_t>& Bytes() { return data_; }
  const std::vector<uint8_t>& Bytes() const { return data_; }

 private:
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
};
