// Transform records on elements: moves, linear maps, vertex editing, the
// attribute codes, deletion, copies, the attribute copy and the overlap
// test.
#include <cmath>

#include "document/element_edits.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "tests/tools/tools_test_support.h"

namespace tools_test {
namespace {

// A base tool that counts its mirror hook.
class MirrorCountingTool : public TTool {
 public:
  // The element passed in is ignored; the geometry test reads nothing but how often the hook ran.
  void OnMirrored(tb::Handle) override { ++mirrored; }
  int mirrored = 0;
};

// Coordinates come in the order (v, h), the order in which Make stores them as `first` and
// `second`; `mark` becomes the vertex flag that decides whether an edit touches that vertex.
struct Vertex {
  double v, h;
  std::uint8_t mark;
};

// Gives each test a fresh document, its tool handler and a counting tool registered there. The
// elements from Make are not put in a document list, so each test disposes of its own.
class TransformTest : public ToolsTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first: it opens the resources and initialises the tool units
    // that a new document relies on.
    ToolsTest::SetUp();
    doc_ = &NewDocument();
    h_ = doc_->toolHandler;
    tool_ = new MirrorCountingTool();
    // Registering the tool lets code that starts from an element alone, such as ToolOfElement in
    // the attribute copy test, find its way back to it.
    h_->AddTool(tool_, 9999);
  }
  // An element of the tool with the vertices; selected when every vertex is
  // marked.
  tb::Handle Make(TTool& tool, const std::vector<Vertex>& vs) {
    // The handle is sized for the vertex count up front, because the vertices are written straight
    // into the element's own block.
    tb::Handle e = tb::NewHandleClear(tool.ElementHandleSize(std::int32_t(vs.size())));
    tool.InitElementStyle(e);
    ElementHeader(e)->pointCount = std::int16_t(vs.size());
    bool all = true;
    for (std::size_t i = 0; i < vs.size(); ++i) {
      // ElementVertex counts from 1, so vs[0] goes to vertex 1.
      Point2DRecord* p = ElementVertex(e, std::int32_t(i + 1));
      p->first = vs[i].v;
      p->second = vs[i].h;
      p->flag = vs[i].mark;
      all = all && vs[i].mark;
    }
    // One unmarked vertex is enough to leave the element unselected, which is how the cases set up
    // vertex editing. An empty vertex list would count as selected.
    ElementHeader(e)->selected = all ? 1 : 0;
    // Bounds are derived from the vertices, so this has to follow the loop that writes them.
    tool.ComputeElementBounds(e);
    return e;
  }
  // Answers a copy of vertex `i`, counted from 1, so the value stays good after the element is
  // changed or disposed of.
  static Point2DRecord At(tb::Handle e, int i) {
    Point2DRecord p;
    std::memcpy(&p, ElementVertex(e, i), sizeof p);
    return p;
  }
  static RealRect Bounds(tb::Handle e) {
    const ElementRecord* r = ElementHeader(e);
    return {r->minV, r->minH, r->maxV, r->maxH};
  }
  // Change callback for ApplyTransform; `data` must point to an int, which goes up by one per
  // call.
  static void Counting(tb::Handle, void* data) { ++*static_cast<int*>(data); }

  // Borrowed: the document belongs to the base fixture's list and is freed in its TearDown.
  TMainDocument* doc_ = nullptr;
  TToolHandler* h_ = nullptr;
  MirrorCountingTool* tool_ = nullptr;
};

