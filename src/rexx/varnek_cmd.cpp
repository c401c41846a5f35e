// VARNEK: the host's own switches.
#include "rexx/console.h"
#include "rexx/context.h"
#include "rexx/groups.h"
#include "rexx/host.h"

namespace rexx {

Request ParseVarnek(ScriptContext&, const Tokens& t, std::string& result) {
  Host& h = TheHost();
  int k = LookupKeyword(At(t, 0));
  if (k == K_MISSING) {
    result = msg::kMissingKeyword;
    return Code(B_VARNEK, E_MISSING_KEYWORD);
  }
  // The work sits in the callback handed to the request; in test mode the switch is accepted
  // without one, so a tested script neither exits nor resets the main window.
  if (k == K_EXIT || k == K_UPDATEWINDOWS) {
    if (h.testMode) return Request::Accept(1);
    return Request::Accept(1, [k, &h](std::string&) {
      if (k == K_EXIT) {
        if (Console* c = h.console()) c->RequestExit(kExitText);
      } else {
        RefreshMainWindow(ids::Refresh::Reset, ids::AutoPlay::Yes);
      }
      return 0;
    });
  }
  // Checked before the parameter, so a keyword that does not belong here is reported as such even
  // when its parameter is missing too.
  if (k != K_CLOSE && k != K_IGNORE_SYNTAX_ERRORS && k != K_TEST_MODE && k != K_OUTPUT) {
    result = Format(msg::kNotApply, t[0]);
    return Code(B_VARNEK, E_NOT_APPLY);
  }
  int w = MatchWord(Kind::YesNo, At(t, 1), result);
  if (w < 0) {
    result = Format(msg::kMissingParam, KeywordName(k));
    return Code(B_VARNEK, E_MISSING_PARAM);
  }
  // 0 is refused, 1 means yes, and a higher match is taken as no.
  if (w == 0) return Code(B_VARNEK, E_NOT_ACCEPTED);
  const bool yes = w == 1;
  // These act in test mode too.
  return Request::Accept(2, [k, yes, &h](std::string&) {
    switch (k) {
      // Stored inverted: CLOSE YES gives keepWindow = false.
      case K_CLOSE: h.keepWindow = !yes; break;
      case K_IGNORE_SYNTAX_ERRORS: h.ignoreSyntaxErrors = yes; break;
      case K_TEST_MODE:
        h.testMode = yes;
        // Turning test mode off leaves keepWindow as it is.
        if (yes) h.keepWindow = true;
        break;
      default: h.echoCommands = yes; break;
    }
    return 0;
  });
}

}  // namespace rexx
