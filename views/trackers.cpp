/*
 * Follows the mouse from press to release for the drawing view, its snap menu, the tool palette
 * and the dash editor. Each tracker's FollowMouseStep receives the phase and returns itself to go
 * on; TWorkDragger can instead return a TSnapMenuDragger, which takes the gesture over.
 * TWorkDragger and the snap menu both place points through the tool handler's TrackPoint, and the
 * modifier copies they set beforehand decide how the click is taken. TWorkDragger also remembers
 * its last point, so that undo can remove it and redo can place it again.
 */
#include "views/trackers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "attributes/dash_editor.h"
#include "core/layout.h"
#include "core/view_helpers.h"
#include "document/document_commands.h"
#include "document/drawing_keys.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "geometry/intersection_snap.h"
#include "platform/events/events.h"
#include "platform/framework/application.h"
#include "platform/framework/scroller.h"
#include "platform/quickdraw/cursors.h"
#include "platform/quickdraw/ports.h"
#include "ui/dialogs/popup_controls.h"
#include "ui/menus/pallete.h"
#include "views/view_globals.h"
#include "views/work_view.h"

using fw::TTracker;

ORB_FW_DEFINE_CLASS(TWorkDragger, TTracker)
ORB_FW_DEFINE_CLASS(TTextEditCommand, fw::TCommand)
ORB_FW_DEFINE_CLASS(TSnapMenuDragger, TTracker)
ORB_FW_DEFINE_CLASS(TPalleteDragger, TTracker)
ORB_FW_DEFINE_CLASS(TLineTypeDragger, TTracker)

namespace {

// Null until a handler is installed; keys typed during a drag then count as not taken, and Tab
// finishes the tool.
DrawingKeyHandler gDrawingKeyHandler = nullptr;

tb::Point ToShort(const fw::VPoint& p) { return TWorkView::ToScreen(p); }

// The drawing views' snap menu.
constexpr std::int16_t kSnapMenuId = 161;

// The world point of a screen point for the tool: plain when the tool
// tracks unsnapped, else snapped.
RealPair WorldOf(TLayOut* layout, const TTool& tool, tb::Point screen) {
  if (!layout) return {static_cast<double>(screen.v), static_cast<double>(screen.h)};
  return tool.noSnapping ? layout->LayOutScreenToWorldPoint(screen)
                         : layout->LayOutScreenToWorldSnapped(screen);
}

}  // namespace

DrawingKeyHandler SetDrawingKeyHandler(DrawingKeyHandler handler) {
  DrawingKeyHandler previous = gDrawingKeyHandler;
  gDrawingKeyHandler = handler;
  return previous;
}

void FinishCurrentTool(TToolHandler& handler) {
  TTool* tool = handler.CurrentTool();
  if (!tool || tool->clickedCount < tool->minimumPoints) return;
  // The element is made of the points clicked so far, as a double click
  // would make it.
  tool->finishing = 1;
  handler.DispatchClickResult(tool->completionCode);
  // The current tool is fetched again because the dispatch may have changed it.
  if (TTool* t = handler.CurrentTool()) t->finishing = 0;
}

bool ToolKeepsFeedback(const TTool& tool, std::int16_t pointCount) {
  return tool.KeepsFeedback143(pointCount);
}

// ---- TWorkDragger -----------------------------------------------------------------------

void TWorkDragger::IWorkDragger(TMainDocument* document, TWorkView* view, const fw::VPoint& start,
                                const tb::EventRecord& event) {
  // A press with the selection tool adds no point that Undo could take
  // back: the tool's own command, posted when the press ends, decides
  // whether what it did is an edit. Such a dragger leaves the last edit
  // undoable.
  const TTool* current = view && view->toolHandler ? view->toolHandler->CurrentTool() : nullptr;
  const bool selecting = current && current->kind == 1 && current->clickedCount == 0;
  Configure(0, document, !selecting, !selecting, nullptr);
  // A point is a step of the tool's work: the edit before it stays under
  // it, undoable again when the tool ends having changed nothing (a zoom, a
  // cancelled dialog), made final when the tool's command records an edit.
  SetStandsOnLast(true);
  ITracker(view, fw::FindScrollerOf(view->GetSuperView()));
  SetTrackStart(start, event);
}

