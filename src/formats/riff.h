// What RIFF and IFF readers and writers share: the pad byte after a chunk of odd size, and
// the comment as a WAVE LIST chunk carries it.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "sample/sample.h"
#include "sample/stream.h"

namespace formats::riff {

// Where the chunk after one of `length` bytes from `body` begins. Standard files pad an odd
// chunk with one byte; this program's older files did not. The next chunk's id tells: when
// a known id stands right at the end, there is no pad.
std::int64_t NextChunk(sample::Stream& in, std::int64_t body, std::uint32_t length);
// The pad after a chunk of odd length (counted in the container's size, not the chunk's).
inline std::uint32_t Pad(std::uint64_t length) { return static_cast<std::uint32_t>(length & 1); }
inline void WritePad(sample::Stream& out, std::uint64_t length) {
  if (length & 1) out.WriteByte(0);
}

// The LIST chunk body that holds b's comment; empty for none. A comment read from a WAVE
// file gives back that file's bytes; text that is itself a list body is kept as it is;
// other text becomes an INFO list with one ICMT item (NUL-terminated, padded), which the
// reader turns back into the text.
std::string ListBodyOf(const sample::SampleBuffer& b);
// The comment as an INFO list other programs read: a body that is an INFO list stays as it
// is, any other text becomes one ICMT item. Empty for none.
std::string InfoListOf(const sample::Comment& c);
// The text another format's comment tag takes: a comment kept as an INFO list gives its
// ICMT item (else its INAM item, else nothing); any other comment gives its text.
std::string CommentTextOf(const sample::Comment& c);
// Reads a LIST body of `length` bytes at the stream's position as b's comment. A list of
// another kind than INFO (cue labels and the like) is read past and leaves the comment as
// it was. 0, 1 when the stream does not hold it, 5 when there is no memory.
int ReadListComment(sample::Stream& in, sample::SampleBuffer& b, std::uint32_t length);

}  // namespace formats::riff
