// Stored sample values <-> the memory form, the G.711 u-law codec and the block codecs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sample/file_error.h"
#include "sample/sample.h"
#include "sample/stream.h"

namespace sample {

std::int16_t UlawExpand(std::uint8_t u);
std::uint8_t UlawCompress(std::int16_t s);
// G.711 A-law, decoded only (no writer stores A-law).
std::int16_t AlawExpand(std::uint8_t a);

// One value, stored form -> memory. `stored` is the byte or the (already swapped) word.
std::int16_t ToMemory(std::int32_t style, std::int32_t size, std::uint32_t stored);
// Memory -> stored form (a byte or a word, native order).
std::uint32_t FromMemory(std::int32_t style, std::int32_t size, std::int16_t value);

// Bytes per stored value of an encoding that Read/Write values accept, 0 otherwise.
int BytesPerValue(std::int32_t style, std::int32_t size);

// Checks an encoding for reading: FE_OK, FE_DATA, FE_STYLE or FE_SIZE.
int CheckReadable(std::int32_t style, std::int32_t size);
int CheckWritable(std::int32_t style, std::int32_t size);

// Block conversions: n stored values at src to n memory values at dst, and back.
// bigEndian is the byte order of the stored words.
void DecodeBlock(const std::uint8_t* src, std::int16_t* dst, std::size_t n, std::int32_t style,
                 std::int32_t size, bool bigEndian);
void EncodeBlock(const std::int16_t* src, std::uint8_t* dst, std::size_t n, std::int32_t style,
                 std::int32_t size, bool bigEndian);

// Fills b.data (allocating count values) from the stream with b's style, size and byte
// order. Result: FE_OK, FE_HEADER (file ended early or a stop was requested; *read holds
// the values read), FE_DATA, FE_STYLE, FE_SIZE or FE_MEMORY (count is then 0).
int ReadValues(Stream& in, SampleBuffer& b, std::int32_t* read = nullptr);
// Writes the whole data block with b's style, size and byte order. Result FE_OK, FE_DATA,
// FE_STYLE or FE_SIZE; FE_HEADER when a stop was requested.
int WriteValues(Stream& out, const SampleBuffer& b);
// The same for a part of the data block (values first .. first+n-1).
int WriteValueRange(Stream& out, const SampleBuffer& b, std::size_t first, std::size_t n,
                    bool reportProgress);

// Format forcing: a writer that can store only some encodings saves the description,
// overwrites it for the write and restores it afterwards.
struct ForcedFormat {
  std::int32_t style, size, byteOrder, rate;
};
inline ForcedFormat SaveFormat(const SampleFormat& f) {
  return {f.style, f.size, f.byteOrder, f.rate};
}
inline void RestoreFormat(SampleFormat& f, const ForcedFormat& saved) {
  f.style = saved.style;
  f.size = static_cast<std::int16_t>(saved.size);
  f.byteOrder = saved.byteOrder;
  f.rate = saved.rate;
}

}  // namespace sample
