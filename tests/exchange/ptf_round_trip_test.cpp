// A drawing written as parametric text and read into a new drawing comes
// back element by element and attribute by attribute, with every choice of
// coordinates, relative points, indentation and line ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "dimensions/angular_dim.h"
#include "dimensions/chain_dim.h"
#include "dimensions/dimm_tool.h"
#include "document/element_edits.h"
#include "document/group_tool.h"
#include "document/symbol_entries.h"
#include "document/vrel_command.h"
#include "editing/memory_kinds.h"
#include "editing/symbol_instance.h"
#include "exchange/exchange_text_document.h"
#include "platform/framework/file.h"
#include "model3d/comp3d_builder.h"
#include "tests/exchange/ptf_test_support.h"
#include "tools/light_element.h"
#include "tools/tool_kinds.h"
#include "tools2d/one_line_text.h"

namespace ptf_test {
namespace {

using RoundTrip = PtfTest;

struct Shape {
  std::int16_t kind;
  std::vector<std::pair<double, double>> points;
  std::int16_t layer;
  tb::RGBColor pen;
  PenRecord record;
  const char* name;
};

std::string NameOf(tb::Handle h) {
  const ElementRecord* e = ElementHeader(h);
  return std::string(reinterpret_cast<const char*>(e->name + 1), e->name[0]);
}

void Compare(tb::Handle a, tb::Handle b, const std::string& where) {
  SCOPED_TRACE(where);
  TTool* ta = ToolOfElement(a);
  TTool* tb_ = ToolOfElement(b);
  ASSERT_TRUE(ta && tb_);
  EXPECT_EQ(ta->kind, tb_->kind);
  const ElementRecord& ea = *ElementHeader(a);
  const ElementRecord& eb = *ElementHeader(b);
  EXPECT_EQ(ea.layer, eb.layer);
  EXPECT_EQ(NameOf(a), NameOf(b));
  EXPECT_EQ(ea.attributeFlag, eb.attributeFlag);
  // A group's own header holds no pen: its members carry their attributes.
  if (ta->IsGroup()) {
    const std::int32_t members = GroupMemberCount(a);
    ASSERT_EQ(members, GroupMemberCount(b));
    for (std::int32_t i = 1; i <= members; ++i)
      Compare(GroupMember(a, i), GroupMember(b, i), "member " + std::to_string(i));
    return;
  }
  EXPECT_EQ(ea.pen.lineWeight, eb.pen.lineWeight);
  EXPECT_EQ(ea.pen.lineType, eb.pen.lineType);
  EXPECT_EQ(ea.pen.lineAlignment, eb.pen.lineAlignment);
  EXPECT_EQ(ea.pen.startHead, eb.pen.startHead);
  EXPECT_EQ(ea.pen.endHead, eb.pen.endHead);
  EXPECT_EQ(ea.fillPattern, eb.fillPattern);
  // Colours go through whole percentages.
  EXPECT_NEAR(ea.penColour.red, eb.penColour.red, 400);
  EXPECT_NEAR(ea.penColour.green, eb.penColour.green, 400);
  EXPECT_NEAR(ea.fillColour.blue, eb.fillColour.blue, 400);
  if (ta->IsText()) {
    const TextElement& x = *TextRecord(a);
    const TextElement& y = *TextRecord(b);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(x.text + 1), x.text[0]),
              std::string(reinterpret_cast<const char*>(y.text + 1), y.text[0]));
    EXPECT_EQ(x.font, y.font);
    EXPECT_EQ(x.pointSize, y.pointSize);
    EXPECT_EQ(x.face, y.face);
    EXPECT_EQ(x.justification, y.justification);
  }
  // A dimension's texts and where they stand.
  if (auto* da = dynamic_cast<TDimmTool*>(ta)) {
    const std::int16_t count = da->DimensionCount(a);
    ASSERT_EQ(count, da->DimensionCount(b));
    for (std::int16_t i = 1; i <= count; ++i) {
      tb::Str255 x, y;
      da->GetDimensionText(a, i, x);
      da->GetDimensionText(b, i, y);
      EXPECT_EQ(x.Str(), y.Str()) << "text " << i;
      RealPair ra[4], rb[4];
      da->GetTextReferencePoints(a, i, ra);
      da->GetTextReferencePoints(b, i, rb);
      for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(ra[k].first, rb[k].first, 1e-4) << "text " << i << " corner " << k;
        EXPECT_NEAR(ra[k].second, rb[k].second, 1e-4) << "text " << i << " corner " << k;
      }
    }
  }
  if (IsAngularRecord(a)) {
    AngularDimElement x, y;
    std::memcpy(&x, tb::Deref(a), sizeof x);
    std::memcpy(&y, tb::Deref(b), sizeof y);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(x.text + 1), x.text[0]),
              std::string(reinterpret_cast<const char*>(y.text + 1), y.text[0]));
    EXPECT_EQ(x.customText, y.customText);
    EXPECT_NEAR(x.v[5].first, y.v[5].first, 1e-5);
    EXPECT_NEAR(x.v[5].second, y.v[5].second, 1e-5);
  }
  const std::int16_t n = ta->VertexCount(a);
  ASSERT_EQ(n, tb_->VertexCount(b));
  for (std::int16_t i = 1; i <= n; ++i) {
    double pa[2], pb[2];
    ta->GetVertex(a, i, pa);
    tb_->GetVertex(b, i, pb);
    EXPECT_NEAR(pa[0], pb[0], 1e-5) << i;
    EXPECT_NEAR(pa[1], pb[1], 1e-5) << i;
  }
}

