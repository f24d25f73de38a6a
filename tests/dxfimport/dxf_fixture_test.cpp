// DXF files written by another program (ezdxf, see
// tests/exchange/fixtures/make_dxf_fixtures.py) imported and checked: the
// elements per layer equal the entities per layer that ezdxf itself reads
// back (inserts expanded), and the texts, blocks, hatches and multilines
// come in as the import makes them from the toolkit's own files.
#include <fstream>
#include <map>
#include <sstream>

#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "context/attribute_entries.h"
#include "document/file_handler.h"
#include "document/group_tool.h"
#include "document/symbol_entries.h"
#include "platform/fonts/font_numbers.h"
#include "platform/textedit/textedit.h"
#include "tests/dxfimport/dxf_import_fixture.h"
#include "tools2d/one_line_text.h"
#include "tools2d/polyline_tools.h"
#include "tools2d/text_block_tool.h"

namespace {

using namespace dxfimport_test;

const fs::path kFixtures = ORB_DXF_FIXTURES;

class DxfFixtureTest : public DxfImportTest {
 protected:
  // Elements per layer name; groups count as their members.
  void CountByLayer(tb::Handle h, bool is3D, std::map<std::string, int>& counts) {
    h = Content(h);
    if (KindOf(h) == 0) {
      for (std::int32_t i = 1; i <= GroupMemberCount(h); ++i) {
        CountByLayer(GroupMember(h, i), is3D, counts);
      }
      return;
    }
    ++counts[LayerName(h, is3D)];
  }
  // The same count through the list of another document.
  static void CountIn(TLayerG& list, tb::Handle h, std::map<std::string, int>& counts) {
    h = Content(h);
    if (KindOf(h) == 0) {
      for (std::int32_t i = 1; i <= GroupMemberCount(h); ++i) {
        CountIn(list, GroupMember(h, i), counts);
      }
      return;
    }
    tb::Str31 name;
    bool visible = false, locked = false;
    list.LayerGetNameAndFlags(ElementHeader(h)->layer, name, &visible, &locked);
    ++counts[name.Str()];
  }
  std::map<std::string, int> Counts() {
    std::map<std::string, int> counts;
    for (tb::Handle h : Elements(List2D())) CountByLayer(h, false, counts);
    for (tb::Handle h : Elements(List3D())) CountByLayer(h, true, counts);
    return counts;
  }
  static std::string TextOf(tb::Handle h) {
    const std::uint8_t* p = TextRecord(h)->text;
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
  }
  static std::string BlockText(tb::Handle h) {
    const tb::TEHandle te = TextBlockTextRecord(h);
    if (!te) return {};
    return std::string(reinterpret_cast<const char*>(tb::Deref(tb::TEGetText(te))),
                       static_cast<std::size_t>(tb::TERecOf(te)->teLength));
  }
};

TEST_F(DxfFixtureTest, ElementsPerLayerEqualThePeersEntitiesPerLayer) {
  std::map<std::string, int> peer;
  std::ifstream in(kFixtures / "peer_counts.tsv");
  ASSERT_TRUE(in) << "peer_counts.tsv";
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string file, layer;
    int count = 0;
    std::getline(fields, file, '\t');
    std::getline(fields, layer, '\t');
    fields >> count;
    if (file == "every_kind.dxf") peer[layer] = count;
  }
  ASSERT_FALSE(peer.empty());
  ASSERT_EQ(Import(kFixtures / "every_kind.dxf"), 0) << (alerts_.empty() ? "" : alerts_.back());
  EXPECT_EQ(Counts(), peer);
}

