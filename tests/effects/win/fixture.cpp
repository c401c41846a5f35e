#include "fixture.h"

#include <cstring>

#include "effects/selection.h"

using namespace pm;

namespace tools_test {

// The window procedure and the help hook are plain functions with no test object to hand, so what
// they fill is static; SetUp empties it for the next test.
std::vector<Command> ToolsTest::commands_;
std::vector<ULONG> ToolsTest::helpShown_;
bool ToolsTest::helpWorks_ = true;

namespace {

MRESULT EXPENTRY MAINSTANDINPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND) {
    ToolsTest::commands_.push_back({static_cast<ULONG>(static_cast<USHORT>(SHORT1FROMMP(mp1))), mp2});
    return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void ToolsTest::SetUp() {
  qt::ClearShownBoxes();
  qt::ResetShutdown();
  qt::AutoAnswerBoxes(true);
  SetHeadless(false);
  settings::Global().Reset();
  sample::Shared().Clear();
  effects::SetSelection({});
  WinRegisterClass("Tools Test Main", MAINSTANDINPROC, 0, 0);
  ULONG fl = FCF_TITLEBAR;
  frame_ = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "Tools Test Main", "Main", 0, 0, &client_);
  ASSERT_NE(client_, 0u);
  SetMainWindows(frame_, client_);
  effects::win::InstallToolsHooks();
  helpWorks_ = true;
  helpShown_.clear();
  SetHelpHooks({[](ULONG panel) {
                  if (!helpWorks_) return 0;
                  helpShown_.push_back(panel);
                  return 1;
                },
                [](HWND) {}});
  commands_.clear();
}

void ToolsTest::TearDown() {
  // Closing can leave a job running with no window to finish it, so the pump calls ToolsTimer
  // until busy drops, and the main window is destroyed after that.
  effects::win::CloseToolsNow();
  EXPECT_TRUE(PumpUntil([] {
    effects::win::ToolsTimer();
    return !effects::Job().busy;
  }));
  SetHelpHooks({});
  SetMainWindows(0, 0);
  WinDestroyWindow(frame_);
  sample::Shared().Clear();
  qt::AutoAnswerBoxes(false);
}

void ToolsTest::Load(std::int16_t channels, std::int32_t rate, const std::vector<std::int16_t>& v,
                     const std::string& comment, std::int32_t type) {
  sample::SampleFormat f;
  f.originType = type;
  f.style = sample::STYLE_SIGNED;
  f.channels = channels;
  f.rate = rate;
  f.size = sample::SIZE_WORD;
  f.avgBytesPerSec = rate * channels * 2;
  sample::Comment c = comment.empty() ? sample::Comment{}
                                      : sample::Comment::Copy(comment.data(), static_cast<std::int32_t>(comment.size()));
  // The count is of values over all channels, not of frames: 10 values in stereo are 5 frames.
  sample::Shared().Replace(f, static_cast<std::int32_t>(v.size()), c, testing_support::MakeValues(v));
  sample::Shared().Update([type](sample::SampleStore& s) { s.loadedType = type; });
}

std::vector<std::int16_t> ToolsTest::Values() {
  const sample::SampleBuffer b = sample::Shared().Current();
  if (!b.data) return {};
  return std::vector<std::int16_t>(b.data.get(), b.data.get() + b.count);
}

HWND ToolsTest::Open() {
  EXPECT_TRUE(effects::win::OpenTools(client_));
  return effects::win::ToolsWindow();
}

bool ToolsTest::WaitIdle() {
  WinProcessPending(0);  // a start command some pages post
  return PumpUntil([] { return !effects::Job().busy; });
}

void ToolsTest::Click(HWND page, ULONG id) {
  // The state is set before the notification, so the page's handler finds the button already
  // checked.
  WinCheckButton(page, id, 1);
  WinSendMsg(page, WM_CONTROL, MPFROM2SHORT(static_cast<int>(id), BN_CLICKED), 0);
}

std::vector<int> ToolsTest::Progress() const {
  std::vector<int> v;
  for (const Command& c : commands_)
    if (c.id == ids::CMD_PROGRESS) v.push_back(static_cast<int>(c.mp2));
  return v;
}

int ToolsTest::Count(ULONG command) const {
  int n = 0;
  for (const Command& c : commands_) n += c.id == command;
  return n;
}

}  // namespace tools_test
