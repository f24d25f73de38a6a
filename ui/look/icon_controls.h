// Icon controls: TIconSuite shows an icon family loaded by resource id and
// selector mask; T3DIconButton adds the 3D bevel (T3DIconAdorner), pressed
// while highlighted, and the button modes of palettes and dialogs:
//   1 push: highlighted only while pressed;
//   2 toggle: each click inside flips the state the button had at the press;
//   3 select: a click inside leaves it highlighted.
// A release inside sends event 1102 (the button as source); a release
// outside puts the highlight back as it was and sends nothing. A dimmed
// button ignores the mouse and shows its icon lightened.
#pragma once

#include <cstdint>

#include "platform/framework/adorner.h"
#include "platform/framework/control.h"
#include "platform/quickdraw/icons.h"

inline constexpr fw::EventNumber kIconSuiteEvent = 1100;
inline constexpr fw::EventNumber kIconButtonEvent = 1102;
inline constexpr fw::IDType kIconAdornerId = fw::MakeID("3dia");

// The bevel of icon buttons and menu controls: the face colour with a
// raised two-line edge, sunken while the view is highlighted.
class T3DIconAdorner : public fw::TAdorner {
  ORB_FW_DECLARE_CLASS(T3DIconAdorner)
 public:
  void Draw(fw::TView* view, const fw::VRect& area) override;
  virtual void SetUpAdorner(bool freeIt);
  // Draws the bevel on `view`'s extent, pressed or not.
  static void DrawBevel(fw::TView* view, bool pressed);

 private:
  static void DrawBevelBlackAndWhite(const tb::Rect& r, bool pressed);
};

class TIconSuite : public fw::TControl {
  ORB_FW_DECLARE_CLASS(TIconSuite)
 public:
  TIconSuite() = default;
  TIconSuite(const TIconSuite& other);
  ~TIconSuite() override;

  // The framework's control set-up, then the alignment and the suite.
  virtual void Configure(fw::TView* superView, const fw::VPoint& location, const fw::VPoint& size,
                         tb::IconAlignmentType alignment, std::int16_t suiteId,
                         tb::IconSelectorValue selector);
  virtual void ReleaseIconSuite();
  // Where the icon goes in `area`; the base answers the area.
  virtual tb::Rect IconRect(const tb::Rect& area) const;
  // Loads the suite of `id` with the selector; -1 does nothing. A missing
  // resource raises the resource-missing failure and keeps the old suite.
  virtual void SetIconSuiteById(std::int16_t id, tb::IconSelectorValue selector, bool redraw);
  virtual void SetIconSuiteHandle(tb::IconSuiteRef suite, bool redraw);
  virtual void SetAlignment(tb::IconAlignmentType alignment, bool redraw);
  virtual void PlotIcon(tb::IconTransformType transform);

  std::int16_t GetIconSuiteId() const { return suiteId_; }
  tb::IconSuiteRef GetIconSuiteHandle() const { return suite_; }
  tb::IconAlignmentType GetAlignment() const { return alignment_; }
  tb::IconSelectorValue GetSelector() const { return selector_; }

  void DoPostCreate() override;
  void ReadFields(fw::TemplateReader& reader) override;
  void Draw(const fw::VRect& area) override;
  fw::EventNumber DefaultEventNumber() const override { return kIconSuiteEvent; }

 protected:
  // The look on a device below 4 bits per pixel (`extent` in the port).
  virtual void DrawBlackAndWhite(const tb::Rect& extent, std::int16_t depth);

 private:
  std::int16_t suiteId_ = -1;
  tb::IconAlignmentType alignment_ = 0;
  tb::IconSuiteRef suite_;
  tb::IconSelectorValue selector_ = tb::kSelectorAllAvailableData;
  std::int16_t templateSuiteId_ = -1;
};

class T3DIconButton : public TIconSuite {
  ORB_FW_DECLARE_CLASS(T3DIconButton)
 public:
  T3DIconButton() = default;
  T3DIconButton(const T3DIconButton& other);

  virtual void ConfigureButton(fw::TView* superView, const fw::VPoint& location,
                               const fw::VPoint& size, std::int16_t suiteId, std::int16_t iconSize,
                               std::int16_t mode, bool highlighted);
  virtual void AttachAdorner();
  virtual void SetIconForSize(std::int16_t id, bool redraw);
  virtual void SetMode(std::int16_t mode) { mode_ = mode; }
  virtual std::int16_t Mode() const { return mode_; }
  virtual std::int16_t IconSize() const { return iconSize_; }

  // The selector of an icon size: 12 mini, 16 small, 32 (and others on
  // configuring) large.
  static tb::IconSelectorValue SelectorForSize(std::int16_t iconSize);

  void SetIconSuiteById(std::int16_t id, tb::IconSelectorValue selector, bool redraw) override;
  void SetIconSuiteHandle(tb::IconSuiteRef suite, bool redraw) override;
  tb::Rect IconRect(const tb::Rect& area) const override;
  // Highlight changes redraw the whole button, its bevel (drawn first, by
  // the adorner) included.
  void DoPostCreate() override;
  fw::EventNumber DefaultEventNumber() const override { return kIconButtonEvent; }

  void TrackPress(const fw::VPoint& where) override;
  void TrackMove(const fw::VPoint& where, bool inside) override;
  void TrackRelease(const fw::VPoint& where, bool inside) override;
  void MouseReleased(const fw::VPoint& where, const tb::EventRecord& event) override;

 protected:
  void DrawBlackAndWhite(const tb::Rect& extent, std::int16_t depth) override;

 private:
  T3DIconAdorner* adorner_ = nullptr;
  std::int16_t mode_ = 1;
  bool savedHilite_ = false;
  std::int16_t iconSize_ = 32;
};
