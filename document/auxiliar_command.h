// The auxiliary command: runs a command number on a drawing document after
// the present event. Number 749 finishes the document's current tool; any
// other number goes through the document's menu-command operation. It is
// never undoable and never marks the document changed.
#pragma once

#include <cstdint>

#include "platform/framework/command.h"

class TMainDocument;

class TAuxiliarCommand : public fw::TCommand {
  ORB_FW_DECLARE_CLASS(TAuxiliarCommand)
 public:
  TAuxiliarCommand() = default;
  using fw::TCommand::Configure;
  // The command number and the target document (the command's context);
  // not undoable, causing no change.
  void Configure(std::int16_t command, TMainDocument* target);
  void PerformAction() override;
};
