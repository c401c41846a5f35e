// FLAC, MP3, Ogg Vorbis, Opus, Wave64, CAF, and the WAV, RF64 and AIFF encodings the native
// readers refuse (24 and 32 bits, float), through libsndfile over the program's own streams:
// a save still goes to the file beside the target that the save path renames.
#include "formats/sndfile_codec.h"

#include <cstdio>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "formats/filetypes.h"
#include "formats/sndfile_lib.h"
#include "os/thread.h"
#include "process/process.h"
#include "sample/sample.h"

namespace formats::sndfile {

void IntsToValues(const std::int32_t* in, std::int16_t* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t v = in[i];
    out[i] = v > 0x7FFF7FFF ? std::int16_t(32767)
                            : static_cast<std::int16_t>((std::int64_t(v) + 0x8000) >> 16);
  }
}

void FloatsToValues(const float* in, std::int16_t* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const float v = in[i] * 32768.0f;
    std::int16_t r = 0;  // NaN fails every test below and becomes silence
    if (v >= 32767.0f) r = 32767;
    else if (v >= -32768.0f) r = static_cast<std::int16_t>(std::floor(v + 0.5f));
    else if (v < -32768.0f) r = -32768;
    out[i] = r;
  }
}

bool HoldsRate(std::int32_t type, std::int32_t rate) {
  static const std::int32_t kOpus[] = {8000, 12000, 16000, 24000, 48000};
  static const std::int32_t kMpeg[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
  auto in = [rate](const auto& list) { return std::find(std::begin(list), std::end(list), rate) != std::end(list); };
  switch (type) {
    case FT_OPUS: return in(kOpus);
    case FT_MP3: return in(kMpeg);
    case FT_OGG: return rate >= 8000 && rate <= 192000;
    case FT_FLAC: return rate >= 1 && rate <= 655350;
    default: return true;
  }
}

namespace {

// libsndfile reads and writes through the codec's stream.
sf_count_t IoLength(void* user) { return static_cast<sample::Stream*>(user)->Size(); }
sf_count_t IoSeek(sf_count_t offset, int whence, void* user) {
  auto* s = static_cast<sample::Stream*>(user);
  const sf_count_t base = whence == SEEK_CUR ? s->Tell() : whence == SEEK_END ? s->Size() : 0;
  if (!s->Seek(base + offset)) return -1;
  return s->Tell();
}
sf_count_t IoRead(void* ptr, sf_count_t count, void* user) {
  if (count <= 0) return 0;
  auto* s = static_cast<sample::Stream*>(user);
  const sf_count_t got = static_cast<sf_count_t>(s->Read(ptr, static_cast<std::size_t>(count)));
  s->ClearEof();
  return got;
}
sf_count_t IoWrite(const void* ptr, sf_count_t count, void* user) {
  if (count <= 0) return 0;
  return static_cast<sample::Stream*>(user)->Write(ptr, static_cast<std::size_t>(count)) ? count : 0;
}
sf_count_t IoTell(void* user) { return static_cast<sample::Stream*>(user)->Tell(); }

SF_VIRTUAL_IO g_io = {IoLength, IoSeek, IoRead, IoWrite, IoTell};

constexpr sf_count_t kBlockFrames = 1 << 15;

// How libsndfile's values reach 16 bits: as they are (16 bits or fewer), left-aligned
// integers (more bits), or float.
enum class Path { Shorts, Ints, Floats };
Path PathOf(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_24: case SF_FORMAT_PCM_32: case SF_FORMAT_DWVW_24: case SF_FORMAT_DWVW_N:
    case SF_FORMAT_ALAC_20: case SF_FORMAT_ALAC_24: case SF_FORMAT_ALAC_32:
      return Path::Ints;
    case SF_FORMAT_FLOAT: case SF_FORMAT_DOUBLE: case SF_FORMAT_VORBIS: case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I: case SF_FORMAT_MPEG_LAYER_II: case SF_FORMAT_MPEG_LAYER_III:
      return Path::Floats;
    default:
      return Path::Shorts;
  }
}

class SndfileCodec : public Codec {
 public:
  // refusal: the code of a file libsndfile cannot open.
  SndfileCodec(std::int32_t type, int refusal) : type_(type), refusal_(refusal) {}
  ~SndfileCodec() override { CloseFile(); }

  bool Check(sample::Stream& in, LoadContext&) override { return Sniff(in) == type_; }

  int ReadHeader(sample::Stream& in, sample::SampleStore& s, LoadContext&) override {
    CloseFile();
    lib_ = Get();
    if (!lib_) return FE_NO_LIBRARY;
    in.ClearEof();
    in.Seek(0);
    info_ = SF_INFO{};
    sf_ = lib_->sf_open_virtual(&g_io, SFM_READ, &info_, &in);
    if (!sf_) return refusal_;
    if (info_.channels > 4) return FE_CHANNELS;
    if (info_.channels < 1 || info_.samplerate < 1) return FE_HEADER;
    sample::SampleBuffer& b = s.current;
    const int sub = info_.format & SF_FORMAT_SUBMASK;
    b.format.style = sample::STYLE_SIGNED;
    b.format.size = sub == SF_FORMAT_PCM_S8 || sub == SF_FORMAT_PCM_U8 ? sample::SIZE_BYTE
                                                                       : sample::SIZE_WORD;
    b.format.byteOrder = sample::LITTLE_ENDIAN_ORDER;
    b.format.channels = static_cast<std::int16_t>(info_.channels);
    b.format.rate = info_.samplerate;
    b.format.avgBytesPerSec = 0;
    // The comment if there is one, else the title (Vorbis comments, ID3, RIFF INFO).
    const char* text = lib_->sf_get_string(sf_, SF_STR_COMMENT);
    if (!text || !*text) text = lib_->sf_get_string(sf_, SF_STR_TITLE);
    if (text && *text) {
      const std::size_t len = std::min<std::size_t>(std::strlen(text), INT32_MAX);
      b.comment = sample::Comment::Copy(text, static_cast<std::int32_t>(len));
    }
    fileBytes_ = in.Size();
    return FE_OK;
  }

  int ReadData(sample::Stream&, sample::SampleStore& s, LoadContext&) override {
    sample::SampleBuffer& b = s.current;
    const std::int64_t channels = info_.channels;
    // What the header says, within what a sample holds and the file's bytes could carry;
    // a stream whose length is only estimated grows into a second block.
    const std::int64_t maxFrames = INT32_MAX / channels;
    std::int64_t expect = info_.frames > 0 ? info_.frames : 0;
    expect = std::min({expect, maxFrames, std::max<std::int64_t>(fileBytes_, 0) * 64 / channels + 65536});
    sample::Values block = sample::Values::Allocate(static_cast<std::size_t>(expect * channels));
    if (expect > 0 && !block) return Fail(b, FE_MEMORY);
    std::vector<std::int16_t> more;
    std::int16_t* dst = expect > 0 ? block.Mutable() : nullptr;
    const Path path = PathOf(info_.format);
    std::vector<std::int32_t> ints(path == Path::Ints ? kBlockFrames * channels : 0);
    std::vector<float> floats(path == Path::Floats ? kBlockFrames * channels : 0);
    std::vector<std::int16_t> spill;
    process::ProgressTicker progress(expect);
    progress.Update(0);
    std::int64_t frames = 0;
    for (;;) {
      if (os::StopRequested()) return Fail(b, FE_HEADER);
      const bool inBlock = frames < expect;
      const sf_count_t want = inBlock ? std::min<sf_count_t>(kBlockFrames, expect - frames)
                                      : kBlockFrames;
      if (!inBlock && frames + want > maxFrames) return Fail(b, FE_MEMORY);
      std::int16_t* out;
      if (inBlock) {
        out = dst + frames * channels;
      } else {
        more.resize(static_cast<std::size_t>((frames - expect + want) * channels));
        out = more.data() + (frames - expect) * channels;
      }
      sf_count_t got = 0;
      if (path == Path::Shorts) {
        got = lib_->sf_readf_short(sf_, out, want);
      } else if (path == Path::Ints) {
        got = lib_->sf_readf_int(sf_, ints.data(), want);
        IntsToValues(ints.data(), out, static_cast<std::size_t>(std::max<sf_count_t>(got, 0) * channels));
      } else {
        got = lib_->sf_readf_float(sf_, floats.data(), want);
        FloatsToValues(floats.data(), out, static_cast<std::size_t>(std::max<sf_count_t>(got, 0) * channels));
      }
      if (got <= 0) break;
      frames += got;
      if (!inBlock) more.resize(static_cast<std::size_t>((frames - expect) * channels));
      progress.Update(std::min(frames, expect));
    }
    if (frames == expect) {
      b.data = std::move(block);
    } else {
      // The stream ended before its announced length or ran past it: one block of the
      // length it has.
      sample::Values exact = sample::Values::Allocate(static_cast<std::size_t>(frames * channels));
      if (frames > 0 && !exact) return Fail(b, FE_MEMORY);
      if (frames > 0) {
        const std::int64_t first = std::min(frames, expect) * channels;
        if (first > 0) std::memcpy(exact.Mutable(), dst, static_cast<std::size_t>(first) * 2);
        if (!more.empty()) std::memcpy(exact.Mutable() + first, more.data(), more.size() * 2);
      }
      b.data = std::move(exact);
    }
    b.count = static_cast<std::int32_t>(frames * channels);
    progress.Finish();
    CloseFile();
    return FE_OK;
  }

  int ReadFinish(sample::Stream&, sample::SampleStore&, LoadContext&) override {
    CloseFile();
    return FE_OK;
  }

  bool CanHold(const sample::SampleBuffer& b) const override {
    return Get() != nullptr && HoldsRate(type_, b.format.rate) && b.format.channels >= 1 &&
           b.format.channels <= 4;
  }
  int CannotHoldCode(const sample::SampleBuffer& b) const override {
    if (!Get()) return FE_NO_LIBRARY;
    return HoldsRate(type_, b.format.rate) ? FE_WRITE_FAILED : FE_RATE;
  }

  int WriteHeader(sample::Stream& out, sample::SampleStore& s, SaveContext&) override {
    CloseFile();
    sample::SampleBuffer& b = s.current;
    saved_ = sample::SaveFormat(b.format);
    ApplyForcing(b.format, type_);
    lib_ = Get();
    if (!lib_) return FE_NO_LIBRARY;
    info_ = SF_INFO{};
    info_.samplerate = b.format.rate;
    info_.channels = b.format.channels;
    switch (type_) {
      case FT_FLAC:
        info_.format = SF_FORMAT_FLAC |
                       (b.format.size == sample::SIZE_BYTE ? SF_FORMAT_PCM_S8 : SF_FORMAT_PCM_16);
        break;
      case FT_OGG: info_.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
      case FT_OPUS: info_.format = SF_FORMAT_OGG | SF_FORMAT_OPUS; break;
      case FT_MP3: info_.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III; break;
      default: return FE_NOT_WRITABLE;
    }
    sf_ = lib_->sf_open_virtual(&g_io, SFM_WRITE, &info_, &out);
    if (!sf_) return FE_WRITE_FAILED;
    // Vorbis at quality 0.5, Opus at 128 kbit/s, MP3 at a constant 192 kbit/s (the most an
    // MPEG-2 rate allows below 32000 Hz). The half steps keep the library's truncation of
    // the bit rate off the value below.
    if (type_ == FT_OGG) {
      double level = 0.5;
      lib_->sf_command(sf_, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    } else if (type_ == FT_OPUS) {
      double perChannel = 128000.0 / info_.channels;
      double level = 1.0 - (perChannel - 6000.0 + 0.5) / 250000.0;
      lib_->sf_command(sf_, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    } else if (type_ == FT_MP3) {
      int mode = SF_BITRATE_MODE_CONSTANT;
      lib_->sf_command(sf_, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
      double level = info_.samplerate >= 32000 ? (320.0 - 192.0 - 0.5) / 288.0 : 0.0;
      lib_->sf_command(sf_, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    }
    if (b.comment.size() > 0) lib_->sf_set_string(sf_, SF_STR_COMMENT, b.comment);
    return FE_OK;
  }

  int WriteData(sample::Stream&, sample::SampleStore& s, SaveContext&) override {
    const sample::SampleBuffer& b = s.current;
    const std::int64_t frames = b.Frames();
    const std::int16_t* values = b.data;
    std::vector<float> floats(type_ == FT_FLAC ? 0 : std::size_t(kBlockFrames * info_.channels));
    process::ProgressTicker progress(frames);
    progress.Update(0);
    for (std::int64_t done = 0; done < frames;) {
      if (os::StopRequested()) {
        CloseFile();
        return FE_HEADER;
      }
      const sf_count_t n = std::min<sf_count_t>(kBlockFrames, frames - done);
      const std::int16_t* from = values + done * info_.channels;
      sf_count_t put;
      if (type_ == FT_FLAC) {
        put = lib_->sf_writef_short(sf_, from, n);
      } else {
        // The lossy encoders take float; libsndfile 1.2's MP3 path for 16-bit stereo
        // values garbles them.
        for (std::size_t i = 0; i < std::size_t(n * info_.channels); ++i)
          floats[i] = from[i] * (1.0f / 32768.0f);
        put = lib_->sf_writef_float(sf_, floats.data(), n);
      }
      if (put != n) {
        CloseFile();
        return FE_WRITE_FAILED;
      }
      done += n;
      progress.Update(done);
    }
    progress.Finish();
    // Closing writes what the encoder still holds.
    return CloseFile() ? FE_OK : FE_WRITE_FAILED;
  }

  int WriteFinish(sample::Stream&, sample::SampleStore& s, SaveContext&) override {
    CloseFile();
    sample::RestoreFormat(s.current.format, saved_);
    return FE_OK;
  }

 private:
  int Fail(sample::SampleBuffer& b, int code) {
    b.count = 0;
    b.data = nullptr;
    CloseFile();
    return code;
  }
  bool CloseFile() {
    if (!sf_) return true;
    const bool ok = lib_->sf_close(sf_) == 0;
    sf_ = nullptr;
    return ok;
  }

  std::int32_t type_;
  int refusal_;
  const Library* lib_ = nullptr;
  SNDFILE* sf_ = nullptr;
  SF_INFO info_{};
  std::int64_t fileBytes_ = 0;
  sample::ForcedFormat saved_{};
};

}  // namespace

std::unique_ptr<Codec> HandOffByContent(sample::Stream& in, std::int32_t& type) {
  const std::int32_t t = Sniff(in);
  if (t != FT_WAV && t != FT_AIFF) return nullptr;
  type = t;
  return std::make_unique<SndfileCodec>(t, FE_STYLE);
}

std::unique_ptr<Codec> HandOffByEncoding(std::int32_t type, int refusal) {
  if (type != FT_WAV) return nullptr;
  return std::make_unique<SndfileCodec>(type, refusal);
}

}  // namespace formats::sndfile

namespace formats {

std::unique_ptr<Codec> MakeSndfileCodec(std::int32_t type) {
  return std::make_unique<sndfile::SndfileCodec>(type, FE_STYLE);
}

}  // namespace formats
