// The window-system layer: messages across threads, dialogs from templates, controls by id,
// notifications, message boxes from workers, timers, painting geometry and frames.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <atomic>
#include <thread>
#include <vector>

#include "pm/pm.h"
#include "pm/qt/qtws.h"

using namespace pm;

namespace {

// One message as a recording procedure received it. The thread is kept with it so that a test can
// tell delivery on the window thread from a procedure run on the sender's own thread.
struct Seen {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1, mp2;
  std::thread::id thread;
};
// There is no lock around this vector. It relies on the recording procedures running on the same
// thread as the test body, which is also what the thread checks in the tests assert.
std::vector<Seen> g_seen;

// WM_PAINT is passed on without being recorded, so repaints do not add entries. WM_USER + 1 gives
// back twice mp1, a value the default procedure has no part in, so a sender can prove that its own
// message was handled: 21 comes back as 42.
MRESULT EXPENTRY RECORDPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  g_seen.push_back({hwnd, msg, mp1, mp2, std::this_thread::get_id()});
  if (msg == WM_USER + 1) return mp1 * 2;
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Unlike RECORDPROC this one records painting too. The mp2 of WM_INITDLG is the last argument of
// WinDlgBox or WinLoadDlg and is read here as an int pointer, so a caller must pass either the
// address of an int or nullptr. With nullptr nothing is posted and the dialog stays up.
MRESULT EXPENTRY RECORDDLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  g_seen.push_back({hwnd, msg, mp1, mp2, std::this_thread::get_id()});
  if (msg == WM_INITDLG && PVOIDFROMMP(mp2)) {
    // A modal dialog that dismisses itself once its loop runs.
    WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(*static_cast<int*>(PVOIDFROMMP(mp2))), 0);
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Returns copies in order of arrival, so a result held in a variable keeps its contents when
// g_seen grows or is cleared. A message that never came gives an empty vector, and tests check the
// size before they index.
std::vector<Seen> Of(ULONG msg) {
  std::vector<Seen> out;
  for (auto& s : g_seen)
    if (s.msg == msg) out.push_back(s);
  return out;
}

// Pumps the window thread until pred holds or two seconds pass.
template <class P>
bool PumpUntil(P pred) {
  // 400 rounds of 5 ms make the two seconds. The condition is tested before each round, so one
  // that already holds pumps nothing. It is evaluated once more for the return value, so pred must
  // be cheap and free of side effects.
  for (int i = 0; i < 400 && !pred(); ++i) WinProcessPending(5);
  return pred();
}

class Layer : public ::testing::Test {
 protected:
  void SetUp() override {
    // These settings live outside the fixture and would carry over from the test before. They are
    // put back before the window is made, so the messages of its creation are already in g_seen
    // when a test body starts. A test that counts messages of a kind seen at creation has to clear
    // first.
    g_seen.clear();
    qt::ClearShownBoxes();
    qt::ResetShutdown();
    qt::RefuseTimers(false);
    SetHeadless(false);
    WinRegisterClass("Test Window", RECORDPROC, CS_SIZEREDRAW, 0);
    ULONG fl = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER;
    frame_ = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, "Test Window", "Test", 0, 0, &client_);
    ASSERT_NE(frame_, 0u);
    ASSERT_NE(client_, 0u);
  }
  void TearDown() override {
    // A test may have destroyed the frame itself, hence the check. Pending messages are then run
    // here, so that what this test left in the queue is not handled in the middle of the next one.
    if (WinIsWindow(frame_)) WinDestroyWindow(frame_);
    WinProcessPending(0);
  }
  // A test that destroys the frame may store another handle in frame_, and TearDown then destroys
  // that one instead.
  HWND frame_ = 0, client_ = 0;
};

TEST_F(Layer, PostsFromWorkersArriveInOrderOnTheWindowThread) {
  // The worker is joined before anything is pumped, so this also shows that posting does not wait:
  // if WinPostMsg needed the window thread, the join would hang.
  std::thread worker([this] {
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(WinPostMsg(client_, WM_USER + 2, i, 0));
  });
  worker.join();
  // The count is compared for equality, so a message delivered twice could make the test fail as
  // surely as a lost one. The loop below then expects mp1 to run 0, 1, 2 up to 49, the order of
  // posting.
  ASSERT_TRUE(PumpUntil([] { return Of(WM_USER + 2).size() == 50; }));
  auto seen = Of(WM_USER + 2);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(seen[static_cast<size_t>(i)].mp1, i);
    EXPECT_EQ(seen[static_cast<size_t>(i)].thread, std::this_thread::get_id());
  }
}

TEST_F(Layer, SendFromWorkerBlocksUntilHandledAndReturnsTheResult) {
  std::atomic<MRESULT> result{-1};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    // The result is stored before done is set, so once the pumping loop sees done the answer is
    // there to be read.
    result = WinSendMsg(client_, WM_USER + 1, 21, 0);
    done = true;
  });
  // Nothing is handled until the window thread runs its queue.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done);
  // The pumping has to come before the join. The worker is waiting inside WinSendMsg for this very
  // thread, and joining first would leave both waiting for each other.
  EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(result, 42);
  auto seen = Of(WM_USER + 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].thread, std::this_thread::get_id());
  // On the window thread a send is a direct call.
  EXPECT_EQ(WinSendMsg(client_, WM_USER + 1, 5, 0), 10);
}

TEST_F(Layer, SendAfterShutdownDoesNotWaitForTheWindowThread) {
  // Shutdown begins before the worker starts, so both of its calls meet it from the outset. The
  // message box has nobody to ask and answers with its default button, which MB_DEFBUTTON2 makes
  // No.
  qt::BeginShutdown();
  std::atomic<bool> done{false};
  std::thread worker([&] {
    WinSendMsg(client_, WM_USER + 1, 1, 0);
    EXPECT_EQ(WinMessageBox(frame_, "t", "c", MB_YESNO | MB_DEFBUTTON2), MBID_NO);
    done = true;
  });
  worker.join();  // the window thread is not pumping: a wait here would hang
  EXPECT_TRUE(done);
  // Shutdown is ended here so that TearDown destroys the frame and runs the queue in the ordinary
  // state.
  qt::ResetShutdown();
}

// A worker's call runs on the window thread while the worker waits; once the exit began it
// does not wait and the call is never run.
TEST_F(Layer, RunOnWindowThreadFromWorkersUntilShutdown) {
  // A default thread id belongs to no thread, so the comparison below can hold only if the
  // function really ran. It is reset before the worker's turn for the same reason.
  std::thread::id ranOn;
  EXPECT_TRUE(WinRunOnWindowThread([&] { ranOn = std::this_thread::get_id(); }));
  EXPECT_EQ(ranOn, std::this_thread::get_id()) << "on the window thread it runs at once";
  ranOn = {};
  std::atomic<bool> done{false};
  std::atomic<BOOL> result{0};
  std::thread worker([&] {
    result = WinRunOnWindowThread([&] { ranOn = std::this_thread::get_id(); });
    done = true;
  });
  // The worker is blocked until its function has run here, so the queue is run before the join.
  EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_TRUE(result);
  EXPECT_EQ(ranOn, std::this_thread::get_id());

  qt::BeginShutdown();
  std::atomic<bool> called{false};
  // By now result is true from the first worker. Finding it false afterwards shows that this late
  // call returned and reported its refusal.
  std::thread late([&] { result = WinRunOnWindowThread([&] { called = true; }); });
  late.join();  // the window thread is not pumping: a wait here would hang
  EXPECT_FALSE(result);
  // Gives a call that was wrongly left in the queue the chance to run. Without this pumping the
  // check on called would prove nothing.
  WinProcessPending(50);
  EXPECT_FALSE(called);
  qt::ResetShutdown();
}

// A send the exit gave up on is dropped: run later it would write into the worker's
// finished frame and reach a window the exit is tearing down.
TEST_F(Layer, SendAbandonedAtShutdownIsNeverDeliveredLater) {
  std::atomic<bool> done{false};
  // Starts at -1 so that the 0 expected from an abandoned send cannot be mistaken for a result
  // that was never stored. A handled send would have given 14.
  std::atomic<MRESULT> result{-1};
  std::thread worker([&] {
    result = WinSendMsg(client_, WM_USER + 1, 7, 0);
    done = true;
  });
  // The send is queued and waiting; the window thread does not pump.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done);
  // The join after this succeeds only if beginning the shutdown wakes a sender that is already
  // waiting. The test before last covers a send that starts later; here the send is in the queue
  // first.
  qt::BeginShutdown();
  worker.join();
  EXPECT_EQ(result, 0);
  WinProcessPending(50);
  EXPECT_TRUE(Of(WM_USER + 1).empty());
  qt::ResetShutdown();
}