TEST_F(DxfFixtureTest, TheImportedFixtureSavedAndReopenedIsTheSame) {
  ASSERT_EQ(Import(kFixtures / "every_kind.dxf"), 0) << (alerts_.empty() ? "" : alerts_.back());
  const std::map<std::string, int> counts = Counts();
  const fs::path drawing = folder_ / "every_kind.OBX";
  doc_->GetFile()->Specify(drawing);
  doc_->SaveDrawingFile(kSaveCommand);
  ASSERT_TRUE(alerts_.empty()) << alerts_.front();
  TMainDocument& back = OpenDrawing(drawing);
  // The symbols the blocks became.
  EXPECT_EQ(NamedEntryRecords(back, 2).size(), NamedEntryRecords(*doc_, 2).size());
  EXPECT_GT(FindNamedEntry(back, "MARK", false), 0);
  for (const bool is3D : {false, true}) {
    SCOPED_TRACE(is3D);
    TLayerG& a = is3D ? List3D() : List2D();
    TLayerG& b = is3D ? *back.Space(1)->list3D : *back.Space(1)->list2D;
    ASSERT_EQ(b.ElementCount(), a.ElementCount());
    for (std::int32_t i = 0; i < a.ElementCount(); ++i) {
      SCOPED_TRACE(i);
      const tb::Handle x = a.ElementAt(i), y = b.ElementAt(i);
      ASSERT_EQ(KindOf(y), KindOf(x));
      if (KindOf(x) == 0) {
        EXPECT_EQ(GroupMemberCount(y), GroupMemberCount(x));
        EXPECT_EQ(DefinitionName(y), DefinitionName(x));
      } else if (KindOf(x) == 24 || KindOf(x) == 25) {
        // An instance comes back bound to its symbol, with the same copy.
        EXPECT_EQ(GroupMemberCount(Content(y)), GroupMemberCount(Content(x)));
        EXPECT_EQ(DefinitionName(Content(y)), DefinitionName(Content(x)));
        const double xb[2] = {ElementHeader(x)->minH, ElementHeader(x)->maxV};
        const double yb[2] = {ElementHeader(y)->minH, ElementHeader(y)->maxV};
        EXPECT_EQ(yb[0], xb[0]);
        EXPECT_EQ(yb[1], xb[1]);
      } else if (KindOf(x) == 27) {
        EXPECT_EQ(BlockText(y), BlockText(x));
      } else {
        ASSERT_EQ(tb::GetHandleSize(y), tb::GetHandleSize(x));
        std::vector<std::uint8_t> p(tb::Deref(x) + 4, tb::Deref(x) + tb::GetHandleSize(x));
        std::vector<std::uint8_t> q(tb::Deref(y) + 4, tb::Deref(y) + tb::GetHandleSize(y));
        p[offsetof(ElementRecord, selected) - 4] = q[offsetof(ElementRecord, selected) - 4] = 0;
        EXPECT_EQ(p, q);
      }
    }
  }
  // The same elements on the same layers.
  std::map<std::string, int> reopened;
  for (std::int32_t i = 0; i < back.Space(1)->list2D->ElementCount(); ++i) {
    CountIn(*back.Space(1)->list2D, back.Space(1)->list2D->ElementAt(i), reopened);
  }
  for (std::int32_t i = 0; i < back.Space(1)->list3D->ElementCount(); ++i) {
    CountIn(*back.Space(1)->list3D, back.Space(1)->list3D->ElementAt(i), reopened);
  }
  EXPECT_EQ(reopened, counts);
}

TEST_F(DxfFixtureTest, TextsOfAnotherWriterKeepTheirStylesCodesAndAttachments) {
  ASSERT_EQ(Import(kFixtures / "texts.dxf"), 0) << (alerts_.empty() ? "" : alerts_.back());
  const std::vector<tb::Handle> e = Elements(List2D());
  ASSERT_EQ(e.size(), 12u);
  EXPECT_EQ(KindOf(e[0]), 35);
  EXPECT_EQ(TextOf(e[0]), "Sans 45\xA1");
  EXPECT_EQ(TextRecord(e[0])->font, tb::FontNumberOf("DejaVu Sans"));
  // Turned by 90 degrees: the text runs up the sheet.
  EXPECT_NEAR(XY(e[0], 2).first, XY(e[0], 1).first, 1e-9);
  EXPECT_GT(XY(e[0], 2).second, XY(e[0], 1).second);
  EXPECT_EQ(TextRecord(e[1])->font, 1);
  EXPECT_EQ(TextRecord(e[1])->face, 2 | 32);
  for (int a = 1; a <= 9; ++a) {
    SCOPED_TRACE(a);
    const tb::Handle h = e[static_cast<std::size_t>(a + 1)];
    ASSERT_EQ(KindOf(h), 27);
    EXPECT_EQ(BlockText(h), "Att " + std::to_string(a));
    const int column = (a - 1) % 3;
    EXPECT_EQ(TextBlockRecord(h)->justification, column == 0 ? 0 : column == 1 ? 1 : -1);
  }
  // Codes: the font of the first run, a relative height with "x" ignored,
  // a red run, an escaped character; a width narrower than a word does not
  // wrap.
  const tb::Handle coded = e[11];
  EXPECT_EQ(BlockText(coded), "Sans same red \x8E");
  const tb::TEHandle te = TextBlockTextRecord(coded);
  tb::TextStyle first, red;
  std::int16_t height = 0, ascent = 0;
  tb::TEGetStyle(0, &first, &height, &ascent, te);
  tb::TEGetStyle(10, &red, &height, &ascent, te);
  EXPECT_EQ(first.tsFont, tb::FontNumberOf("DejaVu Sans"));
  EXPECT_EQ(red.tsColor.red, IndexColour(1).red);
  EXPECT_EQ(red.tsColor.green, IndexColour(1).green);
  EXPECT_EQ(tb::TERecOf(te)->nLines, 1);
}