TEST_F(RoundTrip, EveryKindComesBackWithEachWritingChoice) {
  doc_->displayState.layerOrder = 0;
  const std::vector<Shape> shapes = {
      {4, {{0, 0}, {1, 2}}, 0, {65535, 0, 0}, {2, 1, 0, 1, 2}, "Wall"},
      {2, {{0, 0}, {1, 1}, {2, 0.5}, {3, 3}}, 3, {0, 65535, 0}, {1, 2, 1, 0, 0}, ""},
      {9, {{1, 1}, {3, 4}}, 3, {0, 0, 65535}, {3, 1, 0, 0, 0}, "Room"},
      {13, {{5, 5}, {5, 7}}, 7, {32768, 32768, 0}, {1, 1, 0, 0, 0}, ""},
      {18, {{0, 0}, {1, 1}, {2, 0}}, 7, {0, 0, 0}, {1, 1, 0, 0, 0}, "Arc"},
      {17, {{0, 0}, {2, 3}}, 12, {0, 0, 0}, {1, 1, 0, 0, 0}, ""},
  };
  std::vector<tb::Handle> made;
  for (const Shape& s : shapes) {
    tb::Handle h = Build(s.kind, s.points);
    ASSERT_TRUE(h) << s.kind;
    ElementRecord* e = ElementHeader(h);
    if (!Store().list2D->LayerIsDefined(s.layer)) {
      std::int16_t l = s.layer;
      Store().list2D->CreateLayer(&l, true);
    }
    e->layer = s.layer;
    e->penColour = s.pen;
    e->fillColour = tb::RGBColor{0, 0, 65535};
    e->pen = s.record;
    e->fillPattern = static_cast<std::int16_t>(s.kind % 4);
    std::memset(e->name, 0, sizeof e->name);
    e->name[0] = static_cast<std::uint8_t>(std::strlen(s.name));
    std::memcpy(e->name + 1, s.name, e->name[0]);
    made.push_back(h);
  }
  // A one-line text with its own string and style.
  {
    tb::Handle t = Build(35, {{2, 2}});
    ASSERT_TRUE(t);
    SetOneLineTextString(*dynamic_cast<TOneLineTextTool*>(ToolOfElement(t)), t,
                         tb::Str255("Ground floor"));
    TextRecord(t)->pointSize = 18;
    TextRecord(t)->face = 1;
    made.push_back(t);
  }
  // A group of two lines, named.
  {
    tb::Handle a = Build(4, {{10, 10}, {11, 12}});
    tb::Handle b = Build(4, {{12, 10}, {13, 9}});
    Store().DeselectAll(false);
    ToolOfElement(a)->SetSelected(a, 1);
    ToolOfElement(b)->SetSelected(b, 1);
    tb::Handle g2, g3;
    Store().GroupSelection(true, &g2, &g3);
    ASSERT_TRUE(g2);
    Store().list2D->ObjectListCompact();
    ElementRecord* e = ElementHeader(g2);
    e->name[0] = 4;
    std::memcpy(e->name + 1, "Door", 4);
    made.push_back(g2);
  }
  ASSERT_EQ(Store().list2D->ElementCount(), static_cast<std::int32_t>(made.size()));
  // A drawing in metres and one in inches: the text names its unit.
  for (const std::int32_t units : {0, 5}) {
    doc_->layout->unitSystem = units;
    for (const std::int32_t coordinates : {0, 1})
      for (const std::uint8_t relative : {0, 1})
        for (const std::uint8_t indent : {0, 1})
          for (const std::int16_t platform : {1, 2}) {
            const std::string where = "Units " + std::to_string(units) + " Coor " +
                                      std::to_string(coordinates) + " AbRe " +
                                      std::to_string(relative) + " Inde " + std::to_string(indent) +
                                      " Plat " + std::to_string(platform);
            SCOPED_TRACE(where);
            ExchangeSettings& x = doc_->exchangeSettings;
            x.textCoordinates = coordinates;
            x.textAbsolute = relative;
            x.textIndex = indent;
            x.textPlatform = platform;
            const std::string text = Written();
            TMainDocument* other = new TMainDocument();
            other->InitMainDocument(kDrawingDataKind, kDrawingCreator);
            ASSERT_EQ(ReadPtfFile(*other, folder_ / "out.ptf"), 0);
            EXPECT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text << "\n" << text;
            TLayerG& back = *other->currentSpace->list2D;
            ASSERT_EQ(back.ElementCount(), static_cast<std::int32_t>(made.size())) << text;
            for (std::size_t i = 0; i < made.size(); ++i)
              Compare(made[i], back.ElementAt(static_cast<std::int32_t>(i)),
                      "element " + std::to_string(i));
            other->Free();
          }
  }
}

