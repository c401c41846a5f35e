/*
 * Converts stored sample values to and from signed 16-bit memory values and moves sample blocks
 * between a stream and memory. ReadValues checks the encoding, trims the count to what the stream
 * still holds, allocates, then alternates Read and DecodeBlock; WriteValueRange goes the other way
 * through EncodeBlock. The u-law and A-law work is done by lookup tables. Both loops ask for a
 * stop before each piece, so a stopped transfer ends between pieces.
 */
#include "sample/convert.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "os/thread.h"
#include "process/process.h"

namespace sample {
namespace {

// A u-law byte is stored complemented: a sign, three bits of shift, four bits of step. Code 0xCE
// becomes 0x31, so (1 << 3) + 132 = 140, shifted by 3 is 1120, and less the bias of 132 gives 988.
constexpr std::array<std::int16_t, 256> MakeUlawTable() {
  std::array<std::int16_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int u = ~i & 0xFF;
    int v = ((u & 0x0F) << 3) + 0x84;
    v <<= (u & 0x70) >> 4;
    t[i] = static_cast<std::int16_t>((u & 0x80) ? 0x84 - v : v - 0x84);
  }
  return t;
}
constexpr auto kUlawExpand = MakeUlawTable();

constexpr std::array<std::int16_t, 256> MakeAlawTable() {
  std::array<std::int16_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int a = i ^ 0x55;
    int mantissa = (a & 0x0F) << 4;
    int segment = (a & 0x70) >> 4;
    // Segment 0 has no implied leading bit and no shift; the 8 puts the value in the middle of its
    // step. Segment 2 with low bits 3 gives (48 + 264) << 1 = 624.
    int v = segment == 0 ? mantissa + 8 : (mantissa + 0x108) << (segment - 1);
    t[i] = static_cast<std::int16_t>((a & 0x80) ? v : -v);
  }
  return t;
}
constexpr auto kAlawExpand = MakeAlawTable();

constexpr std::array<std::uint8_t, 256> MakeExponentTable() {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int e = 0;
    // The number of shifts down to 1 is the position of the highest set bit; 0 and 1 both give 0.
    for (int v = i; v > 1; v >>= 1) ++e;
    t[i] = static_cast<std::uint8_t>(e);
  }
  return t;
}
constexpr auto kExponent = MakeExponentTable();

// Values per block of Read/Write values: large enough for a tight loop, small enough to
// stay in cache, and at least the stream's buffer, so blocks pass it by.
constexpr std::size_t kBlock = 65536;
// Words read straight into the sample block go in larger pieces: the file's bytes land in
// the block with no copy on the way (the conversion then runs in place).
constexpr std::size_t kDirectBlock = std::size_t{1} << 20;

}  // namespace

std::int16_t UlawExpand(std::uint8_t u) { return kUlawExpand[u]; }

std::uint8_t UlawCompress(std::int16_t s) {
  int sign = s < 0 ? 0x80 : 0;
  std::int32_t mag = s < 0 ? -static_cast<std::int32_t>(s) : s;
  // The clip keeps mag + 132 within 32767, so the table index stays below 256. For 1000, mag is
  // 1132, exponent 3, mantissa 1 and the code 0xCE, which expands to 988.
  if (mag > 32635) mag = 32635;
  mag += 0x84;
  int exponent = kExponent[(mag >> 7) & 0xFF];
  int mantissa = (mag >> (exponent + 3)) & 0x0F;
  auto code = static_cast<std::uint8_t>(~(sign | (exponent << 4) | mantissa));
  // Values of -31612 and below would encode as 0; they get 2 instead, so no output byte is zero.
  return code == 0 ? 0x02 : code;
}

