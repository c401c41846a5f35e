#include "shell/winbase/hooks.h"

namespace shell {

Holders& Windows() {
  static Holders h;
  return h;
}

WindowHooks& Hooks() {
  static WindowHooks h;
  return h;
}

}  // namespace shell
