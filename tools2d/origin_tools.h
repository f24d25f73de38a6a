// The one-click tools that move a reference frame instead of drawing:
// TSetOriginTool (kind 32) makes the clicked point the user origin and keeps
// it in origin memory 2; TSetPPageTool (kind 76) centres the printed page on
// the clicked point, keeping its size. Neither builds an element: their
// BuildResult does the work and answers none.
#pragma once

#include "document/element_kind.h"

class TSetOriginTool : public TTool {
  ORB_FW_DECLARE_CLASS(TSetOriginTool)

 public:
  void InitDefaults() override;
  // With no point clicked: the pick cross at the mouse.
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  tb::Handle BuildResult() override;
};

class TSetPPageTool : public TSetOriginTool {
  ORB_FW_DECLARE_CLASS(TSetPPageTool)

 public:
  // With no point clicked: the page rectangle centred on the mouse, framed
  // in XOR.
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  tb::Handle BuildResult() override;
};

// The origin memory the origin tool writes and makes current.
inline constexpr std::int16_t kClickedOriginMemory = 2;

// The page rectangle moved so that its centre lies on the point.
RealRect PageCentredOn(const RealRect& page, const double point[2]);
// Draws the page marker: the rectangle framed in XOR, through the layer
// handler's page frame when page breaks are shown.
void DrawPointMarker(TLayerHandler* handler, const RealRect& page, bool exclusiveOr);
