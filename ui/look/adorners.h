// The 3D-look adorners: background fills (white, gray, gray with bevels),
// etched lines along one side, sunken frames, the frames of tab panels, the
// dotted frame of the current target and the rounded frame of list views.
//
// Each draws with the 3D-look colour table when the screen device under the
// view has 4 bits per pixel or more and falls back to black lines and white
// erasing below that. Drawing goes through SaveDrawState and CDrawPerDevice
// (ui/draw_state.h), so the port's pen, colours and text style are the same
// after the call as before it, and a view that spans two screens is drawn on
// each. Every pass draws from the same port rectangle R of the view's extent.
//
// A view attaches one with AttachLookAdorner after SetUpAdorner(true):
// backgrounds with priority 0, frames with 127.
#pragma once

#include <cstdint>

#include "platform/framework/adorner.h"

namespace fw {
class TView;
}

// Identifiers of the program's adorners.
inline constexpr fw::IDType kWhiteBackgroundId = fw::MakeID("whba");
inline constexpr fw::IDType kGrayBackgroundId = fw::MakeID("grba");
inline constexpr fw::IDType kLineTopId = fw::MakeID("3dlt");
inline constexpr fw::IDType kLineBottomId = fw::MakeID("3dlb");
inline constexpr fw::IDType kLineLeftId = fw::MakeID("3dll");
inline constexpr fw::IDType k3DFrameId = fw::MakeID("3dfr");
inline constexpr fw::IDType kLineRightId = fw::MakeID("3dlr");
inline constexpr fw::IDType kTargetFrameId = fw::MakeID("WTfr");
inline constexpr fw::IDType kBlankAdornerId = fw::MakeID("    ");

// Drawing priorities the program attaches its adorners with.
inline constexpr std::int16_t kLookBackgroundPriority = 0;
inline constexpr std::int16_t kLookFramePriority = 127;

// Attaches `adorner` to `view`; the view frees it when its free flag is set.
void AttachLookAdorner(fw::TView* view, fw::TAdorner* adorner, std::int16_t priority);
// Takes every adorner with the identifier off the view.
void RemoveAllAdorners(fw::TView* view, fw::IDType identifier);

// Erases the extent with the window colour; nothing on 1-bit screens.
class TWhiteBackgroundAdorner : public fw::TAdorner {
  ORB_FW_DECLARE_CLASS(TWhiteBackgroundAdorner)
 public:
  TWhiteBackgroundAdorner() : fw::TAdorner(kBlankAdornerId) {}
  void Draw(fw::TView* view, const fw::VRect& area) override;
  virtual void SetUpAdorner(bool freeIt);
};

// The rounded frame of the framework, one pixel further out, in the dark
// shadow colour.
class TRRectAdornerOBDR : public fw::TRRectAdorner {
  ORB_FW_DECLARE_CLASS(TRRectAdornerOBDR)
 public:
  void Draw(fw::TView* view, const fw::VRect& area) override;
};

// Fills the extent with the face colour; with the bevel flag a sunken edge
// around it. Erases to white on 1-bit screens.
class TGrayBackgroundAdorner : public fw::TAdorner {
  ORB_FW_DECLARE_CLASS(TGrayBackgroundAdorner)
 public:
  TGrayBackgroundAdorner() : fw::TAdorner(kBlankAdornerId) {}
  void Draw(fw::TView* view, const fw::VRect& area) override;
  virtual void SetUpAdorner(bool freeIt);
  bool GetBevel() const { return bevel_; }
  void SetBevel(bool bevel) { bevel_ = bevel; }

 private:
  bool bevel_ = false;
};

// The gray background with a raised edge inside the extent.
class T3DGrayBackgroundAdorner : public TGrayBackgroundAdorner {
  ORB_FW_DECLARE_CLASS(T3DGrayBackgroundAdorner)
 public:
  void Draw(fw::TView* view, const fw::VRect& area) override;
  virtual void SetUp3DAdorner(bool freeIt) { SetUpAdorner(freeIt); }
};

// Etched lines along one side: shadow on the outside, highlight beside it.
class T3DLineTopAdorner : public fw::TAdorner {
  ORB_FW_DECLARE_CLASS(T3DLineTopAdorner)
 public:
  void Draw(fw::TView* view, const fw::VRect& area) override;
  virtual void SetUpAdorner(bool freeIt);
};

class T3DLineBottomAdorner : public fw::TAdorner {
  ORB_FW_DECLARE_CLASS(T3DLineBottomAdorner)
 public:
  void Draw(fw::TView* view, const fw::VRect& area) override;
  virtual void SetUpAdorner(bool freeIt);
};

class T3DLineLeftAdorner : public fw::TAdorner {
  ORB_FW_DECLARE_CLASS(T3DLineLeftAdorner)
 public:
  void Draw(fw::TView* view, const fw::VRect& area) override;
  virtual void SetUpAdorner(bool freeIt);
};

class T3DLineRightAdorner : public fw::TAdorner {
  ORB_FW_DECLARE_CLASS(T3DLineRightAdorner)
 public:
  void Draw(fw::TView* view, const fw::VRect& area) override;
  virtual void SetUpAdorner(bool freeIt);
};

// The sunken two-line frame of entry fields.
class T3DFrameAdorner : public fw::TAdorner {
  ORB_FW_DECLARE_CLASS(T3DFrameAdorner)
 public:
  void Draw(fw::TView* view, const fw::VRect& area) override;
  virtual void SetUpAdorner(bool freeIt);
};

// The sunken one-line frame: the outer ring of T3DFrameAdorner.
class T3DLightFrameAdorner : public T3DFrameAdorner {
  ORB_FW_DECLARE_CLASS(T3DLightFrameAdorner)
 public:
  void Draw(fw::TView* view, const fw::VRect& area) override;
};

// The dotted frame of the current target, inside the area being drawn.
class TWTargetFrameAdorner : public fw::TAdorner {
  ORB_FW_DECLARE_CLASS(TWTargetFrameAdorner)
 public:
  void Draw(fw::TView* view, const fw::VRect& area) override;
  void SetUpAdorner(bool freeIt);
};

// The body of a tab panel, open at the top.
class T3DTABFrameAdorner : public T3DFrameAdorner {
  ORB_FW_DECLARE_CLASS(T3DTABFrameAdorner)
 public:
  void Draw(fw::TView* view, const fw::VRect& area) override;
};

// A raised tab body, open at the top.
class T3DTABFrameAdorner2 : public fw::TAdorner {
  ORB_FW_DECLARE_CLASS(T3DTABFrameAdorner2)
 public:
  void Draw(fw::TView* view, const fw::VRect& area) override;
  virtual void SetUpAdorner(bool freeIt);
};

// A tab body with a sunken field inside it.
class T3DTABFrameAdorner3 : public fw::TAdorner {
  ORB_FW_DECLARE_CLASS(T3DTABFrameAdorner3)
 public:
  void Draw(fw::TView* view, const fw::VRect& area) override;
  virtual void SetUpAdorner(bool freeIt);
};
