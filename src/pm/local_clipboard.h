// A clipboard of the process's own, for a window system without a desktop (batch runs,
// tests): it holds one sound image or nothing. Any thread.
#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace pm {

class LocalClipboard {
 public:
  bool Has() const {
    std::lock_guard<std::mutex> g(m_);
    return image_.has_value();
  }
  void Put(const std::vector<std::uint8_t>& image) {
    std::lock_guard<std::mutex> g(m_);
    image_ = image;
  }
  bool Read(std::vector<std::uint8_t>& image) const {
    std::lock_guard<std::mutex> g(m_);
    if (!image_) return false;
    image = *image_;
    return true;
  }
  void Empty() { Set(std::nullopt); }
  std::optional<std::vector<std::uint8_t>> Get() const {
    std::lock_guard<std::mutex> g(m_);
    return image_;
  }
  void Set(std::optional<std::vector<std::uint8_t>> image) {
    std::lock_guard<std::mutex> g(m_);
    image_ = std::move(image);
  }

 private:
  mutable std::mutex m_;
  std::optional<std::vector<std::uint8_t>> image_;
};

}  // namespace pm
