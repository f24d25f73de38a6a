// The trackers of the drawing views, the palettes and the dash editor.
// TWorkDragger carries clicks and drags of the 2D view to the current tool
// (a click adds one point, a drag the press and the last tracked position);
// TSnapMenuDragger shows the snap menu at the press and applies the chosen
// snap; TPalleteDragger tracks a palette press with its delayed action;
// TLineTypeDragger edits the dash pattern of the dash editor.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "context/attribute_entries.h"
#include "document/pick_record.h"
#include "platform/framework/tracker.h"

class THashInView;
class TTool;
class TToolHandler;
class TWorkView;
class TMainDocument;
class TPallete;

// The key code of the Tab key.
inline constexpr std::uint16_t kTabKeyCode = 48;

// The document's drawing-key handler (snap keys, Tab, arrows): answers true
// when it took the key. The views unit installs the document's
// HandleDrawingKey; without it no key is taken.
using DrawingKeyHandler = bool (*)(TMainDocument& document, const tb::EventRecord& event);
DrawingKeyHandler SetDrawingKeyHandler(DrawingKeyHandler handler);

// Finishes the current tool with the points it has (Tab in a drag).
void FinishCurrentTool(TToolHandler& handler);
// Whether the tool's feedback stays after a release, so that the release
// adds a point: the kind's answer for its point count.
bool ToolKeepsFeedback(const TTool& tool, std::int16_t pointCount);

class TWorkDragger : public fw::TTracker {
  ORB_FW_DECLARE_CLASS(TWorkDragger)
 public:
  TWorkDragger() = default;
  // Command 0, the document as context, undoable and causing a change
  // (not for a press of the selection tool); the view and its scroller;
  // the press point.
  void IWorkDragger(TMainDocument* document, TWorkView* view, const fw::VPoint& start,
                    const tb::EventRecord& event);

  TTool* tool = nullptr;
  bool pointTracked = false;
  // The press opened a text editor on an existing text instead of adding a
  // point: Undo takes the edit back from the undo file, which the editor
  // filled before it opened.
  bool editOpened = false;
  tb::Point lastPoint{0, 0};
  bool handedOver = false;

  TTracker* FollowMouseStep(fw::TrackPhase phase, const fw::VPoint& anchor,
                            const fw::VPoint& previous, const fw::VPoint& next,
                            bool moved) override;
  void TrackFeedback(const fw::VPoint&, const fw::VPoint&, bool) override {}
  void UndoAction() override;
  void RedoAction() override;
  void OnCommitted() override { committed = true; }
  bool committed = false;

 private:
  TWorkView* WorkView() const;
  bool ReleaseAddsPoint(const TTool& t) const;
};

// The edit of an existing text opened in place by a double click: the
// editor has recorded the text in the undo file before it opened, so Undo
// takes the edit back from there. The command carries the number of the
// text's tool, so the Undo item names the kind of text it brings back. The
// edit is not done again (no Redo).
class TTextEditCommand : public fw::TCommand {
  ORB_FW_DECLARE_CLASS(TTextEditCommand)
 public:
  TTextEditCommand() = default;
  void ITextEditCommand(TMainDocument* document, TWorkView* view, fw::CommandNumber number);
  void PerformAction() override {}
  void UndoAction() override;
  void RedoAction() override {}

 private:
  TWorkView* view_ = nullptr;
};

// Ends the open text edit of the view and takes it back from the undo file.
void TakeBackTextEdit(TWorkView& view);

// One snap action of the snap menu (items 1 to 11).
using SnapActionLog = std::vector<std::int16_t>;
SnapActionLog& SnapActionsApplied();

class TSnapMenuDragger : public fw::TTracker {
  ORB_FW_DECLARE_CLASS(TSnapMenuDragger)
 public:
  TSnapMenuDragger() = default;
  void ISnapMenuDragger(TMainDocument* document, TWorkView* view, const fw::VPoint& start,
                        const tb::EventRecord& event);

  bool menuMade = false;
  tb::Handle first;
  tb::Handle second;
  PickRecord firstPick{};
  PickRecord secondPick{};
  tb::Point clickPoint{0, 0};
  bool done = false;
  std::int16_t enabledItems = 0;  // bit i - 1: item i enabled

  bool MouseStillDown() override { return !done && fw::TTracker::MouseStillDown(); }
  void TrackFeedback(const fw::VPoint&, const fw::VPoint&, bool) override {}
  TTracker* FollowMouseStep(fw::TrackPhase phase, const fw::VPoint& anchor,
                            const fw::VPoint& previous, const fw::VPoint& next,
                            bool moved) override;
  void TrackClick(bool commandFlag, TToolHandler& handler, TTool& tool);
  bool RepeatsLastPoint(const TTool& tool, double first, double second) const;

 private:
  void Begin();
  void Apply(std::int16_t item);
  // Items 3 to 7, 9 and 10: the document's snap-key operations with the
  // elements under the press and their picks.
  void ApplySnapKey(std::int16_t item);
  TMainDocument* document_ = nullptr;
};

class TPalleteDragger : public fw::TTracker {
  ORB_FW_DECLARE_CLASS(TPalleteDragger)
 public:
  TPalleteDragger() = default;
  // The palette pressed (the current palette when the tracker is made).
  TPallete* palette = nullptr;
  std::uint32_t pressTime = 0;
  fw::VPoint pressPoint;
  // Set from the press until the group pops out.
  bool waiting = false;
  std::uint16_t pressModifiers = 0;
  std::int16_t pressDelay = 30;  // ticks
  fw::TCommandHandler* frontDocument = nullptr;

  void TrackFeedback(const fw::VPoint&, const fw::VPoint&, bool) override {}
  TTracker* FollowMouseStep(fw::TrackPhase phase, const fw::VPoint& anchor,
                            const fw::VPoint& previous, const fw::VPoint& next,
                            bool moved) override;
  // The tracking loop steps on only when the pointer moves: a press held
  // still is timed at every poll of the button as well, so that it pops the
  // group out once the delay has passed.
  bool MouseStillDown() override;
};

// Works on the dash editor it tracks in (its view), or on `editor` when set.
class TLineTypeDragger : public fw::TTracker {
  ORB_FW_DECLARE_CLASS(TLineTypeDragger)
 public:
  TLineTypeDragger() = default;
  THashInView* editor = nullptr;
  std::int16_t selected = 0;
  double startLength = 0;
  std::int16_t lastX = -10;
  std::int32_t pressX = 0;

  bool IsMetric() const;
  double PixelsPerUnit() const { return IsMetric() ? 50.0 : 160.0; }
  double MetresPerUnit() const { return IsMetric() ? 0.01 : 0.02540005; }
  std::int32_t Origin() const { return IsMetric() ? 9 : 7; }
  fw::VPoint ConstrainPoint(const fw::VPoint& point) const;
  void InsertEntryAt(std::int32_t x, LineTypeEntry& pattern);

  void TrackFeedback(const fw::VPoint&, const fw::VPoint&, bool) override {}
  TTracker* FollowMouseStep(fw::TrackPhase phase, const fw::VPoint& anchor,
                            const fw::VPoint& previous, const fw::VPoint& next,
                            bool moved) override;
};