// Runs each record on a fresh element and compares vertices, marks, bounds, the mirror hook and
// the change callback with the expected values.
TEST_F(TransformTest, GeometricRecordsMoveAndMapMarkedVertices) {
  const double s45 = std::sqrt(0.5);
  (void)s45;
  struct GeometryCase {
    const char* name;
    TransformRecord record;
    std::vector<Vertex> before;
    std::vector<Vertex> after;
    RealRect bounds;
    int mirrored;
  };
  // For code 1, (v, h) is the offset. For code 3 it is the fixed point, and with dv, dh measured
  // from it the result is v + m3*dv + m4*dh and h + m1*dv + m2*dh. In the rotation case (1, 3) has
  // dv 0 and dh 2, so it goes to (1 - 2, 1 + 0) = (-1, 1). The identity is therefore 0, 1, 1, 0,
  // not 1, 0, 0, 1.
  auto rec = [](std::int16_t code, double v, double h, double m1, double m2, double m3, double m4) {
    TransformRecord r;
    TransformRecordInit(r);
    r.code = code;
    r.v = v;
    r.h = h;
    r.m1 = m1;
    r.m2 = m2;
    r.m3 = m3;
    r.m4 = m4;
    return r;
  };
  const GeometryCase cases[] = {
      {"move",
       rec(1, 1, 2, 0, 1, 1, 0),
       {{0, 0, 1}, {3, 4, 1}},
       {{1, 2, 1}, {4, 6, 1}},
       {1, 2, 4, 6},
       0},
      // Vertex editing: only the marked vertex moves; the bounds follow.
      {"move marked",
       rec(1, 1, 2, 0, 1, 1, 0),
       {{0, 0, 0}, {3, 4, 1}},
       {{0, 0, 0}, {4, 6, 1}},
       {0, 0, 4, 6},
       0},
      // A quarter turn about (1, 1), turning v towards h.
      {"rotation",
       rec(3, 1, 1, 1, 0, 0, -1),
       {{2, 1, 1}, {1, 3, 1}},
       {{1, 2, 1}, {-1, 1, 1}},
       {-1, 1, 1, 2},
       0},
      {"scale",
       rec(3, 0, 0, 0, 3, 2, 0),
       {{1, 1, 1}, {-1, 2, 1}},
       {{2, 3, 1}, {-2, 6, 1}},
       {-2, 3, 2, 6},
       0},
      // Mirror across the line along v through (0, 5): h turns about 5.
      {"mirror",
       rec(3, 0, 5, 0, -1, 1, 0),
       {{1, 4, 1}, {2, 8, 1}},
       {{1, 6, 1}, {2, 2, 1}},
       {1, 2, 2, 6},
       1},
      // Codes 5 to 8 and unknown codes leave the geometry alone.
      {"unused code",
       rec(6, 1, 1, 0, 1, 1, 0),
       {{0, 0, 1}, {1, 1, 1}},
       {{0, 0, 1}, {1, 1, 1}},
       {0, 0, 1, 1},
       0},
      {"beyond 35",
       rec(40, 1, 1, 0, 1, 1, 0),
       {{0, 0, 1}, {1, 1, 1}},
       {{0, 0, 1}, {1, 1, 1}},
       {0, 0, 1, 1},
       0},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The tool is shared by all cases, so its count has to start again for each one.
    tool_->mirrored = 0;
    tb::Handle e = Make(*tool_, c.before);
    TransformRecord r = c.record;
    int calls = 0;
    const bool changed = tool_->ApplyTransform(&e, r, Counting, &calls);
    // Codes 1 and 3 must report a change. The remaining cases, codes 6 and 40, have equal vertices
    // before and after and must report none.
    EXPECT_EQ(changed, c.after[0].v != c.before[0].v || c.after[1].h != c.before[1].h ||
                           c.record.code == 1 || c.record.code == 3);
    for (std::size_t i = 0; i < c.after.size(); ++i) {
      const Point2DRecord p = At(e, int(i + 1));
      EXPECT_NEAR(p.first, c.after[i].v, 1e-12) << "vertex " << i + 1;
      EXPECT_NEAR(p.second, c.after[i].h, 1e-12) << "vertex " << i + 1;
      EXPECT_EQ(p.flag, c.after[i].mark);
    }
    // Nothing here recomputes the bounds after the transform, so a match shows that ApplyTransform
    // refreshed them itself.
    const RealRect b = Bounds(e);
    EXPECT_NEAR(b.minFirst, c.bounds.minFirst, 1e-12);
    EXPECT_NEAR(b.minSecond, c.bounds.minSecond, 1e-12);
    EXPECT_NEAR(b.maxFirst, c.bounds.maxFirst, 1e-12);
    EXPECT_NEAR(b.maxSecond, c.bounds.maxSecond, 1e-12);
    EXPECT_EQ(tool_->mirrored, c.mirrored);
    // The callback runs once per changed element, not once per vertex: the plain move shifts two
    // vertices and still counts 1.
    EXPECT_EQ(calls, changed ? 1 : 0);
    tool_->DisposeElement(&e);
  }
}

