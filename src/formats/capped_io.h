// Value block I/O shared by the simpler formats: reads never allocate more than the rest
// of the file can fill, and long loops honour a stop request so a load can be aborted.
#pragma once
#include <cstdint>

#include "sample/sample.h"
#include "sample/stream.h"

namespace formats::capped {

// Reads `announced` values with b's style, size and byte order from the current position.
// Allocates at most the values the remaining bytes hold and sets b.count to that. Result:
// 0, 1 (the file holds fewer values than announced, or a stop was requested), 2, 3, 4 (the
// encoding cannot be read) or 5 (no memory, or more values than a sample can hold).
int ReadValues(sample::Stream& in, sample::SampleBuffer& b, std::int64_t announced);

// Writes values [first, first + n) with b's style, size and byte order. Result 0, 2, 3 or
// 4 (encoding), 1 when a stop was requested.
int WriteValues(sample::Stream& out, const sample::SampleBuffer& b, std::int64_t first,
                std::int64_t n);

}  // namespace formats::capped
