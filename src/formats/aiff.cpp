// AIFF: FORM/AIFF with COMM and SSND, big-endian signed data, 80-bit extended rate.
#include <climits>
#include <cmath>
#include <cstring>

#include "formats/aiff.h"
#include "formats/capped_io.h"
#include "formats/codec.h"
#include "formats/filetypes.h"
#include "formats/riff.h"
#include "sample/convert.h"

namespace formats {

// Decodes sign, 15-bit exponent and 64-bit mantissa. For 44100 the bytes begin 40 0E AC 44: the
// exponent is 16398, hi is 0xAC440000, and scaling by 2^(16398 - 16383 - 31) = 2^-16 gives 0xAC44
// = 44100. Returns false, leaving rate untouched, when the value does not fit.
bool ExtendedToRate(const std::uint8_t b[10], std::int32_t& rate) {
  bool zero = true;
  for (int i = 0; i < 10; ++i) zero = zero && b[i] == 0;
  if (zero) {
    rate = 0;
    return true;
  }
  int exponent = ((b[0] & 0x7F) << 8) | b[1];
  if (exponent == 0x7FFF) return false;  // infinity has no rate
  std::uint32_t hi = (std::uint32_t(b[2]) << 24) | (std::uint32_t(b[3]) << 16) |
                     (std::uint32_t(b[4]) << 8) | b[5];
  std::uint32_t lo = (std::uint32_t(b[6]) << 24) | (std::uint32_t(b[7]) << 16) |
                     (std::uint32_t(b[8]) << 8) | b[9];
  double v = std::ldexp(double(hi), exponent - 16383 - 31) +
             std::ldexp(double(lo), exponent - 16383 - 63);
  if (b[0] & 0x80) v = -v;
  // Fractions are dropped toward zero, so 22254.5 becomes 22254.
  v = std::trunc(v);
  // Written as a negated range test so that the cast below never sees a value outside 32 bits,
  // which would be undefined.
  if (!(v >= double(INT32_MIN) && v <= double(INT32_MAX))) return false;
  rate = static_cast<std::int32_t>(v);
  return true;
}

// The inverse of ExtendedToRate for whole rates. 44100 has its top bit at 15, so the loop shifts
// 48 times, e ends at 15 and the exponent is 16398 (bytes 40 0E), followed by AC 44 and zeros.
void RateToExtended(std::int32_t rate, std::uint8_t b[10]) {
  std::memset(b, 0, 10);
  // Zero has no top bit, so the loop below would never end.
  if (rate == 0) return;
  // Widened before negating, because the negative of INT32_MIN does not fit in 32 bits.
  std::uint64_t m = rate < 0 ? std::uint64_t(-std::int64_t(rate)) : std::uint64_t(rate);
  int e = 63;
  while (!(m & (std::uint64_t(1) << 63))) {
    m <<= 1;
    --e;
  }
  int exponent = e + 16383;
  b[0] = static_cast<std::uint8_t>(((exponent >> 8) & 0x7F) | (rate < 0 ? 0x80 : 0));
  b[1] = static_cast<std::uint8_t>(exponent & 0xFF);
  for (int i = 0; i < 8; ++i) b[2 + i] = static_cast<std::uint8_t>(m >> (56 - 8 * i));
}

namespace {

bool Is(const char* id, const char* want) { return std::memcmp(id, want, 4) == 0; }

class AiffCodec : public ForcingCodec {
 public:
  bool Check(sample::Stream& in, LoadContext& ctx) override {
    // The header is read by a separate codec, so this object's announced_ is not changed by a
    // check.
    AiffCodec probe;
    return CheckByReadingHeader(probe, in, ctx);
  }

