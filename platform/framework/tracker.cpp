/*
 * Follows a press in a blocking loop until the button is up, calling virtual hooks on the way.
 * TrackMouse resets the points and takes the press step; ContinueTracking then polls, scrolls,
 * constrains and takes the move and release steps. A step may answer another tracker, whose own
 * loop finishes the press. shown_ tells whether XOR feedback is on the screen, so that it is drawn
 * again only to remove it.
 */
#include "platform/framework/tracker.h"

#include <cstdlib>

#include "platform/events/events.h"
#include "platform/framework/scroller.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"

namespace fw {

ORB_FW_DEFINE_CLASS(TTracker, TCommand)

void TTracker::ITracker(TView* view, TScroller* scroller) {
  view_ = view;
  scroller_ = scroller ? scroller : FindScrollerOf(view);
}

bool TTracker::MouseStillDown() { return tb::StillDown(); }

VPoint TTracker::ReadMouse() {
  // GetMouse answers in the current port's coordinates, so the view has to be focused first.
  view_->Focus();
  tb::Point pt;
  tb::GetMouse(&pt);
  return view_->QDToViewPt(pt);
}

void TTracker::PerformAction() {
  if (view_) TrackMouse(start_, startEvent_);
}

TTracker* TTracker::FollowMouseStep(TrackPhase phase, const VPoint& anchor, const VPoint& previous,
                                    const VPoint& next, bool) {
  switch (phase) {
    case TrackPhase::kTrackPress:
      return TrackBegin(anchor);
    case TrackPhase::kTrackMove:
      return TrackContinue(anchor, previous, next);
    case TrackPhase::kTrackRelease:
      TrackEnd(anchor, previous, next);
      return this;
  }
  return this;
}

TTracker* TTracker::TrackMouse(const VPoint& start, const tb::EventRecord&) {
  anchor_ = previous_ = next_ = start;
  moved_ = false;
  shown_ = false;
  TTracker* first = FollowMouseStep(TrackPhase::kTrackPress, anchor_, previous_, next_, false);
  // A null answer to the press ends everything: the release is waited for, but no release step
  // follows.
  if (!first) {
    tb::WaitMouseUp();
    return this;
  }
  if (TTracker* other = first; other != this) {
    if (!other->view_) other->ITracker(view_, scroller_);
    // The new tracker starts from the same press but goes straight into its loop, without a press
    // step of its own.
    other->anchor_ = other->previous_ = other->next_ = start;
    return other->ContinueTracking();
  }
  return ContinueTracking();
}

TTracker* TTracker::ContinueTracking() {
  while (MouseStillDown()) {
    VPoint mouse = ReadMouse();
    if (autoScroll_ && scroller_ && scroller_->IsAncestorOf(view_)) {
      const VPoint inScroller = scroller_->WindowToLocal(view_->LocalToWindow(mouse));
      // The scroller says how far a drag at this place scrolls: outside its
      // extent, or in a margin inside it that it keeps for that.
      if (!(scroller_->ScrollStep(inScroller) == VPoint{})) {
        // The feedback goes before the pixels move and comes back after.
        view_->Focus();
        if (shown_) TrackFeedback(anchor_, previous_, false);
        shown_ = false;
        if (scroller_->AutoScroll(inScroller)) scroller_->UpdateNow();
        // Scrolling moved the view under the mouse, so the same place on screen is now another
        // view point.
        mouse = ReadMouse();
      }
    }
    // With a hysteresis of 2, a mouse 2 pixels away still counts as a click and 3 on either axis
    // starts the move. Once moved_ is set, coming back near the anchor is a move too.
    if (!moved_ && std::abs(mouse.h - anchor_.h) <= hysteresis_ &&
        std::abs(mouse.v - anchor_.v) <= hysteresis_)
      continue;
    TrackConstrain(anchor_, previous_, &mouse);
    // A resting mouse is skipped to avoid flicker, except when scrolling has taken the feedback
    // away and it must be drawn again.
    if (moved_ && mouse == previous_ && (shown_ || !feedbackOn_)) continue;
    moved_ = true;
    view_->Focus();
    if (shown_) TrackFeedback(anchor_, previous_, false);
    shown_ = false;
    next_ = mouse;
    TTracker* other = FollowMouseStep(TrackPhase::kTrackMove, anchor_, previous_, next_, moved_);
    if (!other) {
      // The step ended the tracking: the release is waited for, nothing more.
      tb::WaitMouseUp();
      return this;
    }
    if (other != this) {
      if (!other->view_) other->ITracker(view_, scroller_);
      other->anchor_ = anchor_;
      other->previous_ = previous_;
      other->next_ = next_;
      // The hysteresis square was already left, so the new tracker must not apply it again.
      other->moved_ = true;
      return other->ContinueTracking();
    }
    view_->Focus();
    if (feedbackOn_) {
      TrackFeedback(anchor_, next_, true);
      shown_ = true;
    }
    previous_ = next_;
  }
  tb::WaitMouseUp();
  view_->Focus();
  if (shown_) TrackFeedback(anchor_, previous_, false);
  shown_ = false;
  // After a plain click next_ stays at the start; after a move the release point is read afresh
  // and constrained like the others.
  if (moved_) {
    VPoint mouse = ReadMouse();
    TrackConstrain(anchor_, previous_, &mouse);
    next_ = mouse;
  }
  FollowMouseStep(TrackPhase::kTrackRelease, anchor_, previous_, next_, moved_);
  return this;
}

TTracker* TTracker::TrackBegin(const VPoint&) { return this; }

TTracker* TTracker::TrackContinue(const VPoint&, const VPoint&, const VPoint&) { return this; }

void TTracker::TrackEnd(const VPoint&, const VPoint&, const VPoint&) {}

void TTracker::TrackConstrain(const VPoint&, const VPoint&, VPoint*) {}

void TTracker::TrackFeedback(const VPoint& anchor, const VPoint& next, bool) {
  if (anchor == next) return;
  tb::PenState saved;
  tb::GetPenState(&saved);
  tb::PenNormal();
  tb::PenMode(tb::patXor);
  static const tb::Pattern kGrey{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
  tb::PenPat(&kGrey);
  // Rectangles exclude their bottom and right edges, so 1 is added to take in the far point: 10
  // and 14 give 10..15.
  VRect r{std::min(anchor.v, next.v), std::min(anchor.h, next.h), std::max(anchor.v, next.v) + 1,
          std::max(anchor.h, next.h) + 1};
  tb::Rect qr = view_->ViewToQDRect(r);
  tb::FrameRect(&qr);
  tb::SetPenState(&saved);
}

}  // namespace fw
