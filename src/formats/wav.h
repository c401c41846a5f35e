// RIFF WAVE images in memory, as exchanged through the clipboard.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sample/sample.h"

namespace formats {

// The sample as a clipboard RIFF WAVE image: optional LIST with the comment, "fmt " with a
// block alignment of 0, "data" with 16-bit words or 8-bit unsigned bytes.
std::vector<std::uint8_t> WriteWavImage(const sample::SampleBuffer& b);
// The same for count values read from `values` (a range of a sample's block) with the
// sample's description and comment.
std::vector<std::uint8_t> WriteWavImage(const sample::SampleFormat& f, const std::int16_t* values,
                                        std::uint32_t count, const sample::Comment& comment);
// Parses a clipboard image into out (which must be empty). False when the image is refused;
// out is then left empty. The caller owns out's comment and data on success. When the values
// cannot be allocated, out has their count and no data.
bool ReadWavImage(const std::uint8_t* image, std::size_t size, sample::SampleBuffer& out);

}  // namespace formats
