// Aborting a load or an effect while its worker waits for the window thread in a message
// box: the abort returns at once, the window thread keeps running, and the worker ends with
// its own completion once the box is answered.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Before Qt: the effect parameters have a member Qt's keywords would take.
#include "common/format_fixture.h"
#include "common/scripted_ws.h"
#include "effects/effects.h"
#include "formats/loadsave.h"
#include "pm/pm.h"
#include "pm/qt/qtws.h"
#include "process/process.h"
#include "settings/settings.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

using namespace pm;

namespace {

std::vector<MPARAM> g_commands;
std::function<void()> g_onTick;
int g_ticks = 0;

MRESULT EXPENTRY NOTIFYPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_TIMER) {
    ++g_ticks;
    if (g_onTick) g_onTick();
    return 0;
  }
  if (msg == WM_COMMAND) {
    g_commands.push_back(mp1);
    return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

bool Received(MPARAM command) {
  for (MPARAM c : g_commands)
    if (c == command) return true;
  return false;
}

template <class P>
bool PumpUntil(P pred) {
  for (int i = 0; i < 1000 && !pred(); ++i) WinProcessPending(5);
  return pred();
}

QMessageBox* OpenBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

class AbortWhileBoxed : public ::testing::Test {
 protected:
  void SetUp() override {
    g_commands.clear();
    g_ticks = 0;
    g_onTick = nullptr;
    qt::ClearShownBoxes();
    qt::ResetShutdown();
    SetHeadless(false);
    settings::Global().Reset();
    WinRegisterClass("Abort Notify", NOTIFYPROC, 0, 0);
    ULONG fl = FCF_TITLEBAR;
    frame_ = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, "Abort Notify", "Abort", 0, 0,
                                &client_);
    ASSERT_NE(client_, 0u);
    SetMainWindows(frame_, client_);
    ASSERT_NE(WinStartTimer(client_, 1, 10), 0u);
  }
  void TearDown() override {
    g_onTick = nullptr;
    WinStopTimer(client_, 1);
    SetMainWindows(0, 0);
    if (WinIsWindow(frame_)) WinDestroyWindow(frame_);
    WinProcessPending(0);
    sample::Shared().Clear();
    settings::Global().Reset();
  }

  // On the window thread, inside the box's own loop: once the worker's box is up, abort,
  // note that the abort returned and that the window thread still runs, then answer it.
  void AbortOnceBoxed(std::function<int()> abort) {
    g_onTick = [this, abort] {
      QMessageBox* box = OpenBox();
      if (!box) return;
      if (!aborted_) {
        abortResult_ = abort();
        aborted_ = true;
        ticksAtAbort_ = g_ticks;
        return;
      }
      if (g_ticks - ticksAtAbort_ >= 5) {
        answeredWhileWaiting_ = true;
        box->defaultButton()->click();
      }
    };
  }

  HWND frame_ = 0, client_ = 0;
  bool aborted_ = false;
  bool answeredWhileWaiting_ = false;
  int abortResult_ = -1;
  int ticksAtAbort_ = 0;
};

TEST_F(AbortWhileBoxed, LoadAbortReturnsAtOnceAndTheLoadEndsWithItsCompletion) {
  testing_support::TempDir dir;
  // A WAVE file without values: the load stops in its "no data" box.
  const std::string path = dir.File("empty.wav");
  testing_support::WriteFileBytes(path, testing_support::MonoWave16(0));
  formats::FileRequest req;
  AbortOnceBoxed([&req] { return formats::AbortLoad(req); });
  ASSERT_EQ(formats::StartLoad({.dir = dir.path() + "/",
                                .name = "empty.wav",
                                .origin = formats::ORIGIN_DIALOG,
                                .notify = client_,
                                .background = true},
                               req),
            formats::StartResult::Started);
  ASSERT_TRUE(PumpUntil([] { return Received(ids::CMD_LOAD_DONE); }));
  EXPECT_TRUE(aborted_);
  EXPECT_EQ(abortResult_, 0);  // asked while the worker was waiting in its box
  EXPECT_TRUE(answeredWhileWaiting_);  // the window thread went on after the abort
  EXPECT_FALSE(req.Running());
  EXPECT_EQ(process::Lock().Query(0), 0);
  auto boxes = qt::ShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The sound file has no data.  Aborting.");
  formats::EndRequest(req);
}

TEST_F(AbortWhileBoxed, EffectAbortReturnsAtOnceAndTheJobEndsWithItsCompletion) {
  testing_support::InstallSample({10, 20, 30, 40}, 8000, 2, sample::STYLE_SIGNED, 16);
  effects::EffectRequest r;
  r.id = effects::EFFECT_AVERAGE;
  r.average = {1, 5};  // no such stereo selection: the worker reports it in a box
  effects::EffectJob& job = effects::Job();
  AbortOnceBoxed([&job] {
    effects::AbortEffect(job);
    return 0;
  });
  ASSERT_EQ(effects::StartEffect(job, client_, r), 0);
  ASSERT_TRUE(PumpUntil([] { return Received(ids::CMD_AVERAGE_DONE); }));
  EXPECT_TRUE(aborted_);
  EXPECT_TRUE(answeredWhileWaiting_);
  EXPECT_TRUE(effects::HandleDoneCommand(job, ids::CMD_AVERAGE_DONE));
  EXPECT_FALSE(job.busy);
  EXPECT_EQ(testing_support::CurrentValues(), (std::vector<std::int16_t>{10, 20, 30, 40}));
  EXPECT_EQ(process::Lock().Query(0), 0);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  WinInitialize(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  int r = RUN_ALL_TESTS();
  WinTerminate();
  return r;
}
