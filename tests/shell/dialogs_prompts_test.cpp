/*
 * Checks the decisions behind the prompts, the busy pointer and drag and drop as plain functions,
 * with no window involved. Each function takes the state it needs as arguments and returns an
 * answer, such as a number, a view to show or a message box, and most tests run a table of inputs
 * through one. The prompt tests fill a request structure, have the initial view worked out from it
 * and compare the texts, the checked buttons and whether OK is enabled.
 */
#include <gtest/gtest.h>

#include <string>

#include "ids.h"
#include "shell/drop.h"
#include "shell/pointers.h"
#include "shell/prompts.h"

namespace {

// Reading stops at the first character that is not part of the number, so "12abc" gives 12, and
// leading blanks or a plus sign are accepted. Negative or unreadable text gives 0, which disables
// OK. Larger values are held at 65534, so even 65535 is lowered by one, and twenty nines must not
// wrap round to a small rate.
TEST(RatePrompt, TextToRate) {
  struct Case {
    const char* text;
    int rate;
  } cases[] = {{"44100", 44100}, {"abc", 0},   {"70000", 65534}, {"65535", 65534},
               {"65534", 65534}, {"-5", 0},    {"0", 0},         {"", 0},
               {" 8000", 8000},  {"12abc", 12}, {"+300", 300},   {"99999999999999999999", 65534}};
  for (const auto& c : cases) {
    EXPECT_EQ(shell::RateFromText(c.text), c.rate) << c.text;
    EXPECT_EQ(shell::RateOkEnabled(shell::RateFromText(c.text)), c.rate != 0) << c.text;
  }
}

// With 16 bits, byte order 1 checks the big-endian button, and rate 0 keeps OK disabled until a
// rate is entered. With 8 bits a sample is a single byte, so the order buttons are disabled and
// none is checked, although byteOrder is still 1.
TEST(RatePrompt, InitialView) {
  formats::RatePrompt p16;
  p16.bits = 16;
  p16.byteOrder = 1;
  p16.channels = 2;
  p16.rate = 0;
  p16.name = ".sw";
  auto v = shell::InitialRateView(p16);
  EXPECT_EQ(v.explanation,
            "The .sw format does not contain enough information.  You must specify a sampling "
            "rate for the file before it can be loaded.");
  EXPECT_TRUE(v.orderEnabled);
  EXPECT_EQ(v.checkedOrder, ids::ID_ORDER_BIG);
  EXPECT_EQ(v.checkedChannels, ids::ID_CHANNELS_2);
  EXPECT_EQ(v.rateText, "0");
  EXPECT_FALSE(v.okEnabled);

  formats::RatePrompt p8;
  p8.bits = 8;
  p8.byteOrder = 1;
  p8.channels = 3;
  p8.rate = 22050;
  // The explanation names the format, so a null name has to be survived as well.
  p8.name = nullptr;
  v = shell::InitialRateView(p8);
  EXPECT_FALSE(v.orderEnabled);
  EXPECT_EQ(v.checkedOrder, 0);
  EXPECT_EQ(v.checkedChannels, 0) << "three channels have no button";
  EXPECT_EQ(v.rateText, "22050");
  EXPECT_TRUE(v.okEnabled) << "a preset rate can be accepted as it is";
}

// A result of 1 means that nothing needs asking, and 0 means that the prompt must be shown. A
// known rate is not enough: with channels 0 the prompt is prepared, channels becomes 1 as the
// preset choice and size is filled in.
TEST(RatePrompt, PrepareSkipsOnlyWhenRateAndChannelsAreGiven) {
  formats::RatePrompt given;
  given.rate = 8000;
  given.channels = 2;
  given.size = 0;
  EXPECT_EQ(shell::PrepareRatePrompt(given), 1);
  EXPECT_EQ(given.size, 0) << "untouched when nothing is asked";

  formats::RatePrompt ask;
  ask.rate = 8000;
  ask.channels = 0;
  ask.size = 0;
  EXPECT_EQ(shell::PrepareRatePrompt(ask), 0);
  EXPECT_EQ(ask.channels, 1);
  EXPECT_EQ(ask.size, 24);
}

// The two functions are inverses for 1, 2 and 4 channels; 0 means no button in one direction and
// no channel count in the other.
TEST(RatePrompt, ChannelButtons) {
  for (int ch : {1, 2, 4}) EXPECT_EQ(shell::ChannelsForButton(shell::ChannelButtonFor(ch)), ch);
  EXPECT_EQ(shell::ChannelButtonFor(3), 0);
  EXPECT_EQ(shell::ChannelsForButton(ids::ID_ORDER_BIG), 0);
}

TEST(SwapPrompt, InitialView) {
  formats::SwapPrompt p;
  p.name = ".uw";
  p.byteOrder = 0;
  auto v = shell::InitialSwapView(p);
  EXPECT_EQ(v.explanation,
            "When writing the .uw format, the order of the bytes is not inherent to the "
            "format.  You may specify a byte order for saving the samples.");
  EXPECT_EQ(v.checkedOrder, ids::ID_ORDER_LITTLE);
  p.byteOrder = 1;
  EXPECT_EQ(shell::InitialSwapView(p).checkedOrder, ids::ID_ORDER_BIG);
}

// Each full ten percent moves on one pointer from 48, so 35 gives 48 + 3 = 51. Values from -9 to 9
// share the empty pointer, 100 and above give 0, and -10 and below give 58, which PointerFill
// marks with a negative number.
TEST(BusyPointer, ChoiceByPercentage) {
  struct Case {
    int percent, id;
  } cases[] = {{35, 51},  {0, 48},   {9, 48},   {-1, 48},  {-9, 48},  {10, 49},
               {90, 57},  {99, 57},  {100, 0},  {250, 0},  {-10, 58}, {-250, 58}};
  for (const auto& c : cases) EXPECT_EQ(shell::PointerIdFor(c.percent), c.id) << c.percent;
  EXPECT_LT(shell::PointerFill(48), shell::PointerFill(57));
  EXPECT_LT(shell::PointerFill(58), 0.0);
}

// The operation and the file are checked before the busy state: a move over a busy sample gets
// DOR_NODROPOP, not the DOR_NODROP of an acceptable offer. The default operation is answered as a
// copy. When the source forbids copying, the answer is DOR_NEVERDROP but the operation is still
// DO_COPY.
TEST(DropTarget, DragOverAnswers) {
  using shell::DragOffer;
  struct Case {
    const char* what;
    DragOffer offer;
    bool busy;
    shell::DropIndicator indicator;
    int op;
  } cases[] = {
      {"one file, default", {shell::DO_DEFAULT, 1, "/music/", true}, false, shell::DOR_DROP, shell::DO_COPY},
      {"one file, copy", {shell::DO_COPY, 1, "/music/", true}, false, shell::DOR_DROP, shell::DO_COPY},
      {"busy sample", {shell::DO_DEFAULT, 1, "/music/", true}, true, shell::DOR_NODROP, 0},
      {"two files", {shell::DO_DEFAULT, 2, "/music/", true}, false, shell::DOR_NODROPOP, 0},
      {"no file name", {shell::DO_COPY, 1, "", true}, false, shell::DOR_NODROPOP, 0},
      {"move", {shell::DO_MOVE, 1, "/music/", true}, false, shell::DOR_NODROPOP, 0},
      {"move while busy", {shell::DO_MOVE, 1, "/music/", true}, true, shell::DOR_NODROPOP, 0},
      {"link", {shell::DO_LINK, 1, "/music/", true}, false, shell::DOR_NODROPOP, 0},
      {"unknown", {shell::DO_UNKNOWN, 1, "/music/", true}, false, shell::DOR_NODROPOP, 0},
      {"source forbids copy", {shell::DO_DEFAULT, 1, "/music/", false}, false, shell::DOR_NEVERDROP, shell::DO_COPY},
  };
  for (const auto& c : cases) {
    auto a = shell::AnswerDragOver(c.offer, c.busy);
    EXPECT_EQ(a.indicator, c.indicator) << c.what;
    EXPECT_EQ(a.operation, c.op) << c.what;
  }
}

// Busy takes precedence over the operation, so a move gets the Databusy box then. A link has no
// help box: its caption and text are empty.
TEST(DropTarget, DropHelpBoxes) {
  struct Case {
    int op;
    bool busy;
    const char* caption;
    const char* textStart;
  } cases[] = {
      {shell::DO_DEFAULT, false, "DropHelp Default", "Dropping a file onto Varnek"},
      {shell::DO_COPY, false, "DropHelp Copy", "Dropping a file onto Varnek"},
      {shell::DO_MOVE, false, "DropHelp Move", "Varnek does not support MOVE"},
      {shell::DO_UNKNOWN, false, "DropHelp Unknown", "Varnek does not understand"},
      {shell::DO_MOVE, true, "DropHelp Databusy", "Varnek is currently performing"},
      {shell::DO_LINK, false, "", ""},
  };
  for (const auto& c : cases) {
    auto box = shell::DropHelpFor(c.op, c.busy);
    EXPECT_EQ(box.caption, c.caption);
    // rfind with position 0 can match just at the start, so this compares the beginning of the
    // text.
    EXPECT_EQ(box.text.rfind(c.textStart, 0), 0u) << c.caption;
  }
  EXPECT_EQ(shell::DropHelpFor(shell::DO_MOVE, false).text,
            "Varnek does not support MOVE Drag/Drop operations");
  EXPECT_EQ(shell::DropHelpFor(shell::DO_MOVE, true).style & pm::MB_ICONMASK, pm::MB_ERROR);
  EXPECT_EQ(shell::DropHelpFor(shell::DO_MOVE, false).style & pm::MB_ICONMASK, pm::MB_NOICON);
}

// Either key alone gives move or copy; both together mean link, not one of the two.
TEST(DropTarget, KeysGiveOperations) {
  EXPECT_EQ(shell::OperationForKeys(false, false), shell::DO_DEFAULT);
  EXPECT_EQ(shell::OperationForKeys(true, false), shell::DO_MOVE);
  EXPECT_EQ(shell::OperationForKeys(false, true), shell::DO_COPY);
  EXPECT_EQ(shell::OperationForKeys(true, true), shell::DO_LINK);
}

}  // namespace
