// The load and save dispatch: choose the format, run its reader or writer steps, and the
// message boxes of file results.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "formats/codec.h"
#include "formats/filetypes.h"
#include "pm/api.h"
#include "sample/sample.h"
#include "sample/stream.h"

namespace formats {

// Runs a load into the store's current buffer (already emptied by the caller). Type 0
// detects; rate, channels and byte order are the defaults for headerless files (0 = ask).
int LoadDispatch(sample::SampleStore& s, sample::Stream& in, std::int32_t type,
                 const std::string& path, std::uint32_t flags, std::int32_t rate,
                 std::int16_t channels, std::int32_t byteOrder);

// A save in two halves: Prepare refuses what cannot be written (6) and lets the format ask
// its questions (FE_CANCELLED) before any file exists; Run writes the file.
struct SavePlan {
  std::int32_t type = 0;
  std::unique_ptr<Codec> codec;
  SaveContext ctx;
};
int PrepareSaveDispatch(sample::SampleStore& s, std::int32_t type, const std::string& path,
                        int interactive, std::int32_t byteOrder, SavePlan& plan);
// Why a save of b in the type cannot start: FE_NO_DATA, FE_WRITE_FAILED (the format cannot
// hold the sample's rate, channels or length), or 0.
int SaveRefusal(const sample::SampleBuffer& b, std::int32_t type);
int SaveRefusal(const sample::SampleBuffer& b, const Codec& codec);
int RunSaveDispatch(sample::SampleStore& s, sample::Stream& out, SavePlan& plan);
// Both halves on an already open stream.
int SaveDispatch(sample::SampleStore& s, sample::Stream& out, std::int32_t type,
                 const std::string& path, int interactive, std::int32_t byteOrder);

// The FileError text followed by at most 200 characters of the path; empty when the code
// shows no box.
std::string FileErrorMessage(std::int32_t code, const std::string& path);
// The box of a load ("Open File") or save ("Save File") result; nothing for 0, 6, cancel.
void ShowFileError(std::int32_t code, const std::string& path, const std::string& caption);

// Boxes for readers and writers (any thread): an error with OK, a Yes/No question.
void ErrorBox(const std::string& text, const std::string& caption);
bool QuestionBox(const std::string& text, const std::string& caption);  // true = Yes

// Reads length bytes at the current position as b's comment, byte for byte (a NUL is
// added). 0, 1 when the file does not hold them all, 5 when there is no memory.
int ReadCommentBytes(sample::Stream& in, sample::SampleBuffer& b, std::int64_t length);
// Limits an announced count to what the stream holds (and to the 32-bit count field).
// Returns true when the announced count was larger.
bool CapCount(const sample::Stream& in, std::int64_t announced, int bytesPerValue,
              std::int32_t& count);

}  // namespace formats
