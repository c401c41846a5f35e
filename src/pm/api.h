// The Qt-free face of the window-system layer.
//
// Core code (loaders, effects, the REXX host, process services) reaches the user only
// through these calls. The program registers the Qt implementation at start-up; tests
// register a scripted one that records what was shown and answers as told. With no
// implementation registered, messages go nowhere and message boxes answer with their
// default button, which is what a headless run needs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pm {

using HWND = std::uintptr_t;   // 0 = no window
using MPARAM = std::intptr_t;
using MRESULT = std::intptr_t;
using ULONG = std::uint32_t;

// Standard window messages (PM numbering).
constexpr ULONG WM_CREATE = 0x0001;
constexpr ULONG WM_DESTROY = 0x0002;
constexpr ULONG WM_SIZE = 0x0007;
constexpr ULONG WM_COMMAND = 0x0020;
constexpr ULONG WM_SYSCOMMAND = 0x0021;
constexpr ULONG WM_HELP = 0x0022;
constexpr ULONG WM_PAINT = 0x0023;
constexpr ULONG WM_TIMER = 0x0024;
constexpr ULONG WM_CLOSE = 0x0029;
constexpr ULONG WM_QUIT = 0x002A;
constexpr ULONG WM_CONTROL = 0x0030;
constexpr ULONG WM_INITDLG = 0x003B;
constexpr ULONG WM_CHAR = 0x007A;
constexpr ULONG WM_USER = 0x1000;

// Message box styles.
constexpr ULONG MB_OK = 0x0000;
constexpr ULONG MB_OKCANCEL = 0x0001;
constexpr ULONG MB_RETRYCANCEL = 0x0002;
constexpr ULONG MB_ABORTRETRYIGNORE = 0x0003;
constexpr ULONG MB_YESNO = 0x0004;
constexpr ULONG MB_YESNOCANCEL = 0x0005;
constexpr ULONG MB_CANCEL = 0x0006;
constexpr ULONG MB_ENTER = 0x0007;
constexpr ULONG MB_ENTERCANCEL = 0x0008;
constexpr ULONG MB_BUTTONMASK = 0x000F;
constexpr ULONG MB_NOICON = 0x0000;
constexpr ULONG MB_ICONQUESTION = 0x0010;
constexpr ULONG MB_ICONEXCLAMATION = 0x0020;
constexpr ULONG MB_ICONASTERISK = 0x0030;
constexpr ULONG MB_ICONHAND = 0x0040;
constexpr ULONG MB_ICONMASK = 0x00F0;
constexpr ULONG MB_QUERY = MB_ICONQUESTION;
constexpr ULONG MB_WARNING = MB_ICONEXCLAMATION;
constexpr ULONG MB_INFORMATION = MB_ICONASTERISK;
constexpr ULONG MB_CRITICAL = MB_ICONHAND;
constexpr ULONG MB_ERROR = MB_ICONHAND;
constexpr ULONG MB_DEFBUTTON1 = 0x0000;
constexpr ULONG MB_DEFBUTTON2 = 0x0100;
constexpr ULONG MB_DEFBUTTON3 = 0x0200;
constexpr ULONG MB_APPLMODAL = 0x0000;
constexpr ULONG MB_SYSTEMMODAL = 0x1000;
constexpr ULONG MB_HELP = 0x2000;
constexpr ULONG MB_MOVEABLE = 0x4000;

// Message box results.
constexpr ULONG MBID_OK = 1;
constexpr ULONG MBID_CANCEL = 2;
constexpr ULONG MBID_ABORT = 3;
constexpr ULONG MBID_RETRY = 4;
constexpr ULONG MBID_IGNORE = 5;
constexpr ULONG MBID_YES = 6;
constexpr ULONG MBID_NO = 7;
constexpr ULONG MBID_HELP = 8;
constexpr ULONG MBID_ENTER = 9;
constexpr ULONG MBID_ERROR = 0xFFFF;

// The answer a box gives when nobody can answer it: its default button.
ULONG DefaultButton(ULONG style);

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // Any thread; never waits for the window thread.
  virtual bool Post(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) = 0;
  // Any thread; from a worker it blocks until the window thread has handled it.
  virtual MRESULT Send(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) = 0;
  virtual bool IsWindow(HWND hwnd) = 0;
  // Any thread; a worker's box is shown by the window thread while the worker waits.
  virtual ULONG MessageBox(HWND owner, const std::string& text, const std::string& caption,
                           ULONG style) = 0;
  virtual void Alarm() = 0;
  // The system clipboard's sound: a RIFF WAVE image as "audio/wav" (also found as
  // "audio/x-wav"). Any thread; the window system carries the call to its window thread.
  // Without a clipboard there is no sound on it and nothing can be put there.
  virtual bool ClipboardHasSound() { return false; }
  // Replaces the clipboard's contents with the image and a small picture for viewers.
  virtual bool PutSoundOnClipboard(const std::vector<std::uint8_t>& /*image*/) { return false; }
  // A copy of the clipboard's image; false when it holds none.
  virtual bool ReadSoundFromClipboard(std::vector<std::uint8_t>& /*image*/) { return false; }
  virtual void EmptyClipboard() {}
  // The same without copies: the clipboard keeps the image it is given as it is, and a read
  // shares the bytes the clipboard holds (they stay valid while `owner` lives). By default
  // through the copying calls above.
  struct SoundImage {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::shared_ptr<const void> owner;
  };
  virtual bool PutSoundImage(std::shared_ptr<const std::vector<std::uint8_t>> image) {
    return image && PutSoundOnClipboard(*image);
  }
  virtual bool ReadSoundImage(SoundImage& out) {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    if (!ReadSoundFromClipboard(*bytes)) return false;
    out.data = bytes->data();
    out.size = bytes->size();
    out.owner = std::move(bytes);
    return true;
  }
};

// Registers the implementation (nullptr = none). Not thread-safe: call before workers start.
void SetWindowSystem(WindowSystem* ws);
WindowSystem* CurrentWindowSystem();

// The calls core code makes; they forward to the registered implementation.
bool WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
bool WinIsWindow(HWND hwnd);
ULONG WinMessageBox(HWND owner, const std::string& text, const std::string& caption,
                    ULONG style);
void WinAlarm();
bool WinClipboardHasSound();
bool WinPutSoundOnClipboard(const std::vector<std::uint8_t>& image);
bool WinReadSoundFromClipboard(std::vector<std::uint8_t>& image);
void WinEmptySoundClipboard();
using SoundImage = WindowSystem::SoundImage;
bool WinPutSoundImage(std::shared_ptr<const std::vector<std::uint8_t>> image);
bool WinReadSoundImage(SoundImage& out);

// Handles of the main frame and its client window (0 until the main window exists).
HWND MainFrame();
HWND MainClient();
void SetMainWindows(HWND frame, HWND client);

// A batch run starts without the window toolkit and brings its windows up only when
// something needs them (a script opens a window, plays or records). Code about to use the
// windows calls EnsureWindows from a worker thread: true when they exist or came up, or when
// the run has no such step (the desktop program, tests); false when they cannot come up.
void SetWindowBringUp(bool (*bringUp)());
bool EnsureWindows();

}  // namespace pm
