#include "shell/window_utilities.h"

#include "core/view_helpers.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "context/output_state.h"
#include "core/app_globals.h"
#include "core/layout.h"
#include "core/preferences.h"
#include "document/document_windows.h"
#include "document/extrude_options_window.h"
#include "document/main_document.h"
#include "document/update_area.h"
#include "platform/events/events.h"
#include "platform/framework/application.h"
#include "platform/framework/dialog.h"
#include "platform/framework/object.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_resources.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/text/mac_roman.h"
#include "platform/win32/message_handover.h"
#include "platform/win32/windows_api.h"
#include "platform/windows/window_manager.h"
#include "render3d/render_options_window.h"
#include "shell/program_main.h"
#include "ui/look/size_limits.h"
#include "ui/look/windows.h"

std::array<OutputSize, kStandardOutputSizes> gStandardOutputSizes{};
std::array<double, 30> gUnitFactorTable{};
std::array<double, 30> gUnitFactorAltTable{};
std::array<double, 10> gRenderOptionNumbers{};

namespace {

constexpr fw::IDType kFloatingWindowId = fw::MakeID("shfw");

ClipboardDrawingSource* gClipboardSource = nullptr;

fw::TApplication* RunningApplication() {
  fw::TApplication* app = fw::GetApplication();
  return app && !app->IsQuitting() ? app : nullptr;
}

}  // namespace

// ---- Native-window hooks ---------------------------------------------------

fw::TWindow* ProgramWindowOf(tb::WindowPtr w) {
  if (!w || !tb::IsOurWindow(w)) return nullptr;
  return fw::TWindow::FromWMgrWindow(w);
}

fw::TWindow* ProgramWindowOfNative(w32::HWND hwnd) {
  return ProgramWindowOf(w32::ToolboxWindowOf(hwnd));
}

void ActivateWindowOfHandle(tb::WindowPtr w) {
  fw::TWindow* window = ProgramWindowOf(w);
  if (!window) return;
  fw::TEventHandler* target = fw::GetCurrentTarget();
  auto* targetView = dynamic_cast<fw::TView*>(target);
  if (!targetView || targetView->GetWindow() != window) return;
  // The current target must let go first (an entry field with a wrong value
  // keeps the target and says why).
  if (target->ValidateBeforeLeaving() != 0) return;
  fw::FocusSaver saved;
  if (!window->Focus()) return;
  tb::Point mouse{};
  tb::GetMouse(&mouse);
  const fw::VPoint local{mouse.v + window->GetQDOrigin().v, mouse.h + window->GetQDOrigin().h};
  TakeTargetAtPoint(window, local, target);
}

void RaiseWindowOfHandle(tb::WindowPtr w) {
  if (fw::TWindow* window = ProgramWindowOf(w)) window->RaiseToFront();
}

void ResizeWindowOfHandle(tb::WindowPtr w, const tb::Rect& nativeRect) {
  if (!RunningApplication()) return;
  fw::TWindow* window = ProgramWindowOf(w);
  if (!window) return;
  bool placing = false;
  const int changed = w32::QueryWindowPlacement(w, &placing);
  if (placing) return;
  tb::Rect in{};
  tb::GetWindowFrameInsets(w, &in);
  const int horizontalFrame = in.left + in.right;
  const int verticalFrame = in.top + in.bottom;
  const int half = horizontalFrame / 2;
  fw::VRect frame{nativeRect.top, nativeRect.left, nativeRect.bottom, nativeRect.right};
  frame.top += verticalFrame - half;
  frame.left += half;
  frame.bottom -= half;
  frame.right -= half;
  if (frame.IsEmpty()) return;
  window->ApplyFrameRect(frame);
  if (changed != 0) window->ForceRedraw();
}

bool IsDocumentWindow(w32::HWND hwnd) { return ProgramWindowOfNative(hwnd) != nullptr; }

bool WindowKeepsClearOfBars(w32::HWND hwnd, tb::Rect* rect) {
  fw::TWindow* window = ProgramWindowOfNative(hwnd);
  if (!window || !rect || window->GetIdentifier() != kDrawingWindowId) return false;
  // A drawing window's standard frame is the usable area narrowed to lie
  // between the tool bar and the hint bar (its keep-clear step): the
  // rectangle is narrowed vertically to it.
  const fw::VRect standard = window->ComputeStandardFrame();
  auto pin = [](fw::VCoordinate v) {
    return static_cast<std::int16_t>(std::clamp<fw::VCoordinate>(v, -32768, 32767));
  };
  rect->top = std::max(rect->top, pin(standard.top));
  rect->bottom = std::min(rect->bottom, pin(standard.bottom));
  return true;
}

