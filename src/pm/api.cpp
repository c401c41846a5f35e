/*
 * Forwards window, message box and clipboard calls to whichever WindowSystem is registered, and
 * supplies a fallback when there is none: false, 0, no action or the box's default button. The
 * pointer, main window handles and bring-up hook are process-wide atomics, readable from different
 * threads. The registered object is not owned here, so it must outlive the calls made through it.
 */
#include "pm/api.h"

#include <atomic>

namespace pm {
namespace {
std::atomic<WindowSystem*> g_ws{nullptr};
std::atomic<HWND> g_frame{0};
std::atomic<HWND> g_client{0};
std::atomic<bool (*)()> g_bringUp{nullptr};
}  // namespace

ULONG DefaultButton(ULONG style) {
  int index = 0;
  // The third-button bit is tested first, so it wins when both bits are set.
  if (style & MB_DEFBUTTON3) index = 2;
  else if (style & MB_DEFBUTTON2) index = 1;
  // Indexed by the button style, 0 to 8. Rows with fewer than three buttons repeat their last one,
  // so an index past the end still gives a button the box has.
  static const ULONG buttons[][3] = {
      {MBID_OK, MBID_OK, MBID_OK},                  // MB_OK
      {MBID_OK, MBID_CANCEL, MBID_CANCEL},          // MB_OKCANCEL
      {MBID_RETRY, MBID_CANCEL, MBID_CANCEL},       // MB_RETRYCANCEL
      {MBID_ABORT, MBID_RETRY, MBID_IGNORE},        // MB_ABORTRETRYIGNORE
      {MBID_YES, MBID_NO, MBID_NO},                 // MB_YESNO
      {MBID_YES, MBID_NO, MBID_CANCEL},             // MB_YESNOCANCEL
      {MBID_CANCEL, MBID_CANCEL, MBID_CANCEL},      // MB_CANCEL
      {MBID_ENTER, MBID_ENTER, MBID_ENTER},         // MB_ENTER
      {MBID_ENTER, MBID_CANCEL, MBID_CANCEL},       // MB_ENTERCANCEL
  };
  // For example, style 0x0105 gives kind 5 and index 1, so the answer is MBID_NO.
  ULONG kind = style & MB_BUTTONMASK;
  // The mask lets through 9 to 15, which have no row in the table.
  if (kind > MB_ENTERCANCEL) kind = MB_OK;
  return buttons[kind][index];
}

void SetWindowSystem(WindowSystem* ws) { g_ws.store(ws); }
WindowSystem* CurrentWindowSystem() { return g_ws.load(); }

bool WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Loaded once, so the null test and the call use the same pointer even if the registration
  // changes between them.
  WindowSystem* ws = g_ws.load();
  return ws ? ws->Post(hwnd, msg, mp1, mp2) : false;
}
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowSystem* ws = g_ws.load();
  return ws ? ws->Send(hwnd, msg, mp1, mp2) : 0;
}
bool WinIsWindow(HWND hwnd) {
  WindowSystem* ws = g_ws.load();
  return ws ? ws->IsWindow(hwnd) : false;
}
ULONG WinMessageBox(HWND owner, const std::string& text, const std::string& caption,
                    ULONG style) {
  WindowSystem* ws = g_ws.load();
  return ws ? ws->MessageBox(owner, text, caption, style) : DefaultButton(style);
}
void WinAlarm() {
  if (WindowSystem* ws = g_ws.load()) ws->Alarm();
}
bool WinClipboardHasSound() {
  WindowSystem* ws = g_ws.load();
  return ws && ws->ClipboardHasSound();
}
bool WinPutSoundOnClipboard(const std::vector<std::uint8_t>& image) {
  WindowSystem* ws = g_ws.load();
  return ws && ws->PutSoundOnClipboard(image);
}
bool WinReadSoundFromClipboard(std::vector<std::uint8_t>& image) {
  // Cleared first, so without a window system the caller gets an empty image, not its old bytes.
  image.clear();
  WindowSystem* ws = g_ws.load();
  return ws && ws->ReadSoundFromClipboard(image);
}
bool WinPutSoundImage(std::shared_ptr<const std::vector<std::uint8_t>> image) {
  WindowSystem* ws = g_ws.load();
  return ws && ws->PutSoundImage(std::move(image));
}
bool WinReadSoundImage(SoundImage& out) {
  // The reset also drops the owner from an earlier read, releasing this reference to its bytes.
  out = SoundImage{};
  WindowSystem* ws = g_ws.load();
  return ws && ws->ReadSoundImage(out);
}
void WinEmptySoundClipboard() {
  if (WindowSystem* ws = g_ws.load()) ws->EmptyClipboard();
}
HWND MainFrame() { return g_frame.load(); }
HWND MainClient() { return g_client.load(); }
void SetMainWindows(HWND frame, HWND client) {
  g_frame.store(frame);
  g_client.store(client);
}
void SetWindowBringUp(bool (*bringUp)()) { g_bringUp.store(bringUp); }
bool EnsureWindows() {
  bool (*bringUp)() = g_bringUp.load();
  // No hook counts as success, since there is no bring-up step to run.
  return bringUp ? bringUp() : true;
}

}  // namespace pm
