#include "effects/selection.h"

namespace effects {

Selection& CurrentSelection() {
  static Selection selection;
  return selection;
}

}  // namespace effects
