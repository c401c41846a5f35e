// The real ALSA library with a test-only configuration: a temporary HOME whose .asoundrc
// makes `default` the file plugin over `null`, so played bytes land in a file and a
// recording reads a file. No sound card is needed.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "audio/device.h"
#include "common/scripted_ws.h"
#include "ids.h"

namespace audio_test {

class AlsaHome {
 public:
  // libasound reads its configuration once per process: every test uses the one home.
  static AlsaHome& Get();
  std::string Played() const { return dir_.File("played.raw"); }
  std::string Source() const { return dir_.File("source.raw"); }
  std::string Monitored() const { return dir_.File("monitored.raw"); }

 private:
  AlsaHome();
  testing_support::TempDir dir_;
};

// n 16-bit values rising by step from from; and their little-endian bytes, as played.
inline std::vector<std::int16_t> Ramp(int n, int step = 37, int from = -9000) {
  std::vector<std::int16_t> v;
  for (int i = 0; i < n; ++i) v.push_back(static_cast<std::int16_t>(from + i * step));
  return v;
}
inline std::vector<unsigned char> BytesOf(const std::vector<std::int16_t>& v) {
  std::vector<unsigned char> b;
  for (std::int16_t x : v) {
    b.push_back(static_cast<unsigned char>(x & 255));
    b.push_back(static_cast<unsigned char>((x >> 8) & 255));
  }
  return b;
}

// Polls cond (every millisecond) until it holds; false after the limit, which only a hang
// reaches.
inline bool WaitFor(const std::function<bool()>& cond,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The audio events posted to a window, in order.
inline std::vector<testing_support::Msg> Events(testing_support::ScriptedWindowSystem& ws,
                                                pm::HWND hwnd) {
  std::vector<testing_support::Msg> out;
  for (const auto& m : ws.Messages())
    if (m.hwnd == hwnd && (m.msg == ids::MM_COMMAND_DONE || m.msg == ids::MM_CUE_POINT))
      out.push_back(m);
  return out;
}

inline std::uint16_t Low(pm::MPARAM mp) { return static_cast<std::uint16_t>(mp & 0xFFFF); }
inline std::uint16_t High(pm::MPARAM mp) { return static_cast<std::uint16_t>((mp >> 16) & 0xFFFF); }

// Counts the completions of a command posted to the window.
inline int Completions(testing_support::ScriptedWindowSystem& ws, pm::HWND hwnd,
                       std::uint16_t command) {
  int n = 0;
  for (const auto& m : Events(ws, hwnd))
    if (m.msg == ids::MM_COMMAND_DONE && High(m.mp2) == command) ++n;
  return n;
}

}  // namespace audio_test