TEST_F(DxfFixtureTest, BlocksOfAnotherWriterArePlacedWithTheirAttributes) {
  ASSERT_EQ(Import(kFixtures / "blocks.dxf"), 0) << (alerts_.empty() ? "" : alerts_.back());
  EXPECT_TRUE(FindNamedEntry(*doc_, "OUTER", false));
  EXPECT_TRUE(FindNamedEntry(*doc_, "INNER", false));
  const std::vector<tb::Handle> e = Elements(List2D());
  ASSERT_EQ(e.size(), 4u);
  // OUTER, placed as it is, stays an instance; its copy holds its line and
  // the instance of INNER.
  EXPECT_EQ(KindOf(e[0]), 24);
  EXPECT_EQ(GroupMemberCount(Content(e[0])), 2);
  // The attribute's value in the tag's text.
  bool kitchen = false;
  for (std::int32_t i = 1; i <= GroupMemberCount(e[1]); ++i) {
    const tb::Handle m = GroupMember(e[1], i);
    if (KindOf(m) == 35) kitchen = TextOf(m) == "Kitchen";
  }
  EXPECT_TRUE(kitchen);
  // Mirrored by an x scale of -1; carried through the extrusion (0, 0, -1).
  const tb::Handle mirrored = GroupMember(e[2], 1);
  ExpectNear(XY(mirrored, 1), {20, 0});
  ExpectNear(XY(mirrored, 2), {19, 0});
  const tb::Handle flipped = GroupMember(e[3], 1);
  ExpectNear(XY(flipped, 1), {-30, 0});
  ExpectNear(XY(flipped, 2), {-31, 0});
}

TEST_F(DxfFixtureTest, HatchesAndMultilinesOfAnotherWriter) {
  ASSERT_EQ(Import(kFixtures / "hatch_mline.dxf"), 0) << (alerts_.empty() ? "" : alerts_.back());
  std::vector<std::int16_t> kinds;
  for (tb::Handle h : Elements(List2D())) kinds.push_back(KindOf(h));
  // The hatch outline, the two lines of the multiline, its joint and caps.
  EXPECT_EQ(kinds, (std::vector<std::int16_t>{2, 2, 2, 4, 4, 4}));
  const tb::Handle hatch = List2D().ElementAt(0);
  const std::int16_t value = ElementHeader(hatch)->fillPattern;
  ASSERT_GE(value, 256);
  HatchEntry entry{};
  DocumentAttributeTables(*doc_)->Hatches().GetEntry(static_cast<std::int16_t>(value - 255),
                                                     &entry);
  EXPECT_NEAR(entry.families[0].angle, 45, 1e-4);
  EXPECT_GT(double(entry.families[0].spacing), 0);
  // The arc edge bulges out to x = 15.
  double right = 0;
  for (std::int16_t i = 1; i <= ToolOfElement(hatch)->VertexCount(hatch); ++i) {
    right = std::max(right, XY(hatch, i).first);
  }
  EXPECT_NEAR(right, 15, 0.05);
}

}  // namespace
