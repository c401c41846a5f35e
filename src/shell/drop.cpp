/*
 * Decides how a file drag over the main window is answered, from the arguments alone and with no
 * state kept between calls.
 */
#include "shell/drop.h"

namespace shell {

DragAnswer AnswerDragOver(const DragOffer& offer, bool sampleBusy) {
  DragAnswer a;
  // The operation is tested before the busy state, so a move or a link gets the default
  // DOR_NODROPOP even while the sample is busy.
  if (offer.operation != DO_DEFAULT && offer.operation != DO_COPY) return a;
  if (sampleBusy) {
    a.indicator = DOR_NODROP;
    return a;
  }
  if (offer.container.empty() || offer.itemCount != 1) return a;
  a.indicator = offer.canCopy ? DOR_DROP : DOR_NEVERDROP;
  a.operation = DO_COPY;
  return a;
}

DropHelpBox DropHelpFor(int operation, bool sampleBusy) {
  if (sampleBusy)
    return {"Varnek is currently performing an operation of data and cannot accept Drag/Drop "
            "requests.  Please try the operation again when Varnek has completed the current "
            "operation.",
            "DropHelp Databusy", pm::MB_OK | pm::MB_ERROR | pm::MB_MOVEABLE};
  const pm::ULONG plain = pm::MB_OK | pm::MB_NOICON | pm::MB_MOVEABLE;
  static const char* kLoad =
      "Dropping a file onto Varnek will load that file into memory as if the file had been "
      "opened using the OPEN button.";
  switch (operation) {
    case DO_DEFAULT: return {kLoad, "DropHelp Default", plain};
    case DO_COPY: return {kLoad, "DropHelp Copy", plain};
    case DO_MOVE:
      return {"Varnek does not support MOVE Drag/Drop operations", "DropHelp Move", plain};
    case DO_UNKNOWN:
      return {"Varnek does not understand the Drag/Drop operation", "DropHelp Unknown", plain};
    // DO_LINK has no case of its own and ends here, with an empty text that means no box.
    default: return {};
  }
}

int OperationForKeys(bool shift, bool ctrl) {
  // Both keys must be tested first, or Shift with Ctrl would come out as a move.
  if (shift && ctrl) return DO_LINK;
  if (shift) return DO_MOVE;
  if (ctrl) return DO_COPY;
  return DO_DEFAULT;
}

}  // namespace shell
