// One parser per command group (the rule of language.h: parse, check, act). Commands get
// the tokens after the group word; functions get their whole argument list. A parser leaves
// its message in result when it rejects; its action leaves the message or the function's
// value there.
#pragma once
#include <string>

#include "ids.h"
#include "rexx/language.h"

namespace rexx {

Request ParseFile(ScriptContext& ctx, const Tokens& args, std::string& result);
Request ParseMessage(ScriptContext& ctx, const Tokens& args, std::string& result);
Request ParseQuery(ScriptContext& ctx, const Tokens& args, std::string& result);

Request ParseProperties(ScriptContext& ctx, const Tokens& t, std::string& result);
Request ParseVarnek(ScriptContext& ctx, const Tokens& t, std::string& result);
Request ParseAudio(ScriptContext& ctx, const Tokens& t, std::string& result);
Request ParseEdit(ScriptContext& ctx, const Tokens& t, std::string& result);
Request ParseDisplay(ScriptContext& ctx, const Tokens& t, std::string& result);
// TOOLS checks its arguments and acts within the one call.
int ToolsCommand(ScriptContext& ctx, const Tokens& t, std::string& result);

// Main-window refresh (UM_REFRESH) on behalf of a command.
void RefreshMainWindow(ids::Refresh what, ids::AutoPlay play = ids::AutoPlay::No);

// Waits until the sample lock is free (waking when it is released); false when the script
// is being stopped: a stop is seen at once, an interrupt within 100 ms.
bool WaitForSampleLock();

}  // namespace rexx
