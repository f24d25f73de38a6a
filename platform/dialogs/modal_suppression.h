// Modal suppression: the program hides its floating palettes and owned pop-ups
// while a modal dialog of the platform is up. The program installs its two
// routines here; every modal dialog of this layer (alerts, the open and save
// dialogs, the colour picker) runs inside a ModalSuppressionScope, which calls
// the begin routine on entry and the end routine on every way out, and keeps
// the floating layer inactive meanwhile.
#pragma once

#include <functional>

namespace tb {

void SetModalSuppressionHooks(std::function<void()> begin, std::function<void()> end);
// How many scopes are open now.
int ModalSuppressionDepth();

class ModalSuppressionScope {
 public:
  ModalSuppressionScope();
  ~ModalSuppressionScope();
  ModalSuppressionScope(const ModalSuppressionScope&) = delete;
  ModalSuppressionScope& operator=(const ModalSuppressionScope&) = delete;

 private:
  bool floatingWasEnabled_ = true;
};

}  // namespace tb
