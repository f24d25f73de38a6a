// The questions the framework asks the user: save changes before closing,
// which file to save to, which files to open. The dialogs provide the real
// ones; until they are installed, and whenever the application runs without
// a user, the answers are the ones that keep everything as it is (cancel).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/framework/event_handler.h"

namespace fw {

class TDocument;

enum class SaveChangesAnswer : std::int16_t { kSave = 1, kCancel = 2, kDontSave = 3 };

class UserInteraction {
 public:
  virtual ~UserInteraction() = default;
  // Asked before a document with unsaved changes is closed (or the program
  // quits).
  virtual SaveChangesAnswer AskSaveChanges(TDocument& document, bool quitting) = 0;
  // The file to save to for Save As or Save a Copy; false when cancelled.
  virtual bool ChooseSaveFile(TDocument& document, CommandNumber command,
                              const std::string& defaultName, std::filesystem::path* chosen) = 0;
  // The files to open for an open command; false when cancelled.
  virtual bool ChooseFilesToOpen(CommandNumber command,
                                 std::vector<std::filesystem::path>* chosen) = 0;
};

// Answers every question with cancel.
class NoUserInteraction : public UserInteraction {
 public:
  SaveChangesAnswer AskSaveChanges(TDocument&, bool) override { return SaveChangesAnswer::kCancel; }
  bool ChooseSaveFile(TDocument&, CommandNumber, const std::string&,
                      std::filesystem::path*) override {
    return false;
  }
  bool ChooseFilesToOpen(CommandNumber, std::vector<std::filesystem::path>*) override {
    return false;
  }
};

// The interaction in use; installs another (null restores NoUserInteraction).
UserInteraction& GetUserInteraction();
UserInteraction* SetUserInteraction(UserInteraction* interaction);

// Raises the user's cancel (error 0 with the cancel message), which the
// outermost handler never reports.
[[noreturn]] void FailCancelled();

}  // namespace fw
