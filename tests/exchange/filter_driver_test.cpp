// The filter driver: its element table as data, the state word's moves,
// the open, close and version messages, the reply buffer's bounds and the
// inquiries.
#include "filter_test_support.h"

#include <map>

#include "exchange/filters/filter_element_table.h"
#include "exchange/filters/filter_engine_runs.h"
#include "tests/core/recording_progress_host.h"

namespace filter_test {
namespace {

// One expected row of the element table. Rows are looked up by id and not by name, since names
// repeat: ds_chh stands under both 5,250 and 5,15.
struct Expected {
  // The state bits in which the element is accepted; one bit shared with the state word is enough.
  // 0x0012 lets d_begp (0,3) in from state 2 and from state 16, as the picture frame case below
  // shows.
  std::uint32_t mask;
  const char* name;
  // Class and code together make the id, class * 256 + code: 1,250 gives 506, which is 0x1FA.
  std::uint32_t cls, code;
};

// Every element kind by its allowed-state mask, as the stream defines them.
const Expected kExpected[] = {
    {0x0001, "d_opdv", 0, 1},
    {0x0001, "d_setup", 0, 255},
    {0x0002, "ds_enddr", 1, 250},
    {0x0002, "d_mfver", 1, 1},
    {0x0002, "d_mfdsc", 1, 2},
    {0x0002, "ds_v", 1, 3},
    {0x0002, "ds_ip", 1, 4},
    {0x0002, "ds_rp", 1, 5},
    {0x0002, "ds_ixp", 1, 6},
    {0x0002, "ds_cp", 1, 7},
    {0x0002, "ds_cixp", 1, 8},
    {0x0002, "ds_mcix", 1, 9},
    {0x0002, "ds_cvlx", 1, 10},
    {0x0002, "ds_mfel", 1, 11},
    {0x0002, "d_begdr", 1, 12},
    {0x0002, "ds_fl", 1, 13},
    {0x0002, "ds_chsl", 1, 14},
    {0x0002, "ds_chc", 1, 15},
    {0x0002, "ds_fsm", 2, 252},
    {0x0004, "d_begpb", 0, 4},
    {0x0004, "ds_dvvp", 2, 8},
    {0x0008, "d_endp", 0, 5},
    {0x0008, "ds_asf", 5, 35},
    {0x0008, "ds_txst", 5, 41},
    {0x0008, "ds_lnct", 5, 37},
    {0x0008, "ds_lnjt", 5, 38},
    {0x0008, "ds_ejt", 5, 45},
    {0x0008, "ds_chh", 5, 250},
    {0x0008, "ds_mdsize", 6, 24},
    {0x0008, "d_empty", 9, 6},
    {0x0012, "d_begp", 0, 3},
    {0x006C, "dq_dvvp", 2, 253},
    {0x007E, "d_cldv", 0, 2},
    {0x007F, "ReplyInquiryCounters", 15, 1},
    {0x007F, "ReplyInquiryQueue", 15, 2},
    {0x007F, "ResetInquiryCounters", 15, 3},
    {0x0084, "ds_csm", 2, 2},
    {0x0084, "ds_lws", 2, 3},
    {0x0084, "ds_mss", 2, 4},
    {0x0084, "ds_ews", 2, 5},
    {0x0084, "ds_dvwn", 2, 6},
    {0x0084, "ds_bgc", 2, 7},
    {0x0084, "ds_vpsm", 2, 9},
    {0x0084, "ds_vpm", 2, 10},
    {0x0084, "ds_lnr", 2, 11},
    {0x0084, "ds_mkr", 2, 12},
    {0x0084, "ds_txr", 2, 13},
    {0x0084, "ds_flr", 2, 14},
    {0x0084, "ds_edr", 2, 15},
    {0x0084, "ds_chsm", 2, 249},
    {0x0084, "ds_bgstyle", 2, 248},
    {0x0084, "ds_bkgstyle", 6, 85},
    {0x0088, "ds_gtpm", 3, 18},
    {0x0088, "ds_popt", 3, 253},
    {0x0088, "d_ptw", 3, 254},
    {0x0088, "ds_ptid", 3, 255},
    {0x0188, "ds_pt", 5, 32},
    {0x1C08, "d_btx", 4, 248},
    {0x1C08, "ds_btpva", 5, 84},
    {0x1C08, "ds_btpha", 5, 83},
    {0x1C08, "ds_btps", 5, 96},
    {0x1C08, "ds_btpi", 5, 97},
    {0x1C08, "ds_btpt", 5, 98},
    {0x1C08, "d_btpb", 5, 99},
    {0x1C08, "d_btpbl", 5, 100},
    {0x1C08, "ds_btplsp", 5, 103},
    {0x1C08, "ds_btww", 5, 104},
    {0x1C08, "ds_btplva", 5, 102},
    {0x1C08, "ds_btplha", 5, 101},
    {0x1C08, "ds_btwsp", 5, 113},
    {0x1C08, "ds_btadv", 5, 112},
    {0x1C08, "ds_btel", 5, 114},
    {0x1C08, "ds_dsm", 5, 229},
    {0x1C08, "ds_dssp", 5, 228},
    {0x2000, "d_endpt", 0, 249},
    {0x2000, "d_endlay", 6, 97},
    {0x2000, "d_endsym", 6, 89},
    {0x2000, "d_endeff", 6, 80},
    {0x3FFF, "d_begseg", 0, 6},
    {0x3FFF, "d_endseg", 0, 7},
    {0x3FFF, "d_begpr", 0, 13},
    {0x3FFF, "d_endpr", 0, 14},
    {0x4000, "ds_btrm", 5, 80},
    {0x4000, "ds_btre", 5, 81},
    {0x4000, "ds_btra", 5, 82},
    {0x4000, "ds_btlf", 5, 85},
    {0x8128, "ds_hsd", 2, 18},
    {0x8128, "ds_gpd", 2, 19},
    {0x9C08, "d_noop", 0, 0},
    {0x9C08, "d_begf", 0, 8},
    {0x9C08, "d_begctp", 0, 17},
    {0x9C08, "d_endctp", 0, 18},
    {0x9C08, "d_beggrp", 0, 252},
    {0x9C08, "d_endgrp", 0, 251},
    {0x9C08, "d_begpt", 0, 250},
    {0x9C08, "d_ca", 4, 9},
    {0x9C08, "d_insobj", 4, 30},
    {0x9C08, "d_begdata", 6, 82},
    {0x9C08, "d_enddata", 6, 84},
    {0x9C08, "d_beglay", 6, 96},
    {0x9C08, "d_begsym", 6, 88},
    {0x9C08, "d_begeff", 6, 73},
    {0x9C20, "d_endf", 0, 9},
    {0x9C88, "ds_clpr", 3, 5},
    {0x9C88, "ds_clip", 3, 6},
    {0x9D08, "d_tx", 4, 4},
    {0x9D08, "d_rtx", 4, 5},
    {0x9D20, "d_clf", 3, 10},
    {0x9D28, "ds_letd", 2, 17},
    {0x9D28, "ds_pri", 3, 17},
    {0x9D28, "d_dpl", 4, 2},
    {0x9D28, "d_pm", 4, 3},
    {0x9D28, "d_pg", 4, 7},
    {0x9D28, "d_pgs", 4, 8},
    {0x9D28, "d_rect", 4, 11},
    {0x9D28, "d_circ", 4, 12},
    {0x9D28, "d_ca3", 4, 13},
    {0x9D28, "d_ca3c", 4, 14},
    {0x9D28, "d_cac", 4, 15},
    {0x9D28, "d_cacc", 4, 16},
    {0x9D28, "d_ellip", 4, 17},
    {0x9D28, "d_ea", 4, 18},
    {0x9D28, "d_eac", 4, 19},
    {0x9D28, "d_cacr", 4, 20},
    {0x9D28, "d_cpyseg", 8, 1},
    {0x9D48, "d_atx", 4, 6},
    {0x9D88, "ds_vip", 3, 1},
    {0x9D88, "ds_vrp", 3, 2},
    {0x9D88, "ds_axc", 3, 3},
    {0x9D88, "ds_tran", 3, 4},
    {0x9D88, "d_spa", 3, 11},
    {0x9D88, "d_rpa", 3, 12},
    {0x9D88, "ds_ml", 3, 19},
    {0x9D88, "ds_lni", 5, 1},
    {0x9D88, "ds_ln", 5, 2},
    {0x9D88, "ds_lw", 5, 3},
    {0x9D88, "ds_plc", 5, 4},
    {0x9D88, "ds_mki", 5, 5},
    {0x9D88, "ds_mk", 5, 6},
    {0x9D88, "ds_mksz", 5, 7},
    {0x9D88, "ds_pmc", 5, 8},
    {0x9D88, "ds_txi", 5, 9},
    {0x9D88, "ds_txfi", 5, 10},
    {0x9D88, "ds_chup", 5, 16},
    {0x9D88, "ds_txp", 5, 17},
    {0x9D88, "ds_txal", 5, 18},
    {0x9D88, "ds_achsi", 5, 20},
    {0x9D88, "ds_fai", 5, 21},
    {0x9D88, "ds_fais", 5, 22},
    {0x9D88, "ds_fac", 5, 23},
    {0x9D88, "ds_fahi", 5, 24},
    {0x9D88, "ds_fapi", 5, 25},
    {0x9D88, "ds_edi", 5, 26},
    {0x9D88, "ds_e", 5, 27},
    {0x9D88, "ds_ew", 5, 28},
    {0x9D88, "ds_ec", 5, 29},
    {0x9D88, "ds_evis", 5, 30},
    {0x9D88, "ds_farp", 5, 31},
    {0x9D88, "ds_psz", 5, 33},
    {0x9D88, "ds_ct", 5, 34},
    {0x9D88, "ds_ltcn", 5, 39},
    {0x9D88, "ds_ltio", 5, 40},
    {0x9D88, "ds_etcn", 5, 46},
    {0x9D88, "ds_etio", 5, 47},
    {0x9D88, "ds_gpds", 5, 52},
    {0x9D88, "ds_txulm", 6, 17},
    {0x9D88, "ds_txscm", 6, 18},
    {0x9D88, "ds_txshm", 6, 19},
    {0x9D88, "ds_lcatt", 6, 70},
    {0x9D88, "ds_iid", 5, 43},
    {0x9D88, "ds_lest", 6, 81},
    {0x9D88, "ds_ga", 5, 124},
    {0x9D88, "ds_gd", 5, 125},
    {0x9D88, "ds_go", 5, 122},
    {0x9D88, "ds_ge", 5, 123},
    {0x9D88, "ds_gs", 5, 126},
    {0x9D88, "d_data", 6, 83},
    {0x9D88, "ds_txof", 6, 100},
    {0x9D88, "ds_fm", 6, 87},
    {0x9D88, "ds_EPSmode", 6, 86},
    {0x9D88, "ds_lvis", 6, 98},
    {0x9D88, "ds_ejt", 6, 41},
    {0x9D88, "ds_lnjt", 6, 40},
    {0x9D88, "ds_lnct", 6, 39},
    {0x9D88, "ds_chm", 6, 32},
    {0x9DC8, "ds_txf", 5, 253},
    {0x9DC8, "ds_txpr", 5, 11},
    {0x9DC8, "ds_chxp", 5, 12},
    {0x9DC8, "ds_chsp", 5, 13},
    {0x9DC8, "ds_txc", 5, 14},
    {0x9DC8, "ds_chh", 5, 15},
    {0x9DC8, "ds_chsi", 5, 19},
    {0x9FFF, "d_empty", 6, 1},
    {0x9FFF, "d_msg", 7, 1},
    {0x9FFF, "d_apd", 7, 2},
    {0xBD28, "d_pl", 4, 1},
    {0xBD28, "d_gdp", 4, 10},
    // The block text region's delimiters.
    {0x1C08, "d_begbtr", 0, 254},
    {0x4000, "d_endbtr", 0, 253},
};

// Checks the table both ways: each expected row must be found with its name and mask, and the
// counts then show that the table holds no id beyond those rows.
TEST(FilterElementTable, HoldsEveryKindWithItsHandlerAndMaskAndFindsTheFirstOfRepeatedIds) {
  const auto table = FilterElementTable();
  ASSERT_EQ(table.size(), 210u);
  EXPECT_EQ(std::size(kExpected), 199u);
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.name);
    const FilterElementEntry* found = FindElementEntry(e.cls * 256 + e.code);
    // Asserted, because the next lines read through the pointer.
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name, e.name);
    EXPECT_EQ(found->mask, e.mask);
  }
  // Every entry of the table is one of these kinds; eleven ids repeat.
  std::map<std::uint32_t, int> seen;
  for (const FilterElementEntry& entry : table) ++seen[entry.id];
  int repeats = 0;
  // An id met n times adds n - 1, so the sum is the table's size less its distinct ids: 210 - 199
  // = 11.
  for (const auto& [id, count] : seen) repeats += count - 1;
  EXPECT_EQ(repeats, 11);
  EXPECT_EQ(seen.size(), 199u);
  // Eleven ids met twice account for all eleven repeats, so no id can stand in the table three
  // times.
  for (std::uint32_t id :
       {0x1FAu, 0x40Au, 0x40Bu, 0x40Cu, 0x40Du, 0x40Eu, 0x40Fu, 0x410u, 0x618u, 0x701u, 0x702u}) {
    // Indexing the map would add an absent id with a count of 0, which fails here as well. The
    // map's size is checked earlier, before such an addition could change it.
    EXPECT_EQ(seen[id], 2) << std::hex << id;
  }
  // The first END DEFAULTS REPLACEMENT entry rules: state 2 only.
  EXPECT_EQ(FindElementEntry(0x1FA)->mask, 0x0002u);
  // 0x618 is 6,24, ds_mdsize in the rows above; the lookup has to answer with the mask given there
  // although the id has a second entry.
  EXPECT_EQ(FindElementEntry(0x618)->mask, 0x0008u);
}