TWorkView* TWorkDragger::WorkView() const { return dynamic_cast<TWorkView*>(GetView()); }

bool TWorkDragger::ReleaseAddsPoint(const TTool& t) const {
  // The strip of the tool bar that holds the monitor is not shown in this
  // build, so only the tool and the command key decide.
  return ToolKeepsFeedback(t, t.clickedCount) && !CommandKeyDown();
}

fw::TTracker* TWorkDragger::FollowMouseStep(fw::TrackPhase phase, const fw::VPoint& anchor,
                                            const fw::VPoint& previous, const fw::VPoint& next,
                                            bool) {
  TWorkView* view = WorkView();
  if (!view || !view->IsShownOnScreen() || !view->toolHandler) return this;
  // One pixel of jitter is not a drag: from an anchor of 100, 100 a pointer at 101, 101 has not
  // moved, one at 102, 100 has.
  const bool moved = std::abs(next.h - anchor.h) > 1 || std::abs(next.v - anchor.v) > 1;
  TToolHandler& handler = *view->toolHandler;
  TTool* current = handler.CurrentTool();
  TLayOut* layout = handler.layout ? handler.layout : view->layout;
  const tb::Point a = ToShort(anchor);
  const tb::Point p = ToShort(previous);
  const tb::Point n = ToShort(next);
  // The tool's state hint in the status bar.
  if (current) current->BeforeTrack();
  const RealPair world = current ? WorldOf(layout, *current, n) : RealPair{};
  // The snap menu takes over on the control modifier (the context press);
  // command presses reach the tool.
  const bool rawControl = IsContextPress(tb::GetCurrentModifiers());
  RefreshModifierCopiesFromQueue();
  // For a tool of kind 1 the command flag is cleared again after the refresh, so ReleaseAddsPoint
  // does not see the key.
  if (current && current->kind == 1) SetCommandKeyDown(false);
  const bool snapDrag =
      CurrentViewPreferences().snapMenuByDrag && current && current->WantsSnapMenu();
  const bool wantsMenu = current && current->WantsSnapMenu();
  // Two gestures open the menu: a context press in a phase other than the release, or, when the
  // preference asks for dragging, a move past the jitter limit. The menu gets the anchor rather
  // than the present pointer, so it appears where the button went down.
  if ((!snapDrag && rawControl && wantsMenu && phase != fw::TrackPhase::kTrackRelease) ||
      (snapDrag && phase == fw::TrackPhase::kTrackMove && moved)) {
    handedOver = true;
    auto* menu = new TSnapMenuDragger();
    menu->ISnapMenuDragger(dynamic_cast<TMainDocument*>(GetContext()), view, anchor, {});
    return menu;
  }
  switch (phase) {
    case fw::TrackPhase::kTrackPress: {
      // The tool is remembered here because tracking the point can change the current tool; later
      // phases compare against it and leave a different tool alone.
      tool = current;
      if (!current) return this;
      bool repeats = false;
      if (current->clickedCount > 0 && !ReleaseAddsPoint(*current)) {
        const ToolPoint& last = current->Points()[current->clickedCount - 1];
        // A press on the last point adds nothing, unless the tool takes a
        // point twice (a text block's second click on its first point).
        repeats = last.v == world.first && last.h == world.second &&
                  !current->AcceptsRepeatedPoint(current->clickedCount);
      }
      // In snap-drag mode the press adds nothing, as the gesture may still become the menu; the
      // release then places the point.
      if (!snapDrag && !repeats) {
        const std::int16_t clicked = current->clickedCount;
        const bool editing = handler.textEditBusy != 0;
        handler.TrackPoint(a);
        pointTracked = true;
        lastPoint = a;
        // Compares the state before and after TrackPoint. The flag is set only if the text editor
        // was closed and is now open, and the same tool had no points and still has none; a click
        // that added a point is undone as a point instead.
        editOpened = !editing && handler.textEditBusy != 0 && clicked == 0 &&
                     handler.CurrentTool() == current && current->clickedCount == 0;
        if (editOpened) {
          // Opening the text is an edit of its own, not a step of the
          // tool's points: it is undoable by itself (the text comes back as
          // it was), and the edit before it is final. The Undo item names
          // the tool whose text is being edited.
          SetCommandNumber(current->commandNumber);
          SetStandsOnLast(false);
          SetCanUndo(true);
        }
      }
      return this;
    }
    case fw::TrackPhase::kTrackMove: {
      if (tool != current) return nullptr;
      if (!moved) return this;
      tb::Point moving = n;
      handler.MouseMoved(moving);
      tb::EventRecord key{};
      if (tb::TakeKeyDownBeforeMouse(&key)) {
        // The key code is the second byte of the message: 0x3009 gives 0x30, with the character in
        // the low byte.
        const std::uint16_t code = static_cast<std::uint16_t>((key.message >> 8) & 0xFF);
        if (code != 0 && !(key.modifiers & (kShiftModifier | kCommandModifier))) {
          auto* document = dynamic_cast<TMainDocument*>(GetContext());
          const bool taken = gDrawingKeyHandler && document && gDrawingKeyHandler(*document, key);
          if (!taken && code == kTabKeyCode) {
            handedOver = true;
            FinishCurrentTool(handler);
            return nullptr;
          }
        }
      }
      return this;
    }
    case fw::TrackPhase::kTrackRelease: {
      if (tool != current || !current) return this;
      // With no points the press placed nothing that a release could continue, for instance
      // because it opened a text. In snap-drag mode this is the normal case for a first point,
      // which is still due.
      if (current->clickedCount == 0 && !snapDrag) return this;
      // A press at 100, 100 and a release at 140, 100 can thus give the tool two points in one
      // gesture. A click without movement gives only the one from the press, unless the tool keeps
      // its feedback and the command key is up.
      if (snapDrag || moved || ReleaseAddsPoint(*current)) {
        handler.TrackPoint(p);
        pointTracked = true;
        lastPoint = p;
      }
      TTool* after = handler.CurrentTool();
      // The layout's state is kept only when a drag has left the tool with fewer than two points;
      // otherwise it is cleared, also when no tool is current any more.
      if (layout && !(after && after->clickedCount < 2 && moved)) layout->LayOutClearState();
      return this;
    }
  }
  return this;
}

