// Recognising the libsndfile types by their first bytes. Hostile input: every offset is
// checked against what was read.
#include <algorithm>
#include <cstring>

#include "formats/sndfile_codec.h"

namespace formats::sndfile {
namespace {

bool At(const std::uint8_t* p, std::size_t n, std::size_t off, const char* magic,
        std::size_t len) {
  return off + len <= n && std::memcmp(p + off, magic, len) == 0;
}

// An MPEG audio frame header at p: its length in bytes, or 0 when it is none.
int MpegFrameBytes(const std::uint8_t* p, int* id = nullptr) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return 0;
  const int version = (p[1] >> 3) & 3;  // 0: 2.5, 1: reserved, 2: 2, 3: 1
  const int layer = (p[1] >> 1) & 3;    // 1: III, 2: II, 3: I, 0: reserved
  const int rateIndex = p[2] >> 4;
  const int freqIndex = (p[2] >> 2) & 3;
  const int padding = (p[2] >> 1) & 1;
  if (version == 1 || layer == 0 || rateIndex == 0 || rateIndex == 15 || freqIndex == 3)
    return 0;
  static const int kRates[5][15] = {
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // 1, I
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // 1, II
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // 1, III
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // 2, I
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // 2, II/III
  };
  static const int kFreqs[4][3] = {
      {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
  const bool one = version == 3;
  const int row = one ? 3 - layer : (layer == 3 ? 3 : 4);
  const int kbps = kRates[row][rateIndex];
  const int freq = kFreqs[version][freqIndex];
  if (id) *id = p[1] << 8 | (p[2] & 0x0C);
  if (layer == 3) return (12 * kbps * 1000 / freq + padding) * 4;
  if (layer == 1 && !one) return 72 * kbps * 1000 / freq + padding;
  return 144 * kbps * 1000 / freq + padding;
}

// Two frame headers of one stream in a row: a single sync word is too common by chance.
bool MpegFrames(const std::uint8_t* p, std::size_t n) {
  if (n < 4) return false;
  int id = 0, next = 0;
  const int len = MpegFrameBytes(p, &id);
  if (len < 4 || std::size_t(len) + 4 > n) return false;
  return MpegFrameBytes(p + len, &next) > 0 && next == id;
}

// An ID3v2 tag's whole length (header, body and footer), 0 when p starts no tag.
std::int64_t Id3Bytes(const std::uint8_t* p, std::size_t n) {
  if (!At(p, n, 0, "ID3", 3) || n < 10) return 0;
  if (p[3] == 0xFF || p[4] == 0xFF) return 0;
  std::int64_t size = 0;
  for (int i = 6; i < 10; ++i) {
    if (p[i] & 0x80) return 0;
    size = size << 7 | p[i];
  }
  return 10 + size + ((p[5] & 0x10) ? 10 : 0);
}

// The first Ogg page's first packet: the codec that starts the stream.
std::int32_t OggCodec(const std::uint8_t* p, std::size_t n) {
  if (!At(p, n, 0, "OggS", 4) || n < 27) return 0;
  const std::size_t body = 27 + std::size_t(p[26]);
  if (At(p, n, body, "\x01vorbis", 7)) return FT_OGG;
  if (At(p, n, body, "OpusHead", 8)) return FT_OPUS;
  return 0;
}

// An AIFF or AIFF-C whose COMM chunk names an encoding only libsndfile reads: 24 or 32 bits,
// or float. Other faults stay the native reader's to report.
bool AiffWideOrFloat(sample::Stream& in) {
  std::int64_t at = 12;
  for (int chunks = 0; chunks < 64; ++chunks) {
    std::uint8_t h[8];
    in.ClearEof();
    if (!in.Seek(at) || in.Read(h, 8) != 8) return false;
    const std::uint32_t size = std::uint32_t(h[4]) << 24 | std::uint32_t(h[5]) << 16 |
                               std::uint32_t(h[6]) << 8 | h[7];
    if (std::memcmp(h, "COMM", 4) == 0) {
      std::uint8_t c[22] = {};
      const std::size_t got = in.Read(c, std::min<std::uint32_t>(size, 22));
      if (got < 18) return false;
      const int bits = c[6] << 8 | c[7];
      if (got < 22) return bits == 24 || bits == 32;
      static const char* const kFloat[] = {"fl32", "FL32", "fl64", "FL64", "in24", "in32",
                                           "42ni", "23ni"};
      for (const char* k : kFloat)
        if (std::memcmp(c + 18, k, 4) == 0) return true;
      const bool plain = std::memcmp(c + 18, "NONE", 4) == 0 ||
                         std::memcmp(c + 18, "sowt", 4) == 0 || std::memcmp(c + 18, "twos", 4) == 0;
      return plain && (bits == 24 || bits == 32);
    }
    at += 8 + std::int64_t(size) + (size & 1);
  }
  return false;
}

}  // namespace

std::int32_t Sniff(sample::Stream& in) {
  std::uint8_t head[4096];
  in.ClearEof();
  in.Seek(0);
  std::size_t n = in.Read(head, sizeof head);
  std::int32_t type = 0;
  if (At(head, n, 0, "fLaC", 4)) type = FT_FLAC;
  else if (std::int32_t ogg = OggCodec(head, n)) type = ogg;
  else if (At(head, n, 0, "riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00", 16) &&
           At(head, n, 24, "wave\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A", 16))
    type = FT_W64;
  else if (At(head, n, 0, "caff\x00\x01", 6)) type = FT_CAF;
  else if (At(head, n, 0, "RF64", 4) && At(head, n, 8, "WAVE", 4)) type = FT_WAV;
  else if (At(head, n, 0, "FORM", 4) && (At(head, n, 8, "AIFF", 4) || At(head, n, 8, "AIFC", 4)))
    type = AiffWideOrFloat(in) ? FT_AIFF : 0;
  else if (const std::int64_t tag = Id3Bytes(head, n)) {
    // A tag may stand before FLAC as well as before MPEG audio.
    std::uint8_t after[4] = {};
    in.ClearEof();
    type = in.Seek(tag) && in.Read(after, 4) == 4 && std::memcmp(after, "fLaC", 4) == 0
               ? FT_FLAC
               : FT_MP3;
  } else if (MpegFrames(head, n)) {
    type = FT_MP3;
  }
  in.ClearEof();
  in.Seek(0);
  return type;
}

}  // namespace formats::sndfile
