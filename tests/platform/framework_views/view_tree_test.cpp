// The view tree: identifiers, size determiners, coordinates, visible rects,
// invalidation and mouse routing; templates and their failures.
#include <gtest/gtest.h>

#include "platform/framework/control.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/view_server.h"
#include "platform/quickdraw/regions.h"
#include "tests/platform/framework_views/views_fixture.h"

namespace fw::testing {
namespace {

// A view that remembers where it was pressed.
class TPressView : public TView {
  ORB_FW_DECLARE_CLASS(TPressView)
 public:
  // The point comes in this view's own coordinates, not the window's. Returning true reports the
  // press as handled.
  bool DoMouseCommand(const VPoint& where, const tb::EventRecord&) override {
    presses.push_back(where);
    return true;
  }
  std::vector<VPoint> presses;
};
ORB_FW_DEFINE_CLASS(TPressView, TView)

TView* NewView(TView* super, VPoint loc, VPoint size, IDType id = kNoIdentifier) {
  // The view made is a TPressView whatever the return type says, and tests cast back to it on that
  // ground. With a null superview it is the root of its own tree, and the test has to free it.
  auto* v = new TPressView();
  v->IView(super, loc, size);
  v->SetIdentifier(id);
  return v;
}

// The rectangle is top, left, bottom, right. The window is not opened here; tests that need it on
// the screen call Open themselves.
TWindow* NewTreeWindow(const tb::Rect& content) {
  auto* w = new TWindow();
  w->IWindow(content, "Test", tb::documentProc, true);
  return w;
}

TEST_F(ViewsTest, FindSubviewByIdIsDepthFirst) {
  TWindow* w = NewTreeWindow(tb::Rect{100, 100, 300, 400});
  TView* a = NewView(w, {0, 0}, {50, 50}, MakeID("a   "));
  TView* deep = NewView(a, {0, 0}, {10, 10}, MakeID("same"));
  NewView(w, {60, 0}, {50, 50}, MakeID("same"));
  // Two views carry this identifier: one inside the first subview and one directly in the window,
  // added later. Going down before going on finds the inner one; a search level by level would
  // find the other.
  EXPECT_EQ(w->FindSubviewById(MakeID("same")), deep);
  EXPECT_EQ(w->FindSubviewById(MakeID("a   ")), a);
  EXPECT_EQ(w->FindSubviewById(MakeID("none")), nullptr);
  EXPECT_EQ(deep->GetWindow(), w);
  EXPECT_TRUE(w->IsAncestorOf(deep));
  EXPECT_THROW(deep->AddSubView(a), tb::FailureError);  // no cycles
  w->Close();
}

TEST_F(ViewsTest, SizeDeterminersFollowTheSuperview) {
  TView* super = NewView(nullptr, {0, 0}, {100, 200});
  // The superview widens from 200 to 260. A fixed width stays 50, a superview width becomes the
  // full 260, and a relative one grows by the same 60, from 50 to 110.
  const struct {
    SizeDeterminer det;
    VCoordinate expectedWidth;
  } cases[] = {{SizeDeterminer::kSizeFixed, 50},
               {SizeDeterminer::kSizeSuperView, 260},
               {SizeDeterminer::kSizeRelSuperView, 110}};
  std::vector<TView*> subs;
  for (const auto& c : cases) {
    TView* v = NewView(super, {10, 10}, {20, 50});
    // Has to come before the superview's Resize, which is when the determiners take effect. The
    // height is fixed in each case, so it stays 20 while the superview grows from 100 to 120.
    v->SetSizeDeterminer(c.det, SizeDeterminer::kSizeFixed);
    subs.push_back(v);
  }
  super->Resize({120, 260}, false);
  for (std::size_t i = 0; i < subs.size(); ++i) {
    EXPECT_EQ(subs[i]->GetSize().h, cases[i].expectedWidth) << i;
    EXPECT_EQ(subs[i]->GetSize().v, 20) << i;
  }
  // No window holds this tree, so the test frees the root itself.
  super->Free();
}

TEST_F(ViewsTest, CoordinatesVisibleRectAndFocus) {
  TWindow* w = NewTreeWindow(tb::Rect{100, 100, 300, 400});
  TView* a = NewView(w, {20, 30}, {100, 100});
  // The locations add up: 20 + 80 down and 30 + 70 across give (100, 100) in the window. The
  // superview ends at 100 both ways, so only 20 rows and 30 columns of this view can be seen.
  TView* b = NewView(a, {80, 70}, {50, 50});  // sticks out of a
  EXPECT_EQ(b->GetOffsetInWindow(), (VPoint{100, 100}));
  EXPECT_EQ(b->GetVisibleRect(), (VRect{0, 0, 20, 30}));
  w->Open();
  // LocalToGlobal below works with the current port and its origin, so the view must have the
  // focus first.
  ASSERT_TRUE(b->Focus());
  EXPECT_TRUE(b->IsFocused());
  // The port's origin puts the view's (0,0) at its place in the window.
  tb::Point p{0, 0};
  tb::LocalToGlobal(&p);
  const tb::Rect content = tb::GetWindowContentRect(w->GetWMgrWindow());
  EXPECT_EQ(p.h, content.left + 100);
  EXPECT_EQ(p.v, content.top + 100);
  // A hidden superview hides the view.
  a->Show(false, false);
  EXPECT_FALSE(b->IsShownOnScreen());
  w->Close();
}

TEST_F(ViewsTest, InvalidateMarksTheVisiblePartInWindowCoordinates) {
  TWindow* w = NewTreeWindow(tb::Rect{100, 100, 300, 400});
  TView* a = NewView(w, {20, 30}, {100, 100});
  w->Open();
  // Drawing the newly opened window empties its update region; without this, the bounds below
  // would take in more than the one invalidated part.
  Settle();
  a->Focus();  // an origin away from the window's must not matter
  a->InvalidateVRect(VRect{10, 10, 200, 20});
  tb::RgnHandle rgn = tb::NewRgn();
  tb::GetWindowUpdateRgn(w->GetWMgrWindow(), rgn);
  const tb::Rect content = tb::GetWindowContentRect(w->GetWMgrWindow());
  // The bottom of 200 is cut to the view's 100, so rows 10 to 100 and columns 10 to 20 remain.
  // Moved by the view's place at (20, 30), they are 30 to 120 and 40 to 50 in the window.
  const tb::Rect b = tb::GetRegionBounds(rgn);
  EXPECT_EQ(b.top - content.top, 30);
  EXPECT_EQ(b.left - content.left, 40);
  EXPECT_EQ(b.bottom - content.top, 120);  // clipped to the view
  EXPECT_EQ(b.right - content.left, 50);
  tb::DisposeRgn(rgn);
  w->Close();
}

TEST_F(ViewsTest, ImmediateRedrawWindowsDrawWhatIsInvalidatedAtOnce) {
  TWindow* w = NewTreeWindow(tb::Rect{100, 100, 300, 400});
  TView* a = NewView(w, {20, 30}, {100, 100});
  w->SetImmediateRedraw(true);
  w->Open();
  Settle();
  a->InvalidateVRect(VRect{0, 0, 50, 50});
  tb::RgnHandle rgn = tb::NewRgn();
  // There is no Settle after the invalidation on purpose: the region must already be empty when
  // the call returns, not after the next round of events.
  tb::GetWindowUpdateRgn(w->GetWMgrWindow(), rgn);
  EXPECT_TRUE(tb::EmptyRgn(rgn));
  tb::DisposeRgn(rgn);
  w->Close();
}

TEST_F(ViewsTest, PressGoesToTheFrontMostShownSubview) {
  TWindow* w = NewTreeWindow(tb::Rect{100, 100, 300, 400});
  auto* back = static_cast<TPressView*>(NewView(w, {10, 10}, {100, 100}));
  // A subview added later lies in front of its earlier siblings. The two overlap from 50 to 110
  // both ways, and each click lands 10 pixels inside the view that should get it.
  auto* front = static_cast<TPressView*>(NewView(w, {50, 50}, {100, 100}));
  w->Open();
  Settle();
  const tb::Rect content = tb::GetWindowContentRect(w->GetWMgrWindow());
  host_->Click(content.left + 60, content.top + 60);  // both: the front one
  host_->Click(content.left + 20, content.top + 20);  // only the back one
  Settle();
  ASSERT_EQ(front->presses.size(), 1u);
  EXPECT_EQ(front->presses[0], (VPoint{10, 10}));
  ASSERT_EQ(back->presses.size(), 1u);
  EXPECT_EQ(back->presses[0], (VPoint{10, 10}));
  // Once hidden, the front view no longer catches the press, and the same screen point falls
  // through to the one behind.
  front->Show(false, true);
  host_->Click(content.left + 60, content.top + 60);
  Settle();
  EXPECT_EQ(front->presses.size(), 1u);
  EXPECT_EQ(back->presses.size(), 2u);
  w->Close();
}

// ---- Templates -------------------------------------------------------------------------

std::vector<std::uint8_t> SmallTemplate() {
  TemplateBytes button;
  // The order of the fields is the order in which the button reads them: the control part, a flag
  // byte, then the title. A flag of 1 makes it the default button.
  button.Append(ControlFields()).U8(1).PStr("OK");
  // Extents are top, left, bottom, right, so the window is 100 high and 200 wide at (50, 60).
  // Subviews nest inside their superview's record.
  return Template(ViewRecord("TWindow", kNoIdentifier, 50, 60, 150, 260, WindowFields("Small"),
                             {ViewRecord("TView", MakeID("pane"), 0, 0, 100, 200, {},
                                         {ViewRecord("TButton", MakeID("ok  "), 60, 100, 84, 180,
                                                     button, {}, MakeID("butn"), 0x12345678)},
                                         MakeID("sect"))}));
}

TEST_F(ViewsTest, TemplateBuildsTheTreeWithItsFields) {
  auto* w = dynamic_cast<TWindow*>(CreateViewsFromBytes(SmallTemplate(), nullptr));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetLocation(), (VPoint{50, 60}));
  EXPECT_EQ(w->GetSize(), (VPoint{100, 200}));
  auto* ok = dynamic_cast<TButton*>(w->FindSubviewById(MakeID("ok  ")));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->GetSignature(), MakeID("butn"));
  EXPECT_EQ(ok->GetUserValue(), 0x12345678);
  EXPECT_EQ(ok->GetFrame(), (VRect{60, 100, 84, 180}));
  EXPECT_EQ(ok->GetTitle(), "OK");
  EXPECT_TRUE(ok->IsDefault());
  EXPECT_EQ(w->FindSubviewById(MakeID("pane"))->GetSignature(), MakeID("sect"));
  EXPECT_EQ(w->GetWMgrWindow(), nullptr);  // nothing on the screen before Open
  w->Close();
}

