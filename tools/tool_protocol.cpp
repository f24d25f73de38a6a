#include "tools/tool_protocol.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/layout.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/framework/application.h"
#include "platform/quickdraw/cursors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/sound.h"
#include "tools/tool_action_command.h"
#include "tools/tool_flags.h"
#include "ui/menus/pallete.h"

namespace {
NumericEntryPaneHook gPaneHook = nullptr;
}  // namespace

NumericEntryPaneHook SetNumericEntryPaneHook(NumericEntryPaneHook hook) {
  NumericEntryPaneHook previous = gPaneHook;
  gPaneHook = hook;
  return previous;
}

NumericEntryFields& NumericEntryValues() {
  static NumericEntryFields fields;
  return fields;
}

tb::Point ToolViewPoint(const TTool& tool, const ToolPoint& w) {
  if (!tool.layout) {
    return {static_cast<std::int16_t>(std::lround(std::clamp(w.v, -32000.0, 32000.0))),
            static_cast<std::int16_t>(std::lround(std::clamp(w.h, -32000.0, 32000.0)))};
  }
  return tool.layout->LayOutWorldToScreenPoint({w.v, w.h});
}

ToolPoint ToolWorldPoint(TTool& tool, tb::Point view) {
  if (!tool.layout) return {double(view.v), double(view.h)};
  // Snapping comes with the layout's snapping chain; without it the point
  // stays as converted.
  const RealPair p = tool.noSnapping ? tool.layout->LayOutScreenToWorldPoint(view)
                                     : tool.layout->LayOutScreenToWorldSnapped(view);
  return {p.first, p.second};
}

namespace {

// Feedback pen: XOR, the grey pattern, a 1 by 1 pen; drawing a figure twice
// leaves the screen as it was.
void FeedbackPen() {
  tb::PenSize(1, 1);
  tb::PenMode(tb::patXor);
  tb::PenPat(&tb::qd.gray);
}

void NormalPen() { tb::PenNormal(); }

// Focuses the layout's view when there is one (until drawing views exist
// the feedback goes to the current port) and widens the clip for the
// feedback; both are put back at the end of the scope.
class FeedbackScope {
 public:
  explicit FeedbackScope(const TTool& tool) : view_(tool.layout ? tool.layout->view : nullptr) {
    if (view_) view_->FocusView();
    tb::GrafPtr port = nullptr;
    tb::GetPort(&port);
    if (port) {
      saved_ = tb::NewRgn();
      tb::GetClip(saved_);
      // The band stays inside the drawing view, whose focus clips to what
      // it shows: drawn over the window's scroll bars, it would stay there
      // when the view scrolls under a drag, since nothing redraws the bars.
      const tb::Rect wide{-16000, -16000, 16000, 16000};
      if (!view_) {
        tb::ClipRect(&wide);
      } else if (const tb::Rect* area = ToolFeedbackArea()) {
        tb::RgnHandle inside = tb::NewRgn();
        tb::GetClip(inside);
        tb::RgnHandle redrawn = tb::NewRgn();
        tb::RectRgn(redrawn, area);
        tb::SectRgn(inside, redrawn, inside);
        tb::SetClip(inside);
        tb::DisposeRgn(redrawn);
        tb::DisposeRgn(inside);
      }
    }
  }
  ~FeedbackScope() {
    if (saved_) {
      tb::SetClip(saved_);
      tb::DisposeRgn(saved_);
    }
    if (view_) view_->RestoreFocus();
  }
  FeedbackScope(const FeedbackScope&) = delete;
  FeedbackScope& operator=(const FeedbackScope&) = delete;

