// Sample Vision files: a 112-byte text header, one channel of little-endian words and a
// trailer with loops, markers and the sampling rate.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/capped_io.h"
#include "formats/codec.h"
#include "formats/filetypes.h"
#include "os/thread.h"
#include "sample/convert.h"
#include "process/process.h"

namespace formats {

namespace {

constexpr char kMagic[] = "SOUND SAMPLE DATA ";  // 18 bytes, 17 compared
constexpr char kVersion[] = "2.1 ";
constexpr char kDefaultComment[] = "Varnek " VARNEK_VERSION;

// Gives exactly width characters without a NUL: longer text is cut, shorter text filled with
// spaces, so "ab" at width 4 becomes "ab" and two spaces.
std::string Padded(const char* text, std::size_t textLen, std::size_t width) {
  std::string s(text, std::min(textLen, width));
  s.resize(width, ' ');
  return s;
}

// Reading runs ReadHeader, ReadData, ReadFinish: the header's count tells ReadData how much to
// read, and ReadData's outcome decides whether the trailer is read. Writing runs WriteHeader,
// WriteData, WriteFinish, with the frame count fixed in the header so that the data written
// matches it.
class SmpCodec : public Codec {
 public:
  bool Check(sample::Stream& in, LoadContext& ctx) override {
    // A separate object parses the header, so the probe leaves this codec's own announced count
    // alone.
    SmpCodec probe;
    return CheckByReadingHeader(probe, in, ctx);
  }

  int ReadHeader(sample::Stream& in, sample::SampleStore& s, LoadContext&) override {
    auto& b = s.current;
    auto& f = b.format;
    f.style = sample::STYLE_SIGNED;
    f.size = 16;
    f.byteOrder = 0;
    in.ClearEof();
    in.Seek(0);
    char head[112];
    if (in.Read(head, sizeof head) != sizeof head) return FE_HEADER;
    if (std::memcmp(head, kMagic, 17) != 0 || std::memcmp(head + 18, kVersion, 4) != 0)
      return FE_HEADER;
    char* c = sample::CopyComment(head + 22, 59);
    b.comment = sample::Comment::Adopt(c, c ? static_cast<std::int32_t>(std::strlen(c)) : 0);
    announced_ = in.ReadLong(0);
    if (in.Eof()) return FE_HEADER;
    f.channels = 1;
    // The sample's count is 32-bit signed, so a larger announced number is capped here, while
    // announced_ keeps the full value for ReadData.
    b.count = static_cast<std::int32_t>(std::min<std::int64_t>(announced_, 0x7FFFFFFF));
    return FE_OK;
  }

  int ReadData(sample::Stream& in, sample::SampleStore& s, LoadContext&) override {
    s.current.count = 0;
    dataOk_ = capped::ReadValues(in, s.current, announced_) == FE_OK;
    return dataOk_ ? FE_OK : FE_HEADER;
  }

  int ReadFinish(sample::Stream& in, sample::SampleStore& s, LoadContext&) override {
    // Without complete data the stream is not known to stand at the trailer, so nothing is read
    // and the rate stays as it was.
    if (!dataOk_) return FE_OK;
    in.ReadWord(0);                      // reserved
    for (int i = 0; i < 8; ++i) {        // loops: start, end, type, count
      in.ReadLong(0);
      in.ReadLong(0);
      in.ReadByte();
      in.ReadWord(0);
    }
    for (int i = 0; i < 8; ++i) {        // markers: name, position
      char name[10];
      if (in.Read(name, sizeof name) != sizeof name) return FE_OK;
      in.ReadLong(0);
    }
    in.ReadByte();                       // MIDI unity note
    const std::uint32_t rate = in.ReadLong(0);
    // Checked before the last two fields are read: a trailer that ends after the rate still
    // supplies it, and one that ends sooner leaves the old rate.
    if (in.Eof()) return FE_OK;
    s.current.format.rate = static_cast<std::int32_t>(rate);
    in.ReadLong(0);                      // SMPTE offset
    in.ReadLong(0);                      // cycle size
    return FE_OK;
  }

