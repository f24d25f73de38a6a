// What an element's lines give beyond its points comes back from the text:
// a polyline's figures, a polymorph's fillets, a parallel polyline's moved
// segments, a dimension's settings and texts, a mesh's material; and the
// export's and the import's orientation switches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "attributes/materials_handler.h"
#include "dimensions/angular_dim.h"
#include "dimensions/chain_dim.h"
#include "document/element_edits.h"
#include "model3d/comp3d_builder.h"
#include "tests/exchange/ptf_test_support.h"
#include "tools2d/parallel_poly.h"
#include "tools2d/poly_morph.h"
#include "tools2d/polyline_tools.h"

namespace ptf_test {
namespace {

using Completion = PtfTest;

// The drawing's text read into a new drawing; the caller frees it.
TMainDocument* ReadBack(const fs::path& file, std::uint8_t importFlip = 0,
                        const TLayOut* seenAs = nullptr) {
  auto* other = new TMainDocument();
  other->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  other->exchangeSettings.importFlip = importFlip;
  if (seenAs) {
    other->layout->firstAxisSign = seenAs->firstAxisSign;
    other->layout->secondAxisSign = seenAs->secondAxisSign;
  }
  EXPECT_EQ(ReadPtfFile(*other, file), 0);
  EXPECT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
  return other;
}

tb::Handle Only(TMainDocument& d) {
  TLayerG& list = *d.currentSpace->list2D;
  EXPECT_EQ(list.ElementCount(), 1);
  return list.ElementCount() == 1 ? list.ElementAt(0) : tb::kNoHandle;
}

// Every element of the store's 2D list deleted.
void Clear(TLayerHandler& store) {
  TLayerG& list = *store.list2D;
  store.DeselectAll(false);
  for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
    const tb::Handle h = list.ElementAt(i);
    ToolOfElement(h)->SetSelected(h, 1);
  }
  TransformRecord remove;
  TransformRecordInit(remove);
  remove.code = 5;
  store.ForEachSelectedWithUndo(remove, false);
  list.ObjectListCompact();
}

std::vector<FigureEntry> Figures(tb::Handle h) {
  std::vector<FigureEntry> out;
  for (std::int16_t k = 1; k <= PolylineFigureCount(h); ++k) out.push_back(*PolylineFigure(h, k));
  return out;
}

TEST_F(Completion, APolylineOfThreeFiguresKeepsThem) {
  tb::Handle p = Build(2, {{0, 0}, {1, 0}, {1, 1}});
  ASSERT_TRUE(p);
  auto* polyline = dynamic_cast<TMyPolyLine*>(ToolOfElement(p));
  ASSERT_NE(polyline, nullptr);
  // A closed square and a two-point figure after the first.
  const Point2DRecord square[5] = {{5, 5, 0}, {6, 5, 0}, {6, 6, 0}, {5, 6, 0}, {5, 5, 0}};
  const Point2DRecord line[2] = {{9, 0, 0}, {9, 3, 0}};
  polyline->AppendPointsAsFigure(&p, 5, square);
  polyline->AppendPointsAsFigure(&p, 2, line);
  // The figures wound as the store keeps them.
  OrientPolylineFigures(p);
  polyline->ComputeElementBounds(p);
  ASSERT_EQ(Figures(p).size(), 3u);
  const std::string text = Written();
  TMainDocument* other = ReadBack(folder_ / "out.ptf");
  tb::ScopeExit release([other] { other->Free(); });
  tb::Handle back = Only(*other);
  ASSERT_TRUE(back) << text;
  EXPECT_EQ(Figures(back), Figures(p)) << text;
  ASSERT_EQ(ElementHeader(back)->pointCount, ElementHeader(p)->pointCount);
  for (std::int16_t i = 1; i <= ElementHeader(p)->pointCount; ++i) {
    EXPECT_NEAR(ElementVertex(back, i)->first, ElementVertex(p, i)->first, 1e-6) << i;
    EXPECT_NEAR(ElementVertex(back, i)->second, ElementVertex(p, i)->second, 1e-6) << i;
  }
}

TEST_F(Completion, APolymorphKeepsItsFilletsAndAParallelPolylineItsMovedSegments) {
  tb::Handle morph = Build(36, {{0, 0}, {0, 4}, {4, 4}, {4, 0}, {8, 0}});
  ASSERT_TRUE(morph);
  // Fillets of two radii at vertices 2, 3 and 4.
  for (const auto& [i, r] : {std::pair{2, 0.5f}, {3, 1.0f}, {4, 0.5f}}) {
    PolyMorphCornerRecord c;
    std::memcpy(&c, PolyMorphCorner(morph, i), sizeof c);
    c.type = 1;
    c.value = r;
    std::memcpy(PolyMorphCorner(morph, i), &c, sizeof c);
  }
  RecomputePolyMorphCorners(morph);
  ToolOfElement(morph)->ComputeElementBounds(morph);
  const std::string text = Written();
  {
    TMainDocument* other = ReadBack(folder_ / "out.ptf");
    tb::ScopeExit release([other] { other->Free(); });
    tb::Handle back = Only(*other);
    ASSERT_TRUE(back) << text;
    for (std::int32_t i = 1; i <= 5; ++i) {
      PolyMorphCornerRecord a, b;
      std::memcpy(&a, PolyMorphCorner(morph, i), sizeof a);
      std::memcpy(&b, PolyMorphCorner(back, i), sizeof b);
      EXPECT_EQ(a.type, b.type) << i;
      EXPECT_FLOAT_EQ(a.value, b.value) << i;
      for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(a.a[k], b.a[k], 1e-5) << i;
        EXPECT_NEAR(a.c[k], b.c[k], 1e-5) << i;
      }
    }
  }