TEST_F(Layer, DestroyedWindowsAreGoneAndHandlesAreNotReused) {
  // The old handle is kept in a local because frame_ is overwritten at the end, and the comparison
  // with the new frame needs it.
  HWND old = frame_;
  EXPECT_TRUE(WinIsWindow(client_));
  EXPECT_TRUE(WinDestroyWindow(frame_));
  EXPECT_FALSE(WinIsWindow(old));
  EXPECT_FALSE(WinIsWindow(client_));
  EXPECT_FALSE(WinPostMsg(client_, WM_USER + 2, 0, 0));
  // A send to a window that is gone returns 0 and reaches no procedure. A live client would have
  // answered 3 * 2 = 6.
  EXPECT_EQ(WinSendMsg(client_, WM_USER + 1, 3, 0), 0);
  // WM_DESTROY reached the client before it went.
  EXPECT_EQ(Of(WM_DESTROY).size(), 1u);
  HWND c2;
  ULONG fl = FCF_TITLEBAR;
  HWND f2 = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "Test Window", "", 0, 0, &c2);
  EXPECT_NE(f2, old);
  EXPECT_NE(c2, client_);
  // Hands the second frame to the fixture, whose TearDown destroys whatever frame_ names.
  frame_ = f2;
}

TEST_F(Layer, FrameHandsProgramMessagesToItsClient) {
  // Sent to the frame, yet the answer is 8, twice mp1: the client's RECORDPROC handled it and its
  // result came back through the frame. The posted WM_COMMAND takes the same way but needs the
  // queue to run first.
  EXPECT_EQ(WinSendMsg(frame_, WM_USER + 1, 4, 0), 8);
  WinPostMsg(frame_, WM_COMMAND, 77, 0);
  ASSERT_TRUE(PumpUntil([] { return !Of(WM_COMMAND).empty(); }));
  EXPECT_EQ(Of(WM_COMMAND)[0].hwnd, client_);
  EXPECT_EQ(WinWindowFromID(frame_, FID_CLIENT), client_);
  EXPECT_EQ(WinQueryWindow(client_, QW_PARENT), frame_);
}

TEST_F(Layer, GeometryIsMeasuredFromTheBottomLeft) {
  // A child at PM (10, 20) keeps its distance from the parent's bottom when it grows.
  HWND child = WinCreateWindow(client_, WC_STATIC, "x", WS_VISIBLE | SS_TEXT, 10, 20, 30, 15, client_,
                               HWND_TOP, 99);
  // Position and size are set together, with the lower-left corner at (100, 100). The later checks
  // on the frame's position and height build on these numbers.
  WinSetWindowPos(frame_, 0, 100, 100, 300, 200, SWP_SIZE | SWP_MOVE | SWP_SHOW);
  SWP swp;
  ASSERT_TRUE(WinQueryWindowPos(child, &swp));
  EXPECT_EQ(swp.x, 10);
  EXPECT_EQ(swp.y, 20);
  QWidget* cw = qt::WidgetOf(child);
  QWidget* parent = qt::WidgetOf(client_);
  // Qt measures y downward from the parent's top, so y plus height is where the child's bottom
  // edge lies. Adding the PM distance of 20 below it must give the parent's full height.
  EXPECT_EQ(cw->y() + cw->height() + 20, parent->height());
  // Only SWP_SIZE is given, so the two zeros are not a position. The frame grows from 200 to 260,
  // and the child's Qt y has to grow with the parent for its distance from the bottom to stay 20.
  WinSetWindowPos(frame_, 0, 0, 0, 300, 260, SWP_SIZE);
  EXPECT_EQ(cw->y() + cw->height() + 20, parent->height());
  // A top-level frame: y is the distance of its bottom edge from the screen's bottom.
  ASSERT_TRUE(WinQueryWindowPos(frame_, &swp));
  RECTL desk;
  ASSERT_TRUE(WinQueryDesktopRect(&desk));
  QWidget* fw = qt::WidgetOf(frame_);
  // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence the
  // - 1. On a desktop 800 high, a frame whose last row is 699 has 800 - 699 - 1 = 100 rows beneath
  // it.
  EXPECT_EQ(swp.y, desk.yTop - fw->frameGeometry().bottom() - 1);
  EXPECT_EQ(swp.y, 100);  // the size change kept the lower-left corner
  EXPECT_EQ(swp.cy, 260);
}

// Paints shapes whose edges tell the two conventions apart: a filled rectangle leaves out its
// right and top edges, while a line includes both of its end points. The whole area is filled
// white first, so a pixel outside the shapes has a known colour.
MRESULT EXPENTRY PAINTPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_PAINT) {
    RECTL r;
    HPS hps = WinBeginPaint(hwnd, 0, &r);
    WinFillRect(hps, &r, CLR_WHITE);
    RECTL box{0, 0, 10, 5};  // the bottom-left corner, right and top exclusive
    WinFillRect(hps, &box, CLR_RED);
    GpiSetColor(hps, CLR_BLUE);
    POINTL a{20, 0}, b{20, 9};
    GpiMove(hps, &a);
    GpiLine(hps, &b);
    WinEndPaint(hps);
    return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(Layer, PaintingIsYUp) {
  WinRegisterClass("Paint Test", PAINTPROC, 0, 0);
  HWND pw = WinCreateWindow(client_, "Paint Test", "", WS_VISIBLE, 0, 0, 40, 30, client_, HWND_TOP, 5);
  HBITMAP bm = WinGrabWindow(pw);
  QImage* img = qt::ImageOf(bm);
  ASSERT_NE(img, nullptr);
  ASSERT_EQ(img->height(), 30);
  // Takes a PM height and turns it into an image row, since row 0 of a QImage is the top one. With
  // 30 rows, PM y 0 is row 29 and PM y 29 is row 0.
  auto px = [&](int x, int pmY) { return QColor(img->pixel(x, img->height() - 1 - pmY)); };
  EXPECT_EQ(px(0, 0), QColor(Qt::red));
  // The box from (0, 0) to (10, 5) covers x 0 to 9 and y 0 to 4, so (9, 4) is its last red pixel
  // and its neighbours to the right and above are white.
  EXPECT_EQ(px(9, 4), QColor(Qt::red));
  EXPECT_EQ(px(10, 4), QColor(Qt::white));
  EXPECT_EQ(px(9, 5), QColor(Qt::white));
  EXPECT_EQ(px(0, 29), QColor(Qt::white));
  EXPECT_EQ(px(20, 0), QColor(0, 0, 255));
  // The line was drawn to y 9 and that pixel is painted too, while y 10 is still white.
  EXPECT_EQ(px(20, 9), QColor(0, 0, 255));
  EXPECT_EQ(px(20, 10), QColor(Qt::white));
  // The bitmap goes last, after the final pixel has been read through img.
  GpiDeleteBitmap(bm);
}

TEST_F(Layer, TimersTickUntilStoppedAndCanBeRefused) {
  EXPECT_EQ(WinStartTimer(client_, 7, 10), 7u);
  ASSERT_TRUE(PumpUntil([] { return Of(WM_TIMER).size() >= 3; }));
  EXPECT_EQ(Of(WM_TIMER)[0].mp1, 7);
  EXPECT_TRUE(WinStopTimer(client_, 7));
  // A tick may already be queued when the timer is stopped. This drains it before the count is
  // taken; the longer wait that follows would hold about six ticks of a 10 ms timer that was still
  // running.
  WinProcessPending(20);
  size_t n = Of(WM_TIMER).size();
  WinProcessPending(60);
  EXPECT_EQ(Of(WM_TIMER).size(), n);
  // Stopping a timer that no longer runs reports FALSE, just as a start that is refused below
  // reports 0 in place of the timer's id.
  EXPECT_FALSE(WinStopTimer(client_, 7));
  qt::RefuseTimers(true);
  EXPECT_EQ(WinStartTimer(client_, 8, 10), 0u);
  qt::RefuseTimers(false);
}

TEST_F(Layer, MessageBoxFromAWorkerIsShownByTheWindowThread) {
  // The answer is queued before the worker asks. No is not the default button of this style, so
  // getting it back shows that the queued answer was used.
  qt::QueueBoxAnswer(MBID_NO);
  // Zero stands for not answered yet, and the pumping loop waits for it to change. The box is
  // shown by this thread, so the worker cannot finish until the queue runs.
  std::atomic<ULONG> answer{0};
  std::thread worker([&] { answer = WinMessageBox(frame_, "Overwrite?", "Save File", MB_YESNO | MB_WARNING); });
  EXPECT_TRUE(PumpUntil([&] { return answer.load() != 0; }));
  worker.join();
  EXPECT_EQ(answer, MBID_NO);
  auto boxes = qt::ShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Save File");
  EXPECT_EQ(boxes[0].owner, frame_);
}

TEST_F(Layer, HeadlessBoxesGoToStandardErrorWithTheirDefaultButton) {
  SetHeadless(true);
  struct Case { ULONG style; ULONG answer; };
  // Without a window the style alone decides: the first button, or the second with MB_DEFBUTTON2.
  // The question and error styles make no difference to the answer.
  const Case cases[] = {
      {MB_OK | MB_ERROR, MBID_OK},
      {MB_YESNO | MB_QUERY, MBID_YES},
      {MB_YESNO | MB_DEFBUTTON2, MBID_NO},
      {MB_OKCANCEL | MB_DEFBUTTON2, MBID_CANCEL},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(WinMessageBox(frame_, "The text.\n\nx.wav", "Caption", c.style), c.answer);
    // The text is written as it is, blank line included, after the caption and a colon, and one
    // newline ends it.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: The text.\n\nx.wav\n");
  }
  // A dialog that needs an answer is cancelled.
  DLGTEMPLATE t;
  t.title = "Ask";
  t.cx = 100;
  t.cy = 50;
  // The template has no controls and the creation data is nullptr, so the procedure posts no
  // dismissal of its own. DID_CANCEL can therefore come only from the headless handling.
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, frame_, RECORDDLGPROC, t, nullptr), DID_CANCEL);
  SetHeadless(false);
}

