// The external-reference record: its status against the source file, the
// drawing scale its members are drawn with, and the walk that finds the
// references of the current space.
#include "document/xref_record.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/layout.h"
#include "document/document_blocks.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/file_handler.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/symbol_entries.h"
#include "document/symbol_library.h"
#include "document_test_support.h"

namespace {

namespace fs = std::filesystem;

// A kind whose elements all answer as references.
class ReferenceKind : public TTool {
 public:
  // Only the empty handle is refused, so the walk's result depends on its own test for a source
  // and not on this kind.
  bool IsReferenceSubscriber(tb::Handle element) const override { return element.id != 0; }
  bool IsValidElement(tb::Handle) const override { return true; }
};

// A kind that counts the hand-overs that reach its elements (the last step
// of every hand-over makes the elements' attribute indices positive).
class CountingKind : public TTool {
 public:
  void MakeAttributeIndexesPositive(tb::Handle) override { ++handedOver; }
  // Reset by the test before each case, since one tool serves them all.
  int handedOver = 0;
};

class XRefRecordTest : public doc_test::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    folder_ = fs::temp_directory_path() / ("xref_record_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    source_ = folder_ / "source.obx";
    // Plain text is enough where only the file's date and place matter. It also serves as the
    // source without tables in the hand-over test.
    std::ofstream(source_) << "drawing";
  }
  void TearDown() override {
    // The documents go before the folder. Removal uses the error-code form, so a failure to delete
    // cannot throw out of the teardown.
    DocumentTest::TearDown();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // A 2D reference to `source_` whose stored date is the file's own.
  tb::Handle MakeReference(TTool& tool) {
    // The record starts zeroed, so fields not set below, such as the member id and the source
    // scale, are 0 until a test fills them. The caller disposes of the handle unless it is added
    // to a space.
    tb::Handle h = tb::NewHandleClear(kXRefRecordSize);
    tool.InitElementStyle(h);
    XRefElementRecord* r = XRefRecord(h);
    r->header.pointCount = 3;
    r->kind = kXRefPublicationKind;
    r->factor = 1.0;
    r->source = LibraryFileRecord(source_);
    return h;
  }

  fs::path folder_;
  fs::path source_;
};

TEST_F(XRefRecordTest, StatusFollowsTheSourceFileDate) {
  TMainDocument& d = NewDocument();
  struct Case {
    const char* what;
    std::int32_t storedDateShift;  // added to the file's date
    bool removeSource;
    XRefStatus expected;
  };
  // Any difference counts as changed, whether the stored date is earlier or later than the file's,
  // so the check is for equality and not for age.
  const Case cases[] = {
      {"unchanged", 0, false, kXRefUpToDate},
      {"touched since the load", -5, false, kXRefChanged},
      {"loaded later than the file date", 7, false, kXRefChanged},
      {"source gone", 0, true, kXRefMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew for each case, which may change its date; the reference and the expected date
    // are therefore made afterwards.
    std::ofstream(source_) << "drawing";
    tb::Handle h = MakeReference(doc_test::Tool2D(d));
    const std::uint32_t fileDate = LibraryModificationDate(source_);
    ASSERT_NE(fileDate, 0u);
    // The shift is added in unsigned arithmetic, where -5 wraps round and gives the file's date
    // minus 5.
    XRefRecord(h)->source.modificationDate = fileDate + std::uint32_t(c.storedDateShift);
    if (c.removeSource) fs::remove(source_);
    // Zero asks for the date to be read from the file. The call hands back the date it found, or 0
    // if the file is gone, which is why a real date must not be 0.
    std::uint32_t date = 0;
    EXPECT_EQ(CheckXRefSource(h, &date), c.expected);
    EXPECT_EQ(date, c.removeSource ? 0u : fileDate);
    tb::DisposeHandle(h);
  }
}

TEST_F(XRefRecordTest, AGivenDateIsUsedWithoutLookingAtTheFile) {
  TMainDocument& d = NewDocument();
  tb::Handle h = MakeReference(doc_test::Tool2D(d));
  const std::uint32_t stored = XRefRecord(h)->source.modificationDate;
  // With the file gone, an up-to-date answer below can only come from the date passed in.
  fs::remove(source_);
  // The date of the run's first reference answers for the others: the file
  // being gone by now does not change the answer.
  std::uint32_t date = stored;
  EXPECT_EQ(CheckXRefSource(h, &date), kXRefUpToDate);
  date = stored + 1;
  EXPECT_EQ(CheckXRefSource(h, &date), kXRefChanged);
  // Back to zero, so the file is looked for again and its absence now shows.
  date = 0;
  EXPECT_EQ(CheckXRefSource(h, &date), kXRefMissing);
  EXPECT_EQ(CheckXRefSource(tb::kNoHandle, &date), kXRefMissing);
  EXPECT_EQ(MakeXRefSourceFile(tb::kNoHandle), nullptr);
  tb::DisposeHandle(h);
}

TEST_F(XRefRecordTest, SourceFileIsANativeDrawingAtTheStoredPlace) {
  TMainDocument& d = NewDocument();
  tb::Handle h = MakeReference(doc_test::Tool2D(d));
  const auto file = MakeXRefSourceFile(h);
  ASSERT_NE(file, nullptr);
  // Both sides are made canonical because the temporary folder may be reached through a symbolic
  // link.
  EXPECT_EQ(fs::weakly_canonical(file->GetPath()), fs::weakly_canonical(source_));
  EXPECT_EQ(file->GetFileType(), tb::FourCC("QBDa"));
  EXPECT_EQ(file->GetCreator(), tb::FourCC("Qubr"));
  EXPECT_EQ(file->GetResourceForkUsage(), fw::ResourceForkUsage::kNotUsed);
  EXPECT_FALSE(file->KeepsDataOpen());
  tb::DisposeHandle(h);
}

TEST_F(XRefRecordTest, MembersAreDrawnAtSourceScaleTimesFactor) {
  TMainDocument& d = NewDocument();
  ASSERT_NE(d.layout, nullptr);
  d.layout->drawingScale = 100;
  tb::Handle h = MakeReference(doc_test::Tool2D(d));
  XRefElementRecord* r = XRefRecord(h);
  r->sourceScale = 50;
  r->factor = 2;
  r->scaleWithSource = 1;
  // A view made at 1:50 placed in a 1:100 drawing: its texts are drawn at
  // 1:100, as its source prints them.
  EXPECT_EQ(ApplyXRefScale(d, h), 100);
  EXPECT_EQ(d.layout->drawingScale, 100);
  r->factor = 3;
  EXPECT_EQ(ApplyXRefScale(d, h), 100);
  EXPECT_EQ(d.layout->drawingScale, 150);
  d.layout->drawingScale = 100;
  // With the switch off the layout keeps its scale, whatever the source scale and factor are.
  r->scaleWithSource = 0;
  EXPECT_EQ(ApplyXRefScale(d, h), 100);
  EXPECT_EQ(d.layout->drawingScale, 100);
  tb::DisposeHandle(h);
}

TEST_F(XRefRecordTest, TheWalkTakesReferencesThatNameASource) {
  TMainDocument& d = NewDocument();
  auto* kind = new ReferenceKind();
  d.toolHandler->AddTool(kind, 30003);
  tb::Handle named = MakeReference(*kind);
  tb::Handle flaggedOnly = MakeReference(*kind);
  // The name starts with its length byte, so 0 here means no source name. The attribute flags are
  // set the opposite way round on purpose: the walk must go by the name and not by the flag.
  XRefRecord(flaggedOnly)->source.fileName[0] = 0;
  XRefRecord(flaggedOnly)->header.attributeFlag = 1;
  XRefRecord(named)->header.attributeFlag = 0;
  EXPECT_TRUE(XRefHasSource(named));
  EXPECT_EQ(ToolOfElement(named), kind);
  d.Space(1)->AddElement(named, false, false, false);
  d.Space(1)->AddElement(flaggedOnly, false, false, false);
  // Both elements are in the list, so a count of 1 comes from the walk's choice and not from a
  // failed insertion.
  ASSERT_EQ(d.currentSpace->list2D->elementCount, 2);
  EXPECT_EQ(CountMatchingElements(d), 1);
  std::int16_t space = 0;
  // Positions count from 1 and only matching elements are counted; a position past the last match
  // gives an empty handle.
  EXPECT_EQ(NthElementInCurrentSpace(d, 1, &space), named);
  EXPECT_FALSE(NthElementInCurrentSpace(d, 2, &space));
}

TEST_F(XRefRecordTest, ASourceFromAnotherMachineIsLookedForBesideTheDrawing) {
  TMainDocument& d = NewDocument();
  tb::Handle h = MakeReference(doc_test::Tool2D(d));
  const std::uint32_t stored = XRefRecord(h)->source.modificationDate;
  // A folder id this machine does not know.
  XRefRecord(h)->source.directory = 0x7FFFFF00u;
  std::uint32_t date = 0;
  EXPECT_EQ(CheckXRefSource(h, &date), kXRefMissing) << "no receiving drawing to look beside";
  EXPECT_EQ(CheckXRefSource(h, &date, &d), kXRefMissing) << "the receiving drawing is not saved";

  d.SetFile(d.CreateFileObject());
  // Only the folder of this path matters: receiving.obx itself is never written.
  d.GetFile()->Specify(folder_ / "receiving.obx");
  date = 0;
  EXPECT_EQ(CheckXRefSource(h, &date, &d), kXRefUpToDate);
  EXPECT_EQ(date, stored);
  const auto file = MakeXRefSourceFile(h, &d);
  EXPECT_EQ(fs::weakly_canonical(file->GetPath()), fs::weakly_canonical(source_));

  // Names that would reach outside the folder are not followed.
  for (const char* name : {"..", "../source.obx", "."}) {
    SCOPED_TRACE(name);
    // Writes the name as a length byte followed by its characters, without a terminating zero.
    XRefRecord(h)->source.fileName[0] = std::uint8_t(std::strlen(name));
    std::memcpy(XRefRecord(h)->source.fileName + 1, name, std::strlen(name));
    date = 0;
    EXPECT_EQ(CheckXRefSource(h, &date, &d), kXRefMissing);
  }
  // A file of the name that is not beside the drawing is missing as well.
  fs::remove(source_);
  // The folder exists but holds no receiving.obx, so a plain name that passes the checks still has
  // to be found on disk.
  XRefRecord(h)->source = LibraryFileRecord(folder_ / "receiving.obx");
  XRefRecord(h)->source.directory = 0x7FFFFF00u;
  date = 0;
  EXPECT_EQ(CheckXRefSource(h, &date, &d), kXRefMissing);
  tb::DisposeHandle(h);
}

TEST_F(XRefRecordTest, AttributesAreHandedOverForTheMembersOfDrawingReferences) {
  TMainDocument& source = NewDocument();
  source.Space(1)->AddElement(doc_test::MakeLine(doc_test::Tool2D(source), 0, 0, 1, 1), false,
                              false, false);
  const fs::path drawing = folder_ / "S.obx";
  source.GetFile()->Specify(drawing);
  source.SaveDrawingFile(kSaveCommand);
  // Confirms that the saved drawing really holds tables. Without them the cases that expect a
  // hand-over would fail for a reason unrelated to it.
  tb::Handle tables = LoadBlockByTypeAndId(drawing, kBlockHASN, 1);
  ASSERT_TRUE(tables) << "the fixture has its tables";
  tb::DisposeHandle(tables);

  TMainDocument& d = NewDocument();
  auto* counting = new CountingKind();
  d.toolHandler->AddTool(counting, 30004);
  struct Case {
    const char* what;
    std::uint32_t kind;
    bool sourceIsDrawing;
    bool passFile;
    int expected;
  };
  // Each reference has one member, so 1 means the hand-over reached it and 0 that it was skipped.
  // Publications and views need it only if their source has tables; DWG and DXF references are
  // skipped even with a drawing as source.
  const Case cases[] = {
      {"publication, file given", kXRefPublicationKind, true, true, 1},
      {"named view, each source read", kXRefViewKind, true, false, 1},
      {"DWG: made with the receiving tables", kXRefDwgKind, true, true, 0},
      {"DXF: made with the receiving tables", kXRefDxfKind, true, false, 0},
      {"source without tables", kXRefPublicationKind, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    counting->handedOver = 0;
    tb::Handle h = MakeReference(doc_test::Tool2D(d));
    XRefElementRecord* r = XRefRecord(h);
    r->kind = c.kind;
    // Otherwise the reference keeps the plain text file that MakeReference gave it.
    if (c.sourceIsDrawing) r->source = LibraryFileRecord(drawing);
    tb::Handle member = doc_test::MakeLine(*counting, 0, 0, 1, 1);
    // The reference holds just the id of its member, so the test disposes of the two separately.
    r->member = member.id;
    const auto file = MakeXRefSourceFile(h);
    const tb::Handle refs[] = {h};
    // A null file makes the function open each reference's own source; a given file is used for
    // the references passed.
    HandOverXRefAttributes(d, refs, c.passFile ? file.get() : nullptr);
    EXPECT_EQ(counting->handedOver, c.expected);
    tb::DisposeHandle(member);
    tb::DisposeHandle(h);
  }
  // An empty list without a file has to be accepted as nothing to do.
  HandOverXRefAttributes(d, {}, nullptr);
}

}  // namespace