std::int16_t ToMemory(std::int32_t style, std::int32_t size, std::uint32_t stored) {
  if (style == STYLE_ULAW) return kUlawExpand[stored & 0xFF];
  if (size == 8) {
    // The byte fills the high half of the word: 200 gives (200 - 128) * 256 = 18432.
    if (style == STYLE_UNSIGNED) return static_cast<std::int16_t>((static_cast<int>(stored & 0xFF) - 128) * 256);
    return static_cast<std::int16_t>(static_cast<std::int8_t>(stored & 0xFF) * 256);
  }
  if (style == STYLE_UNSIGNED) return static_cast<std::int16_t>(static_cast<int>(stored & 0xFFFF) - 32768);
  return static_cast<std::int16_t>(stored & 0xFFFF);
}

std::uint32_t FromMemory(std::int32_t style, std::int32_t size, std::int16_t v) {
  if (style == STYLE_ULAW) return UlawCompress(v);
  if (size == 8) {
    int hi = v >> 8;  // arithmetic: toward minus infinity
    // 18432 to 18687 all give hi = 72 and so the unsigned byte 200: the low byte is dropped, not
    // rounded.
    return static_cast<std::uint8_t>(style == STYLE_UNSIGNED ? hi - 128 : hi);
  }
  // Flipping the top bit adds 32768 modulo 65536: -32768 becomes 0 and 0 becomes 0x8000.
  if (style == STYLE_UNSIGNED) return static_cast<std::uint16_t>(v) ^ 0x8000u;
  return static_cast<std::uint16_t>(v);
}

int CheckReadable(std::int32_t style, std::int32_t size) {
  if (size == 8)
    return (style == STYLE_UNSIGNED || style == STYLE_SIGNED || style == STYLE_ULAW) ? FE_OK
                                                                                     : FE_DATA;
  if (size == 16) {
    // u-law passes at size 16 too, because it is read as one byte a value whatever the size says;
    // BytesPerValue keeps the same rule.
    if (style == STYLE_UNSIGNED || style == STYLE_SIGNED || style == STYLE_ULAW) return FE_OK;
    return style == STYLE_ALAW ? FE_DATA : FE_STYLE;
  }
  return size == 32 ? FE_DATA : FE_SIZE;
}

int CheckWritable(std::int32_t style, std::int32_t size) {
  if (size == 8)
    return (style == STYLE_UNSIGNED || style == STYLE_SIGNED || style == STYLE_ULAW) ? FE_OK
                                                                                     : FE_DATA;
  if (size == 16) {
    // u-law at size 16 is refused for writing, which lets WriteValueRange take the bytes per value
    // from the size alone.
    if (style == STYLE_UNSIGNED || style == STYLE_SIGNED) return FE_OK;
    return (style == STYLE_ULAW || style == STYLE_ALAW) ? FE_DATA : FE_STYLE;
  }
  return size == 32 ? FE_DATA : FE_SIZE;
}

int BytesPerValue(std::int32_t style, std::int32_t size) {
  if (CheckReadable(style, size) != FE_OK) return 0;
  return (size == 16 && style != STYLE_ULAW) ? 2 : 1;
}

// The loops below are written so the compiler can vectorise them: one table lookup or one
// shift/xor per value, no branches inside.
void DecodeBlock(const std::uint8_t* src, std::int16_t* dst, std::size_t n, std::int32_t style,
                 std::int32_t size, bool bigEndian) {
  if (style == STYLE_ULAW) {
    for (std::size_t i = 0; i < n; ++i) dst[i] = kUlawExpand[src[i]];
  } else if (style == STYLE_ALAW) {
    // CheckReadable refuses A-law, so ReadValues never gets here; only a direct call of
    // DecodeBlock does.
    for (std::size_t i = 0; i < n; ++i) dst[i] = kAlawExpand[src[i]];
  } else if (size == 8) {
    const std::uint8_t bias = style == STYLE_UNSIGNED ? 0x80 : 0;
    auto* out = reinterpret_cast<std::uint16_t*>(dst);
    for (std::size_t i = 0; i < n; ++i)
      out[i] = static_cast<std::uint16_t>(static_cast<std::uint8_t>(src[i] ^ bias) << 8);
  } else {
    const std::uint16_t flip = style == STYLE_UNSIGNED ? 0x8000 : 0;
    auto* out = reinterpret_cast<std::uint16_t*>(dst);
    // src may be dst itself, as in ReadValues. memcpy must not be given overlapping ranges, so the
    // copy is skipped then.
    if (static_cast<const void*>(out) != src) std::memcpy(out, src, n * 2);
    // The swap comes before the flip, since the sign bit is at 0x8000 only in native order.
    if (bigEndian) {
      for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint16_t>(__builtin_bswap16(out[i]) ^ flip);
    } else if (flip) {
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint16_t>(out[i] ^ flip);
    }
  }
}

