// Creative Voice files: a fixed header and typed blocks, unsigned 8-bit sound at one rate.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "formats/capped_io.h"
#include "formats/codec.h"
#include "formats/dispatch.h"
#include "formats/filetypes.h"
#include "os/thread.h"
#include "sample/convert.h"
#include "process/process.h"

namespace formats {

namespace {

constexpr char kSignature[] = "Creative Voice File";  // 19 characters compared
constexpr char kCaption[] = "VOC Format Read";
constexpr std::int64_t kMaxBlock = 0xFFFFFF;  // 24-bit block length

enum class VocError { None, InvalidRate, RateChange, Compression, Silence, Eof, Unknown };

const char* ErrorText(VocError e) {
  switch (e) {
    case VocError::InvalidRate: return "Error:  Invalid rate in header.\n\nRead aborting";
    case VocError::RateChange:
      return "Error:  Rate change in data read.  Varnek supports a single rate for the "
             "entire file.\n\nRead aborting";
    case VocError::Compression:
      return "Error:  Unsupported compression type specified in the data header.\n\n"
             "Read aborting";
    case VocError::Silence:
      return "Error:  A silence block with zero length has been specified.\\Read aborting.";
    case VocError::Eof: return "Error:  End of file reached prematurely.\n\nRead terminated.";
    case VocError::Unknown:
      return "Error:  The header contains an unknown marker.\n\nRead aborting.";
    case VocError::None: break;
  }
  return "";
}

std::uint32_t ReadLen24(sample::Stream& in) {
  std::uint32_t a = in.ReadByte();
  std::uint32_t b = in.ReadByte();
  std::uint32_t c = in.ReadByte();
  return a | (b << 8) | (c << 16);
}

void WriteLen24(sample::Stream& out, std::uint32_t v) {
  out.WriteByte(static_cast<std::uint8_t>(v));
  out.WriteByte(static_cast<std::uint8_t>(v >> 8));
  out.WriteByte(static_cast<std::uint8_t>(v >> 16));
}

class VocCodec : public Codec {
 public:
  bool Check(sample::Stream& in, LoadContext&) override { return CheckHeader(in); }

  int ReadHeader(sample::Stream& in, sample::SampleStore& s, LoadContext&) override {
    if (!CheckHeader(in)) return FE_HEADER;
    auto& f = s.current.format;
    f.style = sample::STYLE_UNSIGNED;
    f.size = 8;
    f.avgBytesPerSec = 0;
    firstTc_ = -1;
    return FE_OK;
  }

  int ReadData(sample::Stream& in, sample::SampleStore& s, LoadContext&) override {
    const std::int64_t start = in.Tell();
    std::int64_t count = 0;
    VocError err = VocError::None;
    int rc = Walk(in, nullptr, 0, count, err, nullptr);
    if (rc != FE_OK) return rc;
    if (err != VocError::None) {
      ErrorBox(ErrorText(err), kCaption);
      return FE_HEADER;
    }
    if (firstTc_ < 0) return FE_HEADER;
    if (count > std::numeric_limits<std::int32_t>::max()) return FE_MEMORY;
    auto& b = s.current;
    b.format.rate = static_cast<std::int32_t>(1000000.0 / (256 - firstTc_));
    in.ClearEof();
    in.Seek(start);
    b.count = static_cast<std::int32_t>(count);
    if (sample::AllocateData(b) != 0) {
      b.count = 0;
      return FE_MEMORY;
    }
    std::int64_t stored = 0;
    VocError again = VocError::None;
    firstTc_ = -1;
    return Walk(in, b.data.Mutable(), count, stored, again, &b);
  }

  int ReadFinish(sample::Stream&, sample::SampleStore& s, LoadContext&) override {
    s.current.format.channels = mode_ == 1 ? 2 : 1;
    process::ReportProgress(process::ProgressMode::Post, 100, 100);
    return FE_OK;
  }

  // The sound block's one-byte time constant (1 to 255) bounds the rates a file can give.
  bool CanHold(const sample::SampleBuffer& b) const override {
    const std::int32_t rate = b.format.rate;
    if (rate <= 0) return true;  // the header step refuses it
    const std::int64_t period = 1000000 / rate;
    return period >= 1 && period <= 255;
  }

