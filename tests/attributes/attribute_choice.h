// Choosing an attribute as the program does: a cell of the attribute menus
// hands its command to the front drawing's attribute entry, which posts the
// apply-attributes command that the drawing windows' command hooks make;
// the application then performs it on the drawing. Tests that check what an
// attribute choice does to a drawing go through here rather than building
// the command themselves.
#pragma once

#include <cstdint>
#include <memory>

#include "attributes/attributes_command.h"
#include "document/document_commands.h"
#include "document/main_document.h"
#include "platform/framework/application.h"
#include "platform/framework/event_handler.h"
#include "views/command_hooks_views.h"

namespace attrtest {

class AttributeChooser {
 public:
  // Uses the test's application when it has one, else runs one of its own.
  AttributeChooser() {
    if (!fw::GetApplication()) {
      own_ = std::make_unique<fw::TApplication>();
      own_->IApplication(kDrawingDataKind, kDrawingCreator);
    }
    InstallViewsCommandHooks();
  }
  ~AttributeChooser() {
    fw::SetCurrentTarget(previousTarget_);
    ReleaseViewsCommandHooks();
  }
  AttributeChooser(const AttributeChooser&) = delete;
  AttributeChooser& operator=(const AttributeChooser&) = delete;

  // Chooses the cell command `command` with `drawing` in front, as a
  // material cell does (its entry reads 28000 to 28003 as materials 1 to 4;
  // every other attribute command goes the same way from any cell). Answers
  // the apply-attributes command the drawing keeps as its last command, or
  // null when the choice changed nothing.
  TAttributesCommand* Choose(TMainDocument& drawing, std::int16_t command) {
    fw::SetCurrentTarget(&drawing);
    ApplyAttributeCommand(command);
    fw::TApplication* app = fw::GetApplication();
    while (app->QueuedCommandCount() > 0) app->PerformQueuedCommands();
    return dynamic_cast<TAttributesCommand*>(drawing.GetLastCommand());
  }

 private:
  std::unique_ptr<fw::TApplication> own_;
  fw::TEventHandler* previousTarget_ = fw::GetCurrentTarget();
};

}  // namespace attrtest
