// The compile-time id check: a space with a number used twice, or runs that overlap, fails.
// Checked while this file compiles.
#include "ids.h"

namespace {

constexpr ids::Run kTwice[] = {ids::CMD_HELP, ids::CMD_ABOUT, 5130};
constexpr ids::Run kRunOverlapsId[] = {{ids::CMD_SAVE_BUTTON_DOWN, ids::CMD_EDIT_BUTTON_UP},
                                       ids::CMD_TOOLS_BUTTON_DOWN};
constexpr ids::Run kRunsOverlapAtTheEdge[] = {{48, 57}, {57, 60}};
constexpr ids::Run kBackwardsRun[] = {{58, 48}};
constexpr ids::Run kAdjacentRuns[] = {{48, 57}, 58, {59, 63}, 1};

static_assert(!ids::Disjoint(kTwice));
static_assert(!ids::Disjoint(kRunOverlapsId));
static_assert(!ids::Disjoint(kRunsOverlapAtTheEdge));
static_assert(!ids::Disjoint(kBackwardsRun));
static_assert(ids::Disjoint(kAdjacentRuns));
static_assert(!ids::AllAtLeast(kAdjacentRuns, 2));
static_assert(ids::AllAtLeast(kAdjacentRuns, 1));

}  // namespace
