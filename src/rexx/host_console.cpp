// The host's side of the script's console: SAY, trace output and console reads through the
// exit, and the lines the host adds itself.
#include "rexx/host.h"

#define INCL_RXSYSEXIT
#include <rexxsaa.h>

#include "rexx/language.h"

namespace rexx {

void Host::Line(LineKind kind, const std::string& text) {
  if (kind == LineKind::Command && !echoCommands) return;
  if (kind == LineKind::Error) errorShown = true;
  if (Console* c = console_.load()) c->AddLine(kind, text);
}

void Host::Halted() { Line(LineKind::Error, kHaltedText); }

long Host::SioExit(long subfunction, const std::string& text, std::string* read) {
  switch (subfunction) {
    case RXSIOSAY: {
      if (scriptFailed && !ignoreSyntaxErrors) {
        Halted();
        return lastExit_;
      }
      Line(LineKind::Output, text);
      return lastExit_ = RXEXIT_HANDLED;
    }
    case RXSIOTRC: {
      Line(LineKind::Error, text);
      return lastExit_ = RXEXIT_HANDLED;
    }
    case RXSIOTRD: {
      std::string line;
      errorShown = false;
      if (Console* c = console_.load(); c && !Stopping()) c->ReadLine(line);
      errorShown = false;
      if (line.size() > kResultSize - 1) line.resize(kResultSize - 1);
      if (read) *read = line;
      return lastExit_ = RXEXIT_HANDLED;
    }
    default:
      return lastExit_ = RXEXIT_NOT_HANDLED;
  }
}

}  // namespace rexx