void TWorkDragger::UndoAction() {
  TWorkView* view = WorkView();
  if (!pointTracked || !view || !view->toolHandler) return;
  if (editOpened) {
    TakeBackTextEdit(*view);
    SetCanUndo(false);
    return;
  }
  // One dragger can take back more than its own point: with three points on the tool, successive
  // undos leave 2, 1 and 0, and only at 0 does the command stop being undoable.
  const std::int16_t remaining = view->toolHandler->RemoveLastPoint();
  SetCanUndo(remaining > 0);
}

void TWorkDragger::RedoAction() {
  TWorkView* view = WorkView();
  if (!pointTracked || !view || !view->toolHandler || editOpened) return;
  // Cleared so that a command key held for a menu shortcut does not change how the replayed click
  // is taken. The move comes before the point, as in a live drag.
  SetCommandKeyDown(false);
  tb::Point p = lastPoint;
  view->toolHandler->MouseMoved(p);
  view->toolHandler->TrackPoint(lastPoint);
}

// ---- TTextEditCommand -------------------------------------------------------------------

void TakeBackTextEdit(TWorkView& view) {
  // The edit has ended (a menu command or a key ends it first); the text
  // comes back as it was when the editor opened.
  view.CommitTextEditors();
  if (view.toolHandler && view.toolHandler->layerHandler) view.toolHandler->layerHandler->Undo();
}

