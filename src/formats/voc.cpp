// Creative Voice files: a fixed header and typed blocks, sound at one rate and encoding:
// unsigned 8-bit blocks (with the extended block's rate and channels when one precedes
// them) and new-format blocks (8-bit, 16-bit, A-law, u-law).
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

// Loads and saves sound as a chain of typed blocks behind a 26-byte header. Loading walks the
// chain twice with the same code, first to count the values and find faults, then to store them in
// a buffer of that size. The blocks leave their time constant and channel mode in firstTc_ and
// mode_, from which the rate and, last of all, the channel count are set. Saving writes the
// header, comment, mode and start of the first sound block in WriteHeader, the values in WriteData
// and the end mark in WriteFinish; firstLen_ ties the first two together, and saved_ must survive
// until the last.
constexpr char kSignature[] = "Creative Voice File";  // 19 characters compared
constexpr char kCaption[] = "VOC Format Read";
constexpr std::int64_t kMaxBlock = 0xFFFFFF;  // 24-bit block length

enum class VocError {
  None, InvalidRate, RateChange, Compression, Silence, Eof, Unknown, Channels
};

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
    case VocError::Channels:
      return "Error:  Unsupported number of channels specified in the data header.\n\n"
             "Read aborting.";
    case VocError::None: break;
  }
  return "";
}

// Lowest byte first: 10 27 00 (hex) is 10,000. The reads are separate statements because C++ does
// not fix the order of calls within one expression.
std::uint32_t ReadLen24(sample::Stream& in) {
  std::uint32_t a = in.ReadByte();
  std::uint32_t b = in.ReadByte();
  std::uint32_t c = in.ReadByte();
  return a | (b << 8) | (c << 16);
}

// Bits above the 24th are dropped, so callers keep v at or below kMaxBlock.
void WriteLen24(sample::Stream& out, std::uint32_t v) {
  out.WriteByte(static_cast<std::uint8_t>(v));
  out.WriteByte(static_cast<std::uint8_t>(v >> 8));
  out.WriteByte(static_cast<std::uint8_t>(v >> 16));
}

// How a sound block stores its values.
struct Encoding {
  std::int32_t style = sample::STYLE_UNSIGNED;
  std::int16_t size = 8;
  int bytes = 1;  // per value in the file
  bool operator==(const Encoding&) const = default;
};

