// One handler per command group. Commands get the tokens after the group word; functions
// get their whole argument list. Each returns 0 or a result code and leaves its message (or
// the function's value) in result.
#pragma once
#include <string>

#include "ids.h"
#include "rexx/language.h"

namespace rexx {

int FileFunction(ScriptContext& ctx, const Tokens& args, std::string& result);
int MessageFunction(ScriptContext& ctx, const Tokens& args, std::string& result);
int QueryFunction(ScriptContext& ctx, const Tokens& args, std::string& result);

int PropertiesCommand(ScriptContext& ctx, const Tokens& t, std::string& result);
int VarnekCommand(ScriptContext& ctx, const Tokens& t, std::string& result);
int AudioCommand(ScriptContext& ctx, const Tokens& t, std::string& result);
int EditCommand(ScriptContext& ctx, const Tokens& t, std::string& result);
int ToolsCommand(ScriptContext& ctx, const Tokens& t, std::string& result);
int DisplayCommand(ScriptContext& ctx, const Tokens& t, std::string& result);

// Main-window refresh (UM_REFRESH) on behalf of a command.
void RefreshMainWindow(ids::Refresh what, ids::AutoPlay play = ids::AutoPlay::No);

// Waits until the sample lock is free (waking when it is released); false when the script
// is being stopped: a stop is seen at once, an interrupt within 100 ms.
bool WaitForSampleLock();

}  // namespace rexx