TEST_F(Layer, MessageBoxesAnswerTheirMnemonicsEnterAndEscape) {
  // The boxes have to be shown and run their own loop here, because a key event is what answers
  // them.
  qt::AutoAnswerBoxes(false);
  struct Case { ULONG style; int key; ULONG answer; };
  // Escape picks Cancel where there is one, No in a plain Yes/No box and OK when that is the sole
  // button. Return takes the default button, and several letters are tried against a different
  // default so that the two cannot be confused.
  const Case cases[] = {
      {MB_YESNO, Qt::Key_N, MBID_NO},
      {MB_YESNO | MB_DEFBUTTON2, Qt::Key_Y, MBID_YES},
      {MB_YESNO, Qt::Key_Escape, MBID_NO},
      {MB_YESNO | MB_DEFBUTTON2, Qt::Key_Return, MBID_NO},
      {MB_YESNOCANCEL, Qt::Key_Escape, MBID_CANCEL},
      {MB_YESNOCANCEL, Qt::Key_C, MBID_CANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON2, Qt::Key_O, MBID_OK},
      {MB_OKCANCEL, Qt::Key_Escape, MBID_CANCEL},
      {MB_OKCANCEL, Qt::Key_Return, MBID_OK},
      {MB_OK, Qt::Key_Escape, MBID_OK},
      {MB_RETRYCANCEL, Qt::Key_R, MBID_RETRY},
  };
  for (const Case& c : cases) {
    // Set from inside the box's loop, which runs within the WinMessageBox call below. The variable
    // outlives the callback that captures it by reference, and it stays false if that callback
    // never got as far as the key.
    bool pressed = false;
    // The key reaches the box once its own loop runs.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      // Each button's letter also works with Alt, as a shortcut.
      for (QAbstractButton* b : box->buttons()) {
        QKeySequence k = b->shortcut();
        // The empty check comes first because the first key of an empty sequence must not be read.
        EXPECT_TRUE(!k.isEmpty() && k[0].keyboardModifiers() == Qt::AltModifier) << b->text().toStdString();
      }
      QKeyEvent down(QEvent::KeyPress, c.key, Qt::NoModifier);
      QApplication::sendEvent(box, &down);
      // A mnemonic presses its button at once (it lets go a moment later); Enter and
      // Escape end the box. A key the box ignores must not leave the test waiting.
      bool taken = !box->isVisible();
      for (QAbstractButton* b : box->buttons()) taken = taken || b->isDown();
      pressed = taken;
      // Ends the box with a code that is no button, so an ignored key shows up as a failed
      // comparison and not as a test that never returns.
      if (!taken) box->done(-1);
    });
    EXPECT_EQ(WinMessageBox(frame_, "Overwrite?", "Save File", c.style | MB_QUERY), c.answer)
        << "style " << c.style << " key " << c.key;
    EXPECT_TRUE(pressed);
  }
  // What is recorded stays the text and the caption.
  auto boxes = qt::ShownBoxes();
  ASSERT_EQ(boxes.size(), std::size(cases));
  EXPECT_EQ(boxes[0].text, "Overwrite?");
  EXPECT_EQ(boxes[0].caption, "Save File");
}

TEST_F(Layer, WheelNotchesAreScrollBarLineSteps) {
  QWidget* client = qt::WidgetOf(client_);
  ASSERT_NE(client, nullptr);
  // The number of lines per notch is a setting of the platform, so the expected counts are
  // computed from it. With 3 lines, an angle of 240 is two notches and gives six SB_LINEUP.
  const int lines = QApplication::wheelScrollLines();
  // Qt reports one wheel notch as an angle of 120. A positive y turns away from the user and
  // scrolls up; a positive x scrolls left.
  auto wheel = [&](QPoint angle) {
    QWheelEvent e(QPointF(5, 5), client->mapToGlobal(QPointF(5, 5)), QPoint(), angle, Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(client, &e);
  };
  auto steps = [](ULONG msg) {
    std::vector<int> out;
    for (auto& s : Of(msg)) out.push_back(SHORT2FROMMP(s.mp2));
    return out;
  };
  struct Case { QPoint angle; ULONG msg; int step; int count; };
  // The order matters: the two half notches stand next to each other, because the first leaves a
  // remainder that the second completes. Clearing g_seen between cases does not clear that
  // remainder.
  const Case cases[] = {
      {{0, -120}, WM_VSCROLL, SB_LINEDOWN, lines},
      {{0, 240}, WM_VSCROLL, SB_LINEUP, 2 * lines},
      {{0, -60}, WM_VSCROLL, SB_LINEDOWN, 0},  // half a notch waits for the other half
      {{0, -60}, WM_VSCROLL, SB_LINEDOWN, lines},
      {{120, 0}, WM_HSCROLL, SB_LINELEFT, lines},
      {{-120, 0}, WM_HSCROLL, SB_LINERIGHT, lines},
  };
  for (const Case& c : cases) {
    g_seen.clear();
    wheel(c.angle);
    EXPECT_EQ(steps(c.msg), std::vector<int>(static_cast<size_t>(c.count), c.step))
        << c.angle.x() << "," << c.angle.y();
    // A turn along one axis must not produce messages for the other scroll direction.
    EXPECT_TRUE(Of(c.msg == WM_VSCROLL ? WM_HSCROLL : WM_VSCROLL).empty());
    for (auto& m : Of(c.msg)) EXPECT_EQ(m.mp1, 0u) << "from no scroll bar, without Ctrl";
  }
  // With Ctrl held a notch is one step, and mp1 says Ctrl (a window that zooms with it).
  g_seen.clear();
  QWheelEvent e(QPointF(5, 5), client->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(client, &e);
  ASSERT_EQ(Of(WM_VSCROLL).size(), 1u);
  EXPECT_EQ(SHORT1FROMMP(Of(WM_VSCROLL)[0].mp1), 0);
  // The high half of mp1 carries the key state and the low half the scroll bar's id, 0 because no
  // bar was involved. Exactly one message arrives for the notch however many lines the setting
  // asks for.
  EXPECT_EQ(static_cast<USHORT>(SHORT2FROMMP(Of(WM_VSCROLL)[0].mp1)), KC_CTRL);
  EXPECT_EQ(SHORT2FROMMP(Of(WM_VSCROLL)[0].mp2), SB_LINEUP);
}

TEST_F(Layer, LeavingAClientIsItsLastMouseMoveAndTheMenuButtonIsTheSystemMenuWindow) {
  WinSetWindowPos(frame_, 0, 100, 100, 300, 200, SWP_SIZE | SWP_MOVE | SWP_SHOW);
  QWidget* client = qt::WidgetOf(client_);
  ASSERT_NE(client, nullptr);
  // A leave event carries no position, so the coordinates have to come from the cursor. It is put
  // 20 pixels to the left of the client and 10 below its top edge before the event is sent.
  QCursor::setPos(client->mapToGlobal(QPoint(-20, 10)));
  g_seen.clear();
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(client, &leave);
  auto moves = Of(WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].hwnd, client_);
  EXPECT_EQ(SHORT1FROMMP(moves[0].mp1), -20);
  // The y coordinate is turned over to count from the bottom: in a client 180 high, Qt's 10
  // becomes 169. The x of -20 shows that a point outside the client is passed on unclipped.
  EXPECT_EQ(SHORT2FROMMP(moves[0].mp1), client->height() - 1 - 10);
  // The menu button is the frame's FID_SYSMENU window: a hook on it hears the pointer.
  HWND menu = WinWindowFromID(frame_, FID_SYSMENU);
  ASSERT_NE(menu, 0u);
  QWidget* button = qt::WidgetOf(menu);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->objectName(), "pmMenuButton");
  // A lambda can serve as a window procedure only if it captures nothing, so what it shares with
  // the test is static. Statics outlive the test, which is why the list is emptied before use.
  static std::vector<HWND> heard;
  static PFNWP old = nullptr;
  heard.clear();
  old = WinSubclassWindow(menu, [](HWND h, ULONG m, MPARAM a, MPARAM b) -> MRESULT {
    if (m == WM_MOUSEMOVE) heard.push_back(h);
    // The hook passes everything to the procedure it replaced, so the button goes on working as
    // before while it is being listened to.
    return old(h, m, a, b);
  });
  QCursor::setPos(button->mapToGlobal(QPoint(3, 3)));
  QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), button->mapToGlobal(QPointF(3, 3)));
  QApplication::sendEvent(button, &enter);
  EXPECT_EQ(heard, std::vector<HWND>{menu});
}

