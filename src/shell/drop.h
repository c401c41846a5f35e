// The answers of a file drop onto the main window, apart from the window system.
#pragma once
#include <string>

#include "pm/api.h"

namespace shell {

constexpr pm::ULONG DM_DROPHELP = 812;
constexpr pm::ULONG DM_DRAGLEAVE = 813;
constexpr pm::ULONG DM_DRAGOVER = 814;
constexpr pm::ULONG DM_DROP = 815;

// Drag operations.
constexpr int DO_DEFAULT = 0xBFFE;
constexpr int DO_UNKNOWN = 0xBFFF;
constexpr int DO_COPY = 0x10;
constexpr int DO_LINK = 0x18;
constexpr int DO_MOVE = 0x20;

// Drop indicators.
enum DropIndicator : int {
  DOR_NODROP = 0,      // not now
  DOR_DROP = 1,        // accepted
  DOR_NODROPOP = 2,    // not this operation
  DOR_NEVERDROP = 3,   // never
};

struct DragOffer {
  int operation = DO_DEFAULT;
  int itemCount = 1;
  std::string container;   // directory the first item comes from; empty = none
  bool canCopy = true;     // the source allows copying
};

struct DragAnswer {
  DropIndicator indicator = DOR_NODROPOP;
  int operation = 0;       // the operation offered back (copy) when the drop may go ahead
};

// The drag-over decision: busy first, then the item checks, then the operation.
DragAnswer AnswerDragOver(const DragOffer& offer, bool sampleBusy);

// Drop help: the box to show (empty text = none).
struct DropHelpBox {
  std::string text, caption;
  pm::ULONG style = 0;
};
DropHelpBox DropHelpFor(int operation, bool sampleBusy);

// Maps the keys held during a drag to an operation, as the desktop always did:
// Shift = move, Ctrl = copy, both = link, none = default.
int OperationForKeys(bool shift, bool ctrl);

}  // namespace shell
