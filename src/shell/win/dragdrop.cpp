#include "shell/win/dragdrop.h"

#include "shell/drop.h"
#include "shell/process.h"

namespace shell {

using namespace pm;

namespace {

constexpr ULONG UM_LOAD_ARGUMENT = 5141;

struct DropTarget {
  std::string fullName, directory, fileName;
  bool pending = false;
};
DropTarget g_drop;
DropLoadStarter g_starter;

DragOffer OfferOf(const DRAGINFO& info) {
  DragOffer o;
  o.operation = info.operation;
  o.itemCount = static_cast<int>(info.items.size());
  if (!info.items.empty()) {
    const DRAGITEM& item = info.items.front();
    o.container = item.container.substr(0, 260);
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
  DragAnswer a = AnswerDragOver(OfferOf(*info), Lock().Query(0) != 0);
  return MRFROM2SHORT(a.indicator, a.operation);
}

void DropHelp(const DRAGINFO* info) {
  if (!info) {
    WinMessageBox(MainFrame(), "Unable to get the Drag info structure", "DropHelp DrgAccessDraginfo",
                  MB_OK | MB_ERROR | MB_MOVEABLE);
    return;
  }
  DropHelpBox box = DropHelpFor(info->operation, Lock().Query(0) != 0);
  if (!box.text.empty()) WinMessageBox(MainFrame(), box.text, box.caption, box.style);
}

void Drop(const DRAGINFO* info) {
  g_drop.fullName.clear();
  g_drop.directory.clear();
  g_drop.fileName.clear();
  if (!info || info->items.empty()) return;
  // Drag over refused these already; a drop that gets here anyway is not taken.
  DragAnswer a = AnswerDragOver(OfferOf(*info), Lock().Query(0) != 0);
  if (a.indicator != DOR_DROP) return;
  const DRAGITEM& item = info->items.front();
  if (item.source.empty() || item.source.find('/') != std::string::npos) return;
  std::string dir = item.container;
  if (dir.empty() || dir.back() != '/') dir += '/';
  g_drop.directory = dir;
  g_drop.fileName = item.source;
  g_drop.fullName = dir + item.source;
  g_drop.pending = true;
  int r;
  if (g_starter) {
    r = g_starter(g_drop.directory, g_drop.fileName);
  } else {
    r = WinPostMsg(MainFrame(), UM_LOAD_ARGUMENT, MPFROMP(g_drop.directory.c_str()),
                   MPFROMP(g_drop.fileName.c_str()))
            ? 0
            : 1;
  }
  if (r != 0) EndDropConversation();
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