  // A parallel polyline of four segments, the second moved to one side and
  // the fourth to the other.
  Clear(Store());
  tb::Handle band = Build(29, {{0, 0}, {0, 4}, {4, 4}, {4, 8}, {8, 8}});
  ASSERT_TRUE(band);
  ParallelTail& tail = *ParallelTailOf(band);
  ParallelSideRecord* sides = ParallelSideRecords(band);
  sides[2].shift = tail.baseShift + tail.halfWidth;
  sides[4].shift = tail.baseShift - tail.halfWidth;
  ToolOfElement(band)->ComputeElementBounds(band);
  const std::string bandText = Written();
  TMainDocument* other = ReadBack(folder_ / "out.ptf");
  tb::ScopeExit release([other] { other->Free(); });
  tb::Handle back = Only(*other);
  ASSERT_TRUE(back) << bandText;
  const ParallelSideRecord* a = ParallelSideRecords(band);
  const ParallelSideRecord* b = ParallelSideRecords(back);
  for (int j = 0; j < 5; ++j) {
    EXPECT_FLOAT_EQ(a[j].shift, b[j].shift) << j << "\n" << bandText;
    EXPECT_NEAR(a[j].side1First, b[j].side1First, 1e-5) << j;
    EXPECT_NEAR(a[j].side2Second, b[j].side2Second, 1e-5) << j;
  }
}

