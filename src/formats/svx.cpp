// IFF 8SVX: signed bytes stored channel after channel, comment in NAME.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "formats/codec.h"
#include "formats/filetypes.h"
#include "formats/dispatch.h"
#include "formats/riff.h"
#include "os/thread.h"
#include "sample/convert.h"
#include "process/process.h"

namespace formats {
namespace {

bool Is(const char* id, const char* want) { return std::memcmp(id, want, 4) == 0; }

constexpr char kAnnotation[] = "Varnek " VARNEK_VERSION;

class SvxCodec : public ForcingCodec {
 public:
  bool Check(sample::Stream& in, LoadContext& ctx) override {
    // The header is read into a separate instance, so a check leaves this codec's announced_
    // alone.
    SvxCodec probe;
    return CheckByReadingHeader(probe, in, ctx);
  }

  int ReadHeader(sample::Stream& in, sample::SampleStore& s, LoadContext&) override {
    sample::SampleBuffer& b = s.current;
    const std::int32_t be = sample::BIG_ENDIAN_ORDER;
    // Rate 0 stands for "no VHDR seen" and is refused after the loop; one channel stays when there
    // is no CHAN.
    b.format.rate = 0;
    b.format.channels = 1;
    b.format.byteOrder = be;
    in.Seek(0);
    in.ClearEof();
    char id[4];
    if (in.Read(id, 4) != 4 || !Is(id, "FORM")) return FE_HEADER;
    in.ReadLong(be);
    if (in.Read(id, 4) != 4 || !Is(id, "8SVX")) return FE_HEADER;
    std::int64_t count = 0;
    while (in.Read(id, 4) == 4) {
      std::uint32_t size = in.ReadLong(be);
      // Chunk bodies are padded to even length, so a size of 5 takes up 6 bytes. The sum is 64-bit
      // because the largest odd size plus one would wrap to 0 in 32 bits.
      std::int64_t even = std::int64_t(size) + (size & 1);
      if (Is(id, "BODY")) {
        // Stopping here leaves the stream at the first sound byte, where ReadData goes on. Chunks
        // after BODY are therefore not looked at, and VHDR has to come before it.
        count = size;
        break;
      } else if (Is(id, "VHDR")) {
        if (size != 20) return FE_HEADER;
        in.ReadLong(be), in.ReadLong(be), in.ReadLong(be);
        b.format.rate = in.ReadWord(be);
        in.ReadByte();
        std::uint8_t compression = in.ReadByte();
        in.ReadLong(be);
        if (compression != 0) return FE_HEADER;
      } else if (Is(id, "NAME")) {
        if (int rc = ReadCommentBytes(in, b, even)) return rc;
      } else if (Is(id, "CHAN")) {
        if (size != 4) return FE_HEADER;
        std::uint32_t mask = in.ReadLong(be);
        // The channel count is the number of bits set among the lowest four: mask 6 gives 2, mask
        // 15 gives 4, and an empty mask falls back to mono.
        int n = ((mask & 1) != 0) + ((mask & 2) != 0) + ((mask & 4) != 0) + ((mask & 8) != 0);
        b.format.channels = static_cast<std::int16_t>(n ? n : 1);
      } else {
        // A size that runs past the end skips only to the end; the next id then reads short and
        // ends the loop with count still 0.
        in.Skip(std::min(even, std::max<std::int64_t>(in.Remaining(), 0)));
      }
    }
    if (in.Eof() || in.Remaining() <= 0 || b.format.rate == 0 || count == 0) return FE_HEADER;
    announced_ = count;
    b.count = static_cast<std::int32_t>(std::min<std::int64_t>(count, INT32_MAX));
    b.format.style = sample::STYLE_SIGNED;
    b.format.size = sample::SIZE_BYTE;
    return FE_OK;
  }

  int ReadData(sample::Stream& in, sample::SampleStore& s, LoadContext&) override {
    sample::SampleBuffer& b = s.current;
    const std::int64_t channels = b.format.channels;
    if (b.count == 0 || channels <= 0) return FE_HEADER;
    // Frames per channel as the file lays them out. It comes from the announced size even when the
    // file is short, since that size decides where each channel's run of bytes starts.
    const std::int64_t frames = std::min<std::int64_t>(announced_, INT32_MAX) / channels;
    // The block holds only what the body can fill, in whole frames when it is short.
    std::int32_t count;
    bool shortFile = CapCount(in, announced_, 1, count);
    if (shortFile) count = static_cast<std::int32_t>(count / channels * channels);
    b.count = count;
    if (count > 0 && sample::AllocateData(b) != 0) return FE_MEMORY;
    // Frames the block in memory has room for, which may be fewer than the file announces. With 8
    // bytes announced for 2 channels and a count cut to 6, frames is 4 and kept is 3: the fourth
    // byte of channel 0 is read but not stored, so that channel 1 starts at the right byte.
    const std::int64_t kept = count / channels;
    std::int16_t* data = b.data.Mutable();
    process::ProgressTicker progress(frames * channels);
    std::vector<std::uint8_t> block(65536);
    std::int64_t done = 0;
    for (std::int64_t c = 0; c < channels; ++c) {
      for (std::int64_t f = 0; f < frames;) {
        std::size_t want = std::size_t(std::min<std::int64_t>(frames - f, 65536));
        std::size_t got = in.Read(block.data(), want);
        // Interleaves: frame k of channel c goes to k * channels + c. The byte is taken as signed
        // and scaled to 16 bits, so 0x80 becomes -32768 and 0xFF becomes -256.
        for (std::size_t i = 0; i < got && f + std::int64_t(i) < kept; ++i)
          data[(f + std::int64_t(i)) * channels + c] =
              static_cast<std::int16_t>(static_cast<std::int8_t>(block[i]) * 256);
        f += std::int64_t(got);
        done += std::int64_t(got);
        progress.Update(done);
        if (got < want || os::StopRequested()) {
          process::ReportProgress(process::ProgressMode::Post, 1, 1);
          return FE_HEADER;
        }
      }
    }
    process::ReportProgress(process::ProgressMode::Post, 100, 100);
    // A body that lacks only part of a last frame can get through the loop without a short read,
    // so the flag is still needed to report it.
    return shortFile ? FE_HEADER : FE_OK;
  }

