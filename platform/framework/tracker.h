// TTracker: follows a press in a view until the release. TrackMouse runs the
// phases: begin at the anchor, continue for each new mouse position (after
// the mouse left the hysteresis square around the anchor), end at the
// release; before each move the feedback of the previous position is taken
// away and the new one drawn (XOR, so that the view's pixels come back as
// they were). While the mouse is outside the view's scroller, the scroller
// scrolls towards it. TrackConstrain may restrict the points; a tracker may
// hand the press on to another one (SwitchTracker).
//
// A tracker is a command: made for one press, it may be posted to the
// application, which performs it as its next event (PerformAction tracks
// from the press given to SetTrackStart); an undoable tracker then stays as
// its context's last command.
#pragma once

#include "platform/events/events.h"
#include "platform/framework/command.h"
#include "platform/framework/view.h"

namespace fw {

class TScroller;

enum class TrackPhase : std::int16_t { kTrackPress = 0, kTrackMove = 1, kTrackRelease = 2 };

class TTracker : public TCommand {
  ORB_FW_DECLARE_CLASS(TTracker)
 public:
  TTracker() = default;
  // The tracker works in `view`'s coordinates; the scroller (may be null:
  // the view's nearest scroller) scrolls when the mouse goes out of it.
  void ITracker(TView* view, TScroller* scroller = nullptr);

  TView* GetView() const { return view_; }
  TScroller* GetScroller() const { return scroller_; }
  VPoint GetAnchorPoint() const { return anchor_; }
  VPoint GetPreviousPoint() const { return previous_; }
  VPoint GetNextPoint() const { return next_; }
  bool HasMoved() const { return moved_; }
  void SetHysteresis(VCoordinate pixels) { hysteresis_ = pixels; }
  void SetFeedbackOn(bool on) { feedbackOn_ = on; }
  bool IsFeedbackOn() const { return feedbackOn_; }
  void SetAutoScroll(bool on) { autoScroll_ = on; }

  // Tracks from `start` (view coordinates) until the release; answers the
  // tracker that ended the press (this one or one switched to).
  TTracker* TrackMouse(const VPoint& start, const tb::EventRecord& event);

  // The press a posted tracker tracks from (view coordinates and event).
  void SetTrackStart(const VPoint& start, const tb::EventRecord& event) {
    start_ = start;
    startEvent_ = event;
  }
  // Tracks from the press given to SetTrackStart.
  void PerformAction() override;

  // One step of the tracking loop: the press (begin), each move (continue)
  // and the release (end), with the anchor, the previous and the next
  // point, and whether the mouse has left the hysteresis square. Answers
  // the tracker for the next step: this one, another one to switch to, or
  // null to end the tracking. The base calls TrackBegin, TrackContinue and
  // TrackEnd.
  virtual TTracker* FollowMouseStep(TrackPhase phase, const VPoint& anchor, const VPoint& previous,
                                    const VPoint& next, bool moved);

  // The phases. Each answers the tracker to go on with: itself, or another
  // tracker to switch to (which gets the press from there on).
  virtual TTracker* TrackBegin(const VPoint& anchor);
  virtual TTracker* TrackContinue(const VPoint& anchor, const VPoint& previous, const VPoint& next);
  virtual void TrackEnd(const VPoint& anchor, const VPoint& previous, const VPoint& next);
  // The tracking loop from the current points to the release (a tracker
  // switched to goes on here).
  TTracker* ContinueTracking();
  // Restricts a mouse point (the base changes nothing).
  virtual void TrackConstrain(const VPoint& anchor, const VPoint& previous, VPoint* next);
  // Draws (or takes away: the same call again) the feedback for the points
  // with the pen in XOR mode; the base frames the rectangle between them.
  virtual void TrackFeedback(const VPoint& anchor, const VPoint& next, bool turnItOn);
  // Whether the mouse is still down; the base asks the event layer.
  virtual bool MouseStillDown();

 private:
  VPoint ReadMouse();

  TView* view_ = nullptr;
  TScroller* scroller_ = nullptr;
  VPoint anchor_;
  VPoint previous_;
  VPoint next_;
  VCoordinate hysteresis_ = 2;
  bool feedbackOn_ = true;
  bool autoScroll_ = true;
  bool moved_ = false;
  bool shown_ = false;  // feedback is on the screen for previous_
  VPoint start_;
  tb::EventRecord startEvent_{};
};

}  // namespace fw
