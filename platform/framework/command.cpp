#include "platform/framework/command.h"

#include <vector>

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

// Frees a command with the commands it stands on; commits each that is done
// first when asked, the oldest first.
void TCommandHandler::ReleaseChain(TCommand* command, bool commit) {
  // A long polyline stands many steps on one another: no recursion.
  std::vector<TCommand*> chain;
  for (TCommand* c = command; c; c = c->under_) chain.push_back(c);
  for (TCommand* c : chain) c->under_ = nullptr;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    TCommand* c = *it;
    tb::ScopeExit freeAfter([c] { c->Free(); });
    if (commit && !c->undone_) c->OnCommitted();
  }
}

TCommandHandler::~TCommandHandler() {
  // Posted commands of this context must never run after it is gone.
  if (TApplication* app = GetApplication(); app && app != this) app->DiscardQueuedCommandsFor(this);
  // The context is being destroyed: its subclass parts, which the command
  // works on, are already gone, so the command is only freed. Closing a
  // document commits it beforehand, while the document is whole.
  if (lastCommand_) {
    TCommand* last = lastCommand_;
    lastCommand_ = nullptr;
    ReleaseChain(last, false);
  }
}

void TCommandHandler::PerformCommand(TCommand* command) {
  if (!command) return;
  if (!command->context_) command->context_ = this;
  if (command->context_ != this) {
    command->context_->PerformCommand(command);
    return;
  }
  const bool keepsLast = command->keepsLastUnlessUndoable_;
  const bool stands = command->standsOnLast_ && command->canUndo_;
  // What failed may have overwritten the undo data of the last command.
  tb::OnFailure freeOnFailure([this, command, keepsLast, stands] {
    if (stands && lastCommand_ == command) {
      lastCommand_ = nullptr;
      ReleaseChain(command, true);
      return;
    }
    command->Free();
    if (keepsLast) CommitLastCommand();
  });
  if (stands) {
    // The last command goes underneath and the step is the last one while
    // it runs, so that an edit meanwhile marks it spent. An undone last
    // command is dropped, as a new command drops it; what it stood on stays.
    TCommand* under = lastCommand_;
    if (under && under->undone_) {
      TCommand* below = under->under_;
      under->under_ = nullptr;
      under->Free();
      under = below;
    }
    command->under_ = under;
    lastCommand_ = command;
  } else if (!keepsLast && (command->canUndo_ || command->causesChange_)) {
    CommitLastCommand();
  }
  command->PerformAction();
  command->undone_ = false;
  if (command->causesChange_) CommandChangedContext(command, CommandPhase::kDone);
  freeOnFailure.Disarm();
  if (stands) {
    if (command->canUndo_ && !command->standsOnLast_) {
      // The step turned into an edit of its own while it ran (a click that
      // opened a text for editing): what it stood on is final, and the step
      // is an ordinary last command.
      TCommand* under = command->under_;
      command->under_ = nullptr;
      if (under) ReleaseChain(under, true);
      return;
    }
    if (command->canUndo_) return;
    // A step that ended not undoable (an edit overwrote the undo data
    // meanwhile) makes what it stood on final.
    lastCommand_ = nullptr;
    ReleaseChain(command, true);
    return;
  }
  if (keepsLast && command->canUndo_) {
    CommitLastCommand();
  } else if (keepsLast) {
    WithdrawStandingSteps();
    if (LastCommandSpent()) CommitLastCommand();
  }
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
  // A step taken back that cannot be done again took the action's last
  // point: the steps it stood on are spent with it, and the command under
  // them comes back to Undo. With none, the step stays, not undoable.
  if (last->standsOnLast_ && !last->canUndo_ && lastCommand_ == last) {
    TCommand* below = last->under_;
    while (below && below->standsOnLast_) below = below->under_;
    if (below) {
      TCommand* step = last;
      while (step != below) {
        TCommand* next = step->under_;
        step->under_ = nullptr;
        step->Free();
        step = next;
      }
      lastCommand_ = below;
    }
  }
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
  ReleaseChain(last, true);
}

void TCommandHandler::WithdrawStandingSteps() {
  bool spent = false;
  while (lastCommand_ && lastCommand_->standsOnLast_) {
    TCommand* step = lastCommand_;
    spent = spent || (!step->undone_ && !step->canUndo_);
    lastCommand_ = step->under_;
    step->under_ = nullptr;
    step->Free();
  }
  if (spent && lastCommand_ && !lastCommand_->undone_) lastCommand_->canUndo_ = false;
}

bool TCommandHandler::LastCommandSpent() const {
  return lastCommand_ && !lastCommand_->undone_ && !lastCommand_->canUndo_;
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
