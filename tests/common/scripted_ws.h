// A window system for core tests: records every call and answers as the test says, the
// formats' prompts included.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "formats/prompts.h"
#include "pm/api.h"
#include "pm/local_clipboard.h"

namespace testing_support {

struct Msg {
  pm::HWND hwnd;
  pm::ULONG msg;
  pm::MPARAM mp1, mp2;
  bool posted;
};

struct Box {
  pm::HWND owner;
  std::string text, caption;
  pm::ULONG style;
};

class ScriptedWindowSystem : public pm::WindowSystem {
 public:
  ScriptedWindowSystem();   // registers itself, and as the formats' prompts
  ~ScriptedWindowSystem();  // unregisters

  bool Post(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM) override;
  pm::MRESULT Send(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM) override;
  bool IsWindow(pm::HWND hwnd) override;
  pm::ULONG MessageBox(pm::HWND owner, const std::string& text, const std::string& caption,
                       pm::ULONG style) override;
  void Alarm() override;
  // An in-memory clipboard that holds one sound image (or nothing).
  bool ClipboardHasSound() override;
  bool PutSoundOnClipboard(const std::vector<std::uint8_t>& image) override;
  bool ReadSoundFromClipboard(std::vector<std::uint8_t>& image) override;
  void EmptyClipboard() override;
  // What the clipboard holds; nullopt = nothing. Set puts an image there as another program
  // would; RefuseClipboard makes every put fail.
  std::optional<std::vector<std::uint8_t>> ClipboardImage();
  void SetClipboardImage(std::optional<std::vector<std::uint8_t>> image);
  void RefuseClipboard(bool refuse);
  int AskRate(formats::RatePrompt& p);
  int AskSwap(formats::SwapPrompt& p);

  // Answers for the next message boxes, in order; when none is queued the default button.
  void QueueAnswer(pm::ULONG id);
  // Next prompt answers: result and the values the "user" enters.
  struct RateAnswer { int result; std::int32_t rate; std::int16_t channels; std::int32_t byteOrder; };
  struct SwapAnswer { int result; std::int32_t byteOrder; };
  void QueueRate(RateAnswer a);
  void QueueSwap(SwapAnswer a);
  void AddWindow(pm::HWND hwnd);

  std::vector<Msg> Messages();
  std::vector<Box> Boxes();
  std::vector<formats::RatePrompt> RatePrompts();
  std::vector<formats::SwapPrompt> SwapPrompts();
  int Alarms();
  void ClearRecords();

 private:
  std::mutex m_;
  std::vector<Msg> msgs_;
  std::vector<Box> boxes_;
  std::vector<formats::RatePrompt> rates_;
  std::vector<formats::SwapPrompt> swaps_;
  std::deque<pm::ULONG> answers_;
  std::deque<RateAnswer> rateAnswers_;
  std::deque<SwapAnswer> swapAnswers_;
  std::vector<pm::HWND> windows_;
  int alarms_ = 0;
  pm::LocalClipboard clipboard_;
  std::atomic<bool> refuseClipboard_{false};
};

// A fresh directory under the build tree's temp area, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::vector<unsigned char> ReadFileBytes(const std::string& path);
// The same as text.
std::string ReadFileText(const std::string& path);
// The built program, for the tests that run it.
std::string ProgramPath();
void WriteFileBytes(const std::string& path, const void* data, std::size_t n);
inline void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& v) {
  WriteFileBytes(path, v.data(), v.size());
}
// A 16-bit mono 8000 Hz RIFF WAVE file of the values, byte for byte as the program saves
// one; each id of `between` adds a 2-byte chunk of zeros between "fmt " and "data".
std::vector<unsigned char> MonoWave16Of(const std::vector<std::int16_t>& values,
                                        const std::vector<std::string>& between = {});
// The same of n values: 0, step, 2·step, ...
std::vector<unsigned char> MonoWave16(int n, int step = 1);
// Runs a shell command (tests only, with fixed arguments); returns its exit status.
int RunCommand(const std::string& cmd);
bool HaveProgram(const char* name);

}  // namespace testing_support
