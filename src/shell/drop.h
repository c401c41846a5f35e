// The answers of a file drop onto the main window, apart from the window system.
#pragma once
#include <string>

#include "pm/api.h"
#include "pm/pm.h"  // constants only

namespace shell {

// The drop messages, operations (DO_*) and indicators (DOR_*) are the window system's.
using DropIndicator = int;
using pm::DM_DRAGLEAVE;
using pm::DM_DRAGOVER;
using pm::DM_DROP;
using pm::DM_DROPHELP;
using pm::DO_COPY;
using pm::DO_DEFAULT;
using pm::DO_LINK;
using pm::DO_MOVE;
using pm::DO_UNKNOWN;
using pm::DOR_DROP;
using pm::DOR_NEVERDROP;
using pm::DOR_NODROP;
using pm::DOR_NODROPOP;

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