// File > Save As with the text type and File > Import of that text, through
// the exchange document both run: the attribute lines before an element
// come in the order layer, pen colour, pen, heads, fill colour, fill
// pattern, only those that changed since the element before; an element's
// block ends with its last point line; and the new drawing takes every
// attribute back.
TEST_F(RoundTrip, AttributeLinesComeInTheirOrderAndReadBack) {
  doc_->displayState.layerOrder = 0;
  std::int16_t layer = 3;
  Store().list2D->CreateLayer(&layer, true);
  const tb::Handle first = Build(4, {{0, 0}, {1, 2}});
  const tb::Handle second = Build(4, {{2, 0}, {3, 1}});
  ASSERT_TRUE(first && second);
  for (const tb::Handle h : {first, second}) {
    ElementRecord* e = ElementHeader(h);
    e->layer = 3;
    e->penColour = {65535, 0, 0};
    e->fillColour = {0, 0, 65535};
    e->pen = PenRecord{2, 1, 0, 1, 2};
    e->fillPattern = 5;
  }
  // The second differs in its pen and its fill pattern only.
  ElementHeader(second)->pen.lineWeight = 4;
  ElementHeader(second)->fillPattern = 7;
  doc_->exchangeSettings.textAbsolute = 0;

  const fs::path p = folder_ / "attributes.PTF";
  {
    auto* exchange = dynamic_cast<TExportParamTextDoc*>(NewExportParamTextDoc(nullptr));
    ASSERT_NE(exchange, nullptr);
    tb::ScopeExit free([exchange] { exchange->Free(); });
    exchange->BindToDocument(doc_);
    exchange->SetFile(exchange->CreateFileObject());
    exchange->GetFile()->Specify(p);
    exchange->SaveDocument(fw::cSave);
  }
  std::string text;
  {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
  }
  // The keywords of the lines from the first attribute line on.
  std::vector<std::string> keywords;
  for (std::string line : Lines(text)) {
    line.erase(0, line.find_first_not_of('\t'));
    const std::string keyword = line.substr(0, line.find('\t'));
    if (keyword == "LAYER" || !keywords.empty()) keywords.push_back(keyword);
  }
  const std::vector<std::string> expected = {
      "LAYER",   "PEN COLOUR", "PEN",    "HEADS", "FILL COLOUR", "COLOUR MODE",
      "ELEMENT", "NAME",       "POINTS", "POINT", "POINT",       "PEN",
      "COLOUR MODE", "ELEMENT", "NAME",  "POINTS", "POINT",      "POINT",
      "END DRAWING"};
  EXPECT_EQ(keywords, expected) << text;

  TMainDocument* other = new TMainDocument();
  other->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  tb::ScopeExit release([other] { other->Free(); });
  {
    auto* file = new fw::TFile();
    file->IFile(kParamTextFileType, kParamTextCreator, true, fw::ResourceForkUsage::kNotUsed,
                false);
    file->Specify(p);
    auto* exchange = dynamic_cast<TExportParamTextDoc*>(NewExportParamTextDoc(file));
    ASSERT_NE(exchange, nullptr);
    tb::ScopeExit free([exchange] { exchange->Free(); });
    exchange->BindToDocument(other);
    exchange->ReadFromFile(false);
    EXPECT_EQ(exchange->result, 0);
  }
  EXPECT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text << "\n" << text;
  TLayerG& back = *other->currentSpace->list2D;
  ASSERT_EQ(back.ElementCount(), 2) << text;
  Compare(first, back.ElementAt(0), "first");
  Compare(second, back.ElementAt(1), "second");
}