// The new-format block's codec numbers this program reads.
bool NewFormatEncoding(std::uint16_t codec, Encoding& e) {
  switch (codec) {
    case 0x0000: e = {sample::STYLE_UNSIGNED, 8, 1}; return true;
    case 0x0004: e = {sample::STYLE_SIGNED, 16, 2}; return true;
    case 0x0006: e = {sample::STYLE_ALAW, 8, 1}; return true;
    case 0x0007: e = {sample::STYLE_ULAW, 8, 1}; return true;
    default: return false;  // Creative ADPCM and others
  }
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
    ResetWalk();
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
    if (firstRate_ <= 0) return FE_HEADER;
    if (count > std::numeric_limits<std::int32_t>::max()) return FE_MEMORY;
    auto& b = s.current;
    b.format.rate = firstRate_;
    b.format.style = first_.style;
    b.format.size = first_.size;
    b.format.byteOrder = sample::LITTLE_ENDIAN_ORDER;
    in.ClearEof();
    in.Seek(start);
    b.count = static_cast<std::int32_t>(count);
    if (sample::AllocateData(b) != 0) {
      b.count = 0;
      return FE_MEMORY;
    }
    std::int64_t stored = 0;
    VocError again = VocError::None;
    ResetWalk();
    return Walk(in, b.data.Mutable(), count, stored, again, &b);
  }

  int ReadFinish(sample::Stream&, sample::SampleStore& s, LoadContext&) override {
    // A channel count from the sound's own header, else the mode of an extended block that
    // followed the sound (as this program's older files have it).
    s.current.format.channels = firstChannels_ > 0 ? firstChannels_ : mode_ == 1 ? 2 : 1;
    process::ReportProgress(process::ProgressMode::Post, 100, 100);
    return FE_OK;
  }

  // The sound block's one-byte time constant (1 to 255) bounds the rates a file can give;
  // the extended block's mode says mono or stereo only.
  bool CanHold(const sample::SampleBuffer& b) const override {
    if (b.format.channels != 1 && b.format.channels != 2) return false;
    const std::int32_t rate = b.format.rate;
    if (rate <= 0) return true;  // the header step refuses it
    const std::int64_t period = 1000000 / rate;
    return period >= 1 && period <= 255;
  }
  // A channel count the header cannot say fails as the header step always failed it.
  int CannotHoldCode(const sample::SampleBuffer& b) const override {
    return b.format.channels != 1 && b.format.channels != 2 ? FE_HEADER : FE_WRITE_FAILED;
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
      // The two-byte constant counts values, not frames, so stereo doubles the rate: 22050 gives x
      // = 44100 and the constant 65536 - 5804 = 59732.
      x = 2 * static_cast<std::int64_t>(f.rate);
    } else {
      return FE_HEADER;
    }
    // This also keeps x above zero for the division below.
    if (f.rate <= 0) return FE_HEADER;
    saved_ = sample::SaveFormat(f);
    ApplyForcing(f, FT_VOC);
    extTc_ = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(65536 - 256000000 / x, 0, 0xFFFF));
    out.Write(kSignature, 19);
    out.WriteByte(0x1A);
    // Where the first block starts: 19 bytes of signature, one end byte and three words make 26.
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
    // The block length also covers the constant and the packing byte, which leaves room for
    // 16,777,213 values.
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
      // Continuation blocks carry no constant, so the full length is free for values. Of
      // 20,000,000 values, 16,777,213 go into the first block and 3,222,787 into one continuation.
      const std::int64_t n = std::min(kMaxBlock, values - at);
      out.WriteByte(2);
      WriteLen24(out, static_cast<std::uint32_t>(n));
      if (int rc = capped::WriteValues(out, b, at, n)) return rc;
      at += n;
    }
    return FE_OK;
  }

  int WriteFinish(sample::Stream& out, sample::SampleStore& s, SaveContext&) override {
    // Block type 0 ends the chain; without it Walk would run into the end of the file and report
    // VocError::Eof.
    out.WriteByte(0);
    sample::RestoreFormat(s.current.format, saved_);
    process::ReportProgress(process::ProgressMode::Post, 100, 100);
    return FE_OK;
  }

 private:
  // Besides testing the signature this sets dataOffset_, which Walk needs, so it has to run before
  // ReadData. The end byte after the 19 characters is read but not compared. The stream goes back
  // to its start whatever the result.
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

  void ResetWalk() {
    firstTc_ = -1;
    firstRate_ = 0;
    firstChannels_ = 0;
    haveSound_ = false;
    first_ = Encoding{};
    current_ = Encoding{};
    pendingExt_ = false;
    mode_ = 0;
  }

  // A sound block's rate, channels (0 = not given) and encoding: the first one sets them
  // for the file, a later one must agree. tc is the one-byte constant it came from, -1 for
  // none. False with err set when it does not agree.
  bool TakeSound(std::int32_t rate, std::int32_t tc, std::int16_t channels, const Encoding& e,
                 VocError& err) {
    current_ = e;
    if (!haveSound_) {
      haveSound_ = true;
      first_ = e;
      firstChannels_ = channels;
      if (firstRate_ <= 0) {  // a silence block before may have set it
        firstRate_ = rate;
        firstTc_ = tc;
      }
    }
    if (rate != firstRate_ || channels != firstChannels_) {
      err = VocError::RateChange;
      return false;
    }
    if (!(e == first_)) {
      err = VocError::Compression;
      return false;
    }
    return true;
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
      // Sound bytes up to the block's end or the file's (whole values only); false when the
      // file ended.
      const Encoding& e = current_;
      const std::int64_t have = std::min(len, std::max<std::int64_t>(0, in.Remaining()));
      const std::int64_t usable = have - have % e.bytes;
      if (!dst) {
        count += usable / e.bytes;
        in.Skip(have);
        return have == len;
      }
      buf.resize(65536);
      for (std::int64_t done = 0; done < usable;) {
        if (os::StopRequested()) return false;
        // Reads end where a tenth of the file begins, so every tenth is reported.
        const std::int64_t pos = in.Tell();
        std::int64_t want = std::min({std::int64_t{65536}, usable - done,
                                      std::max<std::int64_t>(ticker.NextTenth(pos) - pos, 1)});
        want = std::max<std::int64_t>(want - want % e.bytes, e.bytes);
        const std::size_t got = in.Read(buf.data(), static_cast<std::size_t>(want));
        const std::int64_t room = std::max<std::int64_t>(0, limit - count);
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::int64_t>(std::int64_t(got) / e.bytes, room));
        sample::DecodeBlock(buf.data(), dst + count, n, e.style, e.size, false);
        count += static_cast<std::int64_t>(n);
        done += static_cast<std::int64_t>(got);
        ticker.Update(in.Tell());
        if (std::int64_t(got) < want) return false;
      }
      in.Skip(have - usable);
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
          std::int32_t rate;
          std::int16_t channels = 0;
          if (pendingExt_) {
            // The extended block before a sound block gives its rate and channels; the
            // block's own constant is not used then.
            pendingExt_ = false;
            channels = extMode_ == 1 ? 2 : 1;
            rate = static_cast<std::int32_t>(256000000 /
                                             (std::int64_t(channels) * (65536 - extTc_)));
            if (!TakeSound(rate, -1, channels, Encoding{}, err)) return FE_OK;
          } else {
            if (tc == 0) {
              err = VocError::InvalidRate;
              return FE_OK;
            }
            rate = static_cast<std::int32_t>(1000000.0 / (256 - tc));
            if (!TakeSound(rate, tc, haveSound_ ? firstChannels_ : 0, Encoding{}, err))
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
        case 9: {
          // rate (32), bits (8), channels (8), codec (16), reserved (32), then the sound.
          const std::uint32_t rate = in.ReadLong(0);
          in.ReadByte();
          const std::int32_t channels = in.ReadByte();
          const std::uint16_t codec = in.ReadWord(0);
          in.ReadLong(0);
          if (in.Eof()) return FE_OK;
          pendingExt_ = false;
          if (rate == 0 || rate > std::uint32_t(std::numeric_limits<std::int32_t>::max())) {
            err = VocError::InvalidRate;
            return FE_OK;
          }
          if (channels < 1 || channels > 4) {
            err = VocError::Channels;
            return FE_OK;
          }
          Encoding e;
          if (!NewFormatEncoding(codec, e)) {
            err = VocError::Compression;
            return FE_OK;
          }
          if (!TakeSound(static_cast<std::int32_t>(rate), -1,
                         static_cast<std::int16_t>(channels), e, err))
            return FE_OK;
          if (!sound(std::max<std::int64_t>(0, len - 12))) return os::StopRequested() ? 1 : 0;
          next = std::max(next, body + 12);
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
          if (firstRate_ <= 0) {
            firstTc_ = tc;
            firstRate_ = static_cast<std::int32_t>(1000000.0 / (256 - tc));
          } else if (firstTc_ >= 0) {
            if (tc != firstTc_) n = n * (256 - tc) / (256 - firstTc_);
          } else {
            // The silence's length at its own rate, in values at the file's rate.
            n = n * firstRate_ * (256 - tc) / 1000000;
          }
          // Silence is the lowest unsigned byte in 8-bit unsigned sound, as it always was,
          // and zero in the signed and companded encodings.
          const std::int16_t quiet =
              first_.style == sample::STYLE_UNSIGNED ? std::int16_t(-32768) : std::int16_t(0);
          if (dst) {
            const std::int64_t k = std::min(n, std::max<std::int64_t>(0, limit - count));
            std::fill(dst + count, dst + count + k, quiet);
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
          extMode_ = mode;
          pendingExt_ = true;
          next = std::max(next, body + 4);
          break;
        }
        case 4:
        case 6:
        case 7:
          break;
        default:
          // sox's new-format blocks announce 8 bytes less than they hold, so a few sound
          // bytes stand where the next block should; sox and ffmpeg take the block they
          // seem to begin, which runs past the file's end, as the end of the sound.
          if (next > fileSize) return FE_OK;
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
    // Allocated after the length was checked against the stream, so a false length costs no
    // memory.
    std::vector<char> text(static_cast<std::size_t>(len));
    if (in.Read(text.data(), text.size()) != text.size()) return;
    char* c = sample::CopyComment(text.data(), static_cast<std::int32_t>(len));
    if (!c) return;
    b.comment = sample::Comment::Adopt(c, static_cast<std::int32_t>(std::strlen(c)));
  }

  std::uint16_t dataOffset_ = 26;
  std::int32_t firstTc_ = -1;     // the file's rate as a one-byte constant, -1 when not
  std::int32_t firstRate_ = 0;    // the file's rate, 0 until a sound or silence block
  std::int16_t firstChannels_ = 0;  // from the first sound block's header, 0 when not given
  bool haveSound_ = false;
  Encoding first_{}, current_{};
  bool pendingExt_ = false;       // an extended block waits for its sound block
  std::int32_t extMode_ = 0;
  std::int32_t extTc_ = 0;
  std::int32_t pack_ = 0;
  std::int32_t mode_ = 0;
  // Values in the first sound block, set by WriteHeader; WriteData starts its continuation blocks
  // there.
  std::int64_t firstLen_ = 0;
  sample::ForcedFormat saved_{};
};

}  // namespace

std::unique_ptr<Codec> MakeVocCodec() { return std::make_unique<VocCodec>(); }

}  // namespace formats