TEST_F(Completion, AChainedDimensionKeepsItsSettingsAndAnAngularOneItsText) {
  // Settings other than the tool's, set on the element after it was built.
  tb::Handle chain = Build(20, {{0, 0}, {1, 0}, {3, 0}, {3, 1}, {0, 1}});
  ASSERT_TRUE(chain);
  {
    ChainDimData& d = *GetDimensionElementData(chain);
    d.arrowsOutside = 1;
    d.extensionStyle = 1;
    d.textFont = 3;
    d.textFace = 2;
    d.justification = 0;
    d.sizePaper1 = 0.004f;
    d.sizePaper2 = 0.0055f;
    d.sizePaper3 = 0.0021f;
    d.sizePaper4 = 0.0032f;
    d.sizePaper5 = 0.0017f;
  }
  ElementHeader(chain)->pen.startHead = 4;
  ElementHeader(chain)->pen.endHead = 4;
  ToolOfElement(chain)->ComputeElementBounds(chain);
  // The metric drawing writes the lengths in millimetres with one decimal.
  doc_->layout->unitSystem = 1;
  const std::string text = Written();
  TMainDocument* other = ReadBack(folder_ / "out.ptf");
  tb::ScopeExit release([other] { other->Free(); });
  tb::Handle back = Only(*other);
  ASSERT_TRUE(back) << text;
  const ChainDimData& a = *GetDimensionElementData(chain);
  const ChainDimData& b = *GetDimensionElementData(back);
  EXPECT_EQ(a.arrowsOutside, b.arrowsOutside) << text;
  EXPECT_EQ(a.extensionStyle, b.extensionStyle);
  EXPECT_EQ(a.textFont, b.textFont);
  EXPECT_EQ(a.textFace, b.textFace);
  EXPECT_EQ(a.justification, b.justification);
  EXPECT_NEAR(a.sizePaper1, b.sizePaper1, 1e-6);
  EXPECT_NEAR(a.sizePaper2, b.sizePaper2, 1e-6);
  EXPECT_NEAR(a.sizePaper3, b.sizePaper3, 1e-6);
  EXPECT_NEAR(a.sizePaper4, b.sizePaper4, 1e-6);
  EXPECT_NEAR(a.sizePaper5, b.sizePaper5, 1e-6);
  EXPECT_EQ(ElementHeader(back)->pen.startHead, 4);
  EXPECT_EQ(ElementHeader(back)->pen.endHead, 4);
  // The text size goes through whole points at unit zoom.
  EXPECT_NEAR(a.textHeightPaper, b.textHeightPaper, 0.0004);

  // An angular dimension whose text was moved off the arc and given a text
  // of its own.
  Clear(Store());
  tb::Handle angle = Build(22, {{0, 0}, {2, 0}, {1, 1}, {0, 2}, {1, 2}});
  ASSERT_TRUE(angle);
  auto* tool = dynamic_cast<TAngDimTool*>(ToolOfElement(angle));
  ASSERT_NE(tool, nullptr);
  tool->SetDimensionText(angle, tb::Str255("right"));
  AngularDimElement e;
  std::memcpy(&e, tb::Deref(angle), sizeof e);
  e.v[5].first += 0.3;
  e.v[5].second -= 0.2;
  std::memcpy(tb::Deref(angle), &e, sizeof e);
  tool->ComputeElementBounds(angle);
  const std::string angleText = Written();
  TMainDocument* third = ReadBack(folder_ / "out.ptf");
  tb::ScopeExit releaseThird([third] { third->Free(); });
  tb::Handle angleBack = Only(*third);
  ASSERT_TRUE(angleBack) << angleText;
  AngularDimElement x, y;
  std::memcpy(&x, tb::Deref(angle), sizeof x);
  std::memcpy(&y, tb::Deref(angleBack), sizeof y);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(y.text + 1), y.text[0]), "right");
  EXPECT_EQ(y.customText, 1);
  // The text's place is written with the drawing's four decimals.
  EXPECT_NEAR(x.v[5].first, y.v[5].first, 5e-5) << angleText;
  EXPECT_NEAR(x.v[5].second, y.v[5].second, 5e-5) << angleText;
}