bool ModalWindowInFront() {
  if (!fw::GetApplication()) return false;
  tb::WindowPtr front = tb::FrontWindow();
  if (!front) return false;
  fw::TWindow* window = ProgramWindowOf(front);
  if (!window) {
    return front->procID == tb::dBoxProc || front->procID == tb::plainDBox ||
           front->procID == tb::altDBoxProc;
  }
  if (front->layer != tb::WindowLayer::kModal) return false;
  const auto* behavior =
      dynamic_cast<fw::TDialogBehavior*>(window->GetBehaviorWithIdentifier(fw::kDialogBehaviorId));
  return !behavior || !behavior->IsDismissed();
}

bool IsModalWindowFrontmost() { return ModalWindowInFront(); }

void ProcessPendingUpdateEvents() {
  fw::TApplication* app = fw::GetApplication();
  if (!app || !tb::IsWindowManagerReady()) return;
  tb::DrawPendingUpdateNow([app](const tb::EventRecord& ev) { app->DispatchEvent(ev); }, 500);
}

bool IsFloatingWindowVisible(w32::HWND hwnd) {
  tb::WindowPtr w = w32::ToolboxWindowOf(hwnd);
  if (!w || !tb::IsWindowVisible(w)) return false;
  if (fw::TWindow* window = ProgramWindowOf(w)) return window->IsFloating();
  return tb::GetWindowKind(w) == tb::kFloatingKind;
}

bool FloatingWindowSizeLimits(w32::HWND hwnd, tb::Rect* limits) {
  fw::TWindow* window = ProgramWindowOfNative(hwnd);
  if (!window || !limits || !window->IsFloating()) return false;
  // A 3D-look floating window answers with limits of its own (the report
  // window does); the rectangle holds the minimum height and width, then
  // the maximum height and width.
  if (auto* floating = dynamic_cast<T3DFloatWindow*>(window)) {
    WindowSizeLimits own{};
    if (floating->HandleNativeMessage(&own)) {
      *limits = tb::Rect{own.minHeight, own.minWidth, own.maxHeight, own.maxWidth};
      return true;
    }
  }
  // Otherwise the window's resize limits, when it has any.
  const fw::VPoint minSize = window->GetMinSize();
  const fw::VPoint maxSize = window->GetMaxSize();
  if (minSize == fw::VPoint{} && maxSize == fw::VPoint{}) return false;
  auto c = [](fw::VCoordinate v) {
    return static_cast<std::int16_t>(std::clamp<fw::VCoordinate>(v, 0, 32767));
  };
  *limits = tb::Rect{c(minSize.v), c(minSize.h), c(maxSize.v), c(maxSize.h)};
  return true;
}

void DrawPendingUpdateNow(tb::WindowPtr w) {
  fw::TApplication* app = RunningApplication();
  if (!app || app->IsInBackground()) return;
  fw::TWindow* window = ProgramWindowOf(w);
  if (!window) return;
  w32::HWND native = w32::NativeWindowOf(w);
  if (native && !w32::IsWindowVisible(native)) return;
  if (!native && !tb::IsWindowVisible(w)) return;
  window->Update();
}

// ---- Clipboard rendering ---------------------------------------------------

void SetClipboardDrawingSource(ClipboardDrawingSource* source) { gClipboardSource = source; }

tb::Rect ClipboardViewRect() {
  if (!gClipboardSource) return tb::Rect{0, 0, 0, 0};
  tb::Rect result = gClipboardSource->StoredPictureRect();
  if (!gClipboardSource->HoldsElementLists()) return result;
  ResetRunningBounds();
  gClipboardSource->AddListBoundsToRunningBounds();
  if (RunningBoundsEmpty()) return result;
  const RealRect bounds = RunningBounds();
  const double grow = gClipboardSource->PixelsToWorld(8);
  RealRect clip = bounds;
  clip.minFirst -= grow;
  clip.minSecond -= grow;
  clip.maxFirst += grow;
  clip.maxSecond += grow;
  gClipboardSource->SetWorldClip(clip);
  return gClipboardSource->WorldToScreenRect(bounds);
}

void RenderClipboardPicture() {
  if (!gClipboardSource || !gClipboardSource->ViewExists()) return;
  const tb::Rect r = ClipboardViewRect();
  if (tb::EmptyRect(&r)) return;
  // A failure while the lists draw must not leave the flag set for the rest
  // of the run: the screen would keep drawing as a recorded picture.
  OutputStateScope recording(PictureRecordingFlag, true);
  tb::ClipRect(&r);
  gClipboardSource->Draw2DList();
  gClipboardSource->Draw3DList();
}

// ---- View helpers ------------------------------------------------------------

