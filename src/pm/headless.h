// A window system without a desktop: no windows, posts go nowhere, every box is answered by
// its default button, and copy and paste work within the process (batch runs, benchmarks,
// fuzz targets). Qt-free.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pm/api.h"
#include "pm/local_clipboard.h"

namespace pm {

class HeadlessWindowSystem : public WindowSystem {
 public:
  bool Post(HWND, ULONG, MPARAM, MPARAM) override { return false; }
  MRESULT Send(HWND, ULONG, MPARAM, MPARAM) override { return 0; }
  bool IsWindow(HWND) override { return false; }
  ULONG MessageBox(HWND, const std::string&, const std::string&, ULONG style) override {
    return DefaultButton(style);
  }
  void Alarm() override {}
  bool ClipboardHasSound() override { return clipboard_.Has(); }
  bool PutSoundOnClipboard(const std::vector<std::uint8_t>& image) override {
    clipboard_.Put(image);
    return true;
  }
  bool ReadSoundFromClipboard(std::vector<std::uint8_t>& image) override {
    return clipboard_.Read(image);
  }
  void EmptyClipboard() override { clipboard_.Empty(); }
  LocalClipboard& Clipboard() { return clipboard_; }

 private:
  LocalClipboard clipboard_;
};

}  // namespace pm
