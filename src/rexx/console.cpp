/*
 * Asks the user before the program ends, with a sterner question when the current sample is
 * modified, and passes an agreed exit on to the main frame.
 */
#include "rexx/console.h"

#include "sample/sample.h"

namespace rexx {

namespace {

constexpr const char* kModifiedQuestion = "Modified buffers exist.  Are you sure you want to exit?";

bool SampleModified() {
  const sample::SampleBuffer b = sample::Shared().Current();
  return b.HasData() && b.modified;
}

bool AskExit(pm::HWND owner, const char* text) {
  return pm::WinMessageBox(owner, text, "Exit",
                           pm::MB_OKCANCEL | pm::MB_ICONQUESTION | pm::MB_SYSTEMMODAL) == pm::MBID_OK;
}

}  // namespace

bool ConfirmProgramExit(pm::HWND owner) {
  if (!AskExit(owner, SampleModified() ? kModifiedQuestion : "Are you sure that you want to EXIT?"))
    return false;
  // Posted, not sent, so this returns before the frame handles the close. Without a frame the
  // answer is still true.
  if (pm::HWND frame = pm::MainFrame()) pm::WinPostMsg(frame, pm::WM_CLOSE, 0, 0);
  return true;
}

bool ModifiedSampleMayGo(pm::HWND owner) {
  return !SampleModified() || AskExit(owner, kModifiedQuestion);
}

}  // namespace rexx