TEST_F(TransformTest, CopyCodesLeaveTheSourceAndMoveAFreshCopy) {
  tb::Handle source = Make(*tool_, {{0, 0, 1}, {1, 1, 1}});
  tb::OwnedHandle extra(tb::NewHandleClear(64));
  // From here the element holds the block by its id; release() keeps the OwnedHandle from freeing
  // it as well.
  ElementHeader(source)->extraData = extra.release().id;
  // `e` starts as the same handle as `source`; ApplyTransform replaces it with the copy through
  // the pointer.
  tb::Handle e = source;
  TransformRecord r;
  TransformRecordInit(r);
  r.code = 2;
  r.v = 10;
  EXPECT_TRUE(tool_->ApplyTransform(&e, r, nullptr, nullptr));
  // This must stop the test on failure: with equal handles the two disposals at the end would free
  // one element twice.
  ASSERT_NE(e, source);
  EXPECT_EQ(At(source, 1).first, 0);
  EXPECT_EQ(At(e, 1).first, 10);
  // The copy needs an extra block of its own, since each element is disposed of separately.
  EXPECT_NE(ElementHeader(e)->extraData, ElementHeader(source)->extraData);
  tool_->DisposeElement(&e);
  tool_->DisposeElement(&source);
}

TEST_F(TransformTest, AttributeCodesTakeTheCurrentAttributes) {
  h_->penColour = {100, 200, 300};
  h_->fillColour = {7, 8, 9};
  h_->currentFill = 12;
  // In order: line weight, line type, alignment, start head, end head. All five differ, so a value
  // landing in the wrong field shows up.
  h_->currentPen = PenRecord{5, 6, -1, 3, 4};
  struct AttributeCase {
    const char* name;
    std::int16_t code;
    // Selects the heads that code 31 sets: 0 none, 1 start, 2 end, 3 both.
    std::int16_t headMode;
    std::int16_t fillBefore;
    bool changed;
    std::function<void(const ElementRecord&)> check;
  };
  const AttributeCase cases[] = {
      {"pen colour", 7, 2, 0, true,
       [](const ElementRecord& e) { EXPECT_EQ(e.penColour.blue, 300); }},
      {"fill pattern", 8, 2, 0, true, [](const ElementRecord& e) { EXPECT_EQ(e.fillPattern, 12); }},
      {"line weight", 22, 2, 0, true,
       [](const ElementRecord& e) {
         EXPECT_EQ(e.pen.lineWeight, 5);
         // The handler's current type is 6, so a 1 here shows that the weight code does not bring
         // the line type along.
         EXPECT_EQ(e.pen.lineType, 1);
       }},
      {"line type", 23, 2, 0, true, [](const ElementRecord& e) { EXPECT_EQ(e.pen.lineType, 6); }},
      {"alignment", 24, 2, 0, true,
       [](const ElementRecord& e) { EXPECT_EQ(e.pen.lineAlignment, -1); }},
      {"heads none", 31, 0, 0, false,
       [](const ElementRecord& e) {
         // The pen was reset before the transform, so mode 0 finds no heads to remove and the case
         // expects no change.
         EXPECT_EQ(e.pen.startHead, 0);
         EXPECT_EQ(e.pen.endHead, 0);
       }},
      {"heads start", 31, 1, 0, true,
       [](const ElementRecord& e) {
         EXPECT_EQ(e.pen.startHead, 3);
         EXPECT_EQ(e.pen.endHead, 0);
       }},
      {"heads end", 31, 2, 0, true,
       [](const ElementRecord& e) {
         EXPECT_EQ(e.pen.startHead, 0);
         EXPECT_EQ(e.pen.endHead, 4);
       }},
      {"heads both", 31, 3, 0, true,
       [](const ElementRecord& e) {
         EXPECT_EQ(e.pen.startHead, 3);
         EXPECT_EQ(e.pen.endHead, 4);
       }},
      // Fill colour: a fill that is not a pattern (2, 40) becomes solid;
      // a pattern (3..35) keeps its pattern.
      {"fill colour on 2", 33, 2, 2, true,
       [](const ElementRecord& e) {
         EXPECT_EQ(e.fillPattern, 1);
         EXPECT_EQ(e.fillColour.red, 7);
       }},
      {"fill colour on 40", 33, 2, 40, true,
       [](const ElementRecord& e) { EXPECT_EQ(e.fillPattern, 1); }},
      {"fill colour on 20", 33, 2, 20, true,
       [](const ElementRecord& e) {
         EXPECT_EQ(e.fillPattern, 20);
         EXPECT_EQ(e.fillColour.blue, 9);
       }},
      {"attribute code 19", 19, 2, 0, false, [](const ElementRecord&) {}},
  };
  for (const AttributeCase& c : cases) {
    SCOPED_TRACE(c.name);
    h_->headMode = 2;
    tb::Handle e = Make(*tool_, {{0, 0, 1}, {1, 1, 1}});
    // Clears what the new element was given as its style, so that the values checked later come
    // from the attribute code under test.
    ElementHeader(e)->pen = PenRecord{};
    ElementHeader(e)->fillPattern = c.fillBefore;
    ElementHeader(e)->penColour = {};
    ElementHeader(e)->fillColour = {};
    // Set after Make, so the case's mode is in force for the transform and not while the element
    // is built.
    h_->headMode = c.headMode;
    TransformRecord r;
    TransformRecordInit(r);
    r.code = c.code;
    int calls = 0;
    EXPECT_EQ(tool_->ApplyTransform(&e, r, Counting, &calls), c.changed);
    EXPECT_EQ(calls, c.changed ? 1 : 0);
    c.check(*ElementHeader(e));
    // Attribute codes must leave the vertices where they were.
    EXPECT_EQ(At(e, 2).first, 1);
    tool_->DisposeElement(&e);
  }
  // The hatch code takes 255 as no fill.
  h_->currentFill = 255;
  tb::Handle e = Make(*tool_, {{0, 0, 1}, {1, 1, 1}});
  // Starts from a real pattern, so that ending at 0 proves the code acted.
  ElementHeader(e)->fillPattern = 5;
  TransformRecord r;
  TransformRecordInit(r);
  r.code = 32;
  EXPECT_TRUE(tool_->ApplyTransform(&e, r, nullptr, nullptr));
  EXPECT_EQ(ElementHeader(e)->fillPattern, 0);
  tool_->DisposeElement(&e);
  // `r` still carries code 32 here; code 3 below is the geometric counterexample.
  EXPECT_TRUE(IsAttributeOperation(r));
  r.code = 3;
  EXPECT_FALSE(IsAttributeOperation(r));
}