// Closes the driver after each test. Its state belongs to no test object, so a driver left open
// would turn the next test's open into a second open, which changes nothing.
class FilterDriver : public FilterTest {
 protected:
  void TearDown() override {
    // Closing can still send end-of-picture work through the driver, so it comes before the base
    // class takes its own set-up down. On a driver already closed it does nothing.
    CloseDriver();
    FilterTest::TearDown();
  }
};

// The buffer is two bytes longer than the answer, and those two must keep their 0xAA: the message
// may write four bytes and no more.
TEST_F(FilterDriver, VersionMessageWritesItsFourBytesAndAnswersFour) {
  std::uint8_t bytes[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(FilterDriverEntry(0, kFilterDriverVersion, bytes, 0), 4);
  EXPECT_EQ((std::vector<std::uint8_t>(bytes, bytes + 6)),
            (std::vector<std::uint8_t>{0x06, 0x00, 0x00, 0x02, 0xAA, 0xAA}));
  // Unknown messages answer 0; only the low 16 bits count.
  EXPECT_EQ(FilterDriverEntry(0, 7, nullptr, 0), 0);
  // Sets bit 16 above the message number. An answer of 4 shows that the bit was ignored; otherwise
  // this would count as an unknown message and answer 0.
  EXPECT_EQ(FilterDriverEntry(0, 0x10000 | std::uint16_t(kFilterDriverVersion), bytes, 0), 4);
}

// Global because the progress callback is a plain function with no object to write to. A test that
// uses it clears it first.
std::vector<std::int32_t> gProgressCalls;
// Appends the first four arguments of each call to one flat list, so a single call leaves exactly
// four numbers and a second one would show as eight.
std::int32_t RecordProgress(std::uint32_t user, std::int32_t type, std::int32_t kind,
                            std::int32_t value, std::int32_t, std::int32_t, std::int32_t) {
  gProgressCalls.insert(gProgressCalls.end(), {std::int32_t(user), type, kind, value});
  return 0;
}

// Follows one successful open through everything it writes for the engine, then tries another open
// while the driver is still open.
TEST_F(FilterDriver, OpenWritesTheCapabilitiesStartsProgressAndRefusesASecondOpen) {
  gProgressCalls.clear();
  EngineSide engine(256, RecordProgress);
  engine.progress.userData = 9;
  // A mark that tells entries written as 0, such as 47 and 38, from entries the driver leaves
  // alone, such as 6.
  for (std::int32_t& c : engine.capabilities) c = 12345;
  ASSERT_EQ(engine.Open(), 0);
  // Exactly one call: user data 9, type 0, kind -2, value 100.
  EXPECT_EQ(gProgressCalls, (std::vector<std::int32_t>{9, 0, -2, 100}));
  EXPECT_EQ(FilterDriverStateWord(), kDriverOpen);
  EXPECT_EQ(engine.capabilities[0], 300);
  EXPECT_EQ(engine.capabilities[49], 19);
  // The constant is larger than a signed 32-bit value can hold, so the cast compares the same bits
  // as a negative number.
  EXPECT_EQ(engine.capabilities[75], std::int32_t(0xF000003E));
  EXPECT_EQ(engine.capabilities[47], 0);
  EXPECT_EQ(engine.capabilities[38], 0);
  EXPECT_EQ(engine.capabilities[50], -1);
  EXPECT_EQ(engine.capabilities[6], 12345);  // not a capability of the list
  EXPECT_NE(engine.open.replyBuffer, nullptr);
  EXPECT_EQ(engine.open.replySize, 256u);
  // A second open changes nothing.
  EngineSide second(4);
  // The second open also answers 0, so the answer alone does not tell it from the first. The reply
  // buffer left null and the unchanged state word do.
  EXPECT_EQ(second.Open(), 0);
  EXPECT_EQ(second.open.replyBuffer, nullptr);
  EXPECT_EQ(FilterDriverStateWord(), kDriverOpen);
}

// One past the limit is the smallest size that must be refused. The state stays -1, the same value
// as after a close.
TEST_F(FilterDriver, AnOpenWithBuffersTooLargeAnswers300AndStaysClosed) {
  EngineSide engine(kLargestDriverBuffer + 1);
  EXPECT_EQ(engine.Open(), kDriverOpenFailed);
  EXPECT_EQ(FilterDriverStateWord(), -1);
  // An element sent to a closed driver still answers 0; only the state word shows that it opened
  // nothing.
  EXPECT_EQ(Send(Rec(0, 1)), 0);
  EXPECT_EQ(FilterDriverStateWord(), -1);
}

// Sends each case's elements in order and compares the state word after every one, so a wrong move
// is caught at the element that caused it.
TEST_F(FilterDriver, ElementsMoveTheStateWordAsTheirKindsAllow) {
  // The state expected after the element. For a dropped element it equals the state before, so a
  // repeated value means that nothing moved.
  struct Step {
    std::uint32_t cls, code;
    std::int32_t after;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Bits add up within a picture: a figure turns 8 into 0x28 (8 with 0x20), and its end gives 8
  // again. A segment replaces the whole word by 0x1000, and its end gives 8 and not 0x28. In the
  // descriptor a segment gives 0x800, which shares no bit with the mask 0x0084 of element 2,2, so
  // that element is dropped. State 0x82 still admits 0,3, whose mask 0x0012 shares bit 2 with it,
  // and the move to 4 clears 0x80 as well.
  const Case cases[] = {
      {"picture frame",
       {{0, 1, 2}, {0, 3, 4}, {0, 4, 8}, {0, 5, 16}, {0, 3, 4}, {0, 4, 8}, {0, 2, 1}}},
      {"elements before their state are dropped",
       {{0, 4, 1}, {0, 3, 1}, {0, 1, 2}, {0, 1, 2}, {0, 4, 2}, {0, 3, 4}}},
      {"segment in a figure drops the figure bit",
       {{0, 1, 2}, {0, 3, 4}, {0, 4, 8}, {0, 8, 0x28}, {0, 6, 0x1000}, {0, 7, 8}}},
      {"segment in the descriptor drops descriptor elements",
       {{0, 1, 2}, {0, 3, 4}, {0, 6, 0x800}, {2, 2, 0x800}, {0, 4, 0x800}, {0, 7, 4}}},
      {"figure bit comes and goes",
       {{0, 1, 2}, {0, 3, 4}, {0, 4, 8}, {0, 8, 0x28}, {0, 9, 8}, {0, 9, 8}}},
      {"defaults replacement closes only in state 2",
       {{0, 1, 2}, {1, 12, 0x82}, {1, 250, 2}, {1, 12, 0x82}, {0, 3, 4}, {1, 250, 4}}},
      {"protected region, patch and block text bits",
       {{0, 1, 2},
        {0, 3, 4},
        {0, 4, 8},
        {0, 13, 0x108},
        {0, 14, 8},
        {0, 250, 0x2008},
        {0, 249, 8},
        {0, 254, 0x4008},
        {0, 253, 8}}},
      {"unknown ids change nothing", {{0, 1, 2}, {12, 1, 2}, {0, 77, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own open and the close at its end; without the close the next case would
    // start in the state this one left.
    EngineSide engine;
    ASSERT_EQ(engine.Open(), 0);
    for (const Step& s : c.steps) {
      // The answer is 0 for accepted, dropped and unknown elements alike, so the state word is the
      // evidence.
      EXPECT_EQ(Send(Rec(s.cls, s.code)), 0);
      EXPECT_EQ(FilterDriverStateWord(), s.after) << s.cls << "," << s.code;
    }
    CloseDriver();
    EXPECT_EQ(FilterDriverStateWord(), -1);
  }
}

// Ends the stream in the middle of a figure. The driver has to finish the picture and close the
// device itself, and what was already drawn must stay.
TEST_F(FilterDriver, CloseInThePictureBodyEndsThePictureAndClosesTheDevice) {
  // The translator's close-device step fills the progress bar: the strip
  // opens when the driver closes the device itself.
  testing_core::ScopedRecordingHost scoped;
  engine_.progress.function = EngineImportProgress;
  Begin();
  // The figure is begun and never ended, so the close below arrives with the line inside an open
  // figure.
  Send(Rec(0, 8));
  Send(Rec(4, 1).Point(0, 0).Point(1, 1));
  // Checked before the close as well as after it, so that the one opening counted below can only
  // come from CloseDriver.
  EXPECT_EQ(scoped.host.opens, 0);
  CloseDriver();
  EXPECT_EQ(FilterDriverStateWord(), -1);
  EXPECT_EQ(scoped.host.opens, 1);
  // The figure's element stays in the drawing when the stream ends early.
  translator_.reset();
  // Cleared along with the translator, so that nothing sent afterwards can reach one that has been
  // given up.
  SetCurrentFilterImport(nullptr);
  EXPECT_EQ(Elements().size(), 1u);
  // Closing a closed driver does nothing; a new open starts afresh.
  CloseDriver();
  EngineSide engine;
  EXPECT_EQ(engine.Open(), 0);
  // The plain open state, with nothing left of the picture and figure that were open before the
  // close.
  EXPECT_EQ(FilterDriverStateWord(), kDriverOpen);
}

// Gives the driver room for four bytes and asks for longer replies. Each must still be accepted,
// with its first four bytes written.
TEST_F(FilterDriver, RepliesNeverExceedTheReplyBuffer) {
  EngineSide engine(4);
  ASSERT_EQ(engine.Open(), 0);
  auto* reply = static_cast<std::uint8_t*>(engine.open.replyBuffer);
  ASSERT_NE(reply, nullptr);
  // The replies are zeros, so the buffer is filled with 0x55 before each request; otherwise zeros
  // from an earlier reply would pass for a new one.
  std::memset(reply, 0x55, 4);
  // The viewport inquiry has the mask 0x006C, which leaves out states 1 and 2. These two elements
  // bring the driver to state 4, where it is allowed; sent earlier, it would be dropped and the
  // 0x55 would remain.
  Send(Rec(0, 1));
  Send(Rec(0, 3));
  // INQUIRE DEVICE VIEWPORT answers 48 zero bytes; the counters 16.
  Send(Rec(2, 253));
  EXPECT_EQ((std::vector<std::uint8_t>(reply, reply + 4)), (std::vector<std::uint8_t>(4, 0)));
  std::memset(reply, 0x55, 4);
  Send(Rec(15, 1));
  EXPECT_EQ((std::vector<std::uint8_t>(reply, reply + 4)), (std::vector<std::uint8_t>(4, 0)));
  std::memset(reply, 0x55, 4);
  // Asks for five queue entries. The reply still has to fit the four bytes, whatever the count
  // asks for.
  Send(Rec(15, 2).I32(5));
  EXPECT_EQ((std::vector<std::uint8_t>(reply, reply + 4)), (std::vector<std::uint8_t>(4, 0)));
  // A queue request too short for its count asks for none.
  std::memset(reply, 0x55, 4);
  Send(Rec(15, 2).Cut(2));
  EXPECT_EQ((std::vector<std::uint8_t>(reply, reply + 4)), (std::vector<std::uint8_t>(4, 0)));
}

// The mode starts at 0 with the open, takes the value the stream sends and keeps it when a later
// element cannot be read.
TEST_F(FilterDriver, ColourSelectionModeFollowsTheStream) {
  EngineSide engine;
  ASSERT_EQ(engine.Open(), 0);
  EXPECT_EQ(FilterDriverColourSelectionMode(), 0);
  Send(Rec(0, 1));
  // The mode element 2,2 is accepted only in states that share a bit with 0x0084, so the driver is
  // first taken to state 4.
  Send(Rec(0, 3));
  Send(Rec(2, 2).I16(1));
  EXPECT_EQ(FilterDriverColourSelectionMode(), 1);
  // Too short to hold the mode: dropped.
  Send(Rec(2, 2).U8(3));
  // Still 1: the short element neither sets the 3 it carries nor puts the mode back to 0.
  EXPECT_EQ(FilterDriverColourSelectionMode(), 1);
}

}  // namespace
}  // namespace filter_test
