// The drawing-state guard and the per-device drawing loop of the 3D-look
// controls.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/framework/control_look.h"
#include "platform/quickdraw/devices.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/qd_types.h"

namespace fw {
class TView;
}

// The drawing state of the current port that a drawing routine may change:
// colours, pen and text style.
struct DrawStateRecord {
  tb::RGBColor foreColour;
  tb::RGBColor backColour;
  tb::PenState pen{};
  std::int16_t textFont = 0;
  tb::Style textFace = 0;
  std::uint8_t filler = 0;
  std::int16_t textSize = 0;
  tb::RGBColor textColour;

  // Records the state on entry, then resets the port to the normal state.
  void Save();
  // Puts the recorded state back (font, face and size only where they differ).
  void Restore() const;
};

// Black on white, pen 1 by 1 in copy mode with the solid black pattern.
void ResetDrawingToNormal();

// Saves the drawing state for one drawing block and restores it on every
// exit of the block.
class SaveDrawState {
 public:
  SaveDrawState() { record_.Save(); }
  ~SaveDrawState() { record_.Restore(); }
  SaveDrawState(const SaveDrawState&) = delete;
  SaveDrawState& operator=(const SaveDrawState&) = delete;

 private:
  DrawStateRecord record_;
};

// Text drawn for a device of `depth` bits per pixel: unsmoothed below 4 bits,
// as such a device shows it; the smoothing in force before is back at the
// end of the block.
class TextSmoothingForDepth {
 public:
  explicit TextSmoothingForDepth(std::int16_t depth);
  ~TextSmoothingForDepth();
  TextSmoothingForDepth(const TextSmoothingForDepth&) = delete;
  TextSmoothingForDepth& operator=(const TextSmoothingForDepth&) = delete;

 private:
  bool smoothing_ = true;
  std::int16_t minSize_ = 0;
  bool changed_ = false;
};

// The device loop of the framework's controls: the same guard and loop as
// the program's own controls, so that they too draw the black-and-white look
// on a screen of few colours. Installed before the program starts (and again
// by the 3D-look unit's set-up).
void DrawFrameworkControlPerDevice(const tb::Rect& r, const fw::look::DevicePass& pass);

// Makes every pixel of `r` (in the current port) black or white, the one
// nearer in brightness, as a 1-bit device shows a picture or an icon drawn
// in colour.
void MapToBlackAndWhite(const tb::Rect& r);

// Walks the screen devices a rectangle of the current port covers:
//   CDrawPerDevice loop(r); std::int16_t depth;
//   while (loop.NextDevice(depth)) { depth >= 4 ? colour look : black and white }
// Each pass has the port's clip cut to that device and to the visible region;
// a pass below 4 bits per pixel draws its text unsmoothed, as the device
// shows it. The focus, the clip and the text smoothing in force before are
// back when the loop object ends.
class CDrawPerDevice {
 public:
  explicit CDrawPerDevice(const tb::Rect& localRect);
  virtual ~CDrawPerDevice();
  CDrawPerDevice(const CDrawPerDevice&) = delete;
  CDrawPerDevice& operator=(const CDrawPerDevice&) = delete;

  bool NextDevice(std::int16_t& depth);

  // Replaces the answer of the colour-drawing query (tests of the one-pass
  // black-and-white loop); answers the previous answer.
  static bool SetColorDrawingAvailable(bool available);

  // The depth that drawing is for now: that of the innermost pass in
  // progress; outside every loop (drawing that pops up on the screen, such
  // as a menu), the main screen's, 1 without colour drawing.
  static std::int16_t CurrentDepth();

 private:
  bool NextPass(std::int16_t& depth);

  tb::Rect globalRect_;
  tb::GDHandle device_ = nullptr;
  tb::RgnHandle savedClip_;  // the port's clip on entry
  // The saved focus.
  fw::TView* focusedView_ = nullptr;
  tb::CGrafPort* port_ = nullptr;
  tb::Point origin_;
  bool onePassDone_ = false;
  // The text smoothing of the pass in progress.
  std::optional<TextSmoothingForDepth> smoothing_;
  // The loop this one runs inside, and the depth of its pass.
  CDrawPerDevice* outer_ = nullptr;
  std::int16_t passDepth_ = 0;
};