void TTextEditCommand::ITextEditCommand(TMainDocument* document, TWorkView* view,
                                        fw::CommandNumber number) {
  Configure(number, document, true, true, nullptr);
  view_ = view;
}

void TTextEditCommand::UndoAction() {
  if (view_) TakeBackTextEdit(*view_);
  SetCanUndo(false);
}

// ---- TSnapMenuDragger -------------------------------------------------------------------

SnapActionLog& SnapActionsApplied() {
  static SnapActionLog log;
  return log;
}

void TSnapMenuDragger::ISnapMenuDragger(TMainDocument* document, TWorkView* view,
                                        const fw::VPoint& start, const tb::EventRecord& event) {
  Configure(0, document, false, true, nullptr);
  ITracker(view, nullptr);
  SetAutoScroll(false);
  SetTrackStart(start, event);
  document_ = document;
  menuMade = false;
}

void TSnapMenuDragger::Begin() {
  done = false;
  auto* view = dynamic_cast<TWorkView*>(GetView());
  clickPoint = ToShort(GetAnchorPoint());
  first = second = tb::kNoHandle;
  TLayerHandler* store = view && view->toolHandler ? view->toolHandler->layerHandler : nullptr;
  if (store) {
    first = store->HitTest(clickPoint, firstPick, true, true, false);
    if (first) {
      ElementRecord* e = ElementHeader(first);
      // The first element is hidden for the second hit test, so that the search can find another
      // one at the same point. Its former flag is put back afterwards, and the header is fetched
      // again through the handle because the data may have moved in between.
      const std::uint8_t hidden = e->hidden;
      e->hidden = 1;
      second = store->HitTest(clickPoint, secondPick, true, true, false);
      ElementHeader(first)->hidden = hidden;
    }
  }
  // Which of the eleven snap actions apply to the elements and the tool.
  const SnapTargetFlags flags = ClassifySnapTargets(first, firstPick, bool(second), secondPick,
                                                    view ? view->toolHandler : nullptr);
  enabledItems = 0;
  // Action i sets bit i, and menu item n reads bit n - 1. If only items 1 and 3 apply, the mask is
  // 1 | 4 = 5.
  for (int i = 0; i < kSnapTargetCount; ++i)
    if (flags[std::size_t(i)]) enabledItems = std::int16_t(enabledItems | (1 << i));
  menuMade = true;
}

fw::TTracker* TSnapMenuDragger::FollowMouseStep(fw::TrackPhase phase, const fw::VPoint&,
                                                const fw::VPoint&, const fw::VPoint&, bool) {
  ClearModifierCopies();
  // A tracker that takes over in mid-drag may first be called with a move or a release, yet it
  // still needs Begin.
  if (!menuMade) phase = fw::TrackPhase::kTrackPress;
  if (phase == fw::TrackPhase::kTrackPress) {
    Begin();
    // The pop-up runs at once: the press is its own.
    phase = fw::TrackPhase::kTrackMove;
  }
  if (phase == fw::TrackPhase::kTrackMove && !done) {
    // The snap menu pops up at the click, its items enabled as they apply.
    std::int16_t item = 0;
    {
      tb::Point global = clickPoint;
      if (auto* view = dynamic_cast<TWorkView*>(GetView())) {
        fw::FocusSaver saver;
        if (view->Focus()) {
          global = view->ViewToQDPt(GetAnchorPoint());
          tb::LocalToGlobal(&global);
        }
      }
      TESFreePopup menu(kSnapMenuId, global);
      menu.runsCommands = false;
      for (std::int16_t i = 1; i <= 11; ++i)
        SetPopupItemEnabled(menu, i, (enabledItems & (1 << (i - 1))) != 0);
      menu.SetCurrentItem(0, false);
      menu.PopUpMenu();
      item = menu.CurrentCell();
    }
    // Leaving the menu without a choice, or returning a disabled item, becomes 0, which Apply
    // ignores.
    if (item < 1 || item > 11 || !(enabledItems & (1 << (item - 1)))) item = 0;
    done = true;
    if (auto* view = dynamic_cast<TWorkView*>(GetView())) view->FocusForDrawing();
    Apply(item);
    tb::PenMode(tb::srcXor);
  }
  return this;
}