// ---- Dialogs and controls --------------------------------------------------------------

enum : ULONG {
  // WinWindowFromID and Codes find a control by its id, so the ids must differ within the dialog.
  // ID_BOOK is not in the template: its control is created by the notebook test.
  ID_OK = 1, ID_CANCEL = 2, ID_CHECK = 10, ID_TRI = 11, ID_R1 = 20, ID_R2 = 21, ID_R3 = 22,
  ID_S1 = 30, ID_S2 = 31, ID_ENTRY = 40, ID_LIST = 50, ID_COMBO = 60, ID_DDLIST = 61,
  ID_SPIN = 70, ID_SPINLIST = 71, ID_SLIDER = 80, ID_BOOK = 90, ID_PLAIN = 12, ID_SHOWN = 41,
};

DLGTEMPLATE TestTemplate() {
  DLGTEMPLATE t;
  t.id = 500;
  t.title = "Controls";
  t.cx = 300;
  t.cy = 200;
  // Each item is class, text, id, position, size and style, measured in dialog units from the
  // bottom left. The order matters for the radio buttons: WS_GROUP opens a group that runs until
  // the next item with that style. So One, Two and Three belong together, A and B form the second
  // group, and the entry field closes it.
  t.items = {
      {WC_BUTTON, "~OK", ID_OK, 5, 5, 40, 14, WS_VISIBLE | BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP},
      {WC_BUTTON, "~Cancel", ID_CANCEL, 50, 5, 40, 14, WS_VISIBLE | BS_PUSHBUTTON},
      {WC_BUTTON, "Auto", ID_CHECK, 5, 25, 60, 10, WS_VISIBLE | BS_AUTOCHECKBOX},
      {WC_BUTTON, "Three", ID_TRI, 5, 35, 60, 10, WS_VISIBLE | BS_AUTO3STATE},
      {WC_BUTTON, "Plain", ID_PLAIN, 5, 45, 60, 10, WS_VISIBLE | BS_CHECKBOX},
      {WC_BUTTON, "One", ID_R1, 70, 25, 50, 10, WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP},
      {WC_BUTTON, "Two", ID_R2, 70, 35, 50, 10, WS_VISIBLE | BS_AUTORADIOBUTTON},
      {WC_BUTTON, "Three", ID_R3, 70, 45, 50, 10, WS_VISIBLE | BS_AUTORADIOBUTTON},
      {WC_BUTTON, "A", ID_S1, 130, 25, 40, 10, WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP},
      {WC_BUTTON, "B", ID_S2, 130, 35, 40, 10, WS_VISIBLE | BS_AUTORADIOBUTTON},
      {WC_ENTRYFIELD, "", ID_ENTRY, 5, 60, 100, 10, WS_VISIBLE | WS_GROUP},
      {WC_ENTRYFIELD, "", ID_SHOWN, 110, 60, 60, 10, WS_VISIBLE | ES_READONLY},
      {WC_LISTBOX, "", ID_LIST, 5, 75, 80, 50, WS_VISIBLE},
      {WC_COMBOBOX, "", ID_COMBO, 90, 75, 80, 50, WS_VISIBLE | CBS_DROPDOWN},
      {WC_COMBOBOX, "", ID_DDLIST, 175, 75, 80, 50, WS_VISIBLE | CBS_DROPDOWNLIST},
      {WC_SPINBUTTON, "", ID_SPIN, 5, 130, 50, 12, WS_VISIBLE | SPBS_NUMERICONLY},
      {WC_SPINBUTTON, "", ID_SPINLIST, 60, 130, 60, 12, WS_VISIBLE | SPBS_READONLY},
      {WC_SLIDER, "", ID_SLIDER, 130, 130, 120, 30, WS_VISIBLE},
  };
  return t;
}

class Dialog : public Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    // With nullptr as creation data RECORDDLGPROC posts no dismissal, and WinLoadDlg returns
    // without running a modal loop. The dialog is therefore there, with its WM_INITDLG already
    // recorded, when the test body begins.
    dlg_ = WinLoadDlg(HWND_DESKTOP, frame_, RECORDDLGPROC, TestTemplate(), nullptr);
    ASSERT_NE(dlg_, 0u);
  }
  void TearDown() override {
    // The dialog goes before the frame that owns it, and only if the test has not destroyed it
    // already.
    if (WinIsWindow(dlg_)) WinDestroyWindow(dlg_);
    Layer::TearDown();
  }
  // The notification codes dlg_ got from control id, in order.
  std::vector<int> Codes(ULONG id) {
    // In WM_CONTROL the low half of mp1 is the control's id and the high half the notification
    // code. The list covers everything since g_seen was last cleared, so a test after one
    // particular step clears it first.
    std::vector<int> out;
    for (auto& s : Of(WM_CONTROL))
      if (s.hwnd == dlg_ && static_cast<ULONG>(SHORT1FROMMP(s.mp1)) == id) out.push_back(SHORT2FROMMP(s.mp1));
    return out;
  }
  HWND dlg_ = 0;
};

TEST_F(Dialog, InitDialogRunsAfterTheControlsExistAndTheDialogStartsHidden) {
  auto init = Of(WM_INITDLG);
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0].hwnd, dlg_);
  EXPECT_FALSE(WinIsWindowVisible(dlg_));
  EXPECT_EQ(WinQueryDlgItemText(dlg_, ID_OK), "~OK");
  EXPECT_EQ(WinQueryWindowText(dlg_), "Controls");
  EXPECT_EQ(WinWindowFromID(dlg_, 12345), 0u);
}

