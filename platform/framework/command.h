// Commands and undo. A TCommand is one user action with a command number and
// a context (the command handler whose undo it joins: a document, a view or
// the application). Performing an undoable command commits the context's
// previous one; the last command stays for Undo and Redo until the next one.
#pragma once

#include <cstdint>
#include <string>

#include "platform/framework/event_handler.h"

namespace fw {

class TCommandHandler;

// The framework's standard command numbers.
inline constexpr CommandNumber cAboutApp = 1;
inline constexpr CommandNumber cNew = 10;
inline constexpr CommandNumber cOpen = 20;
inline constexpr CommandNumber cSave = 30;
inline constexpr CommandNumber cClose = 31;
inline constexpr CommandNumber cSaveAs = 32;
inline constexpr CommandNumber cSaveCopy = 33;
inline constexpr CommandNumber cRevert = 34;
inline constexpr CommandNumber cQuit = 36;
inline constexpr CommandNumber cUndo = 101;
inline constexpr CommandNumber cCut = 103;
inline constexpr CommandNumber cCopy = 104;
inline constexpr CommandNumber cPaste = 105;
inline constexpr CommandNumber cClear = 106;
inline constexpr CommandNumber cSelectAll = 110;
inline constexpr CommandNumber cPageSetup = 176;
inline constexpr CommandNumber cPrint = 177;
inline constexpr CommandNumber cPrintOne = 178;

class TCommand : public TObject {
  ORB_FW_DECLARE_CLASS(TCommand)
 public:
  TCommand() = default;
  TCommand(const TCommand&) = default;

  // Sets the number, the context, whether the command can be undone, whether
  // it changes its document, and the object told of its changes (may be null).
  void Configure(CommandNumber number, TCommandHandler* context, bool canUndo, bool causesChange,
                 TObject* objectToNotify);

  CommandNumber GetCommandNumber() const { return number_; }
  void SetCommandNumber(CommandNumber number) { number_ = number; }
  TCommandHandler* GetContext() const { return context_; }
  void SetContext(TCommandHandler* context) { context_ = context; }
  TObject* GetObjectToNotify() const { return objectToNotify_; }
  bool CanUndo() const { return canUndo_; }
  void SetCanUndo(bool canUndo) { canUndo_ = canUndo; }
  bool CausesChange() const { return causesChange_; }
  void SetCausesChange(bool causesChange) { causesChange_ = causesChange; }
  bool ChangesClipboard() const { return changesClipboard_; }
  void SetChangesClipboard(bool changes) { changesClipboard_ = changes; }
  // True after the command was undone (and before it is redone).
  bool IsUndone() const { return undone_; }
  // A command that may turn out to change nothing (an action whose dialog is
  // cancelled, a zoom): the context's last command is committed only when
  // this one ends undoable, so that doing nothing keeps the last edit's Undo.
  bool KeepsLastUnlessUndoable() const { return keepsLastUnlessUndoable_; }
  void SetKeepsLastUnlessUndoable(bool keeps) { keepsLastUnlessUndoable_ = keeps; }
  // A step of an action in progress (a point clicked for a tool): it stands
  // on the context's last command instead of committing it. The last
  // command stays underneath: it is committed with the step, or comes back
  // when the action ends having changed nothing.
  bool StandsOnLast() const { return standsOnLast_; }
  void SetStandsOnLast(bool stands) { standsOnLast_ = stands; }

  // The command's work. Redo does the work again by default.
  virtual void PerformAction();
  virtual void UndoAction();
  virtual void RedoAction();
  // The command will never be undone again: make its work final.
  virtual void OnCommitted();
  // A posted command runs only when ready; otherwise it waits in the queue.
  virtual bool ReadyToRun();

 private:
  friend class TCommandHandler;
  CommandNumber number_ = cNoCommand;
  TCommandHandler* context_ = nullptr;
  TObject* objectToNotify_ = nullptr;
  bool canUndo_ = true;
  bool causesChange_ = true;
  bool changesClipboard_ = false;
  bool undone_ = false;
  bool keepsLastUnlessUndoable_ = false;
  bool standsOnLast_ = false;
  TCommand* under_ = nullptr;  // the command a standing step stands on
};

// What happened to a command that changes its document.
enum class CommandPhase : std::int16_t { kDone = 1, kUndone = 2, kRedone = 3 };

// A handler that is the context of commands and keeps the last one for Undo.
class TCommandHandler : public TEventHandler {
  ORB_FW_DECLARE_CLASS(TCommandHandler)
 public:
  TCommandHandler() = default;
  // A copy has no last command.
  TCommandHandler(const TCommandHandler& other) : TEventHandler(other) {}
  ~TCommandHandler() override;

  // Runs the command now in its context (this handler when it names none).
  // An undoable or changing command commits the last one first; a standing
  // step keeps it underneath; one that keeps the last unless undoable
  // commits it afterwards when it ends undoable, and otherwise withdraws
  // the standing steps, so that the command under them is the last again. A
  // failure frees the command and is passed on.
  void PerformCommand(TCommand* command);

  TCommand* GetLastCommand() const { return lastCommand_; }
  void UndoLastCommand();
  void RedoLastCommand();
  // Commits and frees the last command: it can no longer be undone.
  void CommitLastCommand();
  // The same, for handlers that give up their undo state (an editor leaving
  // the target role); the last command is made final, never lost.
  void DiscardLastCommand() { CommitLastCommand(); }

  // Undo (cUndo) undoes or redoes the last command.
  void RunMenuCommand(CommandNumber command) override;
  // Enables Undo and sets its text when there is a last command.
  void PrepareMenus() override;

 protected:
  // A command that changes the document was done, undone or redone.
  virtual void CommandChangedContext(TCommand* command, CommandPhase phase);

 private:
  // The last command is done but its undo data is gone (another edit
  // overwrote it).
  bool LastCommandSpent() const;
  // Takes the standing steps off the last command and frees them; the
  // command they stood on is the last again (spent when one of them was).
  void WithdrawStandingSteps();
  static void ReleaseChain(TCommand* command, bool commit);

  TCommand* lastCommand_ = nullptr;
};

// Sets the Undo item's text for an undo (true) or a redo of the command;
// the application's SetUndoItemText when there is an application.
void SetUndoItemTextFor(bool undo, CommandNumber command);
// The framework's text for the Undo item: "Undo" or "Redo" and the text of
// the command's menu item without its ellipsis.
std::string StandardUndoItemText(bool undo, CommandNumber command);

}  // namespace fw
