#include "platform/framework/command.h"

#include "platform/framework/application.h"
#include "platform/framework/menu_command_state.h"

namespace fw {

ORB_FW_DEFINE_CLASS(TCommand, TObject)
ORB_FW_DEFINE_CLASS(TCommandHandler, TEventHandler)

void TCommand::Configure(CommandNumber number, TCommandHandler* context, bool canUndo,
                         bool causesChange, TObject* objectToNotify) {
  number_ = number;
  context_ = context;
  canUndo_ = canUndo;
  causesChange_ = causesChange;
  objectToNotify_ = objectToNotify;
}

void TCommand::PerformAction() {}
void TCommand::UndoAction() {}
void TCommand::RedoAction() { PerformAction(); }
void TCommand::OnCommitted() {}
bool TCommand::ReadyToRun() { return true; }

TCommandHandler::~TCommandHandler() {
  // Posted commands of this context must never run after it is gone.
  if (TApplication* app = GetApplication(); app && app != this) app->DiscardQueuedCommandsFor(this);
  // The context is being destroyed: its subclass parts, which the command
  // works on, are already gone, so the command is only freed. Closing a
  // document commits it beforehand, while the document is whole.
  if (lastCommand_) {
    TCommand* last = lastCommand_;
    lastCommand_ = nullptr;
    last->Free();
  }
}

void TCommandHandler::PerformCommand(TCommand* command) {
  if (!command) return;
  if (!command->context_) command->context_ = this;
  if (command->context_ != this) {
    command->context_->PerformCommand(command);
    return;
  }
  tb::OnFailure freeOnFailure([command] { command->Free(); });
  if (command->canUndo_ || command->causesChange_) CommitLastCommand();
  command->PerformAction();
  command->undone_ = false;
  if (command->causesChange_) CommandChangedContext(command, CommandPhase::kDone);
  freeOnFailure.Disarm();
  if (command->canUndo_) {
    lastCommand_ = command;
  } else {
    tb::ScopeExit freeAfter([command] { command->Free(); });
    command->OnCommitted();
  }
}

void TCommandHandler::UndoLastCommand() {
  TCommand* last = lastCommand_;
  if (!last || last->undone_) return;
  last->UndoAction();
  last->undone_ = true;
  if (last->causesChange_) CommandChangedContext(last, CommandPhase::kUndone);
}

void TCommandHandler::RedoLastCommand() {
  TCommand* last = lastCommand_;
  if (!last || !last->undone_) return;
  last->RedoAction();
  last->undone_ = false;
  if (last->causesChange_) CommandChangedContext(last, CommandPhase::kRedone);
}

void TCommandHandler::CommitLastCommand() {
  TCommand* last = lastCommand_;
  if (!last) return;
  lastCommand_ = nullptr;
  tb::ScopeExit freeAfter([last] { last->Free(); });
  if (!last->undone_) last->OnCommitted();
}

void TCommandHandler::CommandChangedContext(TCommand*, CommandPhase) {}

void TCommandHandler::RunMenuCommand(CommandNumber command) {
  if (command == cUndo && lastCommand_) {
    if (lastCommand_->undone_) {
      if (lastCommand_->canUndo_) RedoLastCommand();
    } else {
      UndoLastCommand();
    }
    return;
  }
  TEventHandler::RunMenuCommand(command);
}

void TCommandHandler::PrepareMenus() {
  TEventHandler::PrepareMenus();
  // An undone command that cannot be done again (its undo said so) offers
  // no Redo.
  if (lastCommand_ && !(lastCommand_->undone_ && !lastCommand_->canUndo_)) {
    Enable(cUndo, true);
    SetUndoItemTextFor(!lastCommand_->undone_, lastCommand_->number_);
  }
}

}  // namespace fw