TEST_F(Dialog, PushButtonsSendCommandsAndTheDefaultDialogProcedureDismisses) {
  WinShowWindow(dlg_, TRUE);
  EXPECT_TRUE(WinClickButton(dlg_, ID_CANCEL));
  // No queue is run between the click and this check: the command has reached the dialog by the
  // time WinClickButton returns.
  auto cmds = Of(WM_COMMAND);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(SHORT1FROMMP(cmds[0].mp1), static_cast<SHORT>(ID_CANCEL));
  EXPECT_EQ(SHORT1FROMMP(cmds[0].mp2), static_cast<SHORT>(CMDSRC_PUSHBUTTON));
  EXPECT_FALSE(WinIsWindowVisible(dlg_));  // dismissed, not destroyed
  EXPECT_TRUE(WinIsWindow(dlg_));
  // A disabled button cannot be pressed.
  WinEnableControl(dlg_, ID_OK, FALSE);
  EXPECT_FALSE(WinIsControlEnabled(dlg_, ID_OK));
  EXPECT_FALSE(WinClickButton(dlg_, ID_OK));
  // Enter presses the default button only while it is enabled.
  g_seen.clear();
  // The key is sent straight to the dialog's procedure as a virtual key with no character. The
  // disabled OK button swallows nothing and sends nothing, and the same key works again once the
  // button is enabled.
  WinSendMsg(dlg_, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 1), MPFROM2SHORT(0, VK_ENTER));
  EXPECT_TRUE(Of(WM_COMMAND).empty());
  WinEnableControl(dlg_, ID_OK, TRUE);
  WinSendMsg(dlg_, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 1), MPFROM2SHORT(0, VK_ENTER));
  ASSERT_EQ(Of(WM_COMMAND).size(), 1u);
  EXPECT_EQ(SHORT1FROMMP(Of(WM_COMMAND)[0].mp1), static_cast<SHORT>(ID_OK));
}

TEST_F(Dialog, ModalDialogReturnsTheDismissResult) {
  // The address travels to WM_INITDLG, where RECORDDLGPROC posts a WM_COMMAND with this number.
  // The default dialog procedure dismisses with the command's id, which becomes the return value.
  // The number goes through a SHORT on the way, so it must fit in one.
  int dismissWith = 4711;
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, frame_, RECORDDLGPROC, TestTemplate(), &dismissWith), 4711u);
}

TEST_F(Dialog, CheckBoxesAndRadioGroups) {
  QWidget* check = qt::WidgetOf(WinWindowFromID(dlg_, ID_CHECK));
  EXPECT_EQ(WinQueryButtonCheckstate(dlg_, ID_CHECK), 0);
  WinClickButton(dlg_, ID_CHECK);
  EXPECT_EQ(WinQueryButtonCheckstate(dlg_, ID_CHECK), 1);
  EXPECT_EQ(Codes(ID_CHECK), std::vector<int>{BN_CLICKED});
  ASSERT_NE(check, nullptr);
  // Three states cycle; the program can set the middle one.
  WinCheckButton(dlg_, ID_TRI, 2);
  EXPECT_EQ(WinQueryButtonCheckstate(dlg_, ID_TRI), 2);
  // A plain check box only tells; the program decides.
  WinClickButton(dlg_, ID_PLAIN);
  // BS_CHECKBOX still notifies with BN_CLICKED, but its state stays 0 until the program sets it,
  // unlike the automatic box above, which went to 1 by itself.
  EXPECT_EQ(WinQueryButtonCheckstate(dlg_, ID_PLAIN), 0);
  EXPECT_EQ(Codes(ID_PLAIN), std::vector<int>{BN_CLICKED});
  // Radio buttons: one per group, groups independent.
  WinCheckButton(dlg_, ID_S2, 1);
  // B in the second group is checked before the first group changes, so finding it still checked
  // afterwards shows that One and Three did not touch it.
  WinCheckButton(dlg_, ID_R1, 1);
  WinClickButton(dlg_, ID_R3);
  EXPECT_EQ(WinQueryButtonCheckstate(dlg_, ID_R1), 0);
  EXPECT_EQ(WinQueryButtonCheckstate(dlg_, ID_R3), 1);
  // The question is put to the first button of a group and the answer is the id of whichever
  // member is checked, here the third.
  EXPECT_EQ(WinQueryCheckedRadio(dlg_, ID_R1), ID_R3);
  EXPECT_EQ(WinQueryCheckedRadio(dlg_, ID_S1), ID_S2);
  // Clicking a checked radio button leaves it checked.
  WinClickButton(dlg_, ID_R3);
  EXPECT_EQ(WinQueryButtonCheckstate(dlg_, ID_R3), 1);
}

TEST_F(Dialog, ArrowKeysMoveTheCheckWithinTheGroupWhichIsOneTabStop) {
  // The dialog starts hidden, and the keyboard focus checked below needs it on the screen.
  WinShowWindow(dlg_, TRUE);
  auto radio = [&](ULONG id) { return qt::WidgetOf(WinWindowFromID(dlg_, id)); };
  auto tabStop = [&](ULONG id) { return (radio(id)->focusPolicy() & Qt::TabFocus) != 0; };
  // Before any check the group's first button is its stop.
  EXPECT_TRUE(tabStop(ID_R1));
  EXPECT_FALSE(tabStop(ID_R2));
  EXPECT_FALSE(tabStop(ID_R3));
  EXPECT_TRUE(tabStop(ID_S1));
  WinCheckButton(dlg_, ID_S2, 1);
  struct Case { ULONG from; int key; bool r2Enabled; ULONG checked; };
  // Down and Right go forward, Up and Left go back, and both wrap round: from Three, Down leads to
  // One. The last two rows disable the middle button, and the move then passes over it, so Down
  // from One lands on Three.
  const Case cases[] = {
      {ID_R1, Qt::Key_Down, true, ID_R2},  {ID_R2, Qt::Key_Right, true, ID_R3},
      {ID_R3, Qt::Key_Down, true, ID_R1},  {ID_R1, Qt::Key_Up, true, ID_R3},
      {ID_R2, Qt::Key_Left, true, ID_R1},  {ID_R1, Qt::Key_Down, false, ID_R3},
      {ID_R3, Qt::Key_Up, false, ID_R1},
  };
  for (const Case& c : cases) {
    WinEnableControl(dlg_, ID_R2, c.r2Enabled);
    WinCheckButton(dlg_, c.from, 1);
    radio(c.from)->setFocus();
    // Cleared after the starting state has been set up, so that the single BN_CLICKED expected
    // below can only come from the key.
    g_seen.clear();
    QKeyEvent down(QEvent::KeyPress, c.key, Qt::NoModifier);
    QApplication::sendEvent(radio(c.from), &down);
    EXPECT_EQ(WinQueryCheckedRadio(dlg_, ID_R1), c.checked) << c.from << " key " << c.key;
    EXPECT_EQ(Codes(c.checked), std::vector<int>{BN_CLICKED});
    EXPECT_EQ(qt::WidgetOf(dlg_)->focusWidget(), radio(c.checked));
    // The tab stop moves along with the check: exactly the newly checked button can be reached
    // with Tab, and the other two cannot.
    for (ULONG id : {ID_R1, ID_R2, ID_R3}) EXPECT_EQ(tabStop(id), id == c.checked) << id;
    // The other group keeps its check and its stop.
    EXPECT_EQ(WinQueryCheckedRadio(dlg_, ID_S1), ID_S2);
    EXPECT_TRUE(tabStop(ID_S2));
    EXPECT_FALSE(tabStop(ID_S1));
  }
  // Unchecking the stop leaves the group reachable through its first button.
  WinCheckButton(dlg_, ID_S2, 0);
  EXPECT_TRUE(tabStop(ID_S1));
  EXPECT_FALSE(tabStop(ID_S2));
}