  // The rate field is 16 bits unsigned; the channel mask names at most four channels.
  bool CanHold(const sample::SampleBuffer& b) const override {
    return b.format.rate >= 1 && b.format.rate <= 65535 && b.format.channels >= 1 &&
           b.format.channels <= 4;
  }

  int WriteHeader(sample::Stream& out, sample::SampleStore& s, SaveContext&) override {
    sample::SampleBuffer& b = s.current;
    const std::int32_t be = sample::BIG_ENDIAN_ORDER;
    // Must come before ApplyForcing, which changes the format this keeps.
    saved_ = sample::SaveFormat(b.format);
    ApplyForcing(b.format, FT_IFF);
    const std::uint32_t count = b.data ? static_cast<std::uint32_t>(b.count) : 0;
    const std::uint32_t l = static_cast<std::uint32_t>(b.comment.size());
    // The 72 is 4 for "8SVX", 28 for VHDR, 20 for ANNO, 12 for CHAN and 8 for the BODY header. A
    // 5-character comment adds 8 + 5 + 1 = 14. A change to any chunk written below has to be
    // matched here.
    std::uint32_t form = 72 + count + riff::Pad(count) + (l ? 8 + l + (l & 1) : 0);
    out.Write("FORM", 4);
    out.WriteLong(form, be);
    out.Write("8SVXVHDR", 8);
    out.WriteLong(20, be);
    out.WriteLong(count, be);
    out.WriteLong(0, be);
    out.WriteLong(0, be);
    out.WriteWord(static_cast<std::uint16_t>(b.format.rate), be);
    out.WriteByte(1);
    out.WriteByte(0);
    out.WriteLong(65536, be);
    out.Write("ANNO", 4);
    // This length and the total above hold only while kAnnotation, with its terminating zero, is
    // exactly 12 bytes.
    out.WriteLong(12, be);
    out.Write(kAnnotation, sizeof kAnnotation);
    if (l) {
      out.Write("NAME", 4);
      // The announced size includes the pad byte, unlike BODY's, so a 5-character comment is
      // stored as 6 bytes ending in zero.
      out.WriteLong(l + (l & 1), be);
      out.Write(b.comment, l);
      if (l & 1) out.WriteByte(0);
    }
    out.Write("CHAN", 4);
    out.WriteLong(4, be);
    // ReadHeader counts bits, so each mask needs as many set as there are channels: 2 for mono,
    // then 6, 7 and 15.
    std::uint32_t mask = 2;
    switch (b.format.channels) {
      case 2: mask = 6; break;
      case 3: mask = 7; break;
      case 4: mask = 15; break;
      default: break;
    }
    out.WriteLong(mask, be);
    return FE_OK;
  }

  int WriteData(sample::Stream& out, sample::SampleStore& s, SaveContext&) override {
    const sample::SampleBuffer& b = s.current;
    // Has to be the same count WriteHeader used, since the FORM and VHDR sizes already written
    // depend on it.
    const std::uint32_t count = b.data ? static_cast<std::uint32_t>(b.count) : 0;
    out.Write("BODY", 4);
    out.WriteLong(count, sample::BIG_ENDIAN_ORDER);
    const std::int64_t channels = b.format.channels > 0 ? b.format.channels : 1;
    const std::int64_t frames = count / channels;
    process::ProgressTicker progress(count);
    std::vector<std::uint8_t> block(65536);
    std::int64_t done = 0;
    for (std::int64_t c = 0; c < channels; ++c) {
      for (std::int64_t f = 0; f < frames;) {
        std::int64_t n = std::min<std::int64_t>(frames - f, 65536);
        // Gathers one channel's values from the interleaved data and keeps the high byte of each:
        // -256 is written as 0xFF, which ReadData turns back into -256, while the low 8 bits are
        // lost.
        for (std::int64_t i = 0; i < n; ++i)
          block[std::size_t(i)] = static_cast<std::uint8_t>(b.data[(f + i) * channels + c] >> 8);
        out.Write(block.data(), std::size_t(n));
        f += n;
        done += n;
        progress.Update(done);
      }
    }
    // Values past the last whole frame still belong to the body its size announced.
    for (std::int64_t i = frames * channels; i < std::int64_t(count); ++i)
      out.WriteByte(static_cast<std::uint8_t>(b.data[i] >> 8));
    riff::WritePad(out, count);
    process::ReportProgress(process::ProgressMode::Post, 100, 100);
    return FE_OK;
  }

 private:
  // BODY's size in bytes as the file gives it, not clamped as b.count is. ReadHeader sets it for
  // ReadData, so both must run on the same instance, in that order.
  std::int64_t announced_ = 0;
};

}  // namespace

std::unique_ptr<Codec> MakeSvxCodec() { return std::make_unique<SvxCodec>(); }

}  // namespace formats
