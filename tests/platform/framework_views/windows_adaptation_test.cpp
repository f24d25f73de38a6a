// How the framework behaves on the Windows side: templates grow by the view
// scale factor, texts and native controls take the interface font, windows
// get their native style from the template, resize limits come from the
// desktop, scroll bars hand their range to the native control, and native
// controls follow activation events.
#include <gtest/gtest.h>

#include "platform/fonts/font_numbers.h"
#include "platform/framework/activation_behaviors.h"
#include "platform/framework/adorner.h"
#include "platform/framework/control.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_slider.h"
#include "platform/framework/control_text.h"
#include "platform/framework/grid.h"
#include "platform/framework/screen_scale.h"
#include "platform/framework/scroller.h"
#include "platform/framework/toolbox_start.h"
#include "platform/framework/view_server.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/win32/platform_layer.h"
#include "platform/win32/system_info.h"
#include "platform/win32/windows_api.h"
#include "tests/platform/framework_views/views_fixture.h"

namespace fw::testing {
namespace {

// The tool bar's class as the program names it.
class TToolBarWindow : public TFloatWindow {
  ORB_FW_DECLARE_CLASS(TToolBarWindow)
};
// The name in a view record selects this class. With the same floatProc a plain TWindow gets the
// floating style, and this one gets the tool bar style.
ORB_FW_DEFINE_CLASS(TToolBarWindow, TFloatWindow)

class ScaleScope {
 public:
  // The factor applies while the object lives, so it must be created before the template is built.
  explicit ScaleScope(float factor) { SetScreenScale(factor); }
  // This also runs when an ASSERT leaves the test early, so no factor leaks into the next test. It
  // sets 0.0 instead of the previous factor, so scopes must not be nested.
  ~ScaleScope() { SetScreenScale(0.0f); }
};

// Adds the Windows layer to the headless screen. SetUp brings up the host and window manager first
// and then the platform layer, and TearDown goes the other way round. Build turns template bytes
// into a view of the expected class.
class AdaptationTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    (void)TToolBarWindow::ClassRecord();
    w32::ResetPlatformLayer();
    // The Windows layer hears of new windows once it is in use.
    w32::WNDCLASSA wc{};
    wc.lpfnWndProc = &w32::DefWindowProcA;
    wc.lpszClassName = "AdaptationTestClass";
    // The window below is created from this class, so a failed registration ends the set-up here.
    ASSERT_NE(w32::RegisterClassA(&wc), 0);
    ASSERT_NE(w32::CreateWindowExA(0, "AdaptationTestClass", "Frame", 0, 0, 0, 100, 100, nullptr,
                                   nullptr, nullptr, nullptr),
              nullptr);
  }
  void TearDown() override {
    // The Windows side is reset while the host and window manager still exist, since the base
    // TearDown removes both.
    w32::ResetWindowsApi();
    w32::ResetPlatformLayer();
    ViewsTest::TearDown();
  }
  // Returns null when the record gives no view or one of another class; a view of the wrong class
  // is freed here. The caller owns the result and must free it, close it or add it to a superview.
  template <class T>
  T* Build(const TemplateBytes& record) {
    TView* v = CreateViewsFromBytes(Template(record), nullptr);
    auto* t = dynamic_cast<T*>(v);
    if (!t && v) v->Free();
    return t;
  }
};

TemplateBytes GridFields(int rowHeight, int colWidth, int insetH, int insetV) {
  TemplateBytes t;
  // Negative insets are kept as their low 16 bits, so -3 is written as 0xFFFD. The horizontal
  // inset comes before the vertical one.
  t.U32(3).U16(2).U16(rowHeight).U16(colWidth).U16(insetH).U16(insetV).U8(0);
  return t;
}