TEST_F(TransformTest, DeleteRemovesMarkedVerticesOrTheWholeElement) {
  // A polyline-family kind with the base record (the real lines and
  // polylines delete by figures, tested with them), minimum 2.
  struct FamilyKind : TTool {
    // This answer is what makes code 5 delete single vertices. The base kind loses the whole
    // element even with one of its two vertices marked.
    bool IsPolylineFamily() const override { return true; }
  } line;
  struct DeleteCase {
    const char* name;
    TTool* tool;
    std::vector<Vertex> before;
    int remaining;  // -1: the element is gone
  };
  const DeleteCase cases[] = {
      {"base kind", tool_, {{0, 0, 0}, {1, 1, 1}}, -1},
      {"one marked", &line, {{0, 0, 0}, {1, 1, 1}, {2, 0, 0}}, 2},
      {"too few left", &line, {{0, 0, 1}, {1, 1, 1}, {2, 0, 0}}, -1},
      {"none marked", &line, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, 3},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    tb::Handle e = Make(*c.tool, c.before);
    TransformRecord r;
    TransformRecordInit(r);
    r.code = 5;
    const bool changed = c.tool->ApplyTransform(&e, r, nullptr, nullptr);
    if (c.remaining < 0) {
      EXPECT_TRUE(changed);
      // Deletion also clears the caller's handle, so there is nothing left to dispose of and the
      // case ends here.
      EXPECT_FALSE(e);
      continue;
    }
    ASSERT_TRUE(e);
    // A change is reported only when vertices went: with none marked, 3 of 3 remain and the answer
    // is false.
    EXPECT_EQ(changed, c.remaining != int(c.before.size()));
    EXPECT_EQ(ElementHeader(e)->pointCount, c.remaining);
    // The block shrinks with the count: 110 bytes plus 18 per vertex, so going from 3 vertices to
    // 2 takes it from 164 to 146.
    EXPECT_EQ(tb::GetHandleSize(e), 110 + 18 * c.remaining);
    EXPECT_TRUE(c.tool->IsValidElement(e));
    EXPECT_EQ(At(e, c.remaining).first, 2);  // the last vertex stays last
    c.tool->DisposeElement(&e);
  }
}

