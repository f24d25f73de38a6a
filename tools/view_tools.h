// The view tools: the centre tool (kind 8), the zoom-rectangle tool (kind
// 38) and the hand tool (kind 91). They change what the drawing view shows
// and make no element. All three are transient (completion code 6):
// choosing one while a drawing tool collects points suspends that tool with
// its points, and the handler resumes it once the view tool has done its
// work. They collect points with the base protocol, without snapping, and do
// their work in BuildResult, which the posted action command runs; it
// answers no element, so nothing is added and no undo step remains.
//
// The zoom changes go through TLayOut::LayOutSetZoomScale only, which keeps
// the zoom in force until then as the previous zoom: the centre tool goes
// back to that one, so two uses alternate between the two last zooms.
#pragma once

#include <cstdint>

#include "document/element_kind.h"
#include "platform/quickdraw/qd_types.h"

// The centre tool: one click zooms back to the previous zoom and centres the
// view on the click. While the mouse moves it frames the part of the drawing
// that the view will show.
class TScrCenterTool : public TTool {
  ORB_FW_DECLARE_CLASS(TScrCenterTool)
 public:
  // The frame the feedback drew last (view pixels); the erase frames it
  // again. The zoom-rectangle tool does not use it.
  tb::Rect lastFrame{0, 0, 0, 0};

  void InitDefaults() override;
  // Zooming or centring in the middle of a vertex edit leaves vertex mode
  // and its selection as they are.
  bool CanStart(tb::Point viewPoint) override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  tb::Handle BuildResult() override;
};

// The zoom-rectangle tool: two clicks span a rectangle that then fills the
// view (with Shift held, the whole view shrinks into it instead).
class TNewRectZoom : public TScrCenterTool {
  ORB_FW_DECLARE_CLASS(TNewRectZoom)
 public:
  void InitDefaults() override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  tb::Handle BuildResult() override;
};

// The hand tool: a drag scrolls the view so that the drawing follows the
// mouse, stopping at the scroll limits. It draws no feedback.
class THandPan : public TTool {
  ORB_FW_DECLARE_CLASS(THandPan)
 public:
  void InitDefaults() override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  tb::Handle BuildResult() override;
};

// The half size (v, h) of the centre tool's frame: the view's size in
// pixels at the previous zoom seen at the current one, halved, each
// truncated toward zero and kept within ±32767. Zooms that are not positive
// numbers give an empty frame.
tb::Point CentreFrameHalfSize(tb::Point viewSize, double previousZoom, double zoom);
