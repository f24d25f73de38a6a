// The undoable command a finished tool posts: when performed it builds the
// element from the points it took over and adds it to the drawing space.
#pragma once

#include <cstdint>

#include "document/element_kind.h"
#include "platform/framework/command.h"

class TToolActionCommand : public fw::TCommand {
  ORB_FW_DECLARE_CLASS(TToolActionCommand)
 public:
  TToolActionCommand();
  TToolActionCommand(const TToolActionCommand&) = delete;
  TToolActionCommand& operator=(const TToolActionCommand&) = delete;
  // Frees the point buffer; the element belongs to its list.
  ~TToolActionCommand() override;

  void PerformAction() override;
  void UndoAction() override;
  void RedoAction() override;

  std::int16_t kind = -1;
  std::int16_t pointCount = 0;
  tb::Handle points;  // owned: 16-byte world points
  TLayerHandler* layerHandler = nullptr;
  TToolHandler* toolHandler = nullptr;
  double pressPoint[2] = {0, 0};
  std::int16_t selectMode = 0;
  std::uint8_t redoable = 1;

 protected:
  // Builds with the tool of the stored kind; answers the element or none.
  tb::Handle BuildAndAdd();
};

// The selection tool's variant: performing it runs the selection.
class TSelectionToolActionCommand : public TToolActionCommand {
  ORB_FW_DECLARE_CLASS(TSelectionToolActionCommand)
 public:
  TSelectionToolActionCommand() = default;
  void PerformAction() override;
};
