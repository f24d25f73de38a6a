#include "ui/look/icon_controls.h"

#include "platform/failures/error_codes.h"
#include "platform/failures/failures.h"
#include "platform/framework/template_reader.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_manager.h"
#include "ui/draw_state.h"
#include "ui/look/adorners.h"
#include "ui/look/look_routines.h"
#include "ui/look_colors.h"

ORB_FW_DEFINE_CLASS(T3DIconAdorner, TAdorner)
ORB_FW_DEFINE_CLASS(TIconSuite, TControl)
ORB_FW_DEFINE_CLASS(T3DIconButton, TIconSuite)

namespace {

constexpr tb::IconAlignmentType kButtonAlignment = tb::kAlignAbsoluteCenter;

// The two-colour path of a bevel ring: bottom-right, then on round the
// top-left.
void Ring(const tb::Rect& r, const tb::RGBColor& bottomRight, const tb::RGBColor& topLeft) {
  const auto b = static_cast<std::int16_t>(r.bottom - 1);
  const auto rt = static_cast<std::int16_t>(r.right - 1);
  tb::RGBForeColor(&bottomRight);
  tb::MoveTo(r.left, b);
  tb::LineTo(rt, b);
  tb::LineTo(rt, r.top);
  tb::RGBForeColor(&topLeft);
  tb::LineTo(r.left, r.top);
  tb::LineTo(r.left, b);
}

}  // namespace

// ---- T3DIconAdorner ------------------------------------------------------------------

void T3DIconAdorner::SetUpAdorner(bool freeIt) {
  SetIdentifier(kIconAdornerId);
  SetFreeWithView(freeIt);
}

void T3DIconAdorner::DrawBevel(fw::TView* view, bool pressed) {
  SaveDrawState state;
  const tb::Rect extent = view->ViewToQDRect(view->GetExtent());
  CDrawPerDevice loop(extent);
  std::int16_t depth = 0;
  while (loop.NextDevice(depth)) {
    tb::Rect r = extent;
    if (depth < 4) {
      DrawBevelBlackAndWhite(r, pressed);
      continue;
    }
    tb::RGBForeColor(&gFaceColour);
    tb::PaintRect(&r);
    Ring(r, pressed ? gHighlightColour : gDarkShadowColour,
         pressed ? gShadowColour : gHighlightColour);
    tb::InsetRect(&r, 1, 1);
    Ring(r, pressed ? gLightColour : gShadowColour, pressed ? gDarkShadowColour : gLightColour);
  }
}

void T3DIconAdorner::DrawBevelBlackAndWhite(const tb::Rect& r, bool pressed) {
  // A black frame; not pressed, a white face; pressed, whatever lies inside
  // is inverted (so this is drawn after the content then).
  tb::Rect inside = r;
  tb::InsetRect(&inside, 1, 1);
  tb::ForeColor(tb::blackColor);
  if (!pressed) tb::EraseRect(&inside);
  tb::FrameRect(&r);
  if (pressed) tb::InvertRect(&inside);
}

void T3DIconAdorner::Draw(fw::TView* view, const fw::VRect&) {
  auto* control = dynamic_cast<fw::TControl*>(view);
  DrawBevel(view, control && control->IsHilited());
}

// ---- TIconSuite ----------------------------------------------------------------------

TIconSuite::TIconSuite(const TIconSuite& other)
    : fw::TControl(other), alignment_(other.alignment_), templateSuiteId_(other.templateSuiteId_) {
  if (other.suite_) SetIconSuiteById(other.suiteId_, other.selector_, false);
}

TIconSuite::~TIconSuite() { ReleaseIconSuite(); }

void TIconSuite::Configure(fw::TView* superView, const fw::VPoint& location, const fw::VPoint& size,
                           tb::IconAlignmentType alignment, std::int16_t suiteId,
                           tb::IconSelectorValue selector) {
  IView(superView, location, size);
  SetEventNumber(kIconSuiteEvent);
  alignment_ = alignment;
  SetIconSuiteById(suiteId, selector, false);
  ViewEnable(true, false);
}

