// The sound on the real (offscreen) clipboard: RIFF WAVE as "audio/wav", read back under
// either name, a picture beside it, and calls from another thread carried to this one.
#include "editor/clipboard.h"
#include "editor/operations.h"
#include "common/values.h"
#include "pm/pm.h"
#include "pm/qt/qtws.h"
#include "process/process.h"
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <atomic>
#include <cstring>
#include <thread>

namespace {

using V = std::vector<std::int16_t>;

// Channel values are interleaved, so the counts passed beside this format are of values and not of
// frames: six values make three stereo frames, twelve bytes.
sample::SampleFormat Stereo(int rate) {
  sample::SampleFormat f;
  f.channels = 2;
  f.rate = rate;
  f.size = 16;
  f.style = sample::STYLE_SIGNED;
  return f;
}

// Copies the buffer into a vector so that gtest can compare and print it. The data must hold at
// least count values.
V Values(const sample::SampleBuffer& b) { return V(b.data.get(), b.data.get() + b.count); }

// Runs fn on a thread of its own while this (the window) thread goes on handling events.
template <class F>
void OnAnotherThread(F fn) {
  // Written by the worker and read by the loop below, so it has to be atomic.
  std::atomic<bool> done{false};
  std::thread t([&] {
    fn();
    done = true;
  });
  // Joining straight away would hang if fn waits for this thread to carry out a clipboard call.
  // The loop keeps events moving until fn is through, and gives up after 2000 turns.
  for (int i = 0; i < 2000 && !done; ++i) pm::WinProcessPending(5);
  t.join();
}

class SoundClipboard : public ::testing::Test {
 protected:
  // Settings, shared sample and clipboard outlive a test, so they are emptied both before and
  // after it.
  void SetUp() override {
    settings::Global().Reset();
    sample::Clear(sample::Shared());
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    sample::Clear(sample::Shared());
    QGuiApplication::clipboard()->clear();
  }
  // Three stereo frames. The last one holds both ends of the 16-bit range, where a wrong
  // conversion or a lost sign would show.
  const V values_ = {1, -1, 300, -300, 32767, -32768};
};

TEST_F(SoundClipboard, RoundTripWithPictureAndComment) {
  const sample::Comment comment = sample::Comment::Copy("take 2", 6);
  sample::Values data = testing_support::MakeValues(values_);
  ASSERT_FALSE(editor::ClipboardHasSound());
  ASSERT_TRUE(editor::PutOnClipboard(Stereo(44100), data.get(), 6, comment));
  EXPECT_TRUE(editor::ClipboardHasSound());
  const QMimeData* md = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(md, nullptr);
  EXPECT_TRUE(md->hasFormat("audio/wav"));
  EXPECT_TRUE(md->hasFormat("audio/x-wav"));
  EXPECT_TRUE(md->data("audio/wav").startsWith("RIFF"));
  // The comment as a LIST INFO with one ICMT item: "INFO", "ICMT", length, "take 2", NUL, pad.
  EXPECT_EQ(md->data("audio/wav").size(), 44 + 8 + 4 + 8 + 8 + 12);
  ASSERT_TRUE(md->hasImage());
  EXPECT_FALSE(qvariant_cast<QImage>(md->imageData()).isNull());

  sample::SampleBuffer back;
  ASSERT_EQ(editor::ReadClipboard(back), editor::CLIP_SOUND);
  EXPECT_EQ(Values(back), values_);
  EXPECT_EQ(back.format.channels, 2);
  EXPECT_EQ(back.format.rate, 44100);
  EXPECT_EQ(std::string(back.comment), "take 2");
  editor::EmptyClipboard();
  EXPECT_FALSE(editor::ClipboardHasSound());
  sample::SampleBuffer none;
  EXPECT_EQ(editor::ReadClipboard(none), editor::CLIP_NONE);
}

TEST_F(SoundClipboard, AnotherProgramsWaveUnderTheOtherNameIsRead) {
  sample::SampleBuffer b;
  b.format = Stereo(8000);
  b.count = 6;
  b.data = testing_support::MakeValues(values_);
  std::vector<std::uint8_t> image;
  {
    // The image as this program writes it, offered only as "audio/x-wav".
    ASSERT_TRUE(editor::PutOnClipboard(b.format, b.data.get(), b.count, b.comment));
    // The bytes are taken out before setMimeData replaces the clipboard's contents, which would
    // end the old mime object.
    QByteArray bytes = QGuiApplication::clipboard()->mimeData()->data("audio/wav");
    // The clipboard takes ownership of md, so the test must not delete it.
    auto* md = new QMimeData;
    md->setData("audio/x-wav", bytes);
    QGuiApplication::clipboard()->setMimeData(md);
  }
  EXPECT_TRUE(editor::ClipboardHasSound());
  sample::SampleBuffer back;
  ASSERT_EQ(editor::ReadClipboard(back), editor::CLIP_SOUND);
  EXPECT_EQ(Values(back), values_);
  // Text on the clipboard is no sound.
  QGuiApplication::clipboard()->setText("RIFF");
  // The text begins like a wave file, yet it is offered as plain text. What counts is the format
  // name, not the content.
  EXPECT_FALSE(editor::ClipboardHasSound());
}

// The image is built once: the clipboard keeps the very bytes it was given and the program
// reads them back shared, from any thread; another program asking gets the same bytes.
TEST_F(SoundClipboard, TheImageIsKeptAndReadWithoutCopies) {
  auto image = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{'R', 'I', 'F', 'F', 1, 2, 3});
  pm::SoundImage got;
  bool put = false, read = false;
  OnAnotherThread([&] {
    put = pm::WinPutSoundImage(image);
    read = pm::WinReadSoundImage(got);
  });
  ASSERT_TRUE(put);
  ASSERT_TRUE(read);
  EXPECT_EQ(got.data, image->data());
  EXPECT_EQ(got.size, image->size());
  QByteArray theirs = QGuiApplication::clipboard()->mimeData()->data("audio/x-wav");
  EXPECT_EQ(std::vector<std::uint8_t>(theirs.begin(), theirs.end()), *image);
  // Replacing the clipboard leaves a reader's bytes alive while it holds them.
  QGuiApplication::clipboard()->clear();
  image.reset();
  EXPECT_EQ(got.data[0], 'R');
  // Another program's image is shared from what the clipboard holds.
  auto* md = new QMimeData;
  md->setData("audio/wav", QByteArray("RIFFxyz"));
  QGuiApplication::clipboard()->setMimeData(md);
  pm::SoundImage other;
  ASSERT_TRUE(pm::WinReadSoundImage(other));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(other.data), other.size), "RIFFxyz");
}