TEST_F(AdaptationTest, TemplatesGrowByTheFactorCutTowardZero) {
  struct Case {
    float factor;
    int top, left, bottom, right;
    VRect frame;
  };
  // Position and size are scaled separately and the far edge is their sum. In the third row the
  // bottom is -3 + 10 = 7, whereas scaling the bottom itself would give 6.25, cut to 6. In the
  // last row 7 × 1.5 = 10.5 is cut to 10, and 13.5 to 13.
  const Case cases[] = {
      {1.0f, 10, 20, 30, 60, VRect{10, 20, 30, 60}},  // 1.0 changes nothing
      {1.25f, 10, 20, 30, 60, VRect{12, 25, 37, 75}},  // (10, 20) → (12, 25), 20 × 40 → 25 × 50
      {1.25f, -3, -3, 5, 5, VRect{-3, -3, 7, 7}},      // -3.75 → -3; 8 × 8 → 10 × 10
      {1.5f, 0, 0, 7, 9, VRect{0, 0, 10, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    ScaleScope scale(c.factor);
    TView* v = Build<TView>(ViewRecord("TView", 0, c.top, c.left, c.bottom, c.right, {}));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetFrame(), c.frame);
    v->Free();
  }
}

TEST_F(AdaptationTest, GridCellsAndInsetsGrowAndOddInsetsBecomeEven) {
  struct Case {
    float factor;
    int rowHeight, colWidth, insetH, insetV;
    VCoordinate expRow, expCol, expInsetH, expInsetV;
  };
  // Insets are first cut toward zero, and an odd result then goes up by one: -3.75 gives -3, then
  // -2. At factor 1.0 this step is left out. Cell sizes are only cut, so 41 × 1.5 = 61.5 stays at
  // the odd 61.
  const Case cases[] = {
      {1.0f, 16, 40, 3, 1, 16, 40, 3, 1},     // as stored, odd insets too
      {1.25f, 16, 40, 3, 2, 20, 50, 4, 2},    // 3 → 3 → 4; 2 → 2
      {1.25f, 16, 40, -3, 4, 20, 50, -2, 6},  // -3 → -3 → -2; 4 → 5 → 6
      {1.5f, 15, 41, 1, 0, 22, 61, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    ScaleScope scale(c.factor);
    auto* g = Build<TGridView>(ViewRecord("TGridView", 0, 0, 0, 100, 100,
                                          GridFields(c.rowHeight, c.colWidth, c.insetH, c.insetV)));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetRowHeight(), c.expRow);
    // VPoint takes v first, so the order is reversed from that of the template.
    EXPECT_EQ(g->GetCellInset(), (VPoint{c.expInsetV, c.expInsetH}));
    EXPECT_EQ(g->GetNumberOfRows(), 3);  // counts are not scaled
    g->Free();
  }
}

TEST_F(AdaptationTest, StaticAndEditTextsUseTahomaAtTenPointsTimesTheFactor) {
  // The number is looked up by name, so the test does not depend on how fonts are numbered.
  const std::int16_t tahoma = tb::FontNumberOf("Tahoma");
  // Sizes are cut as well: 10 × 1.25 = 12.5 gives 12.
  for (const auto& [factor, size] : {std::pair{1.0f, 10}, {1.25f, 12}, {1.5f, 15}, {2.0f, 20}}) {
    SCOPED_TRACE(factor);
    ScaleScope scale(factor);
    TemplateBytes fields = ControlFields();
    fields.Append(TemplateBytes().U16(0).PStr("Name:"));
    auto* s = Build<TStaticText>(ViewRecord("TStaticText", 0, 0, 0, 18, 100, fields));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetTextStyle().font, tahoma);
    EXPECT_EQ(s->GetTextStyle().size, size);
    EXPECT_EQ(s->GetTextStyle().face, tb::normal);
    s->Free();
    TemplateBytes edit = ControlFields();
    // An edit text stores two 16-bit values before its string, where a static text stores one.
    edit.Append(TemplateBytes().U16(31).U16(0).PStr("Plan"));
    auto* e = Build<TEditText>(ViewRecord("TEditText", 0, 0, 0, 24, 100, edit));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetTextStyle().font, tahoma);  // not a double-byte system
    EXPECT_EQ(e->GetTextStyle().size, size);
    e->Free();
  }
}