 private:
  TLayOutView* view_;
  tb::RgnHandle saved_;
};

bool LoadCursor(std::int16_t id, tb::Cursor& into) {
  tb::CursHandle h = tb::GetCursor(id);
  if (!h || tb::GetHandleSize(h) < std::int32_t(sizeof(tb::Cursor))) return false;
  std::memcpy(&into, tb::Deref(h), sizeof into);
  tb::DisposeHandle(h);
  return true;
}

void AllocatePointBuffer(TTool& t) {
  t.pointBuffer =
      tb::NewHandleClear(std::int32_t(t.MaxPoints() + 1) * std::int32_t(sizeof(ToolPoint)));
  if (!t.pointBuffer) tb::Failure(tb::kMemFullErr);
}

class TToolFrameworkProtocol final : public TToolProtocol {
 public:
  void InitDefaults(TTool& t) override {
    t.capacity = 1024;
    t.minimumPoints = 2;
    t.completionCode = 3;
    t.extraCount = 0;
    t.suspendable = 1;
    t.noSnapping = 0;
    t.alwaysTrack = 0;
    t.handleStyle = 1;
    t.clickedCount = 0;
    t.segmentDrawn = 0;
    t.feedbackShown = 0;
    t.finishing = 0;
    t.showMeasurement = 1;
    t.measurementMode = 0;
    t.splittable = 0;
    t.booleanOperandAllowed = 1;
    t.ownPointsSnap = 1;
    t.undoable = 1;
    t.redoable = 1;
    LoadCursor(t.cursorId, t.cursor);
    t.SetUpOptions(false);
  }

  void ActivateTool(TTool& t, bool, std::int16_t) override {
    t.finishing = 0;
    if (t.layout) t.layout->toolActive = 1;
    if (!t.pointBuffer) {
      AllocatePointBuffer(t);
      t.segmentDrawn = 0;
      t.clickedCount = 0;
    } else {
      // Resumed: the view was redrawn meanwhile, so the whole band of the
      // kept points is drawn again, ending at the moving point.
      t.currentPoint = ToolViewPoint(t, t.Points()[t.clickedCount]);
      t.RedrawFeedback();
    }
    // A missing cursor resource keeps the tool's cursor.
    LoadCursor(t.cursorId, t.cursor);
  }

  void Deactivate(TTool& t, bool release) override {
    t.ClearCoordinateDisplay();
    // The palette no longer shows the tool's command pressed.
    if (gCurrentPallete) gCurrentPallete->SelectCommand(t.commandNumber, false);
    if (release) {
      if (t.toolHandler) t.toolHandler->provisionalPoint = 0;
      tb::DisposeHandle(t.pointBuffer);
      t.pointBuffer = tb::kNoHandle;
      t.clickedCount = 0;
      t.feedbackShown = 0;
      t.segmentDrawn = 0;
    }
  }

  void ResetClicks(TTool& t) override {
    t.ClearCoordinateDisplay();
    if (t.toolHandler) t.toolHandler->provisionalPoint = 0;
    t.clickedCount = 0;
    t.feedbackShown = 0;
    t.segmentDrawn = 0;
    if (!t.pointBuffer) AllocatePointBuffer(t);
  }

  bool CanStart(TTool& t, tb::Point) override {
    // The first click leaves vertex mode: the space recomputes and redraws
    // its elements without their vertex marks. Out of vertex mode there is
    // nothing to refresh, and a click costs no pass over the drawing.
    TToolHandler* tools = t.toolHandler;
    if (t.clickedCount == 0 && tools && tools->vertexMode) {
      if (tools->layerHandler) {
        tools->layerHandler->RecomputeAll(true);
      } else {
        tools->vertexMode = 0;
      }
    }
    return true;
  }

