// The edit operations on the sample in memory: copy, cut, paste, merge, zero, remove, undo,
// and clearing the clipboard. The editor dialog's buttons and the EDIT commands call them.
//
// How to call them
// - Any thread. The editor dialog calls them on the window thread; the EDIT commands on the
//   script thread. Clipboard calls from another thread are carried out on the window thread,
//   and message boxes from another thread are shown by it while the caller waits.
// - The caller holds the SampleLock (process::Lock()) for Copy, Cut, Paste, Merge, Zero and
//   Remove; Undo and ClearClipboard take no lock. The dialog first tests the lock with
//   Query(kShowInUse, caption) and then takes it with TryAcquire for the one call.
// - The selection is passed as the user or the script left it: it may be reversed, or kept
//   from an older sample. Each operation passes it through effects::Clamped against the
//   sample it finds at that moment, so nothing outside the data block is read or written;
//   EditResult::used says what it acted on.
// - Owner 0 shows no box at all and takes every question as OK (the EDIT commands).
// - Each changing operation builds exactly one block of its final size and installs it with
//   Replace, so the previous state becomes the undo copy when undo is on. Progress goes to
//   the main window (CMD_PROGRESS, sent) every tenth of the way and 100 at the end.
// - Afterwards the caller refreshes: the dialog asks the main window to refresh every view
//   (UM_REFRESH) after Cut, Paste, Merge, Zero, Remove and Undo, and after Copy; a Paste or
//   Merge result n ≥ 1 makes the selection end used.start + n.
#pragma once
#include <cstdint>

#include "effects/selection.h"
#include "pm/api.h"

namespace editor {

struct EditRequest {
  pm::HWND owner = 0;            // owns the message boxes; 0 = no boxes, questions are OK
  effects::Selection selection;  // start, end (the frame after), channel (0 = all, 1 to 4)
};

struct EditResult {
  // Copy: non-zero when the clipboard took the data. Cut: 1 when the copy failed, else
  // Remove's code. Paste, Merge: clipboard frames inserted or merged, 0 = nothing done.
  // Zero: 0 done, 1 failed. Remove: 0 done, 1 failed or the whole sample removed.
  int code = 0;
  effects::Selection used;  // the selection after Clamped, as the operation used it
};

// Message box captions, texts and styles (exact).
inline constexpr const char* kCaptionCopyCut = "Edit - Copy/Cut";
inline constexpr const char* kCaptionZero = "Edit - Clear";
inline constexpr const char* kCaptionRemove = "Edit - Remove";
inline constexpr const char* kCaptionPaste = "Edit - Paste";
inline constexpr const char* kCaptionMerge = "Edit - Merge";
inline constexpr const char* kTextNoTempCopy =
    "Unable to allocate enough memory to make temporary copy of current data";
inline constexpr const char* kTextNotRiff =
    "The data on the clipboard does not conform to the RIFF (WAVE) format.";
inline constexpr const char* kTextBits =
    "The number of bits per sample for the data on the clipboard does not match the sample "
    "currently in memory.  The lower of the two will be used for the size.";
inline constexpr const char* kTextRate =
    "The sampling rate of the data on the clipboard does not match the sample currently in "
    "memory.";
inline constexpr const char* kTextNoReceiveCopy =
    "Unable to allocate enough memory to make the temporary copy for receiving the data";
inline constexpr pm::ULONG kErrorStyle = pm::MB_OK | pm::MB_ERROR | pm::MB_MOVEABLE;
inline constexpr pm::ULONG kQuestionStyle = pm::MB_OKCANCEL | pm::MB_WARNING | pm::MB_MOVEABLE;

// The selected frames (one channel: that channel alone, as a mono sample) to the clipboard.
EditResult Copy(const EditRequest& r);
// Copy, then Remove when the clipboard took the data.
EditResult Cut(const EditRequest& r);
// Inserts the clipboard's sound at the selection start. Into an empty sample the clipboard's
// sound becomes the sample (no undo copy) and the save type becomes WAV.
EditResult Paste(const EditRequest& r);
// Mixes the clipboard's sound into the sample from the selection start.
EditResult Merge(const EditRequest& r);
// Silences the selection.
EditResult Zero(const EditRequest& r);
// Deletes the selection; on one channel the rest of that channel moves up and its end is
// silenced, the length stays. The whole sample on all channels leaves a description and no
// data.
EditResult Remove(const EditRequest& r);
// Swaps in the undo copy: 0, or 1 when there is none.
int Undo();
// Empties the system clipboard. No lock, the sample is not touched.
void ClearClipboard();

}  // namespace editor