TEST_F(AdaptationTest, NativeControlsTakeTheInterfaceFontAndTheActivationBehaviour) {
  // Both globals are set before the controls are built, and to values unlike the defaults, so a
  // match shows that the control took them from here.
  TahomaFontNumber = 1234;
  TahomaFontSize = 15;
  TemplateBytes button = ControlFields();
  button.Append(TemplateBytes().U8(0).PStr("OK"));
  auto* b = Build<TButton>(ViewRecord("TButton", 0, 0, 0, 20, 80, button));
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->GetNativeControl(), nullptr);
  EXPECT_EQ(b->GetNativeControl()->font, 1234);
  EXPECT_EQ(b->LabelFontSize(), 15);
  EXPECT_TRUE(b->insetFlag);
  EXPECT_TRUE(b->firstTargetFlag);
  // Button and pop-up register their behaviour under the same identifier, so the cast is what
  // tells the two classes apart.
  EXPECT_NE(
      dynamic_cast<ControlActivationBehavior*>(b->GetBehaviorWithIdentifier(kActivationBehaviorId)),
      nullptr);
  TemplateBytes popup = ControlFields();
  popup.Append(TemplateBytes().U16(1).U16(0).U16(2).PStr("A").PStr("B"));
  auto* p = Build<TPopup>(ViewRecord("TPopup", 0, 0, 0, 20, 80, popup));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetNativeControl()->font, 1234);
  EXPECT_FALSE(p->insetFlag);  // the pop-up sets only the first-target flag
  EXPECT_TRUE(p->firstTargetFlag);
  EXPECT_NE(
      dynamic_cast<PopupActivationBehavior*>(p->GetBehaviorWithIdentifier(kActivationBehaviorId)),
      nullptr);
  // A static text has no native control.
  TemplateBytes text = ControlFields();
  text.Append(TemplateBytes().U16(0).PStr("x"));
  auto* s = Build<TStaticText>(ViewRecord("TStaticText", 0, 0, 0, 18, 100, text));
  EXPECT_EQ(s->GetNativeControl(), nullptr);
  // Without a native control the answer is false and nothing is hidden.
  EXPECT_FALSE(s->ShowOrHideNativeControl(false));
  // The casts give the list one element type. These views never joined a window, so each has to be
  // freed here.
  for (TView* v : {static_cast<TView*>(b), static_cast<TView*>(p), static_cast<TView*>(s)})
    v->Free();
  // The globals outlive the test, so they are put back for those that follow.
  TahomaFontNumber = -1;
  TahomaFontSize = 12;
}

TEST_F(AdaptationTest, ActivationEventsSetTheNativeControlsActiveStateAroundTheInherited) {
  TWindow* w = new TWindow();
  w->IWindow(tb::Rect{50, 50, 200, 300}, "W", tb::documentProc, true);
  TemplateBytes radio = ControlFields();
  radio.Append(TemplateBytes().U8(1).PStr("Metres"));
  auto* r = Build<TRadio>(ViewRecord("TRadio", 0, 10, 10, 28, 120, radio, {}, MakeID("radb")));
  ASSERT_NE(r, nullptr);
  // From here on the radio button belongs to the window and is not freed on its own.
  w->AddSubView(r);
  w->Open();
  // The event names the radio button as its own source, which is the case that reaches the native
  // control.
  r->HandleEvent(mDeactivateControl, r, nullptr);
  EXPECT_EQ(r->GetNativeControl()->active, 0);
  r->HandleEvent(mActivateControl, r, nullptr);
  EXPECT_EQ(r->GetNativeControl()->active, 1);
  // Another source, or one without a native control, only passes on.
  TemplateBytes text = ControlFields();
  text.Append(TemplateBytes().U16(0).PStr("x"));
  auto* s = Build<TStaticText>(ViewRecord("TStaticText", 0, 40, 10, 58, 100, text));
  w->AddSubView(s);
  // The radio button receives the event, but the source is the static text. Its native control
  // must therefore stay active from the step before.
  r->HandleEvent(mDeactivateControl, s, nullptr);
  EXPECT_EQ(r->GetNativeControl()->active, 1);
  // Showing and hiding answers whether the control was shown.
  EXPECT_TRUE(r->ShowOrHideNativeControl(false));
  // The native record holds 0 for hidden and 255 for shown, not 1, so the checks compare exact
  // values.
  EXPECT_EQ(r->GetNativeControl()->visible, 0);
  // The answer is the state before the call: hiding the shown control gave true, and showing the
  // hidden one gives false.
  EXPECT_FALSE(r->ShowOrHideNativeControl(true));
  EXPECT_EQ(r->GetNativeControl()->visible, 255);
  w->Close();
}

