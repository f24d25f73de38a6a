// What the attribute editors make is stored with the drawing: a line type,
// a fill pattern, a hatch, a class and an element's class data come back
// entry by entry when the saved drawing is opened again.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstring>
#include <filesystem>

#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "attributes/pixpats_handler.h"
#include "attributes_fixture.h"
#include "context/drawing_resources.h"
#include "core/app_globals.h"
#include "core/scratch_buffer.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/file_handler.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/failures/failures.h"
#include "platform/framework/file.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"

namespace attrtest {
namespace {

// Fixture that can hold several drawings at once, so a saved drawing and its reopened copy can be
// compared in memory. It owns every drawing it hands out; tests get references and must not free
// them.
class EditorsFile : public AttributesTest {
 protected:
  void SetUp() override {
    AttributesTest::SetUp();
    tb::InitGraf();
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    // Passing null also hands back the maker that was in force, which TearDown reinstates. The
    // installation that follows must precede the first NewDrawing, since the test dereferences
    // each drawing's tables unchecked.
    previous_ = SetAttributeTablesMaker(nullptr);
    InstallDocumentAttributeTables();
  }
  void TearDown() override {
    // The drawings go first, while the maker and the base fixture they were created under are
    // still in place.
    for (TMainDocument* d : documents_) d->Free();
    SetAttributeTablesMaker(previous_);
    AttributesTest::TearDown();
  }
  TMainDocument& NewDrawing() {
    auto* d = new TMainDocument();
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    documents_.push_back(d);
    return *d;
  }
  // Reads into a fresh drawing of its own, so nothing found in it afterwards can be left over from
  // the one that was saved.
  TMainDocument& Open(const fs::path& path) {
    TMainDocument& d = NewDrawing();
    d.GetFile()->Specify(path);
    d.ReadFromFile(false);
    return d;
  }
  // Records a 20 by 20 picture with its upper ten rows painted green and turns it into a pixel
  // pattern. The picture is disposed of here, so only the pattern outlives the call.
  static tb::PixPatHandle Pattern() {
    tb::SetPort(tb::GetScreenPort());
    const tb::Rect frame{0, 0, 20, 20};
    tb::PicHandle pic = tb::OpenPicture(&frame);
    tb::RGBColor green{0, 0x8000, 0};
    tb::RGBForeColor(&green);
    const tb::Rect part{0, 0, 10, 20};
    tb::PaintRect(&part);
    tb::ClosePicture();
    // Reset after the picture is closed, so the change is not recorded and the screen port does
    // not stay green for later drawing.
    tb::ForeColor(tb::blackColor);
    const tb::PixPatHandle p = PictureToPixPat(pic, true);
    tb::KillPicture(pic);
    return p;
  }

  std::vector<TMainDocument*> documents_;
  AttributeTablesMaker previous_ = nullptr;
};

TEST_F(EditorsFile, LineTypePatternHatchAndClassDataSurviveSaveAndReopen) {
  TMainDocument& a = NewDrawing();
  TAttributeTables& t = *DocumentAttributeTables(a);
  LineTypeEntry dashes;
  dashes.count = 4;
  dashes.lengths[0] = 0.007f;
  dashes.lengths[1] = 0.002f;
  dashes.lengths[2] = 0.001f;
  dashes.lengths[3] = 0.002f;
  t.LineTypes().AddEntry(&dashes);
  tb::PixPatHandle pattern = Pattern();
  // The entry for a fill pattern is the handle's id, not the pattern's contents.
  t.FillPatterns().AddEntry(&pattern.id);
  HatchEntry hatch{};
  hatch.families[0] = HatchFamily{3, 2, 4, 0.001f, 0.004f, 0.0025f, 30};
  // Family 1 stays zeroed between two filled ones, so the gap has to keep its position too.
  hatch.families[2] = HatchFamily{255, 1, 1, 0, 0, 0.006f, -45};
  t.Hatches().AddEntry(&hatch);
  ElementClassRecord doors{};
  doors.name.Assign("Doors");
  doors.fieldNames[0].Assign("Width");
  doors.fieldNames[1].Assign("Fire rating");
  t.ElementClasses().AddEntry(&doors);
  // A line carrying class data.
  TTool& tool = *a.toolHandler->ToolOfKind(5);
  // Room for the header and exactly two vertices, which pointCount below has to match; vertices
  // are numbered from 1.
  tb::Handle line = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
  tool.InitElementStyle(line);
  ElementHeader(line)->pointCount = 2;
  ElementVertex(line, 2)->first = 1;
  ElementClassBlock block{};
  block.className.Assign("Doors");
  block.values[0].Assign("90 cm");
  // 255 characters is the full length of a note, so a cut by even one character would show.
  block.note.Assign(std::string(255, 'n'));
  tb::Handle extra = tb::NewHandleClear(sizeof block);
  std::memcpy(tb::Deref(extra), &block, sizeof block);
  // The element refers to its class data by handle id, and 0 means it has none.
  ElementHeader(line)->extraData = extra.id;
  a.Space(1)->AddElement(line, false, false, false);

  const fs::path path = dir_ / "classes.obd";
  a.GetFile()->Specify(path);
  a.SaveDrawingFile(kSaveCommand);
  TMainDocument& b = Open(path);
  TAttributeTables& u = *DocumentAttributeTables(b);

  struct Table {
    const char* name;
    TAttributesHandler* before;
    TAttributesHandler* after;
  };
  for (const Table& c : {Table{"line types", &t.LineTypes(), &u.LineTypes()},
                         Table{"fill patterns", &t.FillPatterns(), &u.FillPatterns()},
                         Table{"hatches", &t.Hatches(), &u.Hatches()},
                         Table{"classes", &t.ElementClasses(), &u.ElementClasses()}}) {
    // Stops the test on a mismatch, so the loop below never asks the reopened table for an entry
    // it lacks.
    ASSERT_EQ(c.after->CountEntries(), c.before->CountEntries()) << c.name;
    for (std::int16_t n = 1; n <= c.before->CountEntries(); ++n) {
      std::vector<std::uint8_t> x = c.before->EntryBuffer(), y = c.after->EntryBuffer();
      c.before->GetEntry(n, x.data());
      c.after->GetEntry(n, y.data());
      // Equality is left to the table's own handler because an entry may hold a handle id, as fill
      // patterns do, and not plain values.
      EXPECT_TRUE(c.before->EntriesEqual(x.data(), y.data())) << c.name << " " << n;
    }
  }
  // The element's class data.
  tb::Handle reopened;
  // The object list counts from 0, unlike spaces, vertices and table entries.
  b.Space(1)->list2D->ObjectListGetAt(0, &reopened);
  ASSERT_TRUE(reopened);
  ASSERT_NE(ElementHeader(reopened)->extraData, 0u);
  ElementClassBlock read;
  std::memcpy(&read, tb::Deref(tb::Handle(ElementHeader(reopened)->extraData)), sizeof read);
  EXPECT_EQ(std::memcmp(&read, &block, sizeof read), 0);
}

}  // namespace
}  // namespace attrtest