TEST_F(TransformTest, AttributeCopyNeverSharesExtraData) {
  tb::Handle a = Make(*tool_, {{0, 0, 1}, {1, 1, 1}});
  tb::Handle b = Make(*tool_, {{5, 5, 0}, {6, 6, 0}});
  ElementRecord& ra = *ElementHeader(a);
  ra.penColour = {1, 2, 3};
  ra.fillColour = {4, 5, 6};
  ra.fillPattern = 7;
  ra.layer = 9;
  ra.hidden = 1;
  ra.attributeFlag = 1;
  ra.pen = PenRecord{2, 3, 1, 4, 5};
  tb::Handle extra = tb::NewHandleClear(40);
  // A recognisable first byte, to tell a real copy of the block from a new empty one.
  tb::Deref(extra)[0] = 31;
  ra.extraData = extra.id;
  ElementHeader(b)->extraData = tb::NewHandleClear(8).id;  // released by the copy
  CopyElementAttributes(a, b);
  const ElementRecord& rb = *ElementHeader(b);
  EXPECT_EQ(rb.penColour.green, 2);
  EXPECT_EQ(rb.fillColour.blue, 6);
  EXPECT_EQ(rb.fillPattern, 7);
  EXPECT_EQ(rb.layer, 9);
  EXPECT_EQ(rb.hidden, 1);
  EXPECT_EQ(rb.attributeFlag, 1);
  EXPECT_EQ(rb.pen.endHead, 5);
  EXPECT_EQ(std::memcmp(rb.name, ra.name, 32), 0);
  // Checked before the id is turned into a handle and read below.
  ASSERT_NE(rb.extraData, 0u);
  EXPECT_NE(rb.extraData, ra.extraData);
  EXPECT_EQ(tb::Deref(tb::Handle(rb.extraData))[0], 31);
  EXPECT_EQ(At(b, 1).first, 5);  // geometry stays
  // From a 2D to a 3D element only the common attributes go across.
  tb::Handle solid = Make(*h_->ToolOfKind(3), {{0, 0, 0}, {1, 1, 0}});
  // Differs from the 7 of `a`, so that a fill carried across by mistake would be seen.
  ElementHeader(solid)->fillPattern = 3;
  CopyElementAttributes(a, solid);
  EXPECT_EQ(ElementHeader(solid)->layer, 9);
  EXPECT_EQ(ElementHeader(solid)->fillPattern, 3);
  // Nothing happens with a missing element.
  CopyElementAttributes(tb::kNoHandle, b);
  // The three elements belong to different tools, so each is disposed of through the tool found
  // from the element itself.
  for (tb::Handle* x : {&a, &b, &solid}) ToolOfElement(*x)->DisposeElement(x);
}

// The test is not symmetric: the centre of `a` counts, not its extent. In "corner touch" the
// shapes share (4, 4), but the centre (5, 5) is outside. In "outside the figure" the centre (3.2,
// 1.7) is within the 0 to 4 bounds, yet its sum 4.9 lies beyond the slanted side, where v + h = 4.
TEST_F(TransformTest, OverlapTakesTheCentreOfTheFirstInsideTheSecond) {
  struct OverlapCase {
    const char* name;
    std::vector<Vertex> a;
    std::vector<Vertex> b;
    bool overlap;
  };
  const OverlapCase cases[] = {
      {"inside", {{1, 1, 0}, {2, 2, 0}}, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, true},
      {"corner touch", {{4, 4, 0}, {6, 6, 0}}, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, false},
      {"apart", {{10, 10, 0}, {12, 12, 0}}, {{0, 0, 0}, {4, 4, 0}}, false},
      // The centre lies in the bounds of a triangle but outside the triangle.
      {"outside the figure",
       {{3, 1.5, 0}, {3.4, 1.9, 0}},
       {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}},
       false},
  };
  // The second element answers its own pick, as a polyline of the drawing.
  TTool& polyline = *h_->ToolOfKind(2);
  for (const OverlapCase& c : cases) {
    SCOPED_TRACE(c.name);
    tb::Handle a = Make(*tool_, c.a);
    // The polyline is built from bare points, so the marks in `c.b` have no effect.
    std::vector<ToolPoint> points;
    for (const Vertex& v : c.b) points.push_back({v.v, v.h});
    tb::Handle b = polyline.AddElementFromPoints(
        points.data(), static_cast<std::int16_t>(points.size()), false, tb::Str31("b"));
    ASSERT_TRUE(b);
    EXPECT_EQ(ElementsOverlap(a, b), c.overlap);
    EXPECT_EQ(ElementHeader(b)->fillPattern, 0);  // put back
    tool_->DisposeElement(&a);
    // `b` was added to the document's 2D list when it was built, so it is removed through that
    // list, while `a` was never in one.
    doc_->currentSpace->list2D->ObjectListRemove(&b);
  }
  // Missing elements overlap nothing, and the call must cope with both being absent.
  EXPECT_FALSE(ElementsOverlap(tb::kNoHandle, tb::kNoHandle));
}

}  // namespace
}  // namespace tools_test