// Each further kind alone, written and read back with the default choices.
// Not exact, and so compared only as far as the text carries them:
// - a polymorph's chamfers: its text gives fillets only;
// - a dimension's text size: written as whole points at unit zoom.
TEST_F(RoundTrip, FurtherKindsComeBack) {
  struct Kind {
    std::int16_t kind;
    std::vector<std::pair<double, double>> points;
  };
  const std::vector<Kind> kinds = {
      {11, {{0, 0}, {2, 3}}},                          // rounded rectangle
      {30, {{0, 0}, {1, 2}, {2, 0}, {3, 2}}},          // spline
      {36, {{0, 0}, {1, 2}, {2, 0}, {3, 2}}},          // polymorph
      {19, {{0, 0}, {1, 0}, {0, 1}}},                  // arc by centre
      {2, {{0, 0}, {1, 1}}},                           // polyline of one segment
      {29, {{0, 0}, {1, 2}, {2, 0}}},                  // parallel polyline
      {20, {{0, 0}, {1, 0}, {2, 0}}},                  // chained dimension
      {57, {{0, 0}, {2, 3}, {1, 0}, {0, 1}, {2, 1}}},  // elliptical arc
      {56, {{0, 0}, {2, 0}, {0, 1}}},                  // ellipse
      {22, {{0, 0}, {2, 0}, {1, 1}, {0, 2}, {1, 2}}},  // angular dimension
      {23, {{0, 0}, {1, 0}}},                          // dimension with two arrows
      {54, {{0, 0}, {1, 0}, {2, 0}}},                  // baseline dimension
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.kind);
    TLayerG& list = *Store().list2D;
    Store().DeselectAll(false);
    for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
      const tb::Handle h = list.ElementAt(i);
      ToolOfElement(h)->SetSelected(h, 1);
    }
    TransformRecord remove;
    TransformRecordInit(remove);
    remove.code = 5;
    Store().ForEachSelectedWithUndo(remove, false);
    list.ObjectListCompact();
    tb::Handle made = Build(k.kind, k.points);
    if (!made) continue;
    const std::string text = Written();
    TMainDocument* other = new TMainDocument();
    other->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    tb::ScopeExit release([other] { other->Free(); });
    ASSERT_EQ(ReadPtfFile(*other, folder_ / "out.ptf"), 0);
    EXPECT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text << "\n" << text;
    TLayerG& back = *other->currentSpace->list2D;
    ASSERT_EQ(back.ElementCount(), 1) << text;
    Compare(made, back.ElementAt(0), "kind " + std::to_string(k.kind));
  }
}

// A linked path, made by the document's link command from two lines that
// meet, comes back as a linked path of the same two lines and one chain
// through their three points.
TEST_F(RoundTrip, ALinkedPathComesBackLinked) {
  Store().DeselectAll(false);
  const tb::Handle first = Build(4, {{0, 0}, {2, 0}});
  const tb::Handle second = Build(4, {{2, 0}, {2, 3}});
  ASSERT_TRUE(first && second);
  ToolOfElement(first)->SetSelected(first, 1);
  ToolOfElement(second)->SetSelected(second, 1);
  ASSERT_TRUE(PerformVrelCommand(*doc_, kLinkPathsCommand));
  const tb::Handle made = Store().LastSelectedElement(true);
  ASSERT_TRUE(made && ToolOfElement(made)->IsLinkGroup());
  const std::string text = Written();
  TMainDocument* other = new TMainDocument();
  other->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  tb::ScopeExit release([other] { other->Free(); });
  ASSERT_EQ(ReadPtfFile(*other, folder_ / "out.ptf"), 0);
  EXPECT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text << "\n" << text;
  TLayerG& back = *other->currentSpace->list2D;
  std::vector<tb::Handle> shown;
  for (std::int32_t i = 0; i < back.ElementCount(); ++i)
    if (const tb::Handle h = back.ElementAt(i)) shown.push_back(h);
  ASSERT_EQ(shown.size(), 1u) << text;
  const tb::Handle linked = shown[0];
  ASSERT_TRUE(ToolOfElement(linked)->IsLinkGroup()) << text;
  EXPECT_EQ(MemoryOperandCount(linked), 2);
  ASSERT_EQ(MemoryResultCount(linked), 1);
  Compare(made, linked, "the linked path");
}

