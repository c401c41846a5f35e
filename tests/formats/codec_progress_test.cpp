// The readers and writers report every tenth of their pass, also for samples much shorter
// than their I/O blocks.
#include <gtest/gtest.h>

#include "common/codec_driver.h"
#include "common/scripted_ws.h"
#include "formats/codec.h"
#include "ids.h"
#include "process/process.h"

namespace {

using namespace testing_support;

// The percentages posted, with repeats of the same value folded into one.
std::vector<long> Steps(ScriptedWindowSystem& ws) {
  // Only neighbours are folded: 0, 0, 10, 10, 20 gives 0, 10, 20, while a skipped tenth or a step
  // back still shows up in the list.
  std::vector<long> pct;
  for (const auto& m : ws.Messages())
    if (m.msg == pm::WM_COMMAND && m.mp1 == ids::CMD_PROGRESS &&
        (pct.empty() || pct.back() != static_cast<long>(m.mp2)))
      pct.push_back(static_cast<long>(m.mp2));
  return pct;
}

struct ProgressCase {
  const char* name;
  CodecFactory make;
};

TEST(CodecProgress, LoadAndSaveReportEveryTenth) {
  const std::vector<long> tenths{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  const std::vector<ProgressCase> cases = {
      {"UB", [] { return formats::MakeRawCodec(formats::FT_UB); }},
      {"SW", [] { return formats::MakeRawCodec(formats::FT_SW); }},
      {"IRCAM", formats::MakeIrcamCodec},
      {"SMP", formats::MakeSmpCodec},
      {"VOC", formats::MakeVocCodec},
      {"HCOM", formats::MakeHcomCodec},
  };
  ScriptedWindowSystem ws;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedStore st;
    // With 1500 values a tenth of the pass is just 150 of them, far less than one I/O block.
    st.Set(TestSignal(1500), 11025, 1);
    formats::SaveContext save;
    save.interactive = 0;
    // Drops what the previous case's load posted; otherwise its steps would stand in front of this
    // save's.
    ws.ClearRecords();
    auto w = c.make();
    const auto saved = SaveBytes(*w, st, save);
    ASSERT_EQ(saved.data, 0);
    EXPECT_EQ(Steps(ws), tenths);

    // The raw formats store neither rate nor channels, so the load is told both.
    formats::LoadContext load;
    load.rate = 11025;
    load.channels = 1;
    OwnedStore back;
    auto r = c.make();
    // Without this the list would run on from the save: 100, then 0, 10 and so on.
    ws.ClearRecords();
    ASSERT_EQ(LoadBytes(*r, saved.bytes, back, load).data, 0);
    EXPECT_EQ(back.s.current.count, 1500);
    EXPECT_EQ(Steps(ws), tenths);
  }
}

}  // namespace