void TSnapMenuDragger::Apply(std::int16_t item) {
  auto* view = dynamic_cast<TWorkView*>(GetView());
  TToolHandler* handler = view ? view->toolHandler : nullptr;
  if (item == 0 || !handler) return;
  SnapActionsApplied().push_back(item);
  TTool* tool = handler->CurrentTool();
  switch (item) {
    case 1:
      if (handler->layout) handler->layout->LayOutClearState();
      break;
    case 2:
      // Items 2 and 11 place the same point and differ only in the command flag set for the click.
      if (tool) TrackClick(false, *handler, *tool);
      break;
    case 11:
      if (tool) TrackClick(true, *handler, *tool);
      break;
    case 8:
      // The line from the tool's last point to the snapped click point.
      if (tool && tool->clickedCount > 0 && tool->Points() && handler->layout) {
        ToolPoint last;
        tool->GetReferencePoint(last, 0);
        PickLineForIntersection(*handler->layout, tb::kNoHandle, {last.v, last.h},
                                handler->layout->LayOutScreenToWorldSnapped(clickPoint), 0);
      }
      break;
    default:
      if (first && document_) ApplySnapKey(item);
      break;
  }
}

void TSnapMenuDragger::ApplySnapKey(std::int16_t item) {
  TMainDocument& d = *document_;
  switch (item) {
    case 3:
      SnapKeyShowElement(d, first);
      break;
    case 4:
      SnapKeyIntersection(d, first, firstPick);
      break;
    case 5:
      SnapKeyParallel(d, first, firstPick);
      break;
    case 6:
      SnapKeyPerpendicular(d, first, firstPick);
      break;
    case 7:
      SnapKeyTangent(d, first, firstPick);
      break;
    case 9:
      SnapKeyCentre(d, first, firstPick);
      break;
    case 10:
      // Both elements get the intersection key in turn, so the pair under the click is used at
      // once; with one element nothing happens.
      if (second) {
        SnapKeyIntersection(d, first, firstPick);
        SnapKeyIntersection(d, second, secondPick);
      }
      break;
    default:
      break;
  }
}

void TSnapMenuDragger::TrackClick(bool commandFlag, TToolHandler& handler, TTool& tool) {
  SetCommandKeyDown(commandFlag);
  TLayOut* layout = handler.layout;
  const RealPair world = layout ? layout->LayOutScreenToWorldSnapped(clickPoint)
                                : RealPair{double(clickPoint.v), double(clickPoint.h)};
  if (RepeatsLastPoint(tool, world.first, world.second)) return;
  handler.TrackPoint(clickPoint);
}

bool TSnapMenuDragger::RepeatsLastPoint(const TTool& tool, double f, double s) const {
  if (tool.clickedCount <= 0 || !tool.Points()) return false;
  const ToolPoint& last = tool.Points()[tool.clickedCount - 1];
  return last.v == f && last.h == s;
}

// ---- TPalleteDragger --------------------------------------------------------------------

