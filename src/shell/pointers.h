// Which progress pointer shows a percentage.
#pragma once
#include "ids.h"

namespace shell {

// A finished amount of work: the normal pointer.
constexpr int kPercentDone = 100;

// percent ÷ 10, truncated toward zero: above 9 the normal pointer, below 0 pointer 58,
// otherwise 48 + the tenth. So -9..9 give 48, 90..99 give 57, 100 and more normal.
inline int PointerIdFor(int percent) {
  int tenth = percent / 10;
  if (tenth > 9) return ids::PTR_NORMAL;
  if (tenth < 0) return ids::PTR_NEGATIVE;
  return ids::PTR_PROGRESS_FIRST + tenth;
}

// How full the hourglass of a pointer is, 0..1; negative for pointer 58 (no amount known).
inline double PointerFill(int id) {
  if (id >= ids::PTR_PROGRESS_FIRST && id <= ids::PTR_PROGRESS_LAST)
    return (id - ids::PTR_PROGRESS_FIRST + 0.5) / 10.0;
  return -1.0;
}

}  // namespace shell