  std::int16_t AddClickPoint(TTool& t, tb::Point& viewPoint) override {
    FeedbackScope scope(t);
    if (!t.pointBuffer) AllocatePointBuffer(t);
    if (t.kind == 1) gCommandKeyFlag = 0;
    std::int16_t result;
    if (!t.finishing && t.clickedCount + 1 < t.MaxPoints()) {
      result = 2;
    } else if (gCommandKeyFlag) {
      result = 2;
    } else {
      result = t.completionCode;
    }
    if (t.feedbackShown) {
      FeedbackPen();
      t.DrawFeedbackSegment(t.anchorPoint, t.currentPoint, t.clickedCount, t.feedbackShown,
                            t.segmentDrawn, 1);
      NormalPen();
    }
    ToolPoint world = ToolWorldPoint(t, viewPoint);
    t.ConstrainPoint(world, static_cast<std::int16_t>(t.clickedCount + 1));
    viewPoint = ToolViewPoint(t, world);
    ToolPoint* p = t.Points();
    if (t.clickedCount > 0) {
      // The band on the screen ends where the mouse was last followed, and
      // the press may come from elsewhere (a press with no move before it).
      // The band is brought to the clicked point, so that the screen holds
      // the band of the clicked points that RedrawFeedback draws and takes
      // away again.
      if (!t.segmentDrawn || !(viewPoint == t.currentPoint)) {
        FeedbackPen();
        if (t.segmentDrawn) {
          t.DrawFeedbackSegment(t.anchorPoint, t.currentPoint, t.clickedCount, t.feedbackShown,
                                t.segmentDrawn, 1);
        }
        t.DrawFeedbackSegment(t.anchorPoint, viewPoint, t.clickedCount, t.feedbackShown,
                              t.segmentDrawn, 2);
        NormalPen();
        t.currentPoint = viewPoint;
        p[t.clickedCount] = world;
      }
      // The handler takes the band away only for code 3; a tool that
      // finishes with another code takes it away here, before its command
      // draws anything.
      if (result != 2 && result != 3) {
        t.RedrawFeedback();
        t.segmentDrawn = 0;
      }
    }
    const bool repeated = t.clickedCount > 0 && p[t.clickedCount - 1] == world;
    if (!t.finishing) {
      if (t.clickedCount >= t.MaxPoints() ||
          (repeated && !t.AcceptsRepeatedPoint(t.clickedCount))) {
        // The click is ignored: the band stays as it is on the screen, and
        // the next move takes it away.
        return 0;
      }
      p[t.clickedCount] = world;
      ++t.clickedCount;
      p[t.clickedCount] = world;
      t.anchorPoint = viewPoint;
      // The last point is a click now, not the numeric entry's.
      if (t.toolHandler) t.toolHandler->provisionalPoint = 0;
    } else if (t.MaxPoints() == 1024 && t.clickedCount > 0) {
      const double near = t.layout ? t.layout->LayOutScreenToWorldLength(4) : 4.0;
      const double d = std::max(std::abs(world.v - p[0].v), std::abs(world.h - p[0].h));
      if (d < near) {
        // A figure closed by a double click near its start closes exactly.
        t.RedrawFeedback();
        p[t.clickedCount - 1] = p[0];
        p[t.clickedCount] = p[0];
        t.RedrawFeedback();
      }
    }
    t.segmentDrawn = 0;
    t.feedbackShown = 0;
    return result;
  }

  bool TrackFeedback(TTool& t, tb::Point viewPoint) override {
    if (viewPoint == t.currentPoint && !t.alwaysTrack) return false;
    FeedbackScope scope(t);
    FeedbackPen();
    if (t.segmentDrawn) {
      t.DrawFeedbackSegment(t.anchorPoint, t.currentPoint, t.clickedCount, t.feedbackShown,
                            t.segmentDrawn, 1);
    }
    t.DrawFeedbackSegment(t.anchorPoint, viewPoint, t.clickedCount, t.feedbackShown, t.segmentDrawn,
                          2);
    NormalPen();
    t.currentPoint = viewPoint;
    return true;
  }

  void RedrawFeedback(TTool& t) override {
    if (t.pointsLent) return;
    if (t.layout && t.layout->view && !t.layout->view->IsShownOnScreen()) return;
    FeedbackScope scope(t);
    const std::int16_t count = t.clickedCount;
    if (count > 0 && t.Points()) {
      const std::int32_t savedSnap = t.layout ? t.layout->snapState : 0;
      if (t.layout) t.layout->snapState = 0;
      const ToolPoint* p = t.Points();
      tb::Point target = t.currentPoint;
      // The band is the path of the clicked points and the moving point:
      // each piece is drawn once, with the count it had when it was drawn
      // while the mouse moved. A tool with all its points has no moving
      // piece: its band ends at its last click.
      const std::int16_t last = std::min<std::int16_t>(count, t.MaxPoints() - 1);
      for (std::int16_t i = 1; i <= last; ++i) {
        const tb::Point anchor = ToolViewPoint(t, p[i - 1]);
        target = ToolViewPoint(t, p[i]);
        t.clickedCount = i;
        FeedbackPen();
        t.DrawFeedbackSegment(anchor, target, i, t.feedbackShown, t.segmentDrawn, 2);
        NormalPen();
      }
      t.currentPoint = target;
      // The moving piece follows the mouse from the last clicked point as
      // the view shows it now: after a zoom or a scroll the old pixel of
      // that point would draw and erase a band that is not on the screen.
      t.anchorPoint = ToolViewPoint(t, p[count - 1]);
      t.clickedCount = count;
      if (t.layout) t.layout->snapState = savedSnap;
    } else if (t.segmentDrawn) {
      FeedbackPen();
      t.DrawFeedbackSegment(t.anchorPoint, t.currentPoint, 0, t.feedbackShown, t.segmentDrawn, 1);
      NormalPen();
    }
  }

