// The groups whose windows are still to come answer every command with "does not apply",
// naming the group word, so scripts already get a stable code for them.
#include "rexx/context.h"
#include "rexx/groups.h"

namespace rexx {
namespace {
int NotYet(int group, int base, std::string& result) {
  result = Format(msg::kNotApply, GroupName(group));
  return Code(base, E_NOT_APPLY);
}
}  // namespace

int ToolsCommand(ScriptContext&, const Tokens&, std::string& r) { return NotYet(G_TOOLS, B_TOOLS, r); }

}  // namespace rexx