TEST_F(Completion, AMeshKeepsItsMaterialByName) {
  TMaterialsHandler* materials = dynamic_cast<TMaterialsHandler*>(doc_->attributeTables[0]);
  ASSERT_NE(materials, nullptr);
  ASSERT_EQ(materials->MaterialsAddLibraryFile(
                new TMaterialFile("Tiles.OBM", folder_ / "Tiles.OBM"), false),
            0);
  const std::int16_t tiles = materials->CountEntries();
  ASSERT_GT(tiles, 1);
  TCreateComp3DElement builder;
  builder.Comp3DBegin(doc_->toolHandler, 3, 1);
  const MeshVertex v[3] = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}};
  builder.Comp3DAddVertices(v, 3, false);
  const std::int32_t face[3] = {1, 2, 3};
  builder.Comp3DAddFace(face, 3, 0, false);
  tb::Handle mesh = builder.Comp3DFinish(false, false);
  ASSERT_TRUE(mesh);
  ElementHeader(mesh)->fillPattern = tiles;
  Store().AddElement(mesh, false, true, false);
  const std::string text = Written();
  EXPECT_NE(text.find("MATERIAL\tTILES"), std::string::npos) << text;

  // A drawing that has the material takes it; one without keeps the default.
  for (const bool has : {true, false}) {
    SCOPED_TRACE(has);
    auto* other = new TMainDocument();
    other->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    tb::ScopeExit release([other] { other->Free(); });
    auto* own = dynamic_cast<TMaterialsHandler*>(other->attributeTables[0]);
    ASSERT_NE(own, nullptr);
    if (has)
      own->MaterialsAddLibraryFile(new TMaterialFile("tiles.obm", folder_ / "tiles.obm"), false);
    ASSERT_EQ(ReadPtfFile(*other, folder_ / "out.ptf"), 0);
    EXPECT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
    ASSERT_EQ(other->currentSpace->list3D->ElementCount(), 1);
    EXPECT_EQ(ElementHeader(other->currentSpace->list3D->ElementAt(0))->fillPattern,
              has ? own->CountEntries() : 1);
  }
}

// In a space seen from another side, the export's switch writes the points
// in the standard orientation and the import's switch mirrors them back;
// with only one of the two on the element comes back mirrored.
TEST_F(Completion, TheOrientationSwitchesOfExportAndImport) {
  // The orientation of the side view.
  std::int16_t side[2];
  AxisSignsForOrientation(side, 2);
  doc_->layout->firstAxisSign = side[0];
  doc_->layout->secondAxisSign = side[1];
  std::int16_t base[2];
  AxisSignsForOrientation(base, 1);
  ASSERT_TRUE(doc_->layout->firstAxisSign != base[0] || doc_->layout->secondAxisSign != base[1]);
  const std::int16_t signs[2] = {static_cast<std::int16_t>(base[0] * doc_->layout->firstAxisSign),
                                 static_cast<std::int16_t>(base[1] * doc_->layout->secondAxisSign)};
  tb::Handle line = Build(4, {{1, 2}, {3, 5}});
  ASSERT_TRUE(line);
  struct Case {
    std::uint8_t exportFlip, importFlip;
    bool mirrored;
  };
  for (const Case& c : std::vector<Case>{{1, 1, false}, {0, 0, false}, {1, 0, true}}) {
    SCOPED_TRACE(std::to_string(c.exportFlip) + " " + std::to_string(c.importFlip));
    doc_->exchangeSettings.textFlip = c.exportFlip;
    const std::string text = Written();
    TMainDocument* other = ReadBack(folder_ / "out.ptf", c.importFlip, doc_->layout);
    tb::ScopeExit release([other] { other->Free(); });
    tb::Handle back = Only(*other);
    ASSERT_TRUE(back) << text;
    for (std::int16_t i = 1; i <= 2; ++i) {
      const Point2DRecord& a = *ElementVertex(line, i);
      const Point2DRecord& b = *ElementVertex(back, i);
      EXPECT_NEAR(b.first, c.mirrored ? a.first * signs[0] : a.first, 1e-6) << text;
      EXPECT_NEAR(b.second, c.mirrored ? a.second * signs[1] : a.second, 1e-6) << text;
    }
  }
}

}  // namespace
}  // namespace ptf_test