bool TPalleteDragger::MouseStillDown() {
  const bool down = fw::TTracker::MouseStillDown();
  // Lets the group pop out even if the pointer rests and no move step arrives. Ticks are sixtieths
  // of a second, so with a delay of 30 a press at tick 1000 pops the group out at 1030. Clearing
  // waiting shares the once-only rule with the move phase, and the unsigned difference survives a
  // wrap of the tick counter.
  if (down && waiting && palette &&
      tb::TickCount() - pressTime >= static_cast<std::uint32_t>(pressDelay)) {
    waiting = false;
    palette->MouseHeld(ToShort(pressPoint));
  }
  return down;
}

fw::TTracker* TPalleteDragger::FollowMouseStep(fw::TrackPhase phase, const fw::VPoint& anchor,
                                               const fw::VPoint& /*previous*/,
                                               const fw::VPoint& next, bool) {
  if (!palette) return this;
  switch (phase) {
    case fw::TrackPhase::kTrackPress:
      palette->MouseDown(ToShort(anchor));
      pressPoint = anchor;
      pressTime = tb::TickCount();
      waiting = true;
      break;
    case fw::TrackPhase::kTrackMove: {
      // The group pops out once: when the pointer moved more than 2 pixels
      // from the press, when Control was held at the press, or when the
      // press lasted the delay.
      if (!waiting) break;
      const bool held = tb::TickCount() - pressTime >= static_cast<std::uint32_t>(pressDelay);
      if (PointsDiffer(anchor, next) || (pressModifiers & kControlModifier) || held) {
        waiting = false;
        palette->MouseHeld(ToShort(next));
      }
      break;
    }
    case fw::TrackPhase::kTrackRelease: {
      // The release position is passed on first, so MouseUp can answer for the cell under the
      // pointer; 0 means no command. The command runs on the document captured at the press, not
      // on whichever is in front now.
      palette->MouseMoved(ToShort(next));
      const std::int16_t command = palette->MouseUp();
      if (command != 0 && frontDocument) frontDocument->RunMenuCommand(command);
      break;
    }
  }
  return this;
}

// ---- TLineTypeDragger -------------------------------------------------------------------

namespace {

// The editor shows the new pattern at once.
void RedrawEditor(THashInView& editor) {
  if (editor.IsShownOnScreen()) {
    editor.DrawNow();
  } else {
    editor.ForceRedraw();
  }
}

void ShowHandleCursor() {
  tb::CursHandle h = tb::GetCursor(kDashHandleCursor);
  if (!h || tb::GetHandleSize(h) < std::int32_t(sizeof(tb::Cursor))) return;
  tb::Cursor cursor;
  std::memcpy(&cursor, tb::Deref(h), sizeof cursor);
  tb::DisposeHandle(h);
  tb::SetCursor(&cursor);
}

}  // namespace

bool TLineTypeDragger::IsMetric() const { return editor && editor->UsesMetricUnits(); }

fw::VPoint TLineTypeDragger::ConstrainPoint(const fw::VPoint& point) const {
  const std::int32_t x0 = Origin();
  // With an origin of 20, h 33 gives 13 / 5.0 = 2.6, cut to 2 steps, so 30. Points left of the
  // origin land on it: h 12 gives -1, raised to 0.
  const std::int32_t steps = std::max(0, static_cast<std::int32_t>((point.h - x0) / 5.0));
  return fw::VPoint{point.v, x0 + steps * 5};
}

