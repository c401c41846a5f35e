// Dropping one file onto the main window loads it. The main window's procedure hands its
// drop messages (DM_DRAGOVER, DM_DRAGLEAVE, DM_DROPHELP, DM_DROP) to DropMessage and calls
// EndDropConversation when the load has finished or could not start.
#pragma once
#include <functional>
#include <string>

#include "pm/pm.h"

namespace shell {

constexpr std::int32_t kDropOrigin = 2;

pm::MRESULT DropMessage(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);
void EndDropConversation();
// True from a drop until its conversation has been ended.
bool DropPending();

// How a drop's load is started: background load of dir + name, type 0, origin 2.
// Returns 0 when the load was started. While none is set the drop starts the main window's
// background load itself.
using DropLoadStarter = std::function<int(const std::string& dir, const std::string& name)>;
void SetDropLoadStarter(DropLoadStarter start);

}  // namespace shell