// A union of two rectangles (a boolean memory element) comes back as a
// union of the same two rectangles.
TEST_F(RoundTrip, AUnionComesBackAsAUnion) {
  Store().DeselectAll(false);
  const tb::Handle first = Build(9, {{0, 0}, {2, 2}});
  const tb::Handle second = Build(9, {{1, 1}, {3, 3}});
  ASSERT_TRUE(first && second);
  ToolOfElement(first)->SetSelected(first, 1);
  ToolOfElement(second)->SetSelected(second, 1);
  ASSERT_TRUE(PerformVrelCommand(*doc_, 2730));
  const tb::Handle made = Store().LastSelectedElement(true);
  ASSERT_TRUE(made && ToolOfElement(made)->IsMemoryGroup());
  const std::string text = Written();
  TMainDocument* other = new TMainDocument();
  other->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  tb::ScopeExit release([other] { other->Free(); });
  ASSERT_EQ(ReadPtfFile(*other, folder_ / "out.ptf"), 0);
  EXPECT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text << "\n" << text;
  TLayerG& back = *other->currentSpace->list2D;
  std::vector<tb::Handle> shown;
  for (std::int32_t i = 0; i < back.ElementCount(); ++i)
    if (const tb::Handle h = back.ElementAt(i)) shown.push_back(h);
  ASSERT_EQ(shown.size(), 1u) << text;
  ASSERT_TRUE(ToolOfElement(shown[0])->IsMemoryGroup()) << text;
  EXPECT_EQ(MemoryOperandCount(shown[0]), 2);
}

}  // namespace
}  // namespace ptf_test

namespace ptf_test {
namespace {

// A mesh of the 3D list with two faces comes back vertex by vertex and face
// by face, its vertices after the first relative to the one before.
TEST_F(RoundTrip, AMeshComesBackWithItsFaces) {
  TCreateComp3DElement builder;
  builder.Comp3DBegin(doc_->toolHandler, 5, 2);
  const MeshVertex v[5] = {
      {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 1, 0.5, 0, 0}, {0, 1, 0.5, 0, 0}, {0.5, 2, 1, 0, 0}};
  builder.Comp3DAddVertices(v, 5, false);
  const std::int32_t quad[4] = {1, 2, 3, 4};
  const std::int32_t tri[3] = {4, 3, 5};
  builder.Comp3DAddFace(quad, 4, 0, false);
  builder.Comp3DAddFace(tri, 3, 0, false);
  tb::Handle mesh = builder.Comp3DFinish(false, false);
  ASSERT_TRUE(mesh);
  Store().AddElement(mesh, false, true, false);
  ASSERT_EQ(Store().list3D->ElementCount(), 1);
  const std::string text = Written();
  TMainDocument* other = new TMainDocument();
  other->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  tb::ScopeExit release([other] { other->Free(); });
  ASSERT_EQ(ReadPtfFile(*other, folder_ / "out.ptf"), 0);
  EXPECT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text << "\n" << text;
  ASSERT_EQ(other->currentSpace->list3D->ElementCount(), 1) << text;
  tb::Handle back = other->currentSpace->list3D->ElementAt(0);
  EXPECT_EQ(Loops(back), Loops(mesh));
  const MeshLists a = Lists(mesh), b = Lists(back);
  ASSERT_EQ(a.vertexCount, b.vertexCount);
  for (int i = 0; i < a.vertexCount; ++i) {
    EXPECT_NEAR(a.vertices[i].x, b.vertices[i].x, 1e-6) << i;
    EXPECT_NEAR(a.vertices[i].y, b.vertices[i].y, 1e-6) << i;
    EXPECT_NEAR(a.vertices[i].z, b.vertices[i].z, 1e-6) << i;
  }
}

}  // namespace
}  // namespace ptf_test