  int WriteHeader(sample::Stream& out, sample::SampleStore& s, SaveContext&) override {
    auto& b = s.current;
    auto& f = b.format;
    // Refuse before forcing the description, since a failed header skips the finish step.
    std::int64_t x;
    if (f.channels == 1) {
      mode_ = 0;
      x = f.rate;
    } else if (f.channels == 2) {
      mode_ = 1;
      x = 2 * static_cast<std::int64_t>(f.rate);
    } else {
      return FE_HEADER;
    }
    if (f.rate <= 0) return FE_HEADER;
    saved_ = sample::SaveFormat(f);
    ApplyForcing(f, FT_VOC);
    extTc_ = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(65536 - 256000000 / x, 0, 0xFFFF));
    out.Write(kSignature, 19);
    out.WriteByte(0x1A);
    out.WriteWord(26, 0);
    out.WriteWord(0x010A, 0);
    out.WriteWord(0x1129, 0);
    if (b.comment.size() > 0) {
      const std::uint32_t len =
          static_cast<std::uint32_t>(std::min<std::int64_t>(b.comment.size(), kMaxBlock));
      out.WriteByte(5);
      WriteLen24(out, len);
      out.Write(b.comment, len);
    }
    // The channel mode goes before the sound block it describes, where standard readers
    // look for it (files with it at the end still load).
    out.WriteByte(8);
    WriteLen24(out, 4);
    out.WriteWord(static_cast<std::uint16_t>(extTc_), 0);
    out.WriteByte(0);
    out.WriteByte(static_cast<std::uint8_t>(mode_));
    const std::int64_t values = b.data ? b.count : 0;
    firstLen_ = std::min<std::int64_t>(values, kMaxBlock - 2);
    // Rates the one-byte constant cannot express get the nearest constant it can.
    const std::int64_t tc = std::clamp<std::int64_t>(256 - 1000000 / f.rate, 1, 255);
    out.WriteByte(1);
    WriteLen24(out, static_cast<std::uint32_t>(firstLen_ + 2));
    out.WriteByte(static_cast<std::uint8_t>(tc));
    out.WriteByte(0);
    return FE_OK;
  }

  int WriteData(sample::Stream& out, sample::SampleStore& s, SaveContext&) override {
    const auto& b = s.current;
    const std::int64_t values = b.data ? b.count : 0;
    if (int rc = capped::WriteValues(out, b, 0, firstLen_)) return rc;
    // A sample longer than one block's 24-bit length goes on in continuation blocks.
    for (std::int64_t at = firstLen_; at < values;) {
      const std::int64_t n = std::min(kMaxBlock, values - at);
      out.WriteByte(2);
      WriteLen24(out, static_cast<std::uint32_t>(n));
      if (int rc = capped::WriteValues(out, b, at, n)) return rc;
      at += n;
    }
    return FE_OK;
  }

  int WriteFinish(sample::Stream& out, sample::SampleStore& s, SaveContext&) override {
    out.WriteByte(0);
    sample::RestoreFormat(s.current.format, saved_);
    process::ReportProgress(process::ProgressMode::Post, 100, 100);
    return FE_OK;
  }

 private:
  bool CheckHeader(sample::Stream& in) {
    in.ClearEof();
    in.Seek(0);
    char head[20] = {};
    const std::size_t got = in.Read(head, 20);
    dataOffset_ = in.ReadWord(0);
    const bool ok = got == 20 && !in.Eof() && std::memcmp(head, kSignature, 19) == 0;
    in.ClearEof();
    in.Seek(0);
    return ok;
  }

