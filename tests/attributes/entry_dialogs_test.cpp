// The entry dialogs on a headless screen: each shown (a PNG of it in the
// build folder), confirmed with OK or left with Cancel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include "attributes/attribute_tables.h"
#include "attributes/dash_editor.h"
#include "attributes/entry_dialogs.h"
#include "attributes/materials_folder.h"
#include "attributes_fixture.h"
#include "core/layout.h"
#include "platform/dialogs/dialogs.h"
#include "platform/framework/control.h"
#include "platform/framework/control_text.h"
#include "platform/framework/grid.h"
#include "platform/framework/window.h"
#include "platform/host/keys.h"
#include "tests/platform/framework_views/views_fixture.h"

namespace attrtest {
namespace {

// The identifier of a four-character text.
fw::IDType Id(const char* code) {
  // The array is one byte longer than the code and zeroed, so the copied text stays terminated.
  // Exactly four bytes are read from the argument, so it must have at least four.
  char c[5] = {};
  std::memcpy(c, code, 4);
  return fw::MakeID(c);
}

// Fixture in which a dialog is driven by a hook rather than by a user: Answer installs the hook,
// the table call under test brings up the dialog, and the hook records what was shown, fills in
// the fields and sends the closing key. Tests then read shownTexts_ and shownPattern_ next to the
// table itself.
class EntryDialogs : public fw::testing::ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    const std::string folder =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    ref_ = tb::OpenResFile(folder + "/" + tb::kApplicationResFileName);
    ASSERT_NE(ref_, tb::kNoResFile);
    // mkdtemp writes the final name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/orb-attrdlg-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The last argument overwrites a value already in the environment, so lookups through this
    // variable land in the temporary folder and not in the user's own data.
    setenv("XDG_DATA_HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    // Both hooks can hold references to the fixture or to locals of the test body, so they are
    // removed before anything else is taken down.
    SetEntryDialogHook(nullptr);
    tb::SetModalIdleHook(nullptr);
    tb::ShutDownDialogs();
    // TearDown also runs when an assertion in SetUp has failed, so the file may never have been
    // opened.
    if (ref_ != tb::kNoResFile) tb::CloseResFile(ref_);
    unsetenv("XDG_DATA_HOME");
    // With an error code passed in, a folder that can't be removed doesn't throw out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
    ViewsTest::TearDown();
  }

  // The next dialog gets these field texts (and control values), is shown
  // and written as a PNG, then ended with the key.
  void Answer(std::vector<std::pair<const char*, std::string>> texts, std::uint16_t key,
              const std::string& png = {}, std::vector<std::pair<const char*, int>> values = {}) {
    // The arguments are captured by copy because the hook runs after Answer has returned. It stays
    // installed until the next Answer or SetEntryDialogHook call, so a second dialog would get the
    // same input.
    SetEntryDialogHook([=, this](fw::TWindow* w) {
      // What the dialog shows before the test's input.
      shownTexts_.clear();
      // The dialogs share this list of identifiers. A cast that doesn't match yields null and is
      // skipped, so only the fields a dialog has get an entry. shownPattern_ isn't reset here and
      // keeps its last value when no pattern view is found.
      for (const char* id : {"Weig", "EdT0", "EdT1", "EdT2", "VW03"}) {
        fw::TView* v = w->FindSubviewById(Id(id));
        if (auto* e = dynamic_cast<fw::TEditText*>(v)) shownTexts_[id] = e->GetText();
        if (auto* s = dynamic_cast<fw::TStaticText*>(v)) shownTexts_[id] = s->GetText();
        if (auto* h = dynamic_cast<THashInView*>(v)) shownPattern_ = h->pattern;
      }
      for (const auto& [id, text] : texts) {
        auto* field = dynamic_cast<fw::TEditText*>(w->FindSubviewById(Id(id)));
        // A fatal assertion returns from the lambda alone, not from the test, and needs a function
        // that returns void.
        ASSERT_NE(field, nullptr) << id;
        field->SetText(text, false);
      }
      for (const auto& [id, value] : values) {
        auto* control = dynamic_cast<fw::TControl*>(w->FindSubviewById(Id(id)));
        ASSERT_NE(control, nullptr) << id;
        control->SetValue(value, false);
      }
      // The window is opened here just for the picture, and Settle comes before Snapshot so that
      // pending drawing is done when the pixels are read.
      if (!png.empty()) {
        w->Open();
        Settle();
        Snapshot(std::string(ORB_BUILD_DIR) + "/" + png);
      }
      // The key goes last, so the dialog finds the new texts and values in place when it handles
      // it.
      host_->Key(key);
    });
  }