  int WriteHeader(sample::Stream& out, sample::SampleStore& s, SaveContext& ctx) override {
    auto& b = s.current;
    auto& f = b.format;
    ApplyForcing(f, FT_SMP);
    // The fields add up to the 112 bytes ReadHeader expects: 18 + 4 + 60 + 30, with the comment at
    // offset 22.
    std::string head = kMagic;
    head += kVersion;
    if (b.comment.size() > 0) {
      head += Padded(b.comment, static_cast<std::size_t>(b.comment.size()), 60);
    } else {
      head += Padded(kDefaultComment, sizeof kDefaultComment - 1, 60);
    }
    head += Padded(ctx.path.data(), ctx.path.size(), 30);
    if (!out.Write(head.data(), head.size()) || out.WriteFailed()) return FE_HEADER;
    const std::int32_t channels = f.channels > 0 ? f.channels : 1;
    // b.count counts values over all channels, so 10 stereo values make 5 frames; a sample without
    // data announces 0.
    frames_ = b.data ? b.count / channels : 0;
    out.WriteLong(static_cast<std::uint32_t>(frames_), 0);
    return FE_OK;
  }

  int WriteData(sample::Stream& out, sample::SampleStore& s, SaveContext&) override {
    const auto& b = s.current;
    const std::int32_t channels = b.format.channels > 0 ? b.format.channels : 1;
    constexpr std::int64_t kChunk = 16384;
    std::vector<std::int16_t> first(static_cast<std::size_t>(std::min<std::int64_t>(frames_, kChunk)));
    std::vector<std::uint8_t> raw(first.size() * 2);
    process::ProgressTicker ticker(frames_);
    ticker.Update(0);
    for (std::int64_t done = 0; done < frames_;) {
      if (os::StopRequested()) return FE_HEADER;
      // A block ends at the chunk size, at the end of the sample or at the ticker's next tenth,
      // whichever comes first. The buffers hold at most kChunk values, so n must not exceed it.
      const std::int64_t n = std::min({kChunk, frames_ - done, ticker.NextTenth(done) - done});
      // Takes the first channel only: with stereo values the indexes are 0, 2, 4 and so on.
      for (std::int64_t i = 0; i < n; ++i) first[static_cast<std::size_t>(i)] = b.data[(done + i) * channels];
      sample::EncodeBlock(first.data(), raw.data(), static_cast<std::size_t>(n), sample::STYLE_SIGNED,
                          16, false);
      out.Write(raw.data(), static_cast<std::size_t>(n * 2));
      done += n;
      ticker.Update(done);
    }
    return FE_OK;
  }

  // Writes the fields in the order and widths ReadFinish reads them: 2 bytes, 8 loops of 11, 8
  // markers of 14, then 1 + 4 + 4 + 4, 215 bytes in all. A change to one needs the same change in
  // the other.
  int WriteFinish(sample::Stream& out, sample::SampleStore& s, SaveContext&) override {
    out.WriteWord(0, 0);
    for (int i = 0; i < 8; ++i) {
      out.WriteLong(i == 0 ? 0xFFFFFFFFu : 0, 0);
      out.WriteLong(0, 0);
      out.WriteByte(0);
      out.WriteWord(0, 0);
    }
    for (int i = 0; i < 8; ++i) {
      out.Write("          ", 10);
      out.WriteLong(0xFFFFFFFFu, 0);
    }
    out.WriteByte(60);
    out.WriteLong(static_cast<std::uint32_t>(s.current.format.rate), 0);
    out.WriteLong(0, 0);
    out.WriteLong(0xFFFFFFFFu, 0);
    process::ReportProgress(process::ProgressMode::Post, 100, 100);
    return FE_OK;
  }

 private:
  std::int64_t announced_ = 0;
  std::int64_t frames_ = 0;
  // False until ReadData succeeds, which keeps ReadFinish away from the stream before then.
  bool dataOk_ = false;
};

}  // namespace

std::unique_ptr<Codec> MakeSmpCodec() { return std::make_unique<SmpCodec>(); }

}  // namespace formats
