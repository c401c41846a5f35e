#include "shell/win/dragdrop.h"

#include "formats/loadsave.h"
#include "shell/drop.h"
#include "process/process.h"
#include "shell/winbase/busypointer.h"
#include "shell/win/mainwindow.h"

namespace shell {

using namespace pm;

namespace {

struct DropTarget {
  std::string fullName, directory, fileName;
  bool pending = false;
};
DropTarget g_drop;
DropLoadStarter g_starter;

bool LockHeld() { return process::Lock().Query(process::SampleLock::kSilent) != 0; }

DragOffer OfferOf(const DRAGINFO& info) {
  DragOffer o;
  o.operation = info.operation;
  o.itemCount = static_cast<int>(info.items.size());
  if (!info.items.empty()) {
    const DRAGITEM& item = info.items.front();
    o.container = item.container.substr(0, 260);
    // Data without a file of its own is written to a file by the window system when it is
    // dropped; until then it stands in the root, as a rendered item always did.
    if (o.container.empty() && item.rendered) o.container.assign(1, '/');  // not = "/": GCC 12 -O3 warns wrongly
    o.canCopy = (item.supportedOps & DO_COPYABLE) != 0;
  }
  return o;
}

MRESULT DragOver(const DRAGINFO* info) {
  if (!info) {
    WinMessageBox(MainFrame(), "Unable to get the Drag info structure", "DragOver DrgAccessDraginfo",
                  MB_OK | MB_NOICON | MB_MOVEABLE);
    return MRFROM2SHORT(DOR_NODROPOP, 0);
  }
  DragAnswer a = AnswerDragOver(OfferOf(*info), LockHeld());
  return MRFROM2SHORT(a.indicator, a.operation);
}

void DropHelp(const DRAGINFO* info) {
  if (!info) {
    WinMessageBox(MainFrame(), "Unable to get the Drag info structure", "DropHelp DrgAccessDraginfo",
                  MB_OK | MB_ERROR | MB_MOVEABLE);
    return;
  }
  DropHelpBox box = DropHelpFor(info->operation, LockHeld());
  if (!box.text.empty()) WinMessageBox(MainFrame(), box.text, box.caption, box.style);
}

void Drop(const DRAGINFO* info) {
  g_drop.fullName.clear();
  g_drop.directory.clear();
  g_drop.fileName.clear();
  if (!info || info->items.empty()) return;
  // Drag over refused these already; a drop that gets here anyway is not taken.
  DragAnswer a = AnswerDragOver(OfferOf(*info), LockHeld());
  if (a.indicator != DOR_DROP) return;
  const DRAGITEM& item = info->items.front();
  if (item.source.empty() || item.source.find('/') != std::string::npos) return;
  std::string dir = item.container;
  if (dir.empty() || dir.back() != '/') dir += '/';
  g_drop.directory = dir;
  g_drop.fileName = item.source;
  g_drop.fullName = dir + item.source;
  g_drop.pending = true;
  if (g_starter) {
    if (g_starter(g_drop.directory, g_drop.fileName) != 0) EndDropConversation();
    return;
  }
  // The main window's own load, marked as a drop: its completion ends the conversation and,
  // unlike an Open-dialog load, leaves the open history alone.
  formats::FileRequest& req = MainLoadRequest();
  const bool started = !req.Running() && formats::StartLoad({.dir = g_drop.directory,
                                                             .name = g_drop.fileName,
                                                             .origin = formats::ORIGIN_DROP,
                                                             .notify = MainFrame(),
                                                             .background = true},
                                                            req) == formats::StartResult::Started;
  if (!started) {
    SetCurrentPointer(Pointers().PointerFor(kPercentDone));
    ShowCurrentPointer();
    Refresh(ids::Refresh::Reset, ids::AutoPlay::Yes);
    EndDropConversation();
  }
}

}  // namespace

MRESULT DropMessage(HWND, ULONG msg, MPARAM mp1, MPARAM) {
  const auto* info = static_cast<const DRAGINFO*>(PVOIDFROMMP(mp1));
  switch (msg) {
    case DM_DRAGOVER: return DragOver(info);
    case DM_DRAGLEAVE: return 0;
    case DM_DROPHELP: DropHelp(info); return 0;
    case DM_DROP: Drop(info); return 0;
  }
  return 0;
}

void EndDropConversation() { g_drop.pending = false; }

bool DropPending() { return g_drop.pending; }

void SetDropLoadStarter(DropLoadStarter start) { g_starter = std::move(start); }

}  // namespace shell
