// The drawing document's side of the layout's links: the layout of a
// TMainDocument reaches the document, its tool handler with the current tool
// and the current space's element lists through one of these. The document
// makes it with its parts, sets it into its layout and clears it again
// before the layout goes.
#pragma once

#include <cstdint>

#include "core/layout_links.h"

class TMainDocument;
class TLayerHandler;
class TTool;

class TDocumentLayOutLinks : public TLayOutLinks {
 public:
  explicit TDocumentLayOutLinks(TMainDocument& document) : document_(document) {}

  // ---- Tool handler and element lists ----
  bool HasToolHandler() const override;
  bool SnapToDrawingPoints(double point[2], double tolerance) override;
  bool SnapToElementLists(double point[2], double tolerance) override;
  bool CurrentToolSnapPoint(double point[2]) override;
  bool NearestPointOfCurrentTool(double point[2]) override;
  bool CurrentToolPoint(double point[2]) override;
  std::int16_t FeedToolClick(std::int16_t screenV, std::int16_t screenH) override;
  bool PageFrame(RealRect& frame) override;
  // The element's kind answers the pick; its hit geometry (kind 1 a
  // segment) goes back to the snapping chain.
  bool PickElement(tb::Handle element, LayOutPick& pick) override;

  // ---- Reference-point marks ----
  bool HasCurrentSpaceHandler() const override;
  bool VisibleWorldRect(RealRect& rect) const override;
  void ClearFeedback2D() override;

  // ---- Document ----
  std::uint32_t DocumentId() const override;
  void RunDocumentCommand(std::int32_t command) override;
  std::int16_t ViewKind() const override;
  LayOutDisplayState SpaceHandlerState() const override;
  void SetSpaceHandlerState(const LayOutDisplayState& state) override;
  void OtherListSwitches(std::uint8_t& shown, std::uint8_t& readOnly) const override;
  void SetOtherListSwitches(std::uint8_t shown, std::uint8_t readOnly) override;
  bool ActivateSpace(std::int16_t space) override;
  void SetCurrentSpaceHandler(std::int16_t space) override;
  void ClearPendingFit() override;
  void ResetDrawingMode() override;

  // The 3D display ones keep their defaults: the display's binding offers
  // only its making, binding and release, not its view point or settings.

 private:
  // The tool handler's current space (the document's when the handler has
  // none), or null.
  TLayerHandler* CurrentSpace() const;
  TTool* CurrentTool() const;

  TMainDocument& document_;
};