TEST_F(Dialog, EntryFieldsTakeThirtyTwoCharactersUntilTheLimitIsSet) {
  HWND e = WinWindowFromID(dlg_, ID_ENTRY);
  // Longer than both limits tried here, so the length read back is the limit itself: 32 by
  // default, then 260.
  std::string longText(300, 'x');
  WinSetWindowText(e, longText);
  EXPECT_EQ(WinQueryWindowText(e).size(), 32u);
  EXPECT_TRUE(WinSetEntryTextLimit(e, 260));
  WinSetWindowText(e, longText);
  EXPECT_EQ(WinQueryWindowText(e).size(), 260u);
  EXPECT_FALSE(Codes(ID_ENTRY).empty());
  EXPECT_EQ(Codes(ID_ENTRY).back(), EN_CHANGE);
  // Numbers in entry fields.
  WinSetDlgItemText(dlg_, ID_ENTRY, " -123x");
  SHORT v = 0;
  // A leading blank and trailing letters are tolerated and -123 is read. The same text read as
  // unsigned is refused because of its sign, and 70000 is refused because a SHORT ends at 32767.
  EXPECT_TRUE(WinQueryDlgItemShort(dlg_, ID_ENTRY, &v, TRUE));
  EXPECT_EQ(v, -123);
  EXPECT_FALSE(WinQueryDlgItemShort(dlg_, ID_ENTRY, &v, FALSE));
  WinSetDlgItemText(dlg_, ID_ENTRY, "70000");
  EXPECT_FALSE(WinQueryDlgItemShort(dlg_, ID_ENTRY, &v, TRUE));
}

// A read-only field (the Info page's comment) shows the beginning of a text too long for
// it; a field the user types in keeps the cursor after what was set.
TEST_F(Dialog, ReadOnlyEntryFieldsShowTheStartOfTheirText) {
  const std::string text = "from the desk: a comment much longer than the field is wide";
  for (ULONG id : {ID_SHOWN, ID_ENTRY}) {
    // The text is longer than the 32 characters a field takes by default. Without the higher limit
    // it would be cut, and the cursor could not stand at text.size().
    WinSetEntryTextLimit(WinWindowFromID(dlg_, id), 260);
    WinSetDlgItemText(dlg_, id, text);
    // Starting from -1 keeps values that were never written from passing as the expected 0. Both
    // ends must be equal, which means a cursor with nothing selected.
    LONG first = -1, last = -1;
    ASSERT_TRUE(WinQueryEntrySelection(WinWindowFromID(dlg_, id), &first, &last));
    const LONG want = id == ID_SHOWN ? 0 : static_cast<LONG>(text.size());
    EXPECT_EQ(first, want) << id;
    EXPECT_EQ(last, want) << id;
  }
}

TEST_F(Dialog, ListBoxesInsertSortedSelectAndNotify) {
  HWND l = WinWindowFromID(dlg_, ID_LIST);
  // Sorting ignores case: Alpha comes before bravo. The return value of an insertion is the index
  // the item got, so after four sorted items LIT_END gives 4, and inserting at 0 moves the rest up
  // by one.
  for (const char* s : {"delta", "Alpha", "charlie", "bravo"}) WinInsertLboxItem(l, LIT_SORTASCENDING, s);
  EXPECT_EQ(WinInsertLboxItem(l, LIT_END, "zulu"), 4);
  EXPECT_EQ(WinInsertLboxItem(l, 0, "first"), 0);
  std::vector<std::string> items;
  for (LONG i = 0; i < WinQueryLboxCount(l); ++i) items.push_back(WinQueryLboxItemText(l, i));
  EXPECT_EQ(items, (std::vector<std::string>{"first", "Alpha", "bravo", "charlie", "delta", "zulu"}));
  EXPECT_TRUE(Codes(ID_LIST).empty());  // inserting is no selection
  EXPECT_EQ(WinQueryLboxSelectedItem(l), LIT_NONE);
  WinSelectLboxItem(l, 3, TRUE);
  EXPECT_EQ(WinQueryLboxSelectedItem(l), 3);
  EXPECT_EQ(Codes(ID_LIST), std::vector<int>{LN_SELECT});
  // The search ignores case as well, and 3 is charlie's place after first was put in front. An
  // index beyond the list, as in the last check, reads as an empty text.
  EXPECT_EQ(WinSearchLboxItem(l, "CHARLIE"), 3);
  EXPECT_EQ(WinSearchLboxItem(l, "echo"), LIT_NONE);
  EXPECT_TRUE(WinDeleteAllLboxItems(l));
  EXPECT_EQ(WinQueryLboxCount(l), 0);
  EXPECT_EQ(WinQueryLboxItemText(l, 0), "");
}

TEST_F(Dialog, ComboBoxesTellListChoicesApartFromTyping) {
  HWND c = WinWindowFromID(dlg_, ID_COMBO);
  WinSetWindowText(c, "typed");
  WinInsertLboxItem(c, LIT_END, "/home/a.wav");
  WinInsertLboxItem(c, LIT_END, "/home/b.wav");
  EXPECT_EQ(WinQueryWindowText(c), "typed");  // filling the list leaves the entry alone
  g_seen.clear();
  WinSelectLboxItem(c, 1, TRUE);
  EXPECT_EQ(WinQueryWindowText(c), "/home/b.wav");
  // The list choice comes first, then the entry field's change.
  EXPECT_EQ(Codes(ID_COMBO), (std::vector<int>{CBN_LBSELECT, CBN_EFCHANGE}));
  HWND d = WinWindowFromID(dlg_, ID_DDLIST);
  WinInsertLboxItem(d, LIT_END, "Auto (*.*)");
  WinInsertLboxItem(d, LIT_END, "RIFF Sound (*.WAV)");
  WinSelectLboxItem(d, 1, TRUE);
  EXPECT_EQ(WinQueryWindowText(d), "RIFF Sound (*.WAV)");
  // A drop-down list has no entry field to change, so choosing an item gives a single notification
  // where the editable combo box above gave two.
  EXPECT_EQ(Codes(ID_DDLIST), std::vector<int>{CBN_LBSELECT});
  EXPECT_EQ(WinQueryLboxSelectedItem(d), 1);
}

TEST_F(Dialog, ADropDownListOpensAsWideAsItsLongestChoice) {
  HWND h = WinWindowFromID(dlg_, ID_DDLIST);
  WinInsertLboxItem(h, LIT_END, "/");
  WinInsertLboxItem(h, LIT_END, "Home (/home/a-rather-long-user-name/with/more/folders/)");
  WinShowWindow(dlg_, TRUE);
  auto* combo = qobject_cast<QComboBox*>(qt::WidgetOf(h));
  ASSERT_NE(combo, nullptr);
  int longest = combo->view()->fontMetrics().horizontalAdvance(combo->itemText(1));
  // A precondition of the test: if the choice fitted into the closed box, the width check on the
  // open list would hold without any widening.
  ASSERT_GT(longest, combo->width()) << "the choice is longer than the box";
  combo->showPopup();
  EXPECT_GE(combo->view()->width(), longest);
  combo->hidePopup();
}

TEST_F(Dialog, SpinButtonsAndSliders) {
  HWND s = WinWindowFromID(dlg_, ID_SPIN);
  EXPECT_TRUE(WinSetSpinLimits(s, 1, 10));
  WinSetSpinValue(s, 25);
  // A value beyond the limits is clamped, not refused: 25 becomes 10. The slider further down does
  // the opposite and refuses a position past its end.
  EXPECT_EQ(WinQuerySpinValue(s), 10);
  WinSetSpinValue(s, 4);
  EXPECT_EQ(WinQuerySpinValue(s), 4);
  EXPECT_EQ(Codes(ID_SPIN).back(), SPBN_CHANGE);
  HWND sl = WinWindowFromID(dlg_, ID_SPINLIST);
  EXPECT_TRUE(WinSetSpinArray(sl, {"8000", "11025", "22050", "44100"}));
  // With an array set, the value of a spin button is an index counted from 0, so 2 is the third
  // text, 22050.
  WinSetSpinValue(sl, 2);
  EXPECT_EQ(WinQuerySpinText(sl), "22050");
  EXPECT_EQ(WinQuerySpinValue(sl), 2);
  HWND sd = WinWindowFromID(dlg_, ID_SLIDER);
  // 101 positions are numbered 0 to 100, which makes 100 the last one that can carry a scale text
  // and 101 the first one refused.
  EXPECT_TRUE(WinSetSliderCount(sd, 101));
  EXPECT_TRUE(WinSetSliderTickSize(sd, 50, 6));
  EXPECT_TRUE(WinSetSliderScaleText(sd, 100, "1"));
  EXPECT_FALSE(WinSetSliderScaleText(sd, 101, "past the end"));
  EXPECT_TRUE(WinSetSliderPos(sd, 80));
  EXPECT_EQ(WinQuerySliderPos(sd), 80);
  // One notification in all: setting the count, the tick and the scale text told the dialog
  // nothing, only the new position did.
  EXPECT_EQ(Codes(ID_SLIDER), std::vector<int>{SLN_CHANGE});
  EXPECT_FALSE(WinSetSliderPos(sd, 101));
}

