/*
 * Describes the tool palettes as tables of button groups, builds them for one view and turns
 * clicks in that view into document commands. MakeToolPalettes fills a slot for each mode and sets
 * gCurrentPallete, which drawing, hit tests and hints then read. A press goes through
 * DoMouseCommand, which counts clicks, to OnMouseDownInside, which starts a dragger, opens a
 * tool's options or runs the command on the front drawing. The palettes must be made before
 * FitWindow is called, and the destructor of their view releases them.
 */
#include "views/tool_palettes.h"

#include <cstdlib>
#include <string>
#include "core/app_globals.h"
#include "document/element_kind.h"
#include "document/main_document.h"

#include "platform/events/events.h"
#include "platform/framework/application.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "ui/look/look_routines.h"
#include "ui/look_colors.h"
#include "ui/menus/menu_object.h"
#include "views/trackers.h"
#include "views/view_globals.h"

ORB_FW_DEFINE_CLASS(TDraftPallete, TPallete)
ORB_FW_DEFINE_CLASS(TBuildPallete, TPallete)
ORB_FW_DEFINE_CLASS(TShow3DPallete, TPallete)
ORB_FW_DEFINE_CLASS(TPalleteView, TView)

namespace {

// The entry {5, 18694, 1860, true} becomes one button with five tools, starting at that picture
// and that command, and is added to the palette command list.
constexpr PaletteGroupSpec kDraftRows[6][2] = {
    {{2, 310, 2000, false}, {2, 29500, 2601, false}},
    {{1, 325, 1850, true}, {5, 18694, 1860, true}},
    {{2, 24484, 1840, true}, {3, 170, 1870, true}},
    {{5, 2707, 1880, true}, {2, 16799, 1890, true}},
    {{1, 24486, 1842, true}, {1, 11836, 1900, true}},
    {{2, 29787, 1270, true}, {6, 19718, 1520, true}},
};

// Rows two to four repeat the drafting groups with listed false, so building this palette does not
// append their commands to the list a second time.
constexpr PaletteGroupSpec kBuildRows[6][2] = {
    {{2, 310, 2000, false}, {2, 29500, 2601, false}},
    {{1, 325, 1850, false}, {5, 18694, 1860, false}},
    {{2, 24484, 1840, false}, {3, 170, 1870, false}},
    {{5, 2707, 1880, false}, {2, 16799, 1890, false}},
    {{1, 24486, 1842, true}, {1, 11836, 1901, false}},
    {{1, 24487, 1843, true}, {2, 29449, 2572, true}},
};

constexpr PaletteGroupSpec kShow3DRows[2][2] = {
    {{1, 16109, 140, false}, {1, 8198, 141, false}},
    {{1, 31579, 142, false}, {2, 4019, 144, false}},
};

TMainDocument* CurrentDrawing() { return dynamic_cast<TMainDocument*>(gFrontDocument); }

// Builds the rows into the palette: the reset, the cell size, the groups,
// a new row after every row but the last.
template <std::size_t N>
void BuildRows(TPallete& palette, const PaletteGroupSpec (&rows)[N][2]) {
  palette.ReleaseGroups();
  palette.pressedGroup = -1;
  palette.poppedUp = false;
  palette.nextPosition = {0, 0};
  palette.LoadButtonTemplate();
  for (std::size_t r = 0; r < N; ++r) {
    for (const PaletteGroupSpec& g : rows[r])
      palette.AddToolGroup(g.count, g.count, g.firstPicture, g.firstCommand, g.listed);
    // Six rows make five calls; one after the last row would start an empty seventh.
    if (r + 1 < N) palette.NewRow();
  }
}

// A tool of the current drawing takes the command and is available.
bool DrawingOffers(std::int16_t command) {
  TMainDocument* d = CurrentDrawing();
  if (!d || !d->toolHandler) return false;
  const TTool* tool = d->toolHandler->FindToolById(command);
  return tool && tool->menuItemFound != 0;
}

}  // namespace

// ---- The palettes ----------------------------------------------------------------------

void TDraftPallete::Init() {
  TPallete::Init();
  BuildRows(*this, kDraftRows);
}

bool TDraftPallete::IsCommandAvailable(std::int16_t command) const {
  return DrawingOffers(command);
}

void TDraftPallete::AddToolGroup(std::int16_t count, std::int16_t columns,
                                 std::int16_t firstPicture, std::int16_t firstCommand,
                                 bool addToCommandList) {
  TPallete::AddToolGroup(count, columns, firstPicture, firstCommand, addToCommandList);
}

void TBuildPallete::Init() {
  TPallete::Init();
  BuildRows(*this, kBuildRows);
}

