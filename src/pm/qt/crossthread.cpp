// Posted and sent messages across threads, calls run on the window thread, the message
// loop, and the exit, where workers stop waiting for the window thread.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "pm/qt/qtws.h"
#include "pm/qt/widgets.h"

namespace pm {
namespace qt {

namespace {

const QEvent::Type kPostType = static_cast<QEvent::Type>(QEvent::User + 417);
const QEvent::Type kCallType = static_cast<QEvent::Type>(QEvent::User + 418);

struct PostEvent : QEvent {
  PostEvent(HWND h, ULONG m, MPARAM a, MPARAM b) : QEvent(kPostType), hwnd(h), msg(m), mp1(a), mp2(b) {}
  HWND hwnd;
  ULONG msg;
  MPARAM mp1, mp2;
};

// Qt's event queue hands an event over under its own locks, which the thread sanitizer
// cannot see. Every event for the dispatcher is released here before it is posted and
// acquired before the dispatcher reads it, which states the same order in the program's
// own terms.
std::atomic<unsigned> g_handoff{0};

void Post(QObject* to, QEvent* e) {
  g_handoff.fetch_add(1, std::memory_order_release);
  QCoreApplication::postEvent(to, e);
}

struct CallState {
  std::function<void()> fn;
  std::mutex m;
  std::condition_variable cv;
  bool started = false;
  bool done = false;
  bool abandoned = false;  // the caller gave up at exit: fn refers to a frame that is gone
};

struct CallEvent : QEvent {
  explicit CallEvent(std::shared_ptr<CallState> s) : QEvent(kCallType), state(std::move(s)) {}
  std::shared_ptr<CallState> state;
};

class Dispatcher : public QObject {
 public:
  bool event(QEvent* e) override {
    (void)g_handoff.load(std::memory_order_acquire);
    if (e->type() == kPostType) {
      auto* p = static_cast<PostEvent*>(e);
      if (p->msg == WM_QUIT) {
        quitCode = static_cast<int>(p->mp1);
        quitRequested = true;
        if (loopRunning) QCoreApplication::exit(quitCode);
        return true;
      }
      if (Exists(p->hwnd)) Dispatch(p->hwnd, p->msg, p->mp1, p->mp2);
      return true;
    }
    if (e->type() == kCallType) {
      CallState& c = *static_cast<CallEvent*>(e)->state;
      {
        std::lock_guard<std::mutex> g(c.m);
        if (c.abandoned) return true;
        c.started = true;
      }
      if (c.fn) c.fn();
      {
        std::lock_guard<std::mutex> g(c.m);
        c.done = true;
      }
      c.cv.notify_all();
      return true;
    }
    return QObject::event(e);
  }
  int quitCode = 0;
  bool quitRequested = false;
  bool loopRunning = false;
};

Dispatcher* g_dispatcher = nullptr;
std::atomic<bool> g_shutdown{false};
Qt::HANDLE g_windowThread = nullptr;

}  // namespace

bool OnWindowThread() { return g_windowThread && QThread::currentThreadId() == g_windowThread; }

// The application is going: the windows still left go with it, then the dispatcher.
static void DestroyAllWindows() {
  DestroyTopWindows();
  delete g_dispatcher;
  g_dispatcher = nullptr;
  g_windowThread = nullptr;
}

void EnsureDispatcher() {
  if (!g_dispatcher) {
    // The loop ends with WM_QUIT only. A box shown while the main frame is hidden (a file
    // of the command line that fails to load) is the last visible window; closing it must
    // not end the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    g_dispatcher = new Dispatcher;
    g_windowThread = QThread::currentThreadId();
    qAddPostRoutine(DestroyAllWindows);
  }
}

bool PostMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (!g_dispatcher) return false;
  if (msg != WM_QUIT && !Exists(hwnd)) return false;
  Post(g_dispatcher, new PostEvent(hwnd, msg, mp1, mp2));
  return true;
}

bool RunOnWindowThread(const std::function<void()>& fn) {
  if (!g_dispatcher) return false;
  if (OnWindowThread()) {
    fn();
    return true;
  }
  if (g_shutdown) return false;
  auto state = std::make_shared<CallState>();
  state->fn = fn;
  Post(g_dispatcher, new CallEvent(state));
  std::unique_lock<std::mutex> lk(state->m);
  while (!state->done) {
    state->cv.wait_for(lk, std::chrono::milliseconds(20));
    // A call already running is waited for: it writes into this frame.
    if (!state->done && !state->started && g_shutdown) {
      state->abandoned = true;
      return false;
    }
  }
  return true;
}

void BeginShutdown() { g_shutdown = true; }
void ResetShutdown() { g_shutdown = false; }

MRESULT SendMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (OnWindowThread()) return Dispatch(hwnd, msg, mp1, mp2);
  if (!Exists(hwnd)) return 0;
  MRESULT r = 0;
  RunOnWindowThread([&r, hwnd, msg, mp1, mp2] { r = Dispatch(hwnd, msg, mp1, mp2); });
  return r;
}

}  // namespace qt

using namespace qt;

int WinRunMessageLoop() {
  EnsureDispatcher();
  Dispatcher* d = g_dispatcher;
  if (d->quitRequested) {
    d->quitRequested = false;
    return d->quitCode;
  }
  d->loopRunning = true;
  int r = QCoreApplication::exec();
  d->loopRunning = false;
  d->quitRequested = false;
  return r;
}

void WinPostQuitMsg(int code) {
  if (!g_dispatcher) return;
  Post(g_dispatcher, new PostEvent(0, WM_QUIT, code, 0));
}

bool WinIsWindowThread() { return OnWindowThread(); }

void WinProcessPending(int milliseconds) {
  QElapsedTimer t;
  t.start();
  do {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  } while (t.elapsed() < milliseconds);
}

}  // namespace pm
