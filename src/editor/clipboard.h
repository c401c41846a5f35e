// The sound on the system clipboard: a RIFF WAVE image ("audio/wav"). Any thread; the window
// system carries each call to its window thread.
#pragma once
#include <cstdint>

#include "sample/sample.h"

namespace editor {

bool ClipboardHasSound();
// count values of the description f (its size decides words or bytes) with the comment, as
// the clipboard's only sound. False when the clipboard did not take it.
bool PutOnClipboard(const sample::SampleFormat& f, const std::int16_t* values, std::int32_t count,
                    const sample::Comment& comment);
// Answers of ReadClipboard.
enum ClipboardRead { CLIP_SOUND = 0, CLIP_NONE = 1, CLIP_NO_MEMORY = 2 };
// The clipboard's sound as a new private sample (out must be empty): CLIP_SOUND; CLIP_NONE
// when there is none or its image is refused (every size is checked against the image, and
// a sound has 1 to 4 channels and a rate above 0); CLIP_NO_MEMORY when its values could
// not be allocated (out then stays empty).
int ReadClipboard(sample::SampleBuffer& out);
// A clipboard image as ReadClipboard judges it (tests and fuzzing).
int ReadClipboardImage(const std::uint8_t* image, std::size_t size, sample::SampleBuffer& out);
void EmptyClipboard();

}  // namespace editor