// Compression of every 16-bit value, built once: a lookup beats the bit search per value.
static const std::uint8_t* UlawCompressTable() {
  // A static local is initialised once even when several threads arrive together. The index is the
  // value's unsigned form, so -1 sits at 65535.
  static const std::vector<std::uint8_t> table = [] {
    std::vector<std::uint8_t> t(65536);
    for (int v = -32768; v <= 32767; ++v)
      t[static_cast<std::uint16_t>(v)] = UlawCompress(static_cast<std::int16_t>(v));
    return t;
  }();
  return table.data();
}

void EncodeBlock(const std::int16_t* src, std::uint8_t* dst, std::size_t n, std::int32_t style,
                 std::int32_t size, bool bigEndian) {
  if (style == STYLE_ULAW) {
    const std::uint8_t* table = UlawCompressTable();
    for (std::size_t i = 0; i < n; ++i) dst[i] = table[static_cast<std::uint16_t>(src[i])];
  } else if (size == 8) {
    const std::uint8_t bias = style == STYLE_UNSIGNED ? 0x80 : 0;
    const auto* in = reinterpret_cast<const std::uint16_t*>(src);
    for (std::size_t i = 0; i < n; ++i)
      dst[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(in[i] >> 8) ^ bias);
  } else {
    const std::uint16_t flip = style == STYLE_UNSIGNED ? 0x8000 : 0;
    const auto* in = reinterpret_cast<const std::uint16_t*>(src);
    if (!bigEndian && !flip) {
      std::memcpy(dst, in, n * 2);
      return;
    }
    for (std::size_t i = 0; i < n; ++i) {
      // Flipped in native order first, then swapped: 0 as a big-endian unsigned word goes to
      // 0x8000, then 0x0080.
      std::uint16_t w = static_cast<std::uint16_t>(in[i] ^ flip);
      if (bigEndian) w = __builtin_bswap16(w);
      std::memcpy(dst + 2 * i, &w, 2);
    }
  }
}