  tb::ResFileRef ref_ = tb::kNoResFile;
  fs::path dir_;
  std::map<std::string, std::string> shownTexts_;
  LineTypeEntry shownPattern_{};
};

TEST_F(EntryDialogs, WeightDialogStoresMillimetresCappedAtTenAndCancelKeepsTheEntry) {
  TAttributeTables t(nullptr);
  Answer({}, host::kVK_Escape, "attributes_weight_dialog.png");
  // NewEntry returns the number of the last entry whether or not one was added, so 8 here means
  // that the table hasn't grown.
  EXPECT_EQ(t.LineWeights().NewEntry(), 8);  // the default entry shown, then cancelled
  EXPECT_EQ(shownTexts_["Weig"], "0.25 mm");

  struct Case {
    std::string typed;
    bool stored;
    float width;
  };
  // Typed numbers are millimetres and stored widths are metres: 0.7 becomes 0.0007, while 12 mm is
  // cut to the 10 mm limit and stored as 0.01. Text without a number stores nothing.
  const Case cases[] = {
      {"0.7", true, 0.0007f}, {"10", true, 0.01f}, {"12 mm", true, 0.01f},
      {"abc", false, 0},      {"", false, 0},
  };
  std::int16_t count = 8;
  for (const Case& c : cases) {
    Answer({{"Weig", c.typed}}, host::kVK_Return);
    // The expected number moves on only for stored cases, giving 9, 10, 11, 11, 11. The width
    // check below relies on count having been advanced here.
    EXPECT_EQ(t.LineWeights().NewEntry(), c.stored ? ++count : count) << c.typed;
    if (c.stored) {
      EXPECT_EQ(t.LineWeights().Weight(count), c.width) << c.typed;
    }
  }
  // Editing a user entry: OK stores, Cancel changes nothing; built-in
  // entries are not edited.
  Answer({{"Weig", "1.5"}}, host::kVK_Escape);
  t.LineWeights().EditEntry(9);
  EXPECT_EQ(t.LineWeights().Weight(9), 0.0007f);
  Answer({{"Weig", "1.5"}}, host::kVK_Return);
  t.LineWeights().EditEntry(9);
  EXPECT_EQ(t.LineWeights().Weight(9), 0.0015f);
  // The hook with 1.5 and Return is still installed, so if a dialog did open, entry 2 would change
  // to 0.0015 and the next check would fail.
  t.LineWeights().EditEntry(2);  // no dialog is run: nothing is queued
  EXPECT_EQ(t.LineWeights().Weight(2), 0.0003f);
  EXPECT_EQ(tb::FrontWindow(), nullptr);
}

TEST_F(EntryDialogs, HeadDialogTakesLengthWidthAndKindAndKeepsTheWorkFields) {
  TAttributeTables t(nullptr);
  LineHeadEntry head;
  t.LineHeads().GetEntry(2, &head);
  head.pixelWidth = 7;
  // The copy of built-in entry 2 becomes entry 9, a user entry that may be edited. Its pixelWidth
  // of 7 is a marker the dialog input never touches.
  t.LineHeads().AddEntry(&head);
  Answer({{"EdT1", "3"}, {"EdT2", "2.5 mm"}}, host::kVK_Return, "attributes_head_dialog.png",
         {{"TiMa", 6}});
  t.LineHeads().EditEntry(9);
  // The hook recorded these texts before typing, so they are the lengths copied from entry 2, not
  // the 3 and 2.5 entered afterwards.
  EXPECT_EQ(shownTexts_["EdT1"], "1.50 mm");
  EXPECT_EQ(shownTexts_["EdT2"], "1.00 mm");
  t.LineHeads().GetEntry(9, &head);
  EXPECT_EQ(head.kind, 6);
  EXPECT_EQ(V(head.length), 0.003f);
  EXPECT_EQ(V(head.width), 0.0025f);
  EXPECT_EQ(V(head.pixelWidth), 7.0f);

  Answer({{"EdT1", "9"}}, host::kVK_Escape);
  t.LineHeads().EditEntry(9);
  t.LineHeads().GetEntry(9, &head);
  EXPECT_EQ(V(head.length), 0.003f);
}

// With a drawing, the head's lengths show and are read in the drawing
// layout's units.
TEST_F(EntryDialogs, HeadDialogLengthsFollowTheDrawingsUnits) {
  TLayOut* layout = new TLayOut();
  layout->unitSystem = 2;  // centimetres
  {
    // The inner block destroys the tables before the layout they were given is freed.
    TAttributeTables t(layout);
    LineHeadEntry head;
    t.LineHeads().GetEntry(2, &head);
    t.LineHeads().AddEntry(&head);
    const std::int16_t n = t.LineHeads().CountEntries();
    tb::Str255 length;
    // The expected text comes from the layout's own formatting, so the check holds whatever number
    // of decimals it uses.
    layout->FormatLength(V(head.length), length);
    Answer({{"EdT1", "2"}}, host::kVK_Return);
    t.LineHeads().EditEntry(n);
    EXPECT_EQ(shownTexts_["EdT1"], length.Str());
    EXPECT_NE(shownTexts_["EdT1"].find("cm"), std::string::npos) << shownTexts_["EdT1"];
    t.LineHeads().GetEntry(n, &head);
    EXPECT_FLOAT_EQ(V(head.length), 0.02f);  // 2 cm
    // Text that is no length is not confirmed.
    Answer({{"EdT1", "wide"}}, host::kVK_Return);
    t.LineHeads().EditEntry(n);
    t.LineHeads().GetEntry(n, &head);
    EXPECT_FLOAT_EQ(V(head.length), 0.02f);
  }
  layout->Free();
}

TEST_F(EntryDialogs, LineTypeDialogConfirmsOnlyPatternsWithSomethingToDraw) {
  TAttributeTables t(nullptr);
  // A new entry starts from the solid line, which can never be confirmed.
  Answer({}, host::kVK_Return);
  // Return on the unconfirmable solid line adds nothing, so the last entry is still 8.
  EXPECT_EQ(t.LineTypes().NewEntry(), 8);
  struct Case {
    const char* name;
    std::int16_t count;
    float lengths[9];
    bool accepted;
  };
  const Case cases[] = {
      {"dash 0, gap 1", 2, {0, 0.001f}, true},
      {"0, 0", 2, {0, 0}, false},
      {"nine lengths", 9, {1, 1, 1, 1, 1, 1, 1, 1, 1}, false},
  };
  for (const Case& c : cases) {
    LineTypeEntry e;
    e.count = 3;
    e.lengths[0] = 0.002f;
    e.lengths[1] = 0.001f;
    e.lengths[2] = 0.004f;
    t.LineTypes().AddEntry(&e);
    const std::int16_t n = t.LineTypes().CountEntries();
    LineTypeEntry wanted;
    wanted.count = c.count;
    // The whole nine-float array is copied, so lengths beyond count arrive as zeros instead of
    // leftovers.
    std::memcpy(&wanted.lengths, c.lengths, sizeof c.lengths);
    t.LineTypes().SetEntry(n, &wanted);  // what the editor hands back
    Answer({}, host::kVK_Return, c.accepted ? "attributes_line_type_dialog.png" : "");
    // The entries are compared as raw bytes in buffers sized by the table, which covers every
    // stored field at once.
    std::vector<std::uint8_t> before = t.LineTypes().EntryBuffer();
    t.LineTypes().GetEntry(n, before.data());
    t.LineTypes().EditEntry(n);
    std::vector<std::uint8_t> after = t.LineTypes().EntryBuffer();
    t.LineTypes().GetEntry(n, after.data());
    EXPECT_EQ(after, before) << c.name;  // nothing edited: the pattern comes back as it was
    // An unedited pattern comes back unchanged whether OK took it or refused it, so this direct
    // call is what tells the accepted cases from the others.
    EXPECT_EQ(IsValidDashPattern(wanted), c.accepted) << c.name;
    // The editor showed the entry's pattern.
    EXPECT_EQ(shownPattern_.count, c.count) << c.name;
    EXPECT_EQ(V(shownPattern_.lengths[1]), c.lengths[1]) << c.name;
  }
}

TEST_F(EntryDialogs, ClassDialogCutsTextsTo31CharactersAndCancelKeepsTheClass) {
  TAttributeTables t(nullptr);
  const std::string longName(40, 'x');
  Answer({{"EdT0", longName}, {"EdT3", "Fire rating"}}, host::kVK_Return,
         "attributes_class_dialog.png");
  EXPECT_EQ(t.ElementClasses().NewEntry(), 2);
  EXPECT_EQ(shownTexts_["EdT1"], "Name");  // a new class starts from the default one
  ElementClassRecord r;
  t.ElementClasses().GetEntry(2, &r);
  EXPECT_EQ(r.name.Str(), longName.substr(0, 31));
  // EdT0 is the class name and the field names start at EdT1, so EdT3 lands at index 2. Index 7
  // was not typed and keeps the text of the default class.
  EXPECT_EQ(r.fieldNames[2].Str(), "Fire rating");
  EXPECT_EQ(r.fieldNames[7].Str(), "Remark");

  Answer({{"EdT0", "Windows"}}, host::kVK_Escape);
  t.ElementClasses().EditEntry(2);
  t.ElementClasses().GetEntry(2, &r);
  EXPECT_EQ(r.name.Str(), longName.substr(0, 31));
}

TEST_F(EntryDialogs, ColourChooserAddsTheChosenColourAndCancelAddsNothing) {
  TAttributeTables t(nullptr);
  bool pictured = false;
  tb::SetModalIdleHook([&] {
    // The idle hook is called repeatedly, possibly before the dialog is up. The flag makes the
    // typing happen once, on the first call that finds a window.
    if (pictured || !tb::FrontWindow()) return;
    pictured = true;
    tb::PresentScreen();
    host_->WritePng(std::string(ORB_BUILD_DIR) + "/attributes_colour_dialog.png");
    // The red field has the focus.
    host_->TypeText("10");
    host_->Key(host::kVK_Tab);
    host_->TypeText("200");
    host_->Key(host::kVK_Tab);
    host_->TypeText("30");
    host_->Key(host::kVK_Return);
  });
  EXPECT_EQ(t.Colours().NewEntry(), 193);
  EXPECT_TRUE(pictured);
  // An 8-bit value is widened to 16 bits by multiplying by 257, so that 255 becomes 65535 and 10
  // becomes 2570.
  EXPECT_EQ(t.Colours().Colour(193), (tb::RGBColor{10 * 257, 200 * 257, 30 * 257}));
  tb::Str255 name;
  t.Colours().GetEntryName(193, name);
  // The name gives whole percentages with the fraction dropped: 10 of 255 is 3.9 and shows as 3,
  // 200 gives 78 and 30 gives 11.
  EXPECT_EQ(name.Str(), "R: 3 G: 78 B: 11");

  tb::SetModalIdleHook([&] {
    if (tb::FrontWindow()) host_->Key(host::kVK_Escape);
  });
  EXPECT_EQ(t.Colours().NewEntry(), 193);
  EXPECT_EQ(t.Colours().CountEntries(), 193);
}

TEST_F(EntryDialogs, MaterialsFromTheLibraryListTheFilesNotYetInTheTable) {
  TAttributeTables t(nullptr);
  const fs::path folder = MaterialsFolder();
  for (const char* name : {"Walnut.OBM", "Cedar.OBM", "Birch.OBM", "notes.txt"}) {
    // Version 'V1.2', record size 344, an empty record, no pictures.
    std::vector<char> bytes(4 + 4 + 344 + 16, 0);
    std::memcpy(bytes.data(), "2.1V", 4);
    // The size is stored low byte first: 344 is 0x158, so the bytes are 0x58 and 0x01.
    bytes[4] = static_cast<char>(344 & 0xFF);
    bytes[5] = static_cast<char>(344 >> 8);
    // The temporary stream closes at the end of the statement, so each file is completely written
    // before the table reads the folder.
    std::ofstream(folder / name, std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size()));
  }
  EXPECT_EQ(t.Materials().MaterialsAddLibraryFile(
                new TMaterialFile("Walnut.OBM", folder / "Walnut.OBM"), false),
            0);
  std::vector<std::string> listed;
  SetEntryDialogHook([&](fw::TWindow* w) {
    auto* list = dynamic_cast<fw::TTextListView*>(w->FindSubviewById(fw::MakeID("TeLi")));
    ASSERT_NE(list, nullptr);
    // Rows count from 1, and so does the cell selected below, which is the second row.
    for (std::int32_t row = 1; row <= list->GetNumberOfRows(); ++row)
      listed.push_back(list->ItemTextAt(row));
    list->SelectCell(fw::GridCell{2, 1}, false, false);
    w->Open();
    Settle();
    Snapshot(std::string(ORB_BUILD_DIR) + "/attributes_materials_dialog.png");
    host_->Key(host::kVK_Return);
  });
  t.Materials().MaterialsAddFromLibrary(nullptr);
  // Walnut is already in the table and notes.txt is no material file, so two names remain, in
  // alphabetical order and not in the order of creation. Confirming row 2 makes CEDAR the third
  // entry.
  EXPECT_EQ(listed, (std::vector<std::string>{"BIRCH", "CEDAR"}));
  ASSERT_EQ(t.Materials().CountEntries(), 3);
  tb::Str255 name;
  t.Materials().GetEntryName(3, name);
  EXPECT_EQ(name.Str(), "CEDAR");

  // Cancel adds nothing.
  SetEntryDialogHook([&](fw::TWindow*) { host_->Key(host::kVK_Escape); });
  t.Materials().MaterialsAddFromLibrary(nullptr);
  EXPECT_EQ(t.Materials().CountEntries(), 3);
}

}  // namespace
}  // namespace attrtest