// A class of the program's own, registered by its creator.
class TProgramView : public TView {
  ORB_FW_DECLARE_CLASS(TProgramView)
 public:
  // Takes exactly the four bytes that the template gives this class. A different amount would make
  // the template fail, as fields left over and fields cut short are both refused.
  void ReadFields(TemplateReader& r) override { value = r.I32(); }
  void DoPostCreate() override { posted = true; }
  std::int32_t value = 0;
  bool posted = false;
};
ORB_FW_DEFINE_CLASS(TProgramView, TView)

TEST_F(ViewsTest, ProgramClassesAreMadeByNameAndFinishedAfterTheTree) {
  TemplateBytes fields;
  fields.U32(777);
  // The class name is written in small letters here: the lookup must not depend on case.
  TView* root = CreateViewsFromBytes(
      Template(ViewRecord("tprogramview", MakeID("prog"), 0, 0, 10, 10, fields)), nullptr);
  auto* view = dynamic_cast<TProgramView*>(root);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->value, 777);
  EXPECT_TRUE(view->posted);
  root->Free();
}

TEST_F(ViewsTest, BadTemplatesFailWithTheirCodeAndLeaveNothing) {
  const std::vector<std::uint8_t> good = SmallTemplate();
  // Takes the bytes by value, so the good template stays whole for the other cases.
  auto with = [](std::vector<std::uint8_t> b, std::size_t at, std::uint8_t v) {
    b[at] = v;
    return b;
  };
  std::vector<std::uint8_t> extra = good;
  extra.push_back(0);
  TemplateBytes badFlags;
  // The same fields as a good button except for the flag byte, where 1 is accepted and 9 is not.
  badFlags.Append(ControlFields()).U8(9).PStr("OK");
  TemplateBytes shortFields;
  shortFields.Append(ControlFields()).U8(1);  // the title is missing
  // Bytes that run out give the truncated code; bytes that are there but hold a wrong value, or
  // are left over, give the bad field code. A name that is unknown, or known but no view's, gives
  // the unknown class code.
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::int16_t code;
  } cases[] = {
      {"empty", {}, kTemplateTruncatedErr},
      {"cut in the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 9),
       kTemplateTruncatedErr},
      {"cut in a subview", std::vector<std::uint8_t>(good.begin(), good.end() - 3),
       kTemplateTruncatedErr},
      {"wrong format", with(good, 1, 7), kTemplateBadFieldErr},
      {"bytes after the root", extra, kTemplateBadFieldErr},
      {"unknown class", Template(ViewRecord("TNoSuchView", 0, 0, 0, 10, 10, {})),
       tb::kUnknownClassErr},
      {"class that is no view", Template(ViewRecord("TCommand", 0, 0, 0, 10, 10, {})),
       tb::kUnknownClassErr},
      {"inverted extent", Template(ViewRecord("TView", 0, 20, 0, 10, 10, {})),
       kTemplateBadFieldErr},
      {"window of no width", Template(ViewRecord("TWindow", 0, 10, 40, 90, 40, WindowFields("W"))),
       kTemplateBadFieldErr},
      {"window of no height", Template(ViewRecord("TWindow", 0, 30, 0, 30, 90, WindowFields("W"))),
       kTemplateBadFieldErr},
      {"subview of no area",
       Template(ViewRecord("TWindow", 0, 0, 0, 90, 90, WindowFields("W"),
                           {ViewRecord("TView", 0, 5, 5, 5, 5, {})})),
       kTemplateBadFieldErr},
      {"bad button flags",
       Template(ViewRecord("TWindow", 0, 0, 0, 90, 90, WindowFields("W"),
                           {ViewRecord("TButton", 0, 0, 0, 20, 80, badFlags)})),
       kTemplateBadFieldErr},
      {"fields shorter than the class reads",
       Template(ViewRecord("TWindow", 0, 0, 0, 90, 90, WindowFields("W"),
                           {ViewRecord("TButton", 0, 0, 0, 20, 80, shortFields)})),
       kTemplateTruncatedErr},
      {"fields longer than the class reads",
       Template(ViewRecord("TView", 0, 0, 0, 10, 10, TemplateBytes().U16(1))),
       kTemplateBadFieldErr},
  };
  for (const auto& c : cases) {
    try {
      TView* v = CreateViewsFromBytes(c.bytes, nullptr);
      ADD_FAILURE() << c.what << ": no failure";
      // Reached only when a bad template was accepted; the view is freed so that it cannot disturb
      // the cases after it.
      v->Free();
    } catch (const tb::FailureError& e) {
      EXPECT_EQ(e.code(), c.code) << c.what;
    }
    // Several cases fail in a subview, after the window's own record has been read. No window may
    // stay behind then either.
    EXPECT_TRUE(tb::WindowsFrontToBack().empty()) << c.what;
  }
}

TEST_F(ViewsTest, TemplateExtentsFollowTheScaleTruncated) {
  // The scale is shared by later templates, so it goes back to 1 to 1 before anything is checked.
  // Each edge is scaled by itself and cut toward zero: -3 * 3 / 2 gives -4, not -5.
  SetTemplateScale(3, 2);
  TView* v = CreateViewsFromBytes(Template(ViewRecord("TView", 0, -3, 3, 7, 101, {})), nullptr);
  SetTemplateScale(1, 1);
  EXPECT_EQ(v->GetFrame(), (VRect{-4, 4, 10, 151}));  // -4.5, 4.5, 10.5, 151.5 truncated
  v->Free();
  EXPECT_THROW(SetTemplateScale(0, 1), tb::FailureError);
}

TEST_F(ViewsTest, MissingTemplateResourceFails) {
  try {
    // A missing resource is reported by a failure with the resource code, not by a null view, so
    // callers have to be ready to catch it.
    CreateViewsFromTemplate(31999, nullptr);
    ADD_FAILURE() << "no failure";
  } catch (const tb::FailureError& e) {
    EXPECT_EQ(e.code(), tb::kResNotFound);
  }
}

}  // namespace
}  // namespace fw::testing