void TLineTypeDragger::InsertEntryAt(std::int32_t x, LineTypeEntry& pattern) {
  const LineTypeEntry before = pattern;
  // Pixels per metre: the entries are stored in metres, while x and the origin are pixels.
  const double scale = PixelsPerUnit() / MetresPerUnit();
  double start = Origin();
  std::int16_t k = 0;
  for (; k < pattern.count; ++k) {
    const double end = start + pattern.lengths[k] * scale;
    if (start <= x && x <= end) break;
    start = end;
  }
  if (pattern.count + 2 > 9) return;
  // Splits the entry at x and puts an empty one between the halves. Lengths 10, 4 split at 6
  // become 6, 0, 4, 4. Two places are added so that the following entries keep their odd or even
  // position, and the shift runs from the end so that no length is overwritten before it is moved.
  if (k < pattern.count) {
    const float length = static_cast<float>((x - start) / scale);
    for (std::int16_t i = static_cast<std::int16_t>(pattern.count - 1); i >= k; --i)
      pattern.lengths[i + 2] = pattern.lengths[i];
    pattern.count = static_cast<std::int16_t>(pattern.count + 2);
    pattern.lengths[k] = length;
    pattern.lengths[k + 1] = 0;
    pattern.lengths[k + 2] -= length;
  } else {
    // Past the end the pattern is extended to x: 10, 4 with x at 20 becomes 10, 4, 6, 0.
    pattern.lengths[pattern.count] = static_cast<float>((x - start) / scale);
    pattern.lengths[pattern.count + 1] = 0;
    k = pattern.count;
    pattern.count = static_cast<std::int16_t>(pattern.count + 2);
  }
  // The selection counts from 1, with 0 for none, so k + 2 names the new empty entry, which the
  // drag then widens from zero. When the first entry is split, k is 0 and entry 2 is selected.
  selected = static_cast<std::int16_t>(k + 2);
  startLength = 0;
  double sum = 0;
  for (std::int16_t i = 0; i < pattern.count; ++i) sum += pattern.lengths[i];
  // An insertion that leaves the pattern with practically no length is rolled back whole, and no
  // handle stays selected.
  if (sum < 0.0001) {
    pattern = before;
    selected = 0;
  }
  if (editor) {
    editor->selectedHandle = selected;
    RedrawEditor(*editor);
  }
}

fw::TTracker* TLineTypeDragger::FollowMouseStep(fw::TrackPhase phase, const fw::VPoint& anchor,
                                                const fw::VPoint&, const fw::VPoint& next, bool) {
  if (!editor) editor = dynamic_cast<THashInView*>(GetView());
  if (!editor) return this;
  LineTypeEntry& pattern = editor->pattern;
  // Keeps the loops and indices within the nine entries if the count is out of range.
  const std::int16_t used = std::clamp<std::int16_t>(pattern.count, 0, 9);
  switch (phase) {
    case fw::TrackPhase::kTrackPress: {
      const fw::VPoint p = ConstrainPoint(anchor);
      pressX = p.h;
      selected = editor->FindHandle(p);
      editor->selectedHandle = selected;
      startLength = selected ? pattern.lengths[selected - 1] : 0;
      // A new entry is made only away from existing handles, right of the origin and with room
      // left: six used entries become eight.
      if (!selected && used <= 6 && p.h > Origin()) InsertEntryAt(p.h, pattern);
      RedrawEditor(*editor);
      lastX = -10;
      break;
    }
    case fw::TrackPhase::kTrackMove: {
      const fw::VPoint p = ConstrainPoint(next);
      if (p.h == lastX || selected == 0 || selected > used) break;
      const float previous = pattern.lengths[selected - 1];
      // Measured from the length at the press, not from the last step, so rounding does not add
      // up. At 100 pixels per metre, a start of 0.5 and a move from 50 to 70 give 0.5 + 0.2 = 0.7.
      double length = startLength - (pressX - p.h) * MetresPerUnit() / PixelsPerUnit();
      if (length < 0) length = 0;
      pattern.lengths[selected - 1] = static_cast<float>(length);
      double sum = 0;
      for (std::int16_t i = 0; i < used; ++i) sum += pattern.lengths[i];
      // Shrinking the last entry that has any length to zero is refused by putting the former
      // value back.
      if (sum < 0.0001) pattern.lengths[selected - 1] = previous;
      RedrawEditor(*editor);
      ShowHandleCursor();
      lastX = static_cast<std::int16_t>(p.h);
      break;
    }
    case fw::TrackPhase::kTrackRelease:
      break;
  }
  return this;
}
