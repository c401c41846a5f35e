// The fade and balance curves.
#include "effects/engine.h"

namespace effects {

float CurveValue(int method, int direction, std::int64_t k, std::int64_t L) {
  const double u = static_cast<double>(k) / static_cast<double>(L);
  const double v = static_cast<double>(L - k) / static_cast<double>(L);
  const bool in = direction == DIRECTION_IN;
  double a;
  switch (method) {
    case METHOD_LINE: a = in ? u : v; break;
    // With k = 25 and L = 100 going in, v is 0.75, so this gives 0.4375 where the line gives 0.25
    // and METHOD_FAST 0.0625.
    case METHOD_SLOW: a = in ? 1.0 - v * v : 1.0 - u * u; break;
    case METHOD_FAST: a = in ? u * u : v * v; break;
    // METHOD_STEP comes here too and stays at full level.
    default: a = 1.0; break;
  }
  return static_cast<float>(a);
}

}  // namespace effects
