// The edits of the selected external-reference elements of the current
// drawing space, run by the element-edit command (commands 18704 to 18709):
// update from the sources, detach subscribers, delete, rescale, point at
// another source file, bind. Each records the elements it changes in one
// batch of the space's undo file (so one Undo takes the edit back), asks
// before it removes anything, redraws what changed and, when something
// changed, marks the document changed and the subscriber list for refresh.
//
// The reference kinds answer for their elements through the TTool
// operations of external references (find and reload the source, its kind,
// path and scale).
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/memory/memory.h"

class TVrelCommand;

inline constexpr std::int16_t kUpdateXRefsCommand = 18704;
inline constexpr std::int16_t kDetachSubscribersCommand = 18705;
inline constexpr std::int16_t kDeleteXRefsCommand = 18706;
inline constexpr std::int16_t kXRefScaleCommand = 18707;
inline constexpr std::int16_t kReplaceXRefSourceCommand = 18708;
inline constexpr std::int16_t kBindXRefsCommand = 18709;
inline constexpr std::int16_t kXRefScaleView = 1044;
inline constexpr std::int16_t kXRefSourceMismatchMessage = 138;  // of 'STR#' 162
inline constexpr std::int16_t kDeleteXRefQuestion = 139;
inline constexpr std::int16_t kDetachSubscriberQuestion = 140;
inline constexpr std::int16_t kOlderSourceRefusedMessage = 157;
inline constexpr double kSmallestXRefScale = 1e-7;
// The scale dialog's refusal of a percentage of 0 or less (of 'STR#' 162).
inline constexpr std::int16_t kXRefPercentRefused = 243;

// What the scale dialog (view 1044) answers.
struct XRefScaleChoice {
  // Shown: the scale and source scale of the one selected reference (or of
  // the first), its text switch.
  double scale = 1.0;
  double sourceScale = 1.0;
  bool textSwitch = false;
  // Chosen: 1 architectural list item, 2 engineering list item, 3 typed
  // scale, 4 factor in percent; the list items give their scale value.
  std::int16_t source = 3;
  double listScale = 1.0;
  double typedScale = 1.0;
  double factorPercent = 100.0;
};
// Runs the dialog over the choice; true when confirmed. Installed by the
// dialog's unit.
using XRefScaleDialogRunner = bool (*)(XRefScaleChoice& choice);
XRefScaleDialogRunner SetXRefScaleDialogRunner(XRefScaleDialogRunner runner);
// Runs the installed dialog over the choice; false without one or when
// cancelled.
bool RunXRefScaleChoice(XRefScaleChoice& choice);
// The file dialog of command 15200: true with the chosen file.
using XRefSourceChooser = bool (*)(std::filesystem::path* chosen);
XRefSourceChooser SetXRefSourceChooser(XRefSourceChooser chooser);
// Asks for a source file through the installed file dialog; false when none
// is installed or nothing was chosen.
bool ChooseXRefSourcePath(std::filesystem::path* chosen);

// The scale a confirmed choice gives (never below kSmallestXRefScale).
double ChosenXRefScale(const XRefScaleChoice& choice);

void UpdateSelectedXRefSources(TVrelCommand& command);
void DetachSelectedSubscribers(TVrelCommand& command);
void DeleteSelectedXRefs(TVrelCommand& command);
void XRefScaleDialog(TVrelCommand& command);
void ReplaceXRefSource(TVrelCommand& command);
// Binds each selected reference, after asking, into the copy of its source
// it carries: the copy takes the reference's place in its list. One undo
// step.
void BindSelectedXRefs(TVrelCommand& command);
// Gives up a reference for the members it carries, in the handle. Installed
// by the external-reference kinds; without it nothing is bound.
using XRefBinder = void (*)(tb::Handle* element);
XRefBinder SetXRefBinder(XRefBinder binder);
// Runs the edit of command 18704 to 18709.
void RunXRefEdit(TVrelCommand& command, std::int32_t number);
