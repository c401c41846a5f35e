// Sample values for tests: a block of the program's own kind holding a copy of v.
#pragma once
#include <cstring>
#include <vector>

#include "sample/sample.h"

namespace testing_support {

inline sample::Values MakeValues(const std::vector<std::int16_t>& v) {
  sample::Values d = sample::Values::Allocate(v.size());
  if (!v.empty()) std::memcpy(d.Mutable(), v.data(), v.size() * 2);
  return d;
}

}  // namespace testing_support
