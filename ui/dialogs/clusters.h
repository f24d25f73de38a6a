// Clusters that work as one choice, addressed by position, and the
// window-folding arrow.
//
// TRadioCluster counts its radio buttons (signature 'radb') from 1; it can
// take the keyboard focus, which it hands to the radio button that is on,
// and its tabber moves the focus between its shown, enabled radio buttons
// with the arrows while Tab leaves the cluster. TPictureCluster does the
// same for its pictures (signature 'pict'), counting only enabled ones: a
// clicked picture is highlighted alone and becomes current.
// TSizeArrowControl folds its window to end just below the arrow (state 0,
// how it starts) or unfolds it to the height it had when it was built.
#pragma once

#include <cstdint>
#include <string>

#include "platform/framework/control.h"
#include "platform/framework/dialog.h"
#include "platform/memory/memory.h"

inline constexpr fw::IDType kRadioSignature = fw::MakeID("radb");
inline constexpr fw::IDType kPictureSignature = fw::MakeID("pict");

class TRadioCluster : public fw::TCluster {
  ORB_FW_DECLARE_CLASS(TRadioCluster)
 public:
  virtual std::int16_t GetRadioIndex() const;
  virtual void SelectRadioIndex(std::int16_t n);
  virtual void SetRadioTitle(std::int16_t n, const std::string& title);
  virtual std::string GetRadioTitle(std::int16_t n) const;
  virtual fw::TRadio* NthRadio(std::int16_t n) const;

  void DoPostCreate() override;
  bool WantsToBeTarget() const override { return true; }
  // Only while one of its radio buttons is shown, enabled and not dimmed.
  bool IsTargetable() const override;
  void BecameTarget() override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
};

class TRadioClusterTabber : public fw::TViewTabber {
  ORB_FW_DECLARE_CLASS(TRadioClusterTabber)
 public:
  void RespondToKeyDown(const tb::EventRecord& event) override;
  // The next radio button to focus after the current target among the
  // subviews of `view` (wrapping round), or null.
  fw::TView* FindNextStop(fw::TView* view, bool backwards);
  bool descend = true;

 private:
  void Walk(fw::TView* view, bool backwards);
  fw::TView* first_ = nullptr;
  fw::TView* next_ = nullptr;
  bool passed_ = false;
};

// Turns the radio buttons of the tabber's cluster on or off as tab stops.
void SetRadioTabStops(TRadioClusterTabber& tabber, bool enabled);

class TPictureCluster : public fw::TCluster {
  ORB_FW_DECLARE_CLASS(TPictureCluster)
 public:
  fw::IDType GetCurrentPicture() const { return current_; }
  // Highlights the enabled picture with the identifier, unhighlights the others.
  void SetCurrent(fw::IDType identifier);
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;

 private:
  fw::IDType current_ = fw::kNoIdentifier;
};

std::int16_t GetPictureIndex(const TPictureCluster& cluster);
void SelectPictureIndex(TPictureCluster& cluster, std::int16_t n);

class TSizeArrowControl : public fw::TControl {
  ORB_FW_DECLARE_CLASS(TSizeArrowControl)
 public:
  static constexpr std::int16_t kUnfoldedPicture = 145;
  static constexpr std::int16_t kFoldedPicture = 146;

  virtual void SetState(std::int16_t state);
  std::int16_t GetState() const { return state_; }
  std::int32_t fullHeight = 0;

  void DoPostCreate() override;
  void MouseReleased(const fw::VPoint& where, const tb::EventRecord& event) override;
  void Draw(const fw::VRect& area) override;
  bool DoSetCursor(const fw::VPoint& where) override;

 private:
  std::int16_t state_ = 0;
  tb::Handle unfolded_{};
  tb::Rect unfoldedFrame_{};
  tb::Handle folded_{};
  tb::Rect foldedFrame_{};
};