  // Walks the blocks from the data offset. With dst null it only counts the values;
  // otherwise it stores at most `limit` values (and the text block into b's comment).
  // Returns 0 with the first error met in err, or 1 when a stop was requested.
  int Walk(sample::Stream& in, std::int16_t* dst, std::int64_t limit, std::int64_t& count,
           VocError& err, sample::SampleBuffer* b) {
    const std::int64_t fileSize = in.Size();
    process::ProgressTicker ticker(fileSize);
    in.ClearEof();
    in.Seek(dataOffset_);
    if (dst) ticker.Update(std::min<std::int64_t>(dataOffset_, fileSize));
    std::vector<std::uint8_t> buf;
    auto sound = [&](std::int64_t len) -> bool {
      // Sound bytes up to the block's end or the file's; false when the file ended.
      const std::int64_t have = std::min(len, std::max<std::int64_t>(0, in.Remaining()));
      if (!dst) {
        count += have;
        in.Skip(have);
        return have == len;
      }
      buf.resize(65536);
      for (std::int64_t done = 0; done < have;) {
        if (os::StopRequested()) return false;
        // Reads end where a tenth of the file begins, so every tenth is reported.
        const std::int64_t pos = in.Tell();
        const std::size_t want = static_cast<std::size_t>(
            std::min({std::int64_t{65536}, have - done, ticker.NextTenth(pos) - pos}));
        const std::size_t got = in.Read(buf.data(), want);
        const std::int64_t room = std::max<std::int64_t>(0, limit - count);
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(got, room));
        sample::DecodeBlock(buf.data(), dst + count, n, sample::STYLE_UNSIGNED, 8, false);
        count += n;
        done += static_cast<std::int64_t>(got);
        ticker.Update(in.Tell());
        if (got < want) return false;
      }
      return have == len;
    };
    for (;;) {
      if (os::StopRequested()) return FE_HEADER;
      std::uint8_t type = in.ReadByte();
      if (!in.Eof() && type == 0x11) type = in.ReadByte();
      if (in.Eof()) {
        err = VocError::Eof;
        return FE_OK;
      }
      if (type == 0) return FE_OK;
      const std::int64_t len = ReadLen24(in);
      if (in.Eof()) {
        err = VocError::Eof;
        return FE_OK;
      }
      const std::int64_t body = in.Tell();
      std::int64_t next = body + len;
      switch (type) {
        case 1: {
          const std::int32_t tc = in.ReadByte();
          const std::int32_t pack = in.ReadByte();
          if (in.Eof()) return FE_OK;
          if (tc == 0) {
            err = VocError::InvalidRate;
            return FE_OK;
          }
          if (firstTc_ < 0) {
            firstTc_ = tc;
          } else if (tc != firstTc_) {
            err = VocError::RateChange;
            return FE_OK;
          }
          if (pack != 0) {
            err = VocError::Compression;
            return FE_OK;
          }
          if (!sound(std::max<std::int64_t>(0, len - 2)))
            return os::StopRequested() ? FE_HEADER : FE_OK;
          next = std::max(next, body + 2);
          break;
        }
        case 2:
          if (!sound(len)) return os::StopRequested() ? FE_HEADER : FE_OK;
          break;
        case 3: {
          std::int64_t n = in.ReadWord(0);
          const std::int32_t tc = in.ReadByte();
          if (in.Eof()) return FE_OK;
          if (tc == 0) {
            err = VocError::Silence;
            return FE_OK;
          }
          if (firstTc_ < 0) {
            firstTc_ = tc;
          } else if (tc != firstTc_) {
            n = n * (256 - tc) / (256 - firstTc_);
          }
          if (dst) {
            const std::int64_t k = std::min(n, std::max<std::int64_t>(0, limit - count));
            std::fill(dst + count, dst + count + k, static_cast<std::int16_t>(-32768));
            count += k;
          } else {
            count += n;
          }
          next = std::max(next, body + 3);
          break;
        }
        case 5:
          if (b) ReadText(in, *b, len);
          break;
        case 8: {
          extTc_ = in.ReadWord(0);
          pack_ = in.ReadByte();
          const std::int32_t mode = in.ReadByte();
          if (in.Eof()) return FE_OK;
          mode_ = mode;
          next = std::max(next, body + 4);
          break;
        }
        case 4:
        case 6:
        case 7:
          break;
        default:
          err = VocError::Unknown;
          return FE_OK;
      }
      in.ClearEof();
      in.Seek(next);
      if (dst) ticker.Update(std::min(next, fileSize));
    }
  }

  static void ReadText(sample::Stream& in, sample::SampleBuffer& b, std::int64_t len) {
    // Only text the file really holds is kept; a block cut short drops the comment.
    if (len <= 0 || len > in.Remaining()) return;
    std::vector<char> text(static_cast<std::size_t>(len));
    if (in.Read(text.data(), text.size()) != text.size()) return;
    char* c = sample::CopyComment(text.data(), static_cast<std::int32_t>(len));
    if (!c) return;
    b.comment = sample::Comment::Adopt(c, static_cast<std::int32_t>(std::strlen(c)));
  }

  std::uint16_t dataOffset_ = 26;
  std::int32_t firstTc_ = -1;
  std::int32_t extTc_ = 0;
  std::int32_t pack_ = 0;
  std::int32_t mode_ = 0;
  std::int64_t firstLen_ = 0;
  sample::ForcedFormat saved_{};
};

}  // namespace

std::unique_ptr<Codec> MakeVocCodec() { return std::make_unique<VocCodec>(); }

}  // namespace formats