TEST_F(AdaptationTest, WindowsTakeTheirNativeStyleFromTheTemplate) {
  struct Case {
    const char* name;
    const char* cls;
    int procID, flags;
    TWindow::NativeStyle style;
    int procAfter;
    bool closeBox;
    tb::WindowLayer layer;
    std::uint32_t exStyle, resizable;
  };
  // The flag bit 1 goes with a close box; the fixed dialog gets one without it, and its procID
  // changes from dBoxProc to movableDBoxProc. Bit 2 is set in each row of the floating layer,
  // including the docked bar with its plainDBox. Only floatGrowProc yields a resizable value of 1.
  const Case cases[] = {
      {"fixed dialog", "TWindow", tb::dBoxProc, 0, TWindow::NativeStyle::kModal,
       tb::movableDBoxProc, true, tb::WindowLayer::kModal, 0x8, 0},
      {"movable dialog", "TWindow", tb::movableDBoxProc, 0, TWindow::NativeStyle::kModal,
       tb::movableDBoxProc, false, tb::WindowLayer::kModal, 0x8, 0},
      {"floating palette", "TWindow", tb::floatProc, 2 | 1, TWindow::NativeStyle::kFloating,
       tb::floatProc, true, tb::WindowLayer::kFloating, 0x188, 0},
      {"resizable palette", "TWindow", tb::floatGrowProc, 2, TWindow::NativeStyle::kFloating,
       tb::floatGrowProc, false, tb::WindowLayer::kFloating, 0x188, 1},
      {"tool bar", "TToolBarWindow", tb::floatProc, 2, TWindow::NativeStyle::kToolBar,
       tb::floatProc, false, tb::WindowLayer::kFloating, 0x8, 0},
      {"docked bar", "TToolBarWindow", tb::plainDBox, 2, TWindow::NativeStyle::kToolBar,
       tb::plainDBox, false, tb::WindowLayer::kFloating, 0x8, 0},
      {"document", "TWindow", tb::zoomDocProc, 1, TWindow::NativeStyle::kNone, tb::zoomDocProc,
       true, tb::WindowLayer::kDocument, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Options and the next-window record live in the platform layer, so a value left by the
    // previous row could otherwise satisfy the checks of this one.
    w32::ResetPlatformLayer();
    auto* w = Build<TWindow>(
        ViewRecord(c.cls, 0, 100, 100, 200, 300, WindowFields("W", c.procID, c.flags)));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w32::GetPlatformOption(31), 128);
    EXPECT_EQ(w->GetNativeStyle(), c.style);
    EXPECT_EQ(w->GetProcID(), c.procAfter);
    // The native window is there as soon as the template is built; no Open is needed.
    tb::WindowPtr made = w->GetNativeWindow();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->layer, c.layer);
    EXPECT_EQ(made->goAwayFlag, c.closeBox);
    // A docked bar has a one-pixel border and no caption.
    tb::Rect insets{};
    tb::GetWindowFrameInsets(made, &insets);
    if (c.procAfter == tb::plainDBox) {
      EXPECT_EQ(insets.top, 1);
    } else if (c.layer == tb::WindowLayer::kFloating) {
      // Only a caption makes the top inset larger than the left one.
      EXPECT_GT(insets.top, insets.left);  // the caption
    }
    // The record is read after the window was made. A window without a native style must leave
    // none at all, which the null check proves for the document row.
    const w32::NextWindowStyleRecord* r = w32::GetNextWindowStyle();
    if (c.style == TWindow::NativeStyle::kNone) {
      EXPECT_EQ(r, nullptr);
    } else {
      ASSERT_NE(r, nullptr);
      // EXPECT_EQ takes its arguments by reference, so the values are copied and the macro binds
      // to locals, not to the record's members.
      const std::uint32_t exStyle = r->exStyle, resizable = r->resizable;
      EXPECT_EQ(exStyle, c.exStyle);
      EXPECT_EQ(resizable, c.resizable);
      EXPECT_EQ(w32::GetPlatformOption(53), 0);  // taken by this window
    }
    w->Close();
  }
}