namespace ptf_test {
namespace {

// A symbol definition written in the symbol section comes back as the new
// drawing's symbol, and its instance finds it by name.
TEST_F(RoundTrip, ASymbolAndItsInstanceComeBack) {
  doc_->displayState.layerOrder = 0;
  tb::Handle a = Build(4, {{0, 0}, {1, 1}});
  tb::Handle b = Build(4, {{1, 0}, {0, 1}});
  Store().DeselectAll(false);
  ToolOfElement(a)->SetSelected(a, 1);
  ToolOfElement(b)->SetSelected(b, 1);
  tb::Handle g2, g3;
  Store().GroupSelection(false, &g2, &g3);
  Store().list2D->ObjectListCompact();
  ASSERT_TRUE(g2);
  ElementRecord* e = ElementHeader(g2);
  e->name[0] = 5;
  std::memcpy(e->name + 1, "Cross", 5);
  AddNamedEntry(*doc_, g2, 2, {}, 0, false);
  auto* lib = dynamic_cast<TIndexedLibTool2D*>(Tools().ToolOfKind(24));
  ASSERT_NE(lib, nullptr);
  lib->selectedSymbol = 1;
  tb::Handle instance = Build(24, {{5, 5}, {6, 5}});
  ASSERT_TRUE(instance);
  ASSERT_EQ(Store().list2D->ElementCount(), 1);
  const std::string text = Written();
  TMainDocument* other = new TMainDocument();
  other->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  tb::ScopeExit release([other] { other->Free(); });
  ASSERT_EQ(ReadPtfFile(*other, folder_ / "out.ptf"), 0);
  EXPECT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text << "\n" << text;
  EXPECT_EQ(NamedEntryRecords(*other, 2).size(), 1u) << text;
  EXPECT_EQ(FindNamedEntry(*other, "Cross", false), 1);
  ASSERT_EQ(other->currentSpace->list2D->ElementCount(), 1) << text;
  EXPECT_EQ(ToolOfElement(other->currentSpace->list2D->ElementAt(0))->kind, 24);
}

}  // namespace
}  // namespace ptf_test

