// The import translator and its primitives, driven by element records built
// here: coordinates and scaling, colours and the colour table, line types,
// the fill state, figures, layers, segments, the cancel, and each primitive
// with its edge cases and records too short for their elements.
#include "filter_test_support.h"

#include <cmath>

#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "core/layout.h"
#include "core/ticks.h"
#include "core/user_abort.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "tools2d/one_line_text.h"
#include "tools2d/polyline_tools.h"

namespace filter_test {
namespace {

using P2 = std::array<double, 2>;

class FilterTranslator : public FilterTest {
 protected:
  TToolHandler& Tools() { return *doc_->currentSpace->toolHandler; }
  TAttributeTables& Tables() { return *DocumentAttributeTables(*doc_); }
};

Rec Polyline(std::initializer_list<std::array<double, 2>> points, std::uint32_t code = 1) {
  Rec r(4, code);
  for (const auto& p : points) r.Point(p[0], p[1]);
  return r;
}

TEST_F(FilterTranslator, PointListPrimitivesBuildTheirElements) {
  struct Case {
    const char* name;
    Rec record;
    std::int16_t command;
    std::vector<P2> vertices;  // drawing points (vertical first)
    std::vector<FigureEntry> figures;
  };
  auto set = [](std::initializer_list<std::tuple<double, double, std::int16_t>> points) {
    Rec r(4, 8);
    for (const auto& [x, y, f] : points) r.Point(x, y, f);
    return r;
  };
  const Case cases[] = {
      {"polyline",
       Polyline({{1, 2}, {3, 4}, {5, 6}}),
       kPolylineCommand,
       {{2, 1}, {4, 3}, {6, 5}},
       {}},
      {"polygon closes with its first point",
       Polyline({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 7),
       kPolylineCommand,
       {{0, 0}, {0, 4}, {3, 4}, {3, 0}, {0, 0}},
       {}},
      {"trailing bytes make no point",
       Polyline({{1, 2}, {3, 4}}).Pad(10),
       kPolylineCommand,
       {{2, 1}, {4, 3}},
       {}},
      {"polygon set of two figures ended with their points",
       set({{0, 0, 1},
            {1, 0, 1},
            {1, 1, 1},
            {0, 1, 3},
            {5, 5, 1},
            {6, 5, 1},
            {6, 6, 1},
            {5, 6, 3}}),
       kPolylineCommand,
       {},
       {{1, 4}, {5, 8}}},
      {"polygon set whose first figure ends before its fourth point",
       set({{0, 0, 1},
            {1, 0, 1},
            {1, 1, 1},
            {0, 1, 2},
            {5, 5, 1},
            {6, 5, 1},
            {6, 6, 1},
            {5, 6, 3}}),
       kPolylineCommand,
       {},
       {{1, 3}, {4, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = Elements().size();
    Begin();
    Send(c.record);
    const std::uint32_t created = translator_->created;
    const std::vector<Point2DRecord> points = translator_->points;
    End();
    ASSERT_EQ(Elements().size(), before + 1);
    EXPECT_EQ(created, 1u);
    const tb::Handle h = Elements().back();
    EXPECT_EQ(CommandOf(h), c.command);
    if (!c.vertices.empty()) {
      // The tool may turn the figure round; the points it was handed are
      // the stream's, in order.
      std::vector<P2> handed;
      for (std::size_t i = 0; i < c.vertices.size(); ++i) {
        handed.push_back({points[i].first, points[i].second});
      }
      EXPECT_EQ(handed, c.vertices);
      EXPECT_EQ(Vertices(h).size(), c.vertices.size());
    }
    if (!c.figures.empty()) {
      ASSERT_EQ(PolylineFigureCount(h), std::int16_t(c.figures.size()));
      for (std::size_t k = 0; k < c.figures.size(); ++k) {
        EXPECT_EQ(*PolylineFigure(h, std::int16_t(k + 1)), c.figures[k]) << k;
      }
    }
  }
}

TEST_F(FilterTranslator, ShapesHandTheirToolsTheDerivedPoints) {
  struct Case {
    const char* name;
    Rec record;
    std::int16_t command;
    std::vector<P2> points;  // the tool's points, drawing order
  };
  const Case cases[] = {
      {"circle from centre and radius",
       Rec(4, 12).Point(0, 0).F64(5),
       kCircleCommand,
       {{0, 0}, {5, 5}}},
      {"three-point arc: start, end, middle",
       Rec(4, 13).Point(0, 0).Point(1, 1).Point(2, 0),
       kThreePointArcCommand,
       {{0, 0}, {0, 2}, {1, 1}}},
      {"rectangle from two corners",
       Rec(4, 11).Point(1, 2).Point(5, 7),
       kRectangleCommand,
       {{2, 1}, {7, 5}}},
      {"elliptical arc: centre, diameters, start and end",
       Rec(4, 18).Point(0, 0).Point(4, 0).Point(0, 2).F64(4).F64(0).F64(0).F64(2),
       kEllipticalArcCommand,
       {{0, 0}, {0, 4}, {2, 0}, {0, 4}, {2, 0}}},
      {"centre arc through its middle",
       Rec(4, 15).Point(0, 0).F64(1).F64(0).F64(0).F64(1).F64(2),
       kThreePointArcCommand,
       {{0, 2}, {2, 0}, {std::sqrt(2.0), std::sqrt(2.0)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = Elements().size();
    Begin();
    Send(c.record);
    EXPECT_EQ(translator_->lastCommand, c.command);
    EXPECT_EQ(translator_->created, 1u);
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_NEAR(translator_->points[i].first, c.points[i][0], 1e-9) << i;
      EXPECT_NEAR(translator_->points[i].second, c.points[i][1], 1e-9) << i;
    }
    End();
    EXPECT_EQ(Elements().size(), before + 1);
  }
}

TEST_F(FilterTranslator, RecordsTooShortOrOutOfStateBuildNothing) {
  struct Case {
    const char* name;
    Rec record;
  };
  const Case cases[] = {
      {"circle without its radius", Rec(4, 12).Point(0, 0).Pad(4)},
      {"rectangle with one corner", Rec(4, 11).Point(0, 0)},
      {"arc with two points", Rec(4, 13).Point(0, 0).Point(1, 1)},
      {"text without its string", Rec(4, 4).Point(0, 0).I16(0).Pad(2)},
      {"polyline of no whole point", Rec(4, 1).Pad(23)},
      {"polymarker", Polyline({{0, 0}, {1, 1}}, 3)},
      {"gdp", Polyline({{0, 0}, {1, 1}}, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin();
    Send(c.record);
    EXPECT_EQ(translator_->errorWord, 0);
    End();
    EXPECT_TRUE(Elements().empty());
  }
  // A primitive before the picture body is dropped by the driver.
  translator_ = std::make_unique<FilterImportTranslator>(doc_);
  SetCurrentFilterImport(translator_.get());
  ASSERT_EQ(engine_.Open(), 0);
  Send(Rec(0, 1));
  Send(Rec(0, 3));
  Send(Polyline({{0, 0}, {1, 1}}));
  Send(Rec(0, 4));
  Send(Polyline({{0, 0}, {1, 1}}));
  End();
  EXPECT_EQ(Elements().size(), 1u);
}

TEST_F(FilterTranslator, CoordinatesFollowTheVdcExtentAndTheViewportScaling) {
  Begin({Rec(2, 6).Point(0, 100).Point(100, 0)});
  EXPECT_TRUE(translator_->flipped);
  Send(Polyline({{10, 20}, {30, 40}}));
  // A later extent that does not flip changes nothing.
  Send(Rec(2, 6).Point(0, 0).Point(100, 100));
  EXPECT_TRUE(translator_->flipped);
  End();
  ASSERT_EQ(Elements().size(), 1u);
  const auto flippedVertices = Vertices(Elements()[0]);
  EXPECT_TRUE(flippedVertices[0] == (P2{-20, 10}) || flippedVertices[1] == (P2{-20, 10}));

  struct Case {
    std::int16_t mode;
    double factor, s, m;
  };
  const Case cases[] = {{1, 25.4, 0.0254, 0.0254},
                        {0, 7, 0.0254 / 1000, 0.001 * 0.0254},
                        {2, 7, 0.0254 / 1000, 0.001 * 0.0254},
                        {5, 7, 1.0, 1.0}};
  doc_->currentSpace->layout->drawingScale = 1.0;
  for (const Case& c : cases) {
    Begin({Rec(2, 9).I16(c.mode).Pad(6).F64(c.factor)});
    EXPECT_NEAR(translator_->s, c.s, 1e-15) << c.mode;
    EXPECT_NEAR(translator_->m, c.m, 1e-15) << c.mode;
    End();
  }
}

TEST_F(FilterTranslator, ColoursComeFromTheModeAndTheTable) {
  Begin({Rec(2, 2).I16(1)});
  // Edges are invisible at the start: the fill colour is also the pen's.
  Send(Rec(5, 23).U8(255).U8(128).U8(0).Pad(1));
  EXPECT_EQ(Tools().fillColour, (tb::RGBColor{65535, 32896, 0}));
  EXPECT_EQ(Tools().penColour, Tools().fillColour);
  Send(Rec(5, 30).I16(1));
  Send(Rec(5, 4).U8(0).U8(0).U8(255).Pad(1));
  EXPECT_EQ(Tools().penColour, (tb::RGBColor{0, 0, 65535}));
  Send(Rec(5, 23).U8(1).U8(2).U8(3).Pad(1));
  EXPECT_EQ(Tools().penColour, (tb::RGBColor{0, 0, 65535}));
  // The auxiliary colour joins the drawing's colours.
  const tb::RGBColor aux{257 * 9, 257 * 8, 257 * 7};
  EXPECT_EQ(Tables().FindOrAddAttributeEntry(kColoursTable, &aux, false), 0);
  Send(Rec(3, 3).U8(9).U8(8).U8(7).Pad(1));
  EXPECT_GT(Tables().FindOrAddAttributeEntry(kColoursTable, &aux, false), 0);
  // A colour of an unsupported model changes nothing.
  Send(Rec(2, 2).I16(3));
  End();

  Begin({Rec(2, 2).I16(3)});
  Send(Rec(5, 4).I32(2).I32(0).I32(0).I32(0).I32(0).U8(1).U8(1).U8(1));
  Tools().penColour = tb::RGBColor{1, 2, 3};
  Send(Rec(5, 4).I32(2).I32(0).I32(0).I32(0).I32(0).U8(1).U8(1).U8(1));
  EXPECT_EQ(Tools().penColour, (tb::RGBColor{1, 2, 3}));
  Send(Rec(5, 4).I32(1).I32(0).I32(0).I32(0).I32(0).U8(10).U8(20).U8(30));
  EXPECT_EQ(Tools().penColour, (tb::RGBColor{2570, 5140, 7710}));
  End();

  // Indexed: a table from index 2 fills entries 2 to 4 from the third to
  // the fifth triple; an index beyond the table is black.
  Begin();
  Rec table(5, 34);
  table.I32(2);
  for (int i = 0; i < 5; ++i) table.U8(std::uint8_t(10 * i)).U8(1).U8(2);
  Send(table);
  ASSERT_EQ(translator_->colourTable.size(), 5u);
  EXPECT_EQ(translator_->colourTable[1], FilterColour{});
  EXPECT_EQ(translator_->colourTable[2], (FilterColour{5140, 257, 514}));
  EXPECT_EQ(translator_->colourTable[4], (FilterColour{10280, 257, 514}));
  Send(Rec(5, 30).I16(1));
  Send(Rec(5, 4).I32(3));
  EXPECT_EQ(Tools().penColour, (tb::RGBColor{7710, 257, 514}));
  Send(Rec(5, 4).I32(99));
  EXPECT_EQ(Tools().penColour, (tb::RGBColor{0, 0, 0}));
  Send(Rec(5, 4).I32(-4));
  EXPECT_EQ(Tools().penColour, (tb::RGBColor{0, 0, 0}));
  End();
}

TEST_F(FilterTranslator, LineTypesWidthsAndTextSettingsMapOntoTheAttributes) {
  Begin({Rec(2, 3).I16(0), Rec(2, 5).I16(1)});
  struct LineType {
    std::int32_t type;
    std::int16_t index;
  };
  for (const LineType& t :
       {LineType{1, 1}, {2, 7}, {4, 3}, {5, 4}, {-2, 2}, {-3, 4}, {0, 6}, {-1, 6}, {9, 6}}) {
    Send(Rec(5, 2).I32(t.type));
    EXPECT_EQ(Tools().currentPen.lineType, t.index) << t.type;
  }
  const std::int16_t before = Tables().LineTypes().CountEntries();
  Send(Rec(5, 2).I32(3));
  const std::int16_t dotted = Tools().currentPen.lineType;
  Send(Rec(5, 27).I32(3));
  EXPECT_EQ(Tools().currentPen.lineType, dotted);
  EXPECT_EQ(Tables().LineTypes().CountEntries(), before + 1);
  // Absolute widths: millimetre scale × width, four decimals; scaled ones
  // a multiple of the first weight.
  Send(Rec(5, 3).F64(0.123456));
  EXPECT_FLOAT_EQ(Tables().LineWeights().Weight(Tools().currentPen.lineWeight), 0.1235f);
  const float first = Tables().LineWeights().Weight(1);
  Send(Rec(5, 28).F64(3));
  EXPECT_FLOAT_EQ(Tables().LineWeights().Weight(Tools().currentPen.lineWeight), 3 * first);
  // Text alignment: 2 centred, 3 right, others left.
  for (auto [value, justification] : {std::pair{2, 1}, {3, -1}, {1, 0}, {0, 0}}) {
    Send(Rec(5, 18).U16(std::uint16_t(value)));
    EXPECT_EQ(Tools().textJustification, justification) << value;
  }
  // Orientation vectors keep their directions only.
  Send(Rec(5, 16).F64(0).F64(4000).F64(3000).F64(-4000));
  EXPECT_DOUBLE_EQ(translator_->base[0], 0.6);
  EXPECT_DOUBLE_EQ(translator_->base[1], -0.8);
  EXPECT_DOUBLE_EQ(translator_->up[1], 1.0);
  Send(Rec(5, 16).F64(0).F64(0).F64(0).F64(0));
  EXPECT_DOUBLE_EQ(translator_->base[0], 0.6);
  End();
}

TEST_F(FilterTranslator, AttributeElementsEndTheFillAndPolygonsFillAgain) {
  Begin();
  Send(Rec(5, 22).I16(1));
  EXPECT_EQ(Tools().currentFill, 1);
  Send(Polyline({{0, 0}, {1, 0}, {1, 1}}, 7));
  EXPECT_EQ(Tools().currentFill, 1);
  // A polyline outside a figure keeps the filled mode.
  Send(Polyline({{0, 0}, {1, 1}}));
  EXPECT_EQ(Tools().currentFill, 1);
  // Any class 5 element clears it, even one the step does not read.
  Send(Rec(5, 250).F64(3));
  EXPECT_EQ(Tools().currentFill, 0);
  Send(Polyline({{0, 0}, {1, 1}}));
  EXPECT_EQ(Tools().currentFill, 0);
  Send(Polyline({{0, 0}, {1, 0}, {1, 1}}, 7));
  EXPECT_EQ(Tools().currentFill, 1);
  End();
}

TEST_F(FilterTranslator, FiguresBecomeOneGroupAndSegmentsAreSkipped) {
  Begin();
  Send(Rec(0, 8));
  Send(Polyline({{0, 0}, {1, 1}}));
  Send(Polyline({{2, 2}, {3, 3}}));
  EXPECT_TRUE(Elements().empty());
  Send(Rec(0, 9));
  ASSERT_EQ(Elements().size(), 1u);
  EXPECT_NE(CommandOf(Elements()[0]), kPolylineCommand);
  // Segments: nothing inside, a nested begin changes nothing, the first end
  // resumes.
  Send(Rec(0, 6));
  Send(Polyline({{0, 0}, {1, 1}}));
  Send(Rec(0, 6));
  Send(Polyline({{0, 0}, {1, 1}}));
  Send(Rec(0, 7));
  Send(Polyline({{0, 0}, {1, 1}}));
  End();
  EXPECT_EQ(Elements().size(), 2u);
  // The end of the import gathers the figure's group and the polyline into
  // one group.
  ASSERT_EQ(TopLevel().size(), 1u);
  EXPECT_TRUE(ToolOfElement(TopLevel()[0])->IsGroup());
}

TEST_F(FilterTranslator, BeginLayerMakesANamedCurrentLayer) {
  Begin();
  TLayerG& list = *doc_->currentSpace->list2D;
  Send(Rec(6, 96).I16(5).Pad(2).Text("Walls"));
  EXPECT_EQ(list.CurrentLayer(), 5);
  tb::Str31 name;
  list.LayerGetNameAndFlags(5, name, nullptr, nullptr);
  EXPECT_EQ(name.Str(), "Walls");
  EXPECT_EQ(translator_->layersCreated, 1);
  // A name longer than 31 characters is cut; a length beyond the record
  // takes what the record holds.
  Send(Rec(6, 96).I16(6).Pad(2).I32(1000).Raw("Ground floor walls and doors etc", 32));
  list.LayerGetNameAndFlags(6, name, nullptr, nullptr);
  EXPECT_EQ(name.Str(), "Ground floor walls and doors et");
  // Outside 0 to 255: ignored.
  Send(Rec(6, 96).I16(300).Pad(2).Text("X"));
  EXPECT_EQ(list.CurrentLayer(), 6);
  Send(Polyline({{0, 0}, {1, 1}}));
  End();
  ASSERT_EQ(Elements().size(), 1u);
  // A picture with layers of its own keeps its elements on them, ungrouped.
  ASSERT_EQ(TopLevel().size(), 1u);
  EXPECT_EQ(CommandOf(TopLevel()[0]), kPolylineCommand);
  EXPECT_EQ(ElementHeader(TopLevel()[0])->layer, 6);
}

TEST_F(FilterTranslator, TextsTakeTheTextColourAndAtMost255Characters) {
  Begin({Rec(2, 2).I16(1)});
  Send(Rec(5, 14).U8(255).U8(0).U8(0).Pad(1));
  const tb::RGBColor pen = Tools().penColour;
  Send(Rec(4, 4).Point(1, 2).I16(1).Pad(2).Text(std::string(300, 'a')));
  EXPECT_EQ(Tools().penColour, pen);
  Send(Rec(4, 5).F64(10).F64(2).Point(3, 4).I16(1).Pad(2).Text("restricted"));
  End();
  const auto elements = Elements();
  ASSERT_EQ(elements.size(), 2u);
  const auto* text = tb::DerefAs<TextElement>(elements[0]);
  EXPECT_EQ(text->text[0], 255);
  EXPECT_EQ(CommandOf(elements[1]), kOneLineTextCommand);
  EXPECT_EQ(tb::DerefAs<TextElement>(elements[1])->text[0], 10);
}

std::uint32_t gTicks = 0;
std::uint32_t RunningTicks() { return gTicks += 100; }
bool EscapeHeld() { return true; }

TEST_F(FilterTranslator, EscapeStopsTheTranslationAndKeepsWhatWasBuilt) {
  Begin();
  Send(Polyline({{0, 0}, {1, 1}}));
  // The made-up clock runs on from now: the abort poll remembers the last
  // time it looked, which another test may have left anywhere.
  gTicks = CurrentTicks();
  const TickSource ticks = SetTickSource(RunningTicks);
  const KeyDownSource escape = SetEscapeKeySource(EscapeHeld);
  Send(Polyline({{0, 0}, {2, 2}}));
  SetTickSource(ticks);
  SetEscapeKeySource(escape);
  NoteEventFetched();
  Send(Polyline({{0, 0}, {3, 3}}));
  EXPECT_EQ(translator_->errorWord, kFilterCancelled);
  End();
  // The element in hand when the cancel came is still translated.
  EXPECT_EQ(Elements().size(), 2u);
}

}  // namespace
}  // namespace filter_test