void TIconSuite::ReadFields(fw::TemplateReader& reader) {
  fw::TControl::ReadFields(reader);
  templateSuiteId_ = reader.I16();
}

void TIconSuite::DoPostCreate() {
  fw::TControl::DoPostCreate();
  SetEventNumber(kIconSuiteEvent);
  SetIconSuiteById(templateSuiteId_, tb::kSelectorAllAvailableData, false);
  ViewEnable(true, false);
}

void TIconSuite::ReleaseIconSuite() {
  suiteId_ = -1;
  if (suite_) {
    tb::DisposeIconSuite(suite_, true);
    suite_ = tb::Handle();
  }
}

tb::Rect TIconSuite::IconRect(const tb::Rect& area) const { return area; }

void TIconSuite::SetIconSuiteById(std::int16_t id, tb::IconSelectorValue selector, bool redraw) {
  if (id == -1) return;
  tb::IconSuiteRef loaded;
  const std::int16_t err = tb::GetIconSuite(&loaded, id, selector);
  if (err != tb::kNoErr || !loaded)
    tb::Failure(err != tb::kNoErr ? err : tb::kResNotFound, 0, "icon family " + std::to_string(id));
  ReleaseIconSuite();
  suite_ = loaded;
  suiteId_ = id;
  selector_ = selector;
  if (redraw) ForceRedraw();
}

void TIconSuite::SetIconSuiteHandle(tb::IconSuiteRef suite, bool redraw) {
  ReleaseIconSuite();
  suite_ = suite;
  if (suite_) {
    tb::ResID id = -1;
    tb::ResType type = 0;
    tb::Str255 name;
    tb::GetResInfo(suite_, &id, &type, &name);
    if (tb::ResError() == tb::kNoErr) suiteId_ = id;
  }
  if (redraw) ForceRedraw();
}

void TIconSuite::SetAlignment(tb::IconAlignmentType alignment, bool redraw) {
  alignment_ = alignment;
  if (redraw) ForceRedraw();
}

void TIconSuite::PlotIcon(tb::IconTransformType transform) {
  if (!suite_) return;
  const std::int8_t state = tb::HGetState(suite_);
  tb::HLock(suite_);
  const tb::Rect r = IconRect(ViewToQDRect(GetExtent()));
  tb::PlotIconSuite(&r, alignment_, transform, suite_);
  tb::HSetState(suite_, state);
}

void TIconSuite::Draw(const fw::VRect&) {
  SaveDrawState state;
  const tb::Rect extent = ViewToQDRect(GetExtent());
  CDrawPerDevice loop(extent);
  std::int16_t depth = 0;
  while (loop.NextDevice(depth)) {
    if (depth < 4) {
      DrawBlackAndWhite(extent, depth);
    } else if (IsDimmed()) {
      PlotIcon(tb::kTransformDisabled);
    } else {
      PlotIcon(IsHilited() ? tb::kTransformSelected : tb::kTransformNone);
    }
  }
}

void TIconSuite::DrawBlackAndWhite(const tb::Rect& extent, std::int16_t depth) {
  // The icon as the device shows it; selected, inverted; dimmed, thinned
  // with the gray pattern.
  const tb::Rect icon = IconRect(extent);
  PlotIcon(tb::kTransformNone);
  MapToBlackAndWhite(icon);
  if (IsDimmed())
    DimRectangle(icon, depth);
  else if (IsHilited())
    tb::InvertRect(&icon);
}

// ---- T3DIconButton -------------------------------------------------------------------

T3DIconButton::T3DIconButton(const T3DIconButton& other)
    : TIconSuite(other), mode_(other.mode_), iconSize_(other.iconSize_) {}

tb::IconSelectorValue T3DIconButton::SelectorForSize(std::int16_t iconSize) {
  switch (iconSize) {
    case 12:
      return tb::kSelectorAllMiniData;
    case 16:
      return tb::kSelectorAllSmallData;
    default:
      return tb::kSelectorAllLargeData;
  }
}