TEST_F(SoundClipboard, CallsFromAnotherThreadRunOnTheWindowThread) {
  sample::Values data = testing_support::MakeValues(values_);
  // These start out opposite to the expected results, so a call that did nothing cannot pass
  // unnoticed.
  bool put = false, had = false, hadAfter = true;
  int read = -1;
  sample::SampleBuffer back;
  // The lambda writes to locals of this thread. They are checked after OnAnotherThread has joined,
  // when the worker can no longer touch them.
  OnAnotherThread([&] {
    put = editor::PutOnClipboard(Stereo(22050), data.get(), 6, sample::Comment());
    had = editor::ClipboardHasSound();
    read = editor::ReadClipboard(back);
    editor::EmptyClipboard();
    hadAfter = editor::ClipboardHasSound();
  });
  EXPECT_TRUE(put);
  EXPECT_TRUE(had);
  EXPECT_EQ(read, editor::CLIP_SOUND);
  EXPECT_EQ(Values(back), values_);
  EXPECT_FALSE(hadAfter);
}

TEST_F(SoundClipboard, CopyAndPasteThroughTheSystemClipboardFromTheScriptThread) {
  settings::Global().SetFlag(settings::SF_UNDO, 1);
  sample::Shared().Replace(Stereo(22050), 6, sample::Comment(), testing_support::MakeValues(values_));
  editor::EditResult copied, pasted;
  OnAnotherThread([&] {
    // From 1 to 3 takes frames 1 and 2, that is 300, -300, 32767, -32768. Pasting at 0 puts these
    // four values before the six old ones, which gives ten.
    copied = editor::Copy({0, {1, 3, 0}});
    pasted = editor::Paste({0, {0, 0, 0}});
  });
  EXPECT_EQ(copied.code, 1);
  EXPECT_EQ(pasted.code, 2);
  EXPECT_EQ(Values(sample::Shared().Current()), (V{300, -300, 32767, -32768, 1, -1, 300, -300, 32767, -32768}));
}

}  // namespace