TEST_F(Dialog, NotebooksWithMajorAndMinorPages) {
  HWND book = WinCreateWindow(dlg_, WC_NOTEBOOK, "", WS_VISIBLE, 0, 0, 300, 200, dlg_, HWND_TOP, ID_BOOK);
  ASSERT_NE(book, 0u);
  DLGTEMPLATE page;
  page.cx = 100;
  page.cy = 60;
  page.flags = 0;
  // The pages are dialogs in their own right, loaded with the notebook as their parent, and must
  // exist before they are inserted. Each insertion returns the id by which the notebook calls
  // below know the page.
  HWND p1 = WinLoadDlg(book, book, RECORDDLGPROC, page, nullptr);
  HWND p2 = WinLoadDlg(book, book, RECORDDLGPROC, page, nullptr);
  HWND p3 = WinLoadDlg(book, book, RECORDDLGPROC, page, nullptr);
  ULONG a = WinInsertNotebookPage(book, p1, BKA_MAJOR | BKA_MINOR | BKA_STATUSTEXTON, "~Info", "Page 1 of 2");
  ULONG b = WinInsertNotebookPage(book, p2, BKA_MINOR | BKA_STATUSTEXTON, "~Type", "Page 2 of 2");
  ULONG c = WinInsertNotebookPage(book, p3, BKA_MAJOR, "~Echo", "Echo");
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(WinQueryNotebookPages(book), (std::vector<ULONG>{a, b, c}));
  EXPECT_EQ(WinQueryNotebookTopPage(book), a);
  EXPECT_EQ(WinQueryNotebookPageWindow(book, b), p2);
  g_seen.clear();
  EXPECT_TRUE(WinTurnToNotebookPage(book, c));
  EXPECT_EQ(WinQueryNotebookTopPage(book), c);
  auto notes = Of(WM_CONTROL);
  // The notebook's owner hears of the turn exactly once. The list was cleared after the
  // insertions, so nothing they may have sent is counted.
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].hwnd, dlg_);
  EXPECT_EQ(SHORT2FROMMP(notes[0].mp1), static_cast<SHORT>(BKN_PAGESELECTED));
  WinSetNotebookStatusText(book, b, "changed");
  EXPECT_EQ(WinQueryNotebookStatusText(book, b), "changed");
  EXPECT_FALSE(WinTurnToNotebookPage(book, 999));
}

TEST_F(Dialog, EveryControlClassKeepsItsWindowTextAndShowsIt) {
  // One control class per row, with what it is expected to do. The classes divide at readsWidget:
  // fields a user can edit report what they now hold, while the others keep the program's text as
  // it was set, tilde included, even when the widget shows it differently.
  struct Case {
    const char* cls;
    ULONG style;
    void (*prepare)(HWND);
    const char* text;
    const char* shownProperty;  // the widget property that shows the text; nullptr: none
    const char* shown;
    std::vector<int> codes;
    bool readsWidget;  // the window text is what the widget holds, not the text last set
  };
  // In buttons the tilde becomes Qt's mnemonic sign & and a real & is doubled, so "~Apply & go" is
  // shown as "&Apply && go". Static texts and group boxes show the text with the tilde dropped.
  const std::vector<Case> cases = {
      {WC_BUTTON, BS_PUSHBUTTON, nullptr, "~Apply & go", "text", "&Apply && go", {}, false},
      {WC_BUTTON, BS_AUTOCHECKBOX, nullptr, "~Loop", "text", "&Loop", {}, false},
      {WC_STATIC, SS_TEXT, nullptr, "~Name:", "text", "Name:", {}, false},
      {WC_STATIC, SS_GROUPBOX, nullptr, "~Format", "title", "Format", {}, false},
      {WC_ENTRYFIELD, 0, nullptr, "a.wav", "text", "a.wav", {EN_CHANGE}, true},
      {WC_MLE, 0, nullptr, "one\ntwo", "plainText", "one\ntwo", {MLN_CHANGE}, true},
      {WC_COMBOBOX, CBS_DROPDOWN, nullptr, "typed", "currentText", "typed", {CBN_EFCHANGE}, true},
      {WC_SPINBUTTON, SPBS_READONLY, [](HWND h) { WinSetSpinArray(h, {"8000", "11025"}); },
       "11025", "text", "11025", {SPBN_CHANGE}, true},
      {WC_LISTBOX, 0, nullptr, "kept", nullptr, nullptr, {}, false},
      {WC_SLIDER, 0, nullptr, "kept", nullptr, nullptr, {}, false},
      {WC_SCROLLBAR, 0, nullptr, "kept", nullptr, nullptr, {}, false},
  };
  // Counts up from above the template's ids, so that Codes and the lookup by id find the new
  // control and none from the template.
  ULONG id = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " " + c.text);
    HWND h = WinCreateWindow(dlg_, c.cls, "", WS_VISIBLE | c.style, 0, 0, 120, 40, dlg_, HWND_TOP, ++id);
    ASSERT_NE(h, 0u);
    // The spin button needs its array before a text can select one of the entries. This runs
    // before g_seen is cleared, so its own notifications are not counted.
    if (c.prepare) c.prepare(h);
    g_seen.clear();
    EXPECT_TRUE(WinSetWindowText(h, c.text));
    EXPECT_EQ(WinQueryWindowText(h), c.text);
    EXPECT_EQ(WinQueryDlgItemText(dlg_, id), c.text);
    EXPECT_EQ(Codes(id), c.codes);
    if (!c.shownProperty) continue;
    QWidget* w = qt::WidgetOf(h);
    EXPECT_EQ(w->property(c.shownProperty).toString().toStdString(), c.shown);
    // The user changes what the widget shows (a spin button's text follows its value).
    if (std::string(c.cls) == WC_SPINBUTTON) WinSetSpinValue(h, 0);
    else w->setProperty(c.shownProperty, QString("edited"));
    std::string now = w->property(c.shownProperty).toString().toStdString();
    // Makes sure the edit took effect. Otherwise the next line could not tell a text read from the
    // widget from one that was remembered.
    EXPECT_NE(now, c.text);
    EXPECT_EQ(WinQueryWindowText(h), c.readsWidget ? now : std::string(c.text));
  }
  // A class name that is not known gives no window, and the handle is 0.
  EXPECT_EQ(WinCreateWindow(dlg_, "#9999", "", WS_VISIBLE, 0, 0, 10, 10, dlg_, HWND_TOP, ++id), 0u);
}

TEST_F(Dialog, ComboBoxesInTemplatesSitAtTheTopOfTheirRectangle) {
  // Both stand in a rectangle of 80 x 50 dialog units at (90 or 5, 75).
  POINTL p = WinMapDlgPoints(90, 75), s = WinMapDlgPoints(80, 50);
  SWP combo, list;
  ASSERT_TRUE(WinQueryWindowPos(WinWindowFromID(dlg_, ID_COMBO), &combo));
  ASSERT_TRUE(WinQueryWindowPos(WinWindowFromID(dlg_, ID_LIST), &list));
  EXPECT_LT(combo.cy, s.y);
  // The combo box is lower than its rectangle, so the top edges are compared: its y plus its
  // height must reach 75 + 50 = 125 dialog units, converted to pixels. The list box fills the same
  // height completely, so its y and its height are checked directly.
  EXPECT_EQ(combo.y + combo.cy, p.y + s.y);
  EXPECT_EQ(list.cy, s.y);
  EXPECT_EQ(list.y, p.y);
}