  int ReadHeader(sample::Stream& in, sample::SampleStore& s, LoadContext&) override {
    sample::SampleBuffer& b = s.current;
    const std::int32_t be = sample::BIG_ENDIAN_ORDER;
    ApplyForcing(b.format, FT_AIFF);
    in.Seek(0);
    in.ClearEof();
    char id[4];
    if (in.Read(id, 4) != 4 || !Is(id, "FORM")) return FE_HEADER;
    // The FORM size is read past and not used; the chunks are followed until SSND or the end of
    // the stream.
    in.ReadLong(be);
    if (in.Read(id, 4) != 4) return FE_HEADER;
    // AIFF-C: the same chunks; COMM also names the compression, of which we read the
    // uncompressed kinds: "NONE" (big endian) and "sowt" (little endian).
    const bool aifc = Is(id, "AIFC");
    if (!aifc && !Is(id, "AIFF")) return FE_HEADER;
    int bits = 0;
    std::uint32_t offset = 0, blockSize = 0;
    announced_ = 0;
    bool sound = false;
    while (in.Read(id, 4) == 4) {
      std::uint32_t size = in.ReadLong(be);
      if (Is(id, "COMM")) {
        // Plain COMM is exactly 18 bytes; AIFF-C adds at least the 4-byte compression kind, hence
        // 22.
        if (aifc ? size < 22 : size != 18) return FE_HEADER;
        b.format.channels = static_cast<std::int16_t>(in.ReadWord(be));
        // The frame count is skipped; the length comes from the SSND size instead.
        in.ReadLong(be);
        bits = static_cast<std::int16_t>(in.ReadWord(be));
        std::uint8_t ext[10];
        if (in.Read(ext, 10) != 10) return FE_HEADER;
        if (!ExtendedToRate(ext, b.format.rate)) return FE_HEADER;
        // Channels and rates the sample cannot have are a damaged header.
        if (b.format.channels < 1 || b.format.channels > 4 || b.format.rate < 1) return FE_HEADER;
        if (aifc) {
          char kind[4];
          if (in.Read(kind, 4) != 4) return FE_HEADER;
          if (Is(kind, "sowt")) b.format.byteOrder = sample::LITTLE_ENDIAN_ORDER;
          else if (!Is(kind, "NONE")) return FE_STYLE;
          // The compression's name follows as a padded Pascal string.
          const std::int64_t rest = std::int64_t(size) + (size & 1) - 22;
          if (in.Remaining() < rest) return FE_HEADER;
          in.Skip(rest);
        }
      } else if (Is(id, "SSND")) {
        offset = in.ReadLong(be);
        blockSize = in.ReadLong(be);
        const int bytesPerValue = bits == 8 ? 1 : bits == 16 ? 2 : 0;
        if (bytesPerValue == 0) return FE_HEADER;  // SSND before COMM, or odd bits
        // The chunk size also covers the two 4-byte fields just read and the offset gap. A size of
        // 20008 with offset 0 leaves 20000 bytes, or 10000 values of 16 bits.
        std::int64_t bytes = std::int64_t(size) - 8 - std::int64_t(offset);
        announced_ = bytes > 0 ? bytes / bytesPerValue : 0;
        sound = true;
        break;
      } else {
        // Chunks start at even positions, so a chunk of 5 bytes takes 6.
        std::int64_t skip = std::int64_t(size) + (size & 1);
        if (in.Eof() || in.Remaining() < skip) return FE_HEADER;
        in.Skip(skip);
      }
    }
    // The stream ended inside the SSND fields. Without an SSND chunk the end is the normal way out
    // of the loop, and the sample is empty.
    if (sound && in.Eof()) return FE_HEADER;
    in.ClearEof();
    if (blockSize != 0) return FE_HEADER;
    if (in.Remaining() < std::int64_t(offset)) return FE_HEADER;
    in.Skip(offset);
    if (bits == 8) b.format.size = sample::SIZE_BYTE;
    else if (bits == 16) b.format.size = sample::SIZE_WORD;
    else return FE_HEADER;
    b.format.style = sample::STYLE_SIGNED;
    // Counts values over all channels, not frames. A large 8-bit chunk can announce more than 32
    // bits signed can hold, so it is capped.
    b.count = static_cast<std::int32_t>(std::min<std::int64_t>(announced_, INT32_MAX));
    return FE_OK;
  }

  int ReadData(sample::Stream& in, sample::SampleStore& s, LoadContext&) override {
    return capped::ReadValues(in, s.current, announced_);
  }

  bool CanHold(const sample::SampleBuffer& b) const override {
    // Takes every value as two bytes plus a possible pad byte, so that the 32-bit FORM size cannot
    // overflow. The largest count accepted is 2147483624.
    return 46 + 2 * std::uint64_t(b.count) + 1 <= 0xFFFFFFFFull;
  }

  int WriteHeader(sample::Stream& out, sample::SampleStore& s, SaveContext&) override {
    sample::SampleBuffer& b = s.current;
    const std::int32_t be = sample::BIG_ENDIAN_ORDER;
    // Kept before ApplyForcing changes the format in the store.
    saved_ = sample::SaveFormat(b.format);
    ApplyForcing(b.format, FT_AIFF);
    std::uint32_t count = static_cast<std::uint32_t>(b.count);
    std::uint32_t dataBytes = count * (b.format.size == sample::SIZE_BYTE ? 1u : 2u);
    dataBytes_ = dataBytes;
    std::uint16_t bits = b.format.size == 8 ? 8 : b.format.size == 16 ? 16 : 0;
    std::uint32_t frames = b.format.channels > 0 ? count / std::uint32_t(b.format.channels) : 0;
    out.Write("FORM", 4);
    // 46 is the form type (4), the COMM chunk (8 + 18) and the SSND header with its two fields (8
    // + 8). 1000 values of 16 bits give 2046.
    out.WriteLong(46 + dataBytes + riff::Pad(dataBytes), be);
    out.Write("AIFFCOMM", 8);
    out.WriteLong(18, be);
    out.WriteWord(static_cast<std::uint16_t>(b.format.channels), be);
    out.WriteLong(frames, be);
    out.WriteWord(bits, be);
    std::uint8_t ext[10];
    RateToExtended(b.format.rate, ext);
    out.Write(ext, 10);
    out.Write("SSND", 4);
    // Unlike the FORM size, a chunk's own size leaves out the pad: three 8-bit values give 11 here
    // and 50 there.
    out.WriteLong(dataBytes + 8, be);
    out.WriteLong(0, be);
    out.WriteLong(0, be);
    return FE_OK;
  }

  // An odd SSND chunk (8-bit values, an odd count) ends with its pad byte.
  int WriteData(sample::Stream& out, sample::SampleStore& s, SaveContext& ctx) override {
    int rc = ForcingCodec::WriteData(out, s, ctx);
    // Uses the size stored by WriteHeader, which must have run first; after a failed write no pad
    // is added.
    if (rc == FE_OK) riff::WritePad(out, dataBytes_);
    return rc;
  }

 private:
  // Set by ReadHeader for ReadData, in values; kept in 64 bits because it can exceed the capped
  // count.
  std::int64_t announced_ = 0;
  std::uint32_t dataBytes_ = 0;
};

}  // namespace

std::unique_ptr<Codec> MakeAiffCodec() { return std::make_unique<AiffCodec>(); }

}  // namespace formats