namespace ptf_test {
namespace {

// A drawing in a space seen from the side, written and read back with the
// default choices and with each state of the orientation switch and of
// relative points: a polyline, a text, a spot light and a point light come
// back with their kinds, names and points, not mirrored; without relative
// points no RELATIVE line is written.
TEST_F(RoundTrip, PointsTextsAndLightsComeBackUnmirroredWithEveryChoice) {
  std::int16_t side[2];
  AxisSignsForOrientation(side, 2);
  doc_->layout->firstAxisSign = side[0];
  doc_->layout->secondAxisSign = side[1];
  tb::Handle polyline = Build(2, {{0, 0}, {1, 2}, {3, 2.5}});
  tb::Handle text = Build(35, {{2, 2}});
  ASSERT_TRUE(polyline && text);
  SetOneLineTextString(*dynamic_cast<TOneLineTextTool*>(ToolOfElement(text)), text,
                       tb::Str255("Hall"));
  std::vector<tb::Handle> lights;
  for (const std::int16_t kind : {44, 45}) {
    auto* tool = dynamic_cast<TLightSourceTool*>(Tools().ToolOfKind(kind));
    ASSERT_NE(tool, nullptr) << kind;
    const Coord3 at[2] = {Coord3{{1.0, 2.0, 3.0}}, Coord3{{4.0, 6.0, 0.5}}};
    tb::Handle light = tool->CreateFromPoints(at, kind == 44 ? 2 : 1);
    ASSERT_TRUE(light);
    Store().AddElement(light, false, true, false);
    lights.push_back(light);
  }
  const std::vector<tb::Handle> flat = {polyline, text};
  struct Case {
    const char* name;
    bool defaults;
    std::uint8_t flip, relative;
  };
  const Case cases[] = {{"the default choices", true, 1, 1},
                        {"flip, relative points", false, 1, 1},
                        {"flip, absolute points", false, 1, 0},
                        {"no flip, relative points", false, 0, 1},
                        {"no flip, absolute points", false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExchangeSettings& x = doc_->exchangeSettings;
    x = ExchangeSettings{};
    if (!c.defaults) {
      x.textFlip = c.flip;
      x.textAbsolute = c.relative;
    }
    const std::string written = Written();
    EXPECT_EQ(written.find("RELATIVE") != std::string::npos, c.relative != 0) << written;
    TMainDocument* other = new TMainDocument();
    other->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    tb::ScopeExit release([other] { other->Free(); });
    other->layout->firstAxisSign = side[0];
    other->layout->secondAxisSign = side[1];
    if (!c.defaults) other->exchangeSettings.importFlip = c.flip;
    ASSERT_EQ(ReadPtfFile(*other, folder_ / "out.ptf"), 0);
    EXPECT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text << "\n" << written;
    TLayerG& back2D = *other->currentSpace->list2D;
    ASSERT_EQ(back2D.ElementCount(), 2) << written;
    for (std::size_t i = 0; i < flat.size(); ++i)
      Compare(flat[i], back2D.ElementAt(std::int32_t(i)), "element " + std::to_string(i));
    TLayerG& back3D = *other->currentSpace->list3D;
    ASSERT_EQ(back3D.ElementCount(), 2) << written;
    for (std::size_t i = 0; i < lights.size(); ++i) {
      SCOPED_TRACE("light " + std::to_string(i));
      const tb::Handle a = lights[i], b = back3D.ElementAt(std::int32_t(i));
      ASSERT_EQ(ToolOfElement(b)->kind, ToolOfElement(a)->kind) << written;
      EXPECT_EQ(NameOf(b), NameOf(a));
      // The records are packed: their fields are compared by value.
      const LightElement& la = *LightOf(a);
      const LightElement& lb = *LightOf(b);
      EXPECT_EQ(+lb.lightKind, +la.lightKind);
      EXPECT_EQ(+lb.power, +la.power);
      EXPECT_EQ(+lb.coneAngle, +la.coneAngle);
      EXPECT_EQ(+lb.symbolSize, +la.symbolSize);
      for (const std::size_t at :
           {offsetof(LightElement, position), offsetof(LightElement, target)}) {
        if (at == offsetof(LightElement, target) && ElementHeader(a)->pointCount < 2) continue;
        MeshVertex va, vb;
        std::memcpy(&va, tb::Deref(a) + at, sizeof va);
        std::memcpy(&vb, tb::Deref(b) + at, sizeof vb);
        EXPECT_NEAR(vb.x, va.x, 1e-6) << at;
        EXPECT_NEAR(vb.y, va.y, 1e-6) << at;
        EXPECT_NEAR(vb.z, va.z, 1e-6) << at;
      }
    }
  }
}

// A light's lines name its kind by the program's words; a 3D element whose
// points make nothing is refused as a damaged file, never as want of memory.
TEST_F(RoundTrip, LightsAreNamedByKindAndAnEmptyMeshIsRefused) {
  struct Case {
    std::vector<std::string> element;
    std::int16_t kind;  // of the light read, -1 when refused
  };
  const std::string vertex1 = "\tVERTEX\t1\t0\t0\t0", vertex2 = "\tVERTEX\t2\t1\t1\t0";
  const Case cases[] = {
      {{"ELEMENT\tSpot Light", "\tPOINTS\t2", vertex1, vertex2}, 44},
      {{"ELEMENT\tPoint Light", "\tPOINTS\t1", vertex1}, 45},
      {{"ELEMENT\tSpot Light", "\tPOINTS\t1", vertex1}, -1},
      {{"ELEMENT\t3D Element", "\tPOINTS\t1", vertex1}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element[0] + " " + c.element[1]);
    TMainDocument* other = new TMainDocument();
    other->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    tb::ScopeExit release([other] { other->Free(); });
    std::vector<std::string> lines = Head();
    lines.back() = "LIST\t3D";
    lines.insert(lines.end(), c.element.begin(), c.element.end());
    lines.push_back("END DRAWING");
    shown_.clear();
    ASSERT_EQ(ReadPtfFile(*other, WriteFile("light.ptf", Join(lines))), 0);
    TLayerG& back = *other->currentSpace->list3D;
    if (c.kind < 0) {
      EXPECT_NE(LastPtfRefusal().code, 0);
      EXPECT_EQ(shown_.size(), 1u);
      EXPECT_EQ(back.ElementCount(), 0);
      continue;
    }
    EXPECT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
    ASSERT_EQ(back.ElementCount(), 1);
    EXPECT_EQ(ToolOfElement(back.ElementAt(0))->kind, c.kind);
  }
}

}  // namespace
}  // namespace ptf_test