  void DrawFeedbackSegment(TTool& t, tb::Point from, tb::Point to, std::int16_t count,
                           std::uint8_t& shown, std::uint8_t& drawn, std::int16_t mode) override {
    if (count == 0) {
      if (mode == 2 || drawn) {
        shown = 1;
        drawn = t.DrawCrossHair(to) ? 1 : 0;
      }
      return;
    }
    drawn = 1;
    shown = 0;
    tb::MoveTo(from.h, from.v);
    tb::LineTo(to.h, to.v);
  }

  bool DrawCrossHair(TTool& t, tb::Point p) override {
    if (!t.layout || t.layout->snapState == 0) return false;
    tb::PenMode(tb::patXor);
    tb::MoveTo(static_cast<std::int16_t>(p.h - 4), p.v);
    tb::LineTo(static_cast<std::int16_t>(p.h + 4), p.v);
    tb::MoveTo(p.h, static_cast<std::int16_t>(p.v - 4));
    tb::LineTo(p.h, static_cast<std::int16_t>(p.v + 4));
    return true;
  }

  void RemoveLastPoint(TTool& t) override {
    if (t.clickedCount <= 0 || !t.Points()) return;
    if (t.layerHandler) t.layerHandler->ResetFeedback();
    t.RedrawFeedback();
    --t.clickedCount;
    if (t.toolHandler) t.toolHandler->provisionalPoint = 0;
    t.segmentDrawn = 0;
    t.feedbackShown = 0;
    if (t.clickedCount > 0) {
      ToolPoint* p = t.Points();
      p[t.clickedCount] = p[t.clickedCount - 1];
      t.anchorPoint = ToolViewPoint(t, p[t.clickedCount - 1]);
      t.currentPoint = t.anchorPoint;
      // The band of the points that remain: it now ends on the last one.
      t.RedrawFeedback();
    }
  }

  void ToggleNumericEntry(TTool& t, bool open, bool cancel) override {
    TToolHandler* h = t.toolHandler;
    if (!h || (h->numericEntryOpen != 0) == open) return;
    NumericEntryFields& fields = NumericEntryValues();
    const bool relative = t.clickedCount > 0 && !h->absoluteEntry;
    if (open) {
      // The monitor's pane 'VW04' opens with its two fields pre-set to the
      // moving point.
      h->numericEntryOpen = 1;
      fields.shown = true;
      fields.relative = relative;
      const ToolPoint* p = t.Points();
      const ToolPoint moving = p ? p[t.clickedCount] : ToolPoint{};
      ToolPoint ref;
      t.GetReferencePoint(ref, 0);
      fields.first = relative ? moving.v - ref.v : moving.v;
      fields.second = relative ? moving.h - ref.h : moving.h;
      if (gPaneHook) gPaneHook(*h, true);
      return;
    }
    h->numericEntryOpen = 0;
    fields.shown = false;
    if (gPaneHook) gPaneHook(*h, false);
    if (cancel) return;
    if (!t.pointBuffer) AllocatePointBuffer(t);
    ToolPoint world{fields.first, fields.second};
    if (relative) {
      ToolPoint ref;
      t.GetReferencePoint(ref, 0);
      world = {ref.v + fields.first, ref.h + fields.second};
    }
    t.RedrawFeedback();
    ToolPoint* p = t.Points();
    if (t.clickedCount > 0) {
      const ToolPoint last = p[t.clickedCount - 1];
      if (std::hypot(world.v - last.v, world.h - last.h) < 1e-10 &&
          !t.AcceptsRepeatedPoint(static_cast<std::int16_t>(t.clickedCount + 1))) {
        tb::SysBeep(1);
        h->numericEntryOpen = 1;  // the fields stay open
        fields.shown = true;
        if (gPaneHook) gPaneHook(*h, true);
        t.RedrawFeedback();
        return;
      }
    }
    if (t.clickedCount < t.MaxPoints()) {
      p[t.clickedCount] = world;
      ++t.clickedCount;
      p[t.clickedCount] = world;
      t.anchorPoint = ToolViewPoint(t, world);
      t.currentPoint = t.anchorPoint;
      h->provisionalPoint = 1;
    }
    // A point that finishes a tool brings back no band: only a drawing
    // tool's is taken away by the handler, the others leave it on the screen.
    const bool finishes = t.clickedCount >= t.MaxPoints();
    if (!finishes || t.completionCode == 3) t.RedrawFeedback();
    if (finishes) {
      h->DispatchClickResult(t.completionCode);
    } else if (t.layerHandler) {
      t.layerHandler->ResetFeedback();
    }
    h->UpdateCoordinateMonitor(2, world);
  }