bool TBuildPallete::IsCommandAvailable(std::int16_t command) const {
  if (!CurrentDrawing()) return false;
  // This command needs a drawing but neither a tool handler nor a matching tool; the others go
  // through the usual test.
  return command == kAlwaysAvailableBuildCommand || DrawingOffers(command);
}

void TShow3DPallete::Init() {
  TPallete::Init();
  BuildRows(*this, kShow3DRows);
}

bool TShow3DPallete::IsCommandAvailable(std::int16_t command) const {
  return DrawingOffers(command);
}

// ---- Palette set -----------------------------------------------------------------------

std::int16_t& PaletteClickModeGlobal() {
  static std::int16_t mode = 0;
  return mode;
}

void MakeToolPalettes(TPalleteView* view) {
  // Testing the drafting slot is enough, since the slots are filled and cleared together. A second
  // view gets no palettes of its own while the first set exists.
  if (PalleteOfMode(1)) return;
  TPallete* made[3] = {new TDraftPallete, new TBuildPallete, new TShow3DPallete};
  try {
    for (int i = 0; i < 3; ++i) {
      made[i]->paletteView = view;
      made[i]->Init();
      PalleteOfMode(static_cast<std::int16_t>(i + 1)) = made[i];
    }
  } catch (...) {
    // One failed Init undoes the whole set: the slots are emptied even where none was filled yet,
    // the palettes are freed and the failure goes on to the caller. gCurrentPallete has not been
    // touched at this point.
    for (int i = 0; i < 3; ++i) {
      PalleteOfMode(static_cast<std::int16_t>(i + 1)) = nullptr;
      made[i]->Free();
    }
    throw;
  }
  gCurrentPallete = made[0];
}

void ReleaseToolPalettes() {
  for (std::int16_t mode = 1; mode <= 3; ++mode) {
    TPallete* p = PalleteOfMode(mode);
    // The slot is emptied before the palette is freed, so a lookup by mode cannot return a dead
    // pointer. An empty slot is skipped, which lets the call be repeated.
    PalleteOfMode(mode) = nullptr;
    if (!p) continue;
    if (gCurrentPallete == p) gCurrentPallete = nullptr;
    p->ReleaseGroups();
    p->Free();
  }
}

void RunPaletteCommandAt(tb::Point point) {
  if (!gCurrentPallete) return;
  const std::int16_t command = gCurrentPallete->FindGroupAt(point, true);
  if (command == 0) return;
  if (TMainDocument* d = CurrentDrawing()) d->RunMenuCommand(command);
}

fw::TWindow* OpenPaletteWindow() {
  fw::TWindow* window = fw::NewWindowFromTemplate(kPaletteWindowTemplate);
  if (!window) return nullptr;
  auto* view = dynamic_cast<TPalleteView*>(window->FindSubviewById(fw::MakeID("Pall")));
  if (!view) {
    window->Close();
    return nullptr;
  }
  MakeToolPalettes(view);
  // FitWindow works on the current palette, so it has to follow MakeToolPalettes; it runs before
  // Open so that the window appears already fitted.
  gCurrentPallete->FitWindow();
  window->Open();
  return window;
}

// ---- TPalleteView ----------------------------------------------------------------------

void TPalleteView::Draw(const fw::VRect& area) {
  PaintContent(tb::Rect{static_cast<std::int16_t>(area.top), static_cast<std::int16_t>(area.left),
                        static_cast<std::int16_t>(area.bottom),
                        static_cast<std::int16_t>(area.right)});
}

void TPalleteView::PaintContent(const tb::Rect& area) {
  tb::RGBForeColor(&gButtonTextColour);
  if (gCurrentPallete && gCurrentPallete->paletteView == this) gCurrentPallete->DrawButtons(area);
  tb::ForeColor(tb::blackColor);
}

bool TPalleteView::DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) {
  // Each press is compared with the one before it, not with the first. With a double-click time of
  // 30 ticks, presses at ticks 100, 120 and 140 within 4 pixels count 1, 2 and 3, and one at 200
  // counts 1 again. The starting position of -32000 keeps the first press from counting as a
  // repeat.
  const bool near = std::abs(event.where.h - lastPressWhere_.h) <= 4 &&
                    std::abs(event.where.v - lastPressWhere_.v) <= 4;
  clickCount_ = near && event.when - lastPressTime_ <= tb::GetDblTime()
                    ? static_cast<std::int16_t>(clickCount_ + 1)
                    : std::int16_t{1};
  lastPressTime_ = event.when;
  lastPressWhere_ = event.where;
  OnMouseDownInside(where, event, clickCount_);
  return true;
}

