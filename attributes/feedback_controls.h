// The pen, fill and text feedback controls of the attribute bar: what the
// next element will look like, from the current drawing's tool handler.
// The pen feedback strokes a line across its box in the current pen colour
// and line weight (solid, without heads); the fill feedback fills its box
// with the current fill pattern or hatch in the fill colour (fill values 0
// and 255 leave it empty); the text feedback shows the text colour. A
// colour equal to the drawing background is drawn in a contrasting colour.
// They redraw only when the values they compare changed since they drew.
#pragma once

#include "core/pen_record.h"
#include "platform/quickdraw/qd_types.h"
#include "ui/feedback_views.h"

class TPenFeedBackControl : public TFeedBackControl {
  ORB_FW_DECLARE_CLASS(TPenFeedBackControl)
 public:
  void PaintContent(const tb::Rect& extent) override;
  // Heads are not compared: they are never drawn.
  void UpdateFromDocument() override;

  tb::RGBColor penColour{};
  PenRecord pen{0, 0, 0, 0, 0};
};

class TFillFeedBackControl : public TFeedBackControl {
  ORB_FW_DECLARE_CLASS(TFillFeedBackControl)
 public:
  void PaintContent(const tb::Rect& extent) override;
  void UpdateFromDocument() override;

  tb::RGBColor fillColour{};
  std::int16_t fillIndex = 0;
};

class TTextFeedBackControl : public TFeedBackControl {
  ORB_FW_DECLARE_CLASS(TTextFeedBackControl)
 public:
  void PaintContent(const tb::Rect& extent) override;
  void UpdateFromDocument() override;

  tb::RGBColor textColour{};
};

// Stores the text colour when it differs from the control's (redrawing
// when asked); an equal colour changes nothing.
void FeedbackControlSetColour(TTextFeedBackControl* control, const tb::RGBColor& colour,
                              bool redraw);

// The colour as drawn over the drawing background: a colour equal to the
// background is replaced by one that shows on it.
tb::RGBColor ContrastedColour(tb::RGBColor colour);

void InitFeedBackControlClasses();