TEST_F(Dialog, SystemMenuItemsKeepTheirIdsAndOrder) {
  WinSysMenuRemove(frame_, SC_MAXIMIZE);
  // An empty text with id 0 is put in ahead of the program's item, which must still come last and
  // keep both its id and the tilde in its text.
  WinSysMenuAppend(frame_, "", 0);
  WinSysMenuAppend(frame_, "~Reset Size", 5134);
  auto items = WinQuerySysMenu(frame_);
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(items.back().id, 5134u);
  EXPECT_EQ(items.back().text, "~Reset Size");
  for (auto& i : items) EXPECT_NE(i.id, SC_MAXIMIZE);
  // A program item reaches the client as a menu command; a system item the frame.
  EXPECT_TRUE(WinSysMenuSelect(frame_, 5134));
  ASSERT_TRUE(PumpUntil([] { return !Of(WM_COMMAND).empty(); }));
  EXPECT_EQ(Of(WM_COMMAND)[0].hwnd, client_);
  EXPECT_EQ(Of(WM_COMMAND)[0].mp1, 5134);
  EXPECT_EQ(SHORT1FROMMP(Of(WM_COMMAND)[0].mp2), static_cast<SHORT>(CMDSRC_MENU));
  // The item was removed at the start, so choosing it reports FALSE.
  EXPECT_FALSE(WinSysMenuSelect(frame_, SC_MAXIMIZE));
  // Close from the system menu is WM_CLOSE for the client.
  EXPECT_TRUE(WinSysMenuSelect(frame_, SC_CLOSE));
  ASSERT_TRUE(PumpUntil([] { return !Of(WM_CLOSE).empty(); }));
  EXPECT_EQ(Of(WM_CLOSE)[0].hwnd, client_);
}

TEST_F(Layer, UserResizeAsksTheFrameHookWhichEdgesMoved) {
  static std::vector<ULONG> flags;
  static bool refuse = false;
  flags.clear();
  static PFNWP old = nullptr;
  old = WinSubclassWindow(frame_, [](HWND h, ULONG m, MPARAM a, MPARAM b) -> MRESULT {
    if (m == WM_QUERYTRACKINFO) {
      // mp1 carries the flags of the edges that moved, mp2 the tracking data. To refuse, the hook
      // makes the boundary equal to the track rectangle, which leaves the frame no room to change.
      flags.push_back(static_cast<ULONG>(a));
      auto* ti = static_cast<TRACKINFO*>(PVOIDFROMMP(b));
      if (refuse) ti->rclBoundary = ti->rclTrack;
    }
    return old(h, m, a, b);
  });
  WinSetWindowPos(frame_, 0, 100, 100, 300, 200, SWP_SIZE | SWP_MOVE | SWP_SHOW);
  QWidget* fw = qt::WidgetOf(frame_);
  // Resizing the widget directly, without WinSetWindowPos, is what the layer takes for the user's
  // doing. The top-left corner stays, so a change of width alone means the right edge.
  fw->resize(fw->width() + 40, fw->height());  // the right edge is dragged
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_EQ(flags[0], TF_RIGHT);
  refuse = true;
  QRect g = fw->geometry();
  // y goes down by 30 while the height grows by 30, so the bottom edge stays and only the top one
  // moves. As the hook refuses, the frame must be back at g afterwards.
  fw->setGeometry(g.x(), g.y() - 30, g.width(), g.height() + 30);  // the top edge
  ASSERT_EQ(flags.size(), 2u);
  EXPECT_EQ(flags[1], TF_TOP);
  EXPECT_EQ(fw->geometry(), g);
  refuse = false;
  // The program's own positioning is no drag.
  WinSetWindowPos(frame_, 0, 0, 0, 350, 220, SWP_SIZE);
  EXPECT_EQ(flags.size(), 2u);
}

// The client answers a size it hears during a drag as the main window does: it sets the
// frame's height from the width (a size-only set-position), and nothing else.
MRESULT EXPENTRY SQUAREPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_SIZE) {
    // Setting the frame's size brings another WM_SIZE to this client while the first is still
    // being handled. The flag stops that second one from setting the size again.
    static bool inside = false;
    HWND frame = WinQueryWindow(hwnd, QW_PARENT);
    SWP f;
    if (!inside && WinQueryWindowPos(frame, &f)) {
      inside = true;
      WinSetWindowPos(frame, 0, 0, 0, f.cx, f.cx / 2, SWP_SIZE);
      inside = false;
    }
    return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(Layer, ASizeSetInAnswerToADragKeepsTheTopLeftCorner) {
  WinRegisterClass("Square Window", SQUAREPROC, 0, 0);
  ULONG fl = FCF_TITLEBAR | FCF_SIZEBORDER;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "Square Window", "sq", 0, 0, &client);
  ASSERT_NE(frame, 0u);
  WinSetWindowPos(frame, 0, 100, 100, 300, 150, SWP_SIZE | SWP_MOVE | SWP_SHOW);
  QWidget* fw = qt::WidgetOf(frame);
  // From 300 x 150 the widths become 340, 280 and 380, and the client's answer makes the heights
  // 170, 140 and 190. The last drag changes only the height, which the answer puts back to 190.
  struct Case { int dx, dy; } drags[] = {{40, 0}, {-60, 0}, {100, 0}, {0, 30}};
  for (const auto& c : drags) {
    const QPoint topLeft = fw->frameGeometry().topLeft();
    fw->resize(fw->width() + c.dx, fw->height() + c.dy);  // the right or the bottom edge
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(frame, &swp));
    EXPECT_EQ(swp.cy, swp.cx / 2) << c.dx << "," << c.dy;
    // A size set by the program alone would keep the lower-left corner, as the geometry test
    // shows. In answer to a drag the top-left corner has to hold instead, or the window would jump
    // under the pointer.
    EXPECT_EQ(fw->frameGeometry().topLeft(), topLeft) << c.dx << "," << c.dy;
  }
  // TearDown knows only frame_, so a frame made inside a test is destroyed by that test.
  WinDestroyWindow(frame);
}

TEST_F(Layer, OnlyAFrameWithAMaximizeButtonCanBeMaximized) {
  struct Case { ULONG flags; bool maximizes; } cases[] = {
      {FCF_TITLEBAR | FCF_SIZEBORDER | FCF_MINBUTTON, false},
      {FCF_TITLEBAR | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON, true}};
  for (const auto& c : cases) {
    // WinCreateStdWindow takes the flags by address, and the table row is const, hence the copy.
    ULONG fl = c.flags;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "Test Window", "max", 0, 0, &client);
    ASSERT_NE(frame, 0u);
    WinSetWindowPos(frame, 0, 100, 100, 300, 150, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    QWidget* fw = qt::WidgetOf(frame);
    EXPECT_EQ((fw->windowFlags() & Qt::WindowMaximizeButtonHint) != 0, c.maximizes);
    SWP before;
    ASSERT_TRUE(WinQueryWindowPos(frame, &before));
    // What a title double-click or the window manager's own button asks for.
    fw->setWindowState(fw->windowState() | Qt::WindowMaximized);
    if (c.maximizes) {
      EXPECT_TRUE(fw->isMaximized());
    } else {
      // The frame may be maximized for a moment before it is put back, so the state is waited for.
      // The old size is waited for separately, since it need not return at the same time as the
      // state.
      EXPECT_TRUE(PumpUntil([&] { return !fw->isMaximized(); }));
      SWP after;
      ASSERT_TRUE(PumpUntil([&] {
        return WinQueryWindowPos(frame, &after) && after.cx == before.cx && after.cy == before.cy;
      }));
      EXPECT_EQ(after.x, before.x);
      EXPECT_EQ(after.y, before.y);
    }
    WinDestroyWindow(frame);
  }
}

TEST_F(Layer, ClipboardWaveDataUnderEitherName) {
  // The smallest RIFF header: the length after the tag is 4, least significant byte first, and
  // counts the four letters WAVE that follow.
  std::vector<unsigned char> riff = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
  ASSERT_TRUE(WinPutClipboardData("audio/wav", riff));
  std::vector<unsigned char> back;
  EXPECT_TRUE(WinQueryClipboardData("audio/x-wav", back));
  EXPECT_EQ(back, riff);
  EXPECT_TRUE(WinClipboardHasData("audio/wav"));
  EXPECT_FALSE(WinQueryClipboardData("image/png", back));
  // The vector still held the wave data from the read before, so a failed query must empty it and
  // not leave the old bytes behind.
  EXPECT_TRUE(back.empty());
}

}  // namespace

int main(int argc, char** argv) {
  // Qt reads this variable when its application object is created, so it must be set before
  // WinInitialize. The tests then need no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  WinInitialize(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  int r = RUN_ALL_TESTS();
  // The window system is closed after the last test, and the test result is kept so that it, and
  // not the shutdown, decides the exit code.
  WinTerminate();
  return r;
}