TEST_F(AdaptationTest, ResizeLimitsLeftAtZeroComeFromTheDesktop) {
  const tb::Rect desk = tb::GetDesktopClientRect();
  const int deskH = desk.bottom - desk.top, deskW = desk.right - desk.left;
  struct Case {
    VPoint minSize, maxSize, size;
    tb::Rect limits;  // min height, min width, max height, max width
    VPoint storedMin;
  };
  // With zero limits the minimum is 64 by 64 and the maximum is the desktop, less 8 in height. A
  // 40 by 30 window is already smaller, so its own size becomes the minimum and is also stored. In
  // the last row the default 64 exceeds the maximum of 50 by 40 and is lowered to it, while the
  // stored minimum stays zero.
  const Case cases[] = {
      {{0, 0},
       {0, 0},
       {100, 200},
       {64, 64, static_cast<std::int16_t>(deskH - 8), static_cast<std::int16_t>(deskW)},
       {0, 0}},
      {{0, 0},
       {0, 0},
       {40, 30},
       {40, 30, static_cast<std::int16_t>(deskH - 8), static_cast<std::int16_t>(deskW)},
       {40, 30}},  // smaller now
      {{20, 50}, {300, 400}, {100, 200}, {20, 50, 300, 400}, {20, 50}},
      {{0, 0}, {50, 40}, {100, 200}, {50, 40, 50, 40}, {0, 0}},  // minimum at most the maximum
  };
  for (const Case& c : cases) {
    TWindow* w = new TWindow();
    w->IWindow(tb::Rect{100, 100, static_cast<std::int16_t>(100 + c.size.v),
                        static_cast<std::int16_t>(100 + c.size.h)},
               "W", tb::documentProc, true);
    w->SetResizeLimits(c.minSize, c.maxSize);
    // The Rect only carries four numbers here: minimum height and width, then maximum height and
    // width.
    EXPECT_EQ(w->ResizeLimits(), c.limits);
    EXPECT_EQ(w->GetMinSize(), c.storedMin);
    w->Close();
  }
}

TEST_F(AdaptationTest, ScrollBarsHandTheirRangePageAndPositionToTheNativeControl) {
  auto* scroller = new TScroller();
  scroller->IView(nullptr, VPoint{0, 0}, VPoint{100, 150});
  auto* bar = new TScrollBar();
  bar->IView(nullptr, VPoint{0, 150}, VPoint{100, 16});
  // The bar is attached for the vertical direction, so only the v part of the scroll limits
  // matters and the page is the scroller's height of 100.
  scroller->AttachScrollBar(bar, vSel);
  struct Case {
    VCoordinate limit;
    bool given;
    int nMax, nPage;
  };
  // The first row can scroll 400 - 100 = 300. Windows lets the thumb reach nMax - nPage + 1, so
  // nMax is 300 + 100 - 1 = 399. A limit of 80 fits into the view and no range is handed over. For
  // 100000 the range is held at 32767 and the page becomes 100 >> 2 = 25, which gives 32791.
  for (const Case c : {Case{400, true, 300 + 100 - 1, 100}, Case{80, false, 0, 0},
                       Case{100000, true, 32767 + (100 >> 2) - 1, 100 >> 2}}) {
    SCOPED_TRACE(c.limit);
    // Drops what the previous row handed over, otherwise the row with nothing to scroll would
    // still find the old range.
    w32::ForgetNativeControlWindow(bar);
    scroller->ChangeScrollLimits(VPoint{c.limit, 100}, false);
    w32::SCROLLINFO info{};
    // GetScrollInfo needs the structure size and the mask of wanted fields before the call.
    info.cbSize = sizeof info;
    info.fMask = w32::SIF_RANGE | w32::SIF_PAGE | w32::SIF_POS;
    const bool got = w32::GetScrollInfo(w32::NativeControlWindow(bar), w32::SB_CTL, &info) != 0;
    EXPECT_EQ(got, c.given);
    // After a failed call the structure holds no answer, so there is nothing further to compare.
    if (!got) continue;
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, c.nMax);
    EXPECT_EQ(info.nPage, static_cast<w32::UINT>(c.nPage));
    EXPECT_EQ(info.nPos, bar->NativeValue());
  }
  // Neither view has a superview and attaching the bar does not hand it over, so both are freed.
  scroller->Free();
  bar->Free();
}

TEST_F(AdaptationTest, TheAppearancesDeviceLoopGivesEachDeviceTheDesktopsBounds) {
  tb::RgnHandle rgn = tb::NewRgn();
  const tb::Rect r{10, 10, 50, 50};
  tb::RectRgn(rgn, &r);
  std::vector<tb::Rect> bounds;
  // The callback runs within the call, so the list it fills can be checked straight after. The
  // region covers a small corner only, yet the bounds must be those of the whole desktop.
  KitDeviceLoopDesktopBounds(rgn, [&](std::int16_t depth, const tb::Rect& b) {
    EXPECT_EQ(depth, 32);
    bounds.push_back(b);
  });
  // Exactly one device is expected, and the assertion also guards the index below.
  ASSERT_EQ(bounds.size(), 1u);
  EXPECT_EQ(bounds[0], tb::GetDesktopClientRect());
  tb::DisposeRgn(rgn);
  // Without the appearance's pictures the slider draws its own thumb.
  EXPECT_FALSE(KitSliderDrawPicture(r, true));
}

