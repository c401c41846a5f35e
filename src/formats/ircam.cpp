// IRCAM sound files: a 1024-byte header with coded items, 16-bit values in either order.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "formats/capped_io.h"
#include "formats/codec.h"
#include "formats/filetypes.h"
#include "sample/convert.h"

namespace formats {

namespace {

constexpr std::uint32_t kMagic = 0x0001A364;
// The four bytes of kMagic in reverse, which is what a read in order 0 gives for a file of the
// other order.
constexpr std::uint32_t kMagicSwapped = 0x64A30100;
constexpr std::int64_t kHeader = 1024;
constexpr char kDefaultText[] = "IRCAM sound sample format";

// Copies the bit pattern, not the value: 0x3F800000 gives 1.0f. A cast would turn the number
// itself into a float.
float FloatOf(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

std::uint32_t BitsOf(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// ReadHeader must come before ReadData on the same object: it leaves the value count in announced_
// and the byte order in the sample's format, and ReadData relies on both when it walks the item
// list and reads the values.
class IrcamCodec : public ForcingCodec {
 public:
  bool Check(sample::Stream& in, LoadContext& ctx) override {
    // A separate object takes the check's header read, so announced_ here stays as it was.
    IrcamCodec probe;
    return CheckByReadingHeader(probe, in, ctx);
  }

  int ReadHeader(sample::Stream& in, sample::SampleStore& s, LoadContext&) override {
    auto& f = s.current.format;
    in.ClearEof();
    in.Seek(0);
    const std::uint32_t magic = in.ReadLong(0);
    std::int32_t order;
    if (magic == kMagic) {
      order = 0;
    } else if (magic == kMagicSwapped) {
      order = 1;
    } else {
      return FE_HEADER;
    }
    const float rate = FloatOf(in.ReadLong(order));
    const std::int32_t channels = static_cast<std::int32_t>(in.ReadLong(order));
    const std::int32_t packing = static_cast<std::int32_t>(in.ReadLong(order));
    if (in.Eof()) return FE_HEADER;
    // A rate that is no number or does not fit is a damaged header, not a value to convert.
    if (!std::isfinite(rate) || rate < 0.0f || rate >= 2147483648.0f) return FE_HEADER;
    // A rate below 1 would be cut to 0 by the conversion to an integer.
    if (channels <= 0 || channels > 4 || rate < 1.0f) return FE_HEADER;
    // The data length comes from the file size, not from a header field: a file of 5024 bytes has
    // 4000 bytes of data, which with packing 2 are 2000 values over all channels.
    const std::int64_t bytes = in.Size() - kHeader;
    if (bytes < 0) return FE_HEADER;
    f.byteOrder = order;
    f.rate = static_cast<std::int32_t>(rate);
    f.channels = static_cast<std::int16_t>(channels);
    f.style = sample::STYLE_SIGNED;
    if (packing == 2) {
      f.size = 16;
      announced_ = bytes / 2;
    } else if (packing == 4) {
      f.size = 32;
      announced_ = bytes / 4;
    } else {
      return FE_HEADER;
    }
    s.current.count =
        static_cast<std::int32_t>(std::min<std::int64_t>(announced_, std::numeric_limits<std::int32_t>::max()));
    return FE_OK;
  }

  int ReadData(sample::Stream& in, sample::SampleStore& s, LoadContext&) override {
    auto& b = s.current;
    const std::int32_t order = b.format.byteOrder;
    in.ClearEof();
    in.Seek(16);
    // The item list lives in the header; each item takes at least its own 4 bytes.
    while (in.Tell() + 4 <= kHeader) {
      const std::uint16_t code = in.ReadWord(order);
      const std::uint16_t size = in.ReadWord(order);
      if (in.Eof()) return FE_HEADER;
      if (code == 0) break;
      // The size counts the item's own 4 bytes, so a smaller one would make body negative.
      if (size < 4) return FE_HEADER;
      const std::int64_t body = size - 4;
      if (body > in.Remaining()) return FE_HEADER;
      if (code == 2) {
        std::vector<char> text(static_cast<std::size_t>(body));
        if (in.Read(text.data(), text.size()) != text.size()) return FE_HEADER;
        // A later text item replaces an earlier one.
        b.comment = nullptr;
        if (body > 0) {
          char* c = sample::CopyComment(text.data(), static_cast<std::int32_t>(body));
          b.comment = sample::Comment::Adopt(c, c ? static_cast<std::int32_t>(std::strlen(c)) : 0);
        }
      } else {
        in.Skip(body);
      }
    }
    // The list may stop well short of the data, so the position is set outright rather than
    // reached by reading.
    in.ClearEof();
    in.Seek(kHeader);
    b.count = 0;
    return capped::ReadValues(in, b, announced_);
  }

  // The rate is a 32-bit float: above 2^24 not every rate has its own value. A negative
  // rate would be written and then refused by the reader.
  bool CanHold(const sample::SampleBuffer& b) const override {
    // 16777217 becomes 16777216 as a float and is refused, while 16777218 passes. The comparison
    // is in 64 bits because 2147483647 rounds up to 2147483648, which 32 signed bits cannot hold.
    return b.format.rate >= 0 &&
           static_cast<std::int64_t>(static_cast<float>(b.format.rate)) == b.format.rate;
  }

  int WriteHeader(sample::Stream& out, sample::SampleStore& s, SaveContext&) override {
    auto& b = s.current;
    auto& f = b.format;
    // Kept before ApplyForcing alters the description. The order is read after it, so the header
    // is written in the forced byte order.
    saved_ = sample::SaveFormat(f);
    ApplyForcing(f, FT_SF);
    const std::int32_t order = f.byteOrder;
    out.WriteLong(kMagic, order);
    out.WriteLong(BitsOf(static_cast<float>(f.rate)), order);
    out.WriteLong(static_cast<std::uint32_t>(static_cast<std::int32_t>(f.channels)), order);
    out.WriteLong(2, order);
    const char* text = kDefaultText;
    std::size_t len = std::strlen(kDefaultText);
    if (b.comment.size() > 0) {
      text = b.comment;
      len = static_cast<std::size_t>(b.comment.size());
    }
    // 16 bytes of fields, 4 of item head, 1000 of text and 4 of end item make exactly 1024. A
    // longer text would make the unsigned subtraction for the zero padding wrap.
    len = std::min<std::size_t>(len, 1000);
    out.WriteWord(2, order);
    out.WriteWord(static_cast<std::uint16_t>(len + 4), order);
    out.Write(text, len);
    out.WriteWord(0, order);
    out.WriteWord(4, order);
    const std::size_t used = 16 + 4 + len + 4;
    const std::vector<char> zeros(static_cast<std::size_t>(kHeader) - used, 0);
    out.Write(zeros.data(), zeros.size());
    return FE_OK;
  }

  int WriteData(sample::Stream& out, sample::SampleStore& s, SaveContext&) override {
    const auto& b = s.current;
    return capped::WriteValues(out, b, 0, b.data ? b.count : 0);
  }

 private:
  std::int64_t announced_ = 0;
};

}  // namespace

std::unique_ptr<Codec> MakeIrcamCodec() { return std::make_unique<IrcamCodec>(); }

}  // namespace formats