void TPalleteView::OnMouseDownInside(const fw::VPoint& where, const tb::EventRecord& event,
                                     std::int16_t clickCount) {
  TMainDocument* d = CurrentDrawing();
  if (!d || disabled_) {
    fw::TView::DoMouseCommand(where, event);
    return;
  }
  // Set before the click is dispatched, so that a tool started by it reads the mode of this click.
  PaletteClickModeGlobal() = (event.modifiers & kControlModifier) ? 2 : 1;
  const tb::Point point{static_cast<std::int16_t>(where.v), static_cast<std::int16_t>(where.h)};
  if (clickCount == 1) {
    StartPaletteDrag(event.modifiers, where, event);
  } else if (clickCount == 2) {
    const std::int16_t command = gCurrentPallete ? gCurrentPallete->FindGroupAt(point, true) : 0;
    if (!OpenToolOptions(command)) RunPaletteCommandAt(point);
  } else {
    RunPaletteCommandAt(point);
  }
}

bool TPalleteView::OpenToolOptions(std::int16_t command) {
  TMainDocument* d = CurrentDrawing();
  if (!d || !d->toolHandler || command == 0) return false;
  return d->toolHandler->SetUpToolForCommand(command);
}

void TPalleteView::SetDisabled(bool disabled) {
  const std::uint8_t flag = disabled ? 1 : 0;
  if (flag == disabled_) return;
  disabled_ = flag;
  ForceRedraw();
}

void TPalleteView::StartPaletteDrag(std::uint16_t modifiers, const fw::VPoint& where,
                                    const tb::EventRecord& event) {
  auto* dragger = new TPalleteDragger();
  dragger->ITracker(this);
  dragger->palette = gCurrentPallete;
  dragger->pressModifiers = modifiers;
  dragger->pressDelay = static_cast<std::int16_t>(tb::GetDblTime());
  dragger->frontDocument = CurrentDrawing();
  dragger->SetTrackStart(where, event);
  // A posted dragger is left to the application and must not be freed here; without an application
  // it runs at once and is freed after use.
  if (fw::TApplication* app = fw::GetApplication()) {
    app->PostCommand(dragger);
  } else {
    dragger->PerformAction();
    dragger->Free();
  }
}

bool TPalleteView::DoSetCursor(const fw::VPoint& where) {
  const bool handled = fw::TView::DoSetCursor(where);
  UpdateCursor(where);
  return handled;
}

void TPalleteView::UpdateCursor(const fw::VPoint& where) {
  if (!gCurrentPallete) return;
  const tb::Point point{static_cast<std::int16_t>(where.v), static_cast<std::int16_t>(where.h)};
  const std::int16_t group = gCurrentPallete->GroupIndexAt(point);
  if (group < 0) {
    hintGroup_ = 0;
    return;
  }
  // The tooltip changes only when the pointer reaches another group.
  if (group + 1 == hintGroup_) return;
  // The stored value is the index plus one, so 0 can mean no group: group 0 is kept as 1. It is
  // set before the hint is looked up, so a group without a hint is not asked again while the
  // pointer stays on it.
  hintGroup_ = static_cast<std::int16_t>(group + 1);
  const std::int16_t command = gCurrentPallete->FindGroupAt(point, true);
  const MenuObjectServices& s = GetMenuObjectServices();
  std::string hint;
  if (command == 0 || !s.hintText || !s.hintText(command, hint)) return;
  if (s.showStatus) s.showStatus(hint);
  tb::Rect frame = gCurrentPallete->buttons[static_cast<std::size_t>(group)];
  fw::TWindow* window = GetWindow();
  if (!window) return;
  // The balloon gets the button's frame in screen coordinates. With the window at h 100, v 50 and
  // the view at its origin, a frame at left 10, top 20 gets a top left of h 110, v 70, so it is
  // shifted by 100 and 50 and keeps its size.
  const fw::VPoint topLeft =
      window->GetLocation() + LocalToWindow(fw::VPoint{frame.top, frame.left});
  tb::OffsetRect(&frame, static_cast<std::int16_t>(topLeft.h - frame.left),
                 static_cast<std::int16_t>(topLeft.v - frame.top));
  DrawHelpBalloonForView(this, command, tb::Str255(hint), frame);
}

// The palettes live as long as their view: the window's closing frees the
// view, and with it the three palettes.
TPalleteView::~TPalleteView() {
  bool ours = false;
  // One slot owned by this view is enough to release the whole set; a view that made no palettes
  // leaves them alone.
  for (std::int16_t mode = 1; mode <= 3; ++mode)
    if (PalleteOfMode(mode) && PalleteOfMode(mode)->paletteView == this) ours = true;
  if (ours) ReleaseToolPalettes();
}