  void ReformatNumericEntry(TTool& t) override {
    // The fields show the values again in the drawing's current units.
    if (gPaneHook && t.toolHandler && t.toolHandler->numericEntryOpen)
      gPaneHook(*t.toolHandler, true);
  }

  void ClearCoordinateDisplay(TTool& t) override {
    if (!t.layout) return;
    t.layout->LayOutClearState();
    if (t.layout->view && t.layerHandler) t.layerHandler->ResetFeedback();
  }

  void Finish(TTool& t) override {
    if (!t.pointBuffer) return;
    auto* command = new TToolActionCommand();
    tb::OnFailure freeCommand([command] { command->Free(); });
    TMainDocument* document = t.toolHandler ? t.toolHandler->document : nullptr;
    command->Configure(t.commandNumber, document, t.undoable != 0, true, nullptr);
    command->kind = t.kind;
    command->pointCount = t.clickedCount;
    command->points = t.pointBuffer;
    command->layerHandler = t.layerHandler;
    command->toolHandler = t.toolHandler;
    command->redoable = t.redoable;
    t.clickedCount = 0;
    t.pointBuffer = tb::kNoHandle;
    freeCommand.Disarm();
    if (fw::TApplication* app = fw::GetApplication()) {
      app->PostCommand(command);
    } else if (document) {
      // Without an application loop the command runs at once.
      document->PerformCommand(command);
    } else {
      command->Free();
    }
  }

  void GetCursor(TTool& t, tb::Cursor& out) override {
    out = t.cursor;
    const TToolHandler* h = t.toolHandler;
    if (t.completionCode != 3 || !h || !h->drawIn3D) return;
    if (!h->sideFlags[0] && !h->sideFlags[1] && !h->sideFlags[2]) return;
    std::int16_t id = h->mode3D == 2 ? 150 : h->mode3D == 3 ? 157 : 100;
    if (h->sideFlags[1]) id += 1;
    if (h->sideFlags[0]) id += 2;
    if (h->sideFlags[2]) id += 4;
    tb::Cursor c;
    if (LoadCursor(id, c)) out = c;
  }

  // The handler's mouse-move and mouse-down paths, answering the code the
  // current tool gave the click (a click the tool refuses answers 0).
  std::int16_t FeedClick(TToolHandler& handler, tb::Point point) override {
    handler.MouseMoved(point);
    TTool* t = handler.CurrentTool();
    if (!t || (!t->finishing && !t->CanStart(point))) return 0;
    const std::int16_t code = t->AddClickPoint(point);
    handler.DispatchClickResult(code);
    return code;
  }

  tb::Handle MakeBooleanOperand(TTool& t, tb::Handle element) override {
    if (!t.booleanOperandAllowed || !element) return tb::kNoHandle;
    tb::Handle copy = element;
    t.DuplicateElement(&copy);
    t.ConvertToPolyline(&copy);
    if (copy && t.toolHandler && t.toolHandler->IsClosedPolyline(copy)) return copy;
    if (copy) {
      if (TTool* owner = ToolOfElement(copy)) owner->DisposeElement(&copy);
    }
    return tb::kNoHandle;
  }

  void DisposePointBuffer(TTool& t) override {
    tb::DisposeHandle(t.pointBuffer);
    t.pointBuffer = tb::kNoHandle;
    t.clickedCount = 0;
  }
};

}  // namespace

void InstallToolProtocol() {
  static TToolFrameworkProtocol protocol;
  SetToolProtocol(&protocol);
}
