// The types libsndfile reads and writes for us, and the files the native readers hand it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "formats/codec.h"
#include "sample/stream.h"

namespace formats::sndfile {

// The type a file's first bytes show, among those only libsndfile reads: FT_FLAC, FT_OGG,
// FT_OPUS, FT_MP3, FT_W64, FT_CAF, or FT_WAV for RF64 and FT_AIFF for an AIFF or AIFF-C
// (which only reach it when the native reader has refused them); 0 for none. Reads from
// the start and leaves the stream at the start, its end-of-file flag cleared.
std::int32_t Sniff(sample::Stream& in);

// After detection found nothing: the reader for an RF64, AIFF or AIFF-C file the native
// readers did not take, with type set to FT_WAV or FT_AIFF; nullptr otherwise.
std::unique_ptr<Codec> HandOffByContent(sample::Stream& in, std::int32_t& type);
// A WAV whose header read refused its encoding (refusal: FE_SIZE or FE_STYLE): the reader
// that takes it instead, which reports the refusal itself when libsndfile cannot read it
// either; nullptr for other types.
std::unique_ptr<Codec> HandOffByEncoding(std::int32_t type, int refusal);

// Values reduced to the 16-bit sample, rounded to nearest (no dither, as `sox -D`):
// integers left-aligned in 32 bits, and float full scale ±1.0, clipped beyond it.
void IntsToValues(const std::int32_t* in, std::int16_t* out, std::size_t n);
void FloatsToValues(const float* in, std::int16_t* out, std::size_t n);

// Test hook: how many parts a long Ogg Vorbis stream is decoded in at once (0: as many as
// the machine offers, up to 4; 1: one after the other).
void SetParallelParts(int parts);
// How many of the parts of the last such decode were taken as decoded (the rest were read on
// serially).
int PartsTaken();

// A comment as tag text: itself when it is UTF-8, else its bytes taken as Latin-1.
std::string TagText(const char* text, std::size_t n);

// The rates a writable type holds (Opus and MP3 hold only their own): true for the rest.
bool HoldsRate(std::int32_t type, std::int32_t rate);

}  // namespace formats::sndfile