namespace ptf_test {
namespace {

// The dimension lines of a hand-written file set the tool's settings that
// the dimension is built with: the number and the two values of the text
// place (given only when one is not 0) and the arrows.
TEST_F(Completion, HandWrittenDimensionSettingsReachTheBuiltDimension) {
  struct Case {
    const char* place;
    bool shown;
    double plus, minus;
  };
  for (const Case& c :
       std::vector<Case>{{"2\t0.5\t0.25", true, 0.5, 0.25}, {"2\t0\t0", false, 0, 0}}) {
    SCOPED_TRACE(c.place);
    Clear(Store());
    std::vector<std::string> lines = Head();
    for (const std::string& l :
         {std::string("ELEMENT\tChained Dimension"),
          "\tDIMENSION TEXT PLACE\t" + std::string(c.place), std::string("\tDIMENSION ARROWS\t5"),
          std::string("\tPOINTS\t2"), std::string("\tPOINT\t1\t0\t0"),
          std::string("\tPOINT\t2\t2\t0"), std::string("\tDIMENSION LINE\t0\t1\t2\t0"),
          std::string("END DRAWING")})
      lines.push_back(l);
    ASSERT_EQ(Read(Join(lines)), 0);
    ASSERT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
    ASSERT_EQ(Elements2D().size(), 1u);
    const tb::Handle h = Elements2D()[0];
    const ChainDimData& d = *GetDimensionElementData(h);
    EXPECT_EQ(d.tolerancesShown, c.shown ? 1 : 0);
    if (c.shown) {
      EXPECT_DOUBLE_EQ(d.plusTolerance, c.plus);
      EXPECT_DOUBLE_EQ(d.minusTolerance, c.minus);
    }
    EXPECT_EQ(ElementHeader(h)->pen.startHead, 5);
    EXPECT_EQ(ElementHeader(h)->pen.endHead, 5);
  }
}

// The angular dimension keeps the dimension lines in settings of its own:
// the text place's number and values, the text style and one arrow value
// for both ends reach the angular dimension built.
TEST_F(Completion, HandWrittenAngularDimensionLinesReachTheBuiltDimension) {
  struct Case {
    const char* place;
    const char* style;
    const char* arrows;
    std::uint8_t decimals;
    bool shown;
    double plus, minus;
    std::int16_t font;
    std::uint8_t face;
    std::int16_t head;
  };
  const Case cases[] = {
      {"3\t0.5\t0.25", "3\t12\t2\t0", "5", 3, true, 0.5, 0.25, 3, 2, 5},
      {"1\t0\t0", "4\t9\t1\t1", "2", 1, false, 0, 0, 4, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    Clear(Store());
    std::vector<std::string> lines = Head();
    for (const std::string& l :
         {std::string("ELEMENT\tAngular Dimension"), "\tDIMENSION ARROWS\t" + std::string(c.arrows),
          "\tDIMENSION TEXT STYLE\t" + std::string(c.style),
          "\tDIMENSION TEXT PLACE\t" + std::string(c.place), std::string("\tPOINTS\t5"),
          std::string("\tPOINT\t1\t0\t0"), std::string("\tPOINT\t2\t0\t2"),
          std::string("\tPOINT\t3\t1\t1"), std::string("\tPOINT\t4\t2\t0"),
          std::string("\tPOINT\t5\t2\t1"), std::string("END DRAWING")})
      lines.push_back(l);
    ASSERT_EQ(Read(Join(lines)), 0);
    ASSERT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
    ASSERT_EQ(Elements2D().size(), 1u);
    const tb::Handle h = Elements2D()[0];
    ASSERT_TRUE(IsAngularRecord(h));
    AngularDimElement e;
    std::memcpy(&e, tb::Deref(h), sizeof e);
    EXPECT_EQ(e.decimals, c.decimals);
    EXPECT_EQ(e.tolerancesShown, c.shown ? 1 : 0);
    if (c.shown) {
      EXPECT_DOUBLE_EQ(e.plusTolerance, c.plus);
      EXPECT_DOUBLE_EQ(e.minusTolerance, c.minus);
    }
    EXPECT_EQ(e.textFont, c.font);
    EXPECT_EQ(e.textFace, c.face);
    EXPECT_EQ(e.header.pen.startHead, c.head);
    EXPECT_EQ(e.header.pen.endHead, c.head);
  }
}

}  // namespace
}  // namespace ptf_test