TEST_F(AdaptationTest, TheSystemColourFrameDrawsItsFourLinesInTheirColours) {
  tb::GWorldPtr world = nullptr;
  const tb::Rect bounds{0, 0, 16, 16};
  // Drawing goes to an offscreen world 32 bits deep, so pixels read back exactly as they were
  // drawn.
  ASSERT_EQ(tb::NewGWorld(&world, 32, &bounds, tb::kNoHandle, nullptr, 0), 0);
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  // The current port is kept so that it can be restored at the end.
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(world, nullptr);
  // Multiplying by 0x101 repeats the byte in both halves of a 16-bit component, so 0xC0 becomes
  // 0xC0C0 and 0xFF becomes 0xFFFF.
  auto system = [](int index) {
    const w32::COLORREF c = w32::GetSysColor(index);
    return tb::RGBColor{static_cast<std::uint16_t>(w32::GetRValue(c) * 0x101),
                        static_cast<std::uint16_t>(w32::GetGValue(c) * 0x101),
                        static_cast<std::uint16_t>(w32::GetBValue(c) * 0x101)};
  };
  // The frame of (2, 2, 12, 12): outer top-left, outer bottom-right, inner
  // top-left, inner bottom-right, each probed on both of its edges.
  struct Probe {
    std::int16_t h, v;
    int raised, sunken;  // system colour indexes, -1 for untouched
  };
  // Right and bottom are exclusive, so the outer lines lie at 2 and 11 and the inner ones at 3 and
  // 10. The probe at (11, 2) shows that the top right corner belongs to the outer bottom-right
  // line. Only the outer pair swaps between raised and sunken. The last two probes, one inside and
  // one outside the frame, must keep the paper colour.
  const Probe probes[] = {{2, 6, 20, 16},  {6, 2, 20, 16}, {11, 6, 16, 20}, {6, 11, 16, 20},
                          {11, 2, 16, 20}, {3, 6, 21, 21}, {6, 3, 21, 21},  {10, 6, 15, 15},
                          {6, 10, 15, 15}, {6, 6, -1, -1}, {1, 6, -1, -1}};
  const tb::RGBColor paper{0xFFFF, 0, 0}, pen{0, 0, 0xFFFF};
  for (const bool raised : {true, false}) {
    SCOPED_TRACE(raised ? "raised" : "sunken");
    // The paper is painted anew for each pass, so no line of the raised frame can pass for one of
    // the sunken frame.
    tb::RGBForeColor(&paper);
    tb::PaintRect(&bounds);
    tb::RGBForeColor(&pen);
    Draw3DFrameSystemColours(tb::Rect{2, 2, 12, 12}, raised);
    tb::RGBColor after;
    tb::GetForeColor(&after);
    // Drawing the frame changes colours on the way and must leave the caller's pen as it was.
    EXPECT_EQ(after, pen);
    for (const Probe& p : probes) {
      SCOPED_TRACE(std::to_string(p.h) + "," + std::to_string(p.v));
      const int index = raised ? p.raised : p.sunken;
      tb::RGBColor got;
      tb::GetCPixel(p.h, p.v, &got);
      EXPECT_EQ(got, index < 0 ? paper : system(index));
    }
  }
  // The old port comes back first, because the world must not be the current port when it is
  // disposed of.
  tb::SetGWorld(port, device);
  tb::DisposeGWorld(world);
}

TEST_F(AdaptationTest, TheToolboxStartSetsItsOptionsAndValues) {
  // The fixture has just reset the platform layer, so the values below come from this call.
  InitToolboxForPort();
  EXPECT_EQ(w32::GetPlatformOption(74), 48);
  EXPECT_EQ(w32::GetPlatformOption(35), 1);
  EXPECT_EQ(w32::GetPlatformOption(12), 5);
  // Comparing whole vectors checks the number of values and their order too.
  EXPECT_EQ(w32::GetPlatformValues(), (std::vector<std::uint16_t>{0xFFFF, 0xFFFF, 0x003F, 0xFFFF}));
}

}  // namespace
}  // namespace fw::testing