void T3DIconButton::ConfigureButton(fw::TView* superView, const fw::VPoint& location,
                                    const fw::VPoint& size, std::int16_t suiteId,
                                    std::int16_t iconSize, std::int16_t mode, bool highlighted) {
  Configure(superView, location, size, kButtonAlignment, suiteId, SelectorForSize(iconSize));
  iconSize_ = iconSize;
  mode_ = mode;
  SetEventNumber(kIconButtonEvent);
  if (highlighted) SetHilite(true, false);
  if (!adorner_) AttachAdorner();
}

void T3DIconButton::DoPostCreate() {
  TIconSuite::DoPostCreate();
  SetEventNumber(kIconButtonEvent);
  if (!adorner_) AttachAdorner();
}

void T3DIconButton::AttachAdorner() {
  adorner_ = new T3DIconAdorner();
  adorner_->SetUpAdorner(true);
  AttachLookAdorner(this, adorner_, kLookBackgroundPriority);
}

void T3DIconButton::SetIconForSize(std::int16_t id, bool redraw) {
  tb::IconSelectorValue selector = 0;
  switch (iconSize_) {
    case 12:
      selector = tb::kSelectorAllMiniData;
      break;
    case 16:
      selector = tb::kSelectorAllSmallData;
      break;
    case 32:
      selector = tb::kSelectorAllLargeData;
      break;
    default:
      break;
  }
  SetIconSuiteById(id, selector, redraw);
}

void T3DIconButton::SetIconSuiteById(std::int16_t id, tb::IconSelectorValue selector, bool redraw) {
  TIconSuite::SetIconSuiteById(id, selector, redraw);
  SetAlignment(kButtonAlignment, false);
}

void T3DIconButton::SetIconSuiteHandle(tb::IconSuiteRef suite, bool redraw) {
  TIconSuite::SetIconSuiteHandle(suite, redraw);
  SetAlignment(kButtonAlignment, false);
}

void T3DIconButton::DrawBlackAndWhite(const tb::Rect& extent, std::int16_t depth) {
  // The button's face inside its frame, white, then the icon; pressed, the
  // whole face is inverted, as the bevel shows a pressed button on such a
  // screen.
  tb::Rect inside = extent;
  tb::InsetRect(&inside, 1, 1);
  tb::EraseRect(&inside);
  const tb::Rect icon = IconRect(extent);
  PlotIcon(tb::kTransformNone);
  MapToBlackAndWhite(icon);
  if (IsDimmed()) {
    DimRectangle(icon, depth);
  } else if (IsHilited()) {
    tb::InvertRect(&inside);
  }
}

tb::Rect T3DIconButton::IconRect(const tb::Rect& area) const {
  const int h = area.right - area.left, v = area.bottom - area.top;
  tb::Rect r;
  r.left = static_cast<std::int16_t>(area.left + (h - iconSize_) / 2);
  r.top = static_cast<std::int16_t>(area.top + (v - iconSize_) / 2);
  r.right = static_cast<std::int16_t>(r.left + iconSize_);
  r.bottom = static_cast<std::int16_t>(r.top + iconSize_);
  return r;
}

void T3DIconButton::TrackPress(const fw::VPoint&) {
  savedHilite_ = IsHilited();
  SetHilite(true, true);
}

void T3DIconButton::TrackMove(const fw::VPoint&, bool inside) {
  SetHilite(inside ? true : savedHilite_, true);
}

void T3DIconButton::TrackRelease(const fw::VPoint&, bool inside) {
  if (!inside) {
    SetHilite(savedHilite_, true);
    return;
  }
  switch (mode_) {
    case 1:
      SetHilite(false, true);
      break;
    case 2:
      // A toggle flips the state it had when the press began.
      SetHilite(!savedHilite_, true);
      break;
    case 3:
      if (!IsHilited()) SetHilite(true, true);
      break;
    default:
      break;
  }
}

void T3DIconButton::MouseReleased(const fw::VPoint&, const tb::EventRecord& event) {
  DoEvent(GetEventNumber() ? GetEventNumber() : kIconButtonEvent, &event);
}