fw::TView* TakeTargetAtPoint(fw::TView* view, const fw::VPoint& point,
                             fw::TEventHandler* currentTarget) {
  if (!view) return nullptr;
  const fw::VPoint inWindow = view->LocalToWindow(point);
  const auto& subviews = view->GetSubViews();
  // The last subview is the front one.
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    fw::TView* sub = *it;
    const fw::VPoint local = sub->WindowToLocal(inWindow);
    if (!sub->ContainsMouse(local)) continue;
    if (fw::TView* inner = TakeTargetAtPoint(sub, local, currentTarget)) return inner;
    if (sub->WantsToBeTarget() && sub->IsShownOnScreen() && sub->IsViewEnabled() &&
        sub != currentTarget && sub->TakeTargetRole()) {
      return sub;
    }
  }
  return nullptr;
}

std::int16_t NewRealFieldDecimals() {
  if (auto* d = dynamic_cast<TMainDocument*>(FrontDocument()))
    return d->layout ? d->layout->decimals : 0;
  // The units dialog keeps the fraction precision in the same field for the
  // systems that show fractions: that is no number of decimals.
  if (IsImperialUnitSystem(gPreferences.unitSystem)) return 0;
  return std::max<std::int16_t>(gPreferences.precision, 0);
}

void ReconstrainDrawingWindows() {
  fw::TApplication* app = fw::GetApplication();
  if (!app) return;
  // The floating windows are kept in the palette list, the others in the
  // window list.
  for (fw::TList* windows : {&app->GetWindowList(), &app->GetPaletteList()}) {
    for (fw::ArrayIndex i = 1; i <= windows->GetSize(); ++i) {
      auto* window = dynamic_cast<fw::TWindow*>(windows->At(i));
      if (!window) continue;
      const fw::IDType id = window->GetIdentifier();
      if (id != kDrawingWindowId && id != kFloatingWindowId) continue;
      tb::WindowPtr w = window->GetWMgrWindow();
      if (!w) continue;
      // A grow step at 0, 0 sets the window's size limits without a drag (a
      // drawing window's own grow step keeps it between the bars); the
      // frame is then applied again where it is, which brings it within
      // them.
      window->GrowWithMouse(tb::Point{0, 0});
      const tb::Rect c = tb::GetWindowContentRect(w);
      window->ApplyFrameRect(fw::VRect{c.top, c.left, c.bottom, c.right});
    }
  }
}

// ---- Start-up registration ---------------------------------------------------

namespace {

std::string ItemText(tb::MenuHandle menu, std::int16_t item) {
  tb::Str255 text{};
  tb::GetMenuItemText(menu, item, &text);
  return text.Str();
}

tb::MenuHandle FindMenu(std::int16_t menuId) {
  tb::MenuHandle menu = tb::GetMenuHandle(menuId);
  return menu ? menu : tb::GetMenu(menuId);
}

// A number written with '.' as the decimal separator, whatever the locale.
bool ReadNumber(std::string_view text, double* out) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  text.remove_prefix(first);
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && ptr != text.data();
}

std::string StripMetaCharacters(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ';' || c == '^' || c == '!' || c == '<' || c == '/' || c == '(') continue;
    out += c;
  }
  return out;
}

}  // namespace

bool ParseOutputSize(const std::string& text, OutputSize* size) {
  const std::string plain = StripMetaCharacters(text);
  const auto x = plain.find('x');
  if (x == std::string::npos) return false;
  double width = 0, height = 0;
  if (!ReadNumber(std::string_view(plain).substr(0, x), &width) ||
      !ReadNumber(std::string_view(plain).substr(x + 1), &height))
    return false;
  auto c = [](double v) { return static_cast<std::int16_t>(std::clamp(v, 1.0, 32767.0)); };
  size->width = c(width);
  size->height = c(height);
  return true;
}

void RegisterViewCallbacks() {
  // The render and extrude option windows and the colour swatch of the
  // render options, which their templates make by name.
  (void)TShowRGBColorView::ClassRecord();
  (void)TRenderOptionsWindow::ClassRecord();
  (void)TExtrudeOptionsWindow::ClassRecord();
  for (std::int16_t item = 1; item <= 30; ++item) {
    gUnitFactorTable[std::size_t(item - 1)] = MenuItemNumber(800, item);
    gUnitFactorAltTable[std::size_t(item - 1)] = MenuItemNumber(801, item);
  }
  ParseMenuItemNumbers(114, 10, gRenderOptionNumbers.data());
  if (tb::MenuHandle sizes = FindMenu(113)) {
    const int n = tb::CountMItems(sizes);
    for (int item = 3; item <= std::min(n, 12); ++item) {
      OutputSize size;
      if (!ParseOutputSize(ItemText(sizes, static_cast<std::int16_t>(item)), &size))
        size = OutputSize{};
      gStandardOutputSizes[static_cast<std::size_t>(item - 3)] = size;
    }
  }
}