int ReadValues(Stream& in, SampleBuffer& b, std::int32_t* read) {
  if (read) *read = 0;
  const std::int32_t style = b.format.style, size = b.format.size;
  const int check = CheckReadable(style, size);
  // An encoding that cannot be read still allocates first, so that a failed allocation
  // is reported before the encoding; one byte a value bounds every encoding.
  const int bpv = check == FE_OK ? BytesPerValue(style, size) : 1;
  // AllocateData refuses a negative count, which would be reported as FE_MEMORY; as 0 it reads as
  // an empty sample.
  if (b.count < 0) b.count = 0;

  // Never trust an announced count beyond what the file can still supply.
  std::int64_t available = std::max<std::int64_t>(0, in.Remaining()) / bpv;
  // With 1000 words announced and 1500 bytes left, count becomes 750; those values are read and
  // the result is FE_HEADER.
  bool shortFile = b.count > available;
  if (shortFile) b.count = static_cast<std::int32_t>(available);
  // This also fails when b already holds a block, so b must come in without one.
  if (AllocateData(b) != 0) {
    b.count = 0;
    return FE_MEMORY;
  }
  if (check != FE_OK) return check;

  std::int16_t* data = b.data.Mutable();
  const bool big = b.format.byteOrder != 0;
  const std::size_t total = static_cast<std::size_t>(b.count);
  std::vector<std::uint8_t> raw(bpv == 1 ? std::min(total, kBlock) : 0);
  process::ProgressTicker progress(static_cast<std::int64_t>(total));
  progress.Update(0);
  std::size_t done = 0;
  while (done < total) {
    if (os::StopRequested()) {
      if (read) *read = static_cast<std::int32_t>(done);
      return FE_HEADER;
    }
    std::size_t n = std::min(bpv == 2 ? kDirectBlock : kBlock, total - done);
    // The piece ends no later than the next progress mark, so the Update below can fall exactly on
    // it. The mark has to lie beyond done, or the piece would be empty and the loop would not
    // advance.
    n = std::min(n, static_cast<std::size_t>(progress.NextTenth(static_cast<std::int64_t>(done))) - done);
    std::size_t got;
    if (bpv == 2) {
      // Words are read straight into the block and converted in place.
      auto* bytes = reinterpret_cast<std::uint8_t*>(data + done);
      const std::size_t r = in.Read(bytes, n * 2);
      // For r = 7, got is 3 and the odd byte lies in slot 3. An odd r is less than n * 2, so got
      // is less than n and the slot cleared below is still inside the block.
      got = r / 2;
      DecodeBlock(bytes, data + done, got, style, size, big);
      // Half a word at the end of the file is no value: that slot stays 0 like the rest.
      if (r % 2) data[done + got] = 0;
    } else {
      got = in.Read(raw.data(), n);
      DecodeBlock(raw.data(), data + done, got, style, size, big);
    }
    done += got;
    if (got < n) {
      shortFile = true;
      break;
    }
    progress.Update(static_cast<std::int64_t>(done));
  }
  if (read) *read = static_cast<std::int32_t>(done);
  progress.Finish();
  return shortFile ? FE_HEADER : FE_OK;
}

int WriteValueRange(Stream& out, const SampleBuffer& b, std::size_t first, std::size_t n,
                    bool reportProgress) {
  const std::int32_t style = b.format.style, size = b.format.size;
  int check = CheckWritable(style, size);
  if (check != FE_OK) return check;
  // Without a block nothing is written and the result is FE_OK. With one, the caller keeps first +
  // n within b.count.
  if (!b.data) n = 0;
  const int bpv = size == 16 ? 2 : 1;
  const bool big = b.format.byteOrder != 0;
  // Signed words in the machine's order are the block's own bytes: written from it.
  const bool asStored = size == 16 && style == STYLE_SIGNED && !big;
  std::vector<std::uint8_t> raw(asStored ? 0 : std::min(n, kBlock) * bpv);
  process::ProgressTicker progress(static_cast<std::int64_t>(n));
  if (reportProgress) progress.Update(0);
  for (std::size_t done = 0; done < n;) {
    // Pieces written before the stop stay in the stream.
    if (os::StopRequested()) return FE_HEADER;
    std::size_t k = std::min(kBlock, n - done);
    if (reportProgress)
      k = std::min(k, static_cast<std::size_t>(progress.NextTenth(static_cast<std::int64_t>(done))) - done);
    if (asStored) {
      out.Write(b.data + first + done, k * 2);
    } else {
      EncodeBlock(b.data + first + done, raw.data(), k, style, size, big);
      out.Write(raw.data(), k * bpv);
    }
    done += k;
    if (reportProgress) progress.Update(static_cast<std::int64_t>(done));
  }
  if (reportProgress) progress.Finish();
  return FE_OK;
}

int WriteValues(Stream& out, const SampleBuffer& b) {
  return WriteValueRange(out, b, 0, b.data ? static_cast<std::size_t>(b.count) : 0, true);
}

}  // namespace sample
