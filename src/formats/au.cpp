// Sun/NeXT .snd files, either byte order; u-law, 8-bit and 16-bit linear.
#include <cstring>

#include "formats/capped_io.h"
#include "formats/codec.h"
#include "formats/dispatch.h"
#include "sample/convert.h"
#include "settings/settings.h"

namespace formats {
namespace {

constexpr const char* kUlawQuestion =
    "The current data format is not ULAW.  The .AU file format supports this data type; "
    "however, some systems only support the ULAW format.\n\nForce this data to be saved in "
    "ULAW format?";

// The magic read as a little-endian long: 0 or 1 for its byte order, -1 when unknown.
int OrderOfMagic(std::uint32_t magic) {
  switch (magic) {
    case 0x646E732Eu:  // ".snd"
    case 0x0064732Eu:  // ".sd\0"
      return sample::BIG_ENDIAN_ORDER;
    case 0x2E736E64u:  // "dns."
    case 0x2E736400u:  // "\0ds."
      return sample::LITTLE_ENDIAN_ORDER;
    default: return -1;
  }
}

struct Header {
  std::int32_t order = 0;
  std::uint32_t headerSize = 0, dataSize = 0, encoding = 0, rate = 0, channels = 0;
};

// The data size of a file written where its length was not known (to a pipe).
constexpr std::uint32_t kUnknownSize = 0xFFFFFFFFu;
constexpr std::uint32_t kAlaw = 27;

bool ReadableEncoding(std::uint32_t e) { return (e >= 1 && e <= 3) || e == kAlaw; }

// Reads the 24 fixed bytes; false on an unknown magic or a short header size. The encoding
// is the reader's to judge: a file with the magic is an AU file whatever it holds.
bool ReadFixed(sample::Stream& in, Header& h) {
  h.order = OrderOfMagic(in.ReadLong(sample::LITTLE_ENDIAN_ORDER));
  if (h.order < 0) return false;
  h.headerSize = in.ReadLong(h.order);
  if (h.headerSize < 24) return false;
  h.dataSize = in.ReadLong(h.order);
  h.encoding = in.ReadLong(h.order);
  h.rate = in.ReadLong(h.order);
  h.channels = in.ReadLong(h.order);
  return !in.Eof();
}

class AuCodec : public ForcingCodec {
 public:
  bool Check(sample::Stream& in, LoadContext&) override {
    in.Seek(0);
    Header h;
    bool pass = ReadFixed(in, h) && in.Remaining() >= std::int64_t(h.headerSize) - 24;
    in.Seek(0);
    in.ClearEof();
    return pass;
  }

  int ReadHeader(sample::Stream& in, sample::SampleStore& s, LoadContext&) override {
    sample::SampleBuffer& b = s.current;
    in.Seek(0);
    Header h;
    if (!ReadFixed(in, h)) return FE_HEADER;
    // An AU file of an encoding we do not read (float, 24-bit...) is refused as such; it is
    // never taken for a headerless file.
    if (!ReadableEncoding(h.encoding)) return FE_STYLE;
    // A description no sample can have is a header fault, before any of it is taken.
    const std::uint32_t channels = h.channels & 0xFFFF;
    if (channels < 1 || channels > 4 || h.rate < 1 || h.rate > 0x7FFFFFFFu) return FE_HEADER;
    b.format.byteOrder = h.order;
    switch (h.encoding) {
      case 1: b.format.style = sample::STYLE_ULAW, b.format.size = sample::SIZE_WORD; break;
      case 2: b.format.style = sample::STYLE_SIGNED, b.format.size = sample::SIZE_BYTE; break;
      case kAlaw: b.format.style = sample::STYLE_ALAW, b.format.size = sample::SIZE_BYTE; break;
      default: b.format.style = sample::STYLE_SIGNED, b.format.size = sample::SIZE_WORD; break;
    }
    const int bytesPerValue = h.encoding == 3 ? 2 : 1;
    b.format.rate = static_cast<std::int32_t>(h.rate);
    b.format.channels = static_cast<std::int16_t>(channels);
    std::int64_t length = std::int64_t(h.headerSize) - 24;
    int rc = length > 0 ? ReadCommentBytes(in, b, length) : FE_OK;
    // An unknown size (or 0 with values after the header, as pipe writers leave it) runs
    // to the end of the file.
    const bool unknown = h.dataSize == kUnknownSize || (h.dataSize == 0 && in.Remaining() > 0);
    announced_ = unknown ? std::max<std::int64_t>(in.Remaining(), 0) / bytesPerValue
                         : h.dataSize / bytesPerValue;
    b.count = static_cast<std::int32_t>(std::min<std::int64_t>(announced_, INT32_MAX));
    return rc;
  }

  int ReadData(sample::Stream& in, sample::SampleStore& s, LoadContext&) override {
    return capped::ReadValues(in, s.current, announced_);
  }

  int WriteHeader(sample::Stream& out, sample::SampleStore& s, SaveContext&) override {
    sample::SampleFormat& f = s.current.format;
    auto toUlaw = [&f] {
      f.style = sample::STYLE_ULAW;
      f.size = sample::SIZE_BYTE;
    };
    const settings::Settings& set = settings::Global();
    if (set.TestFlag(settings::SF_AU_ULAW_FORCE)) {
      toUlaw();
    } else if (f.style == sample::STYLE_SIGNED && set.TestFlag(settings::SF_AU_ULAW_UNDECIDED)) {
      if (QuestionBox(kUlawQuestion, "SAVE .AU")) toUlaw();
    }
    std::uint32_t encoding, bytes;
    if (f.style == sample::STYLE_ULAW && f.size == sample::SIZE_BYTE) {
      encoding = 1, bytes = 1;
    } else if (f.style == sample::STYLE_SIGNED && f.size == sample::SIZE_BYTE) {
      encoding = 2, bytes = 1;
    } else if (f.style == sample::STYLE_SIGNED && f.size == sample::SIZE_WORD) {
      encoding = 3, bytes = 2;
    } else {
      toUlaw();
      encoding = 1, bytes = 1;
    }
    saved_ = sample::SaveFormat(f);
    f.byteOrder = sample::BIG_ENDIAN_ORDER;

    const sample::SampleBuffer& b = s.current;
    std::uint32_t commentLength = static_cast<std::uint32_t>(b.comment.size());
    out.WriteLong(0x2E736E64u, sample::BIG_ENDIAN_ORDER);
    out.WriteLong(24 + commentLength, sample::BIG_ENDIAN_ORDER);
    out.WriteLong(static_cast<std::uint32_t>(b.count) * bytes, sample::BIG_ENDIAN_ORDER);
    out.WriteLong(encoding, sample::BIG_ENDIAN_ORDER);
    out.WriteLong(static_cast<std::uint32_t>(f.rate), sample::BIG_ENDIAN_ORDER);
    out.WriteLong(static_cast<std::uint32_t>(f.channels), sample::BIG_ENDIAN_ORDER);
    if (commentLength) out.Write(b.comment, commentLength);
    return FE_OK;
  }

 private:
  std::int64_t announced_ = 0;
};

}  // namespace

std::unique_ptr<Codec> MakeAuCodec() { return std::make_unique<AuCodec>(); }

}  // namespace formats
