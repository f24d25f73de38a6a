// TMonitorStaticText: a static text of the coordinate monitor and the
// palettes that runs a menu command when it is clicked. Its command number
// (0: none) is the last field of its template, after the static text's
// fields. A click posts a TMonitorStaticTextCommand, which runs the command
// through the current document's menu-command entry; drawing it refreshes
// the monitor field its command names (command − 25197) with the last mouse
// position. The alternative state in which it does not refresh the monitor
// is the dimmed state.
#pragma once

#include <cstdint>

#include "platform/framework/command.h"
#include "ui/look/controls.h"

// The first monitor command: command c refreshes monitor field c − 25197.
inline constexpr std::int32_t kMonitorFieldCommandBase = 25197;

class TMonitorStaticTextCommand : public fw::TCommand {
  ORB_FW_DECLARE_CLASS(TMonitorStaticTextCommand)
 public:
  // Runs the command number through the context's menu-command entry.
  void PerformAction() override;
};

class TMonitorStaticText : public T3DStaticText {
  ORB_FW_DECLARE_CLASS(TMonitorStaticText)
 public:
  std::int32_t monitorCommand = 0;  // 0: a click runs nothing

  // Posts the command (not undoable, no change to the document) when a
  // document is current and the text has a command number.
  bool DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) override;
  void Draw(const fw::VRect& area) override;
  // A change to dimmed with redraw puts the grey background behind the text.
  void DimState(bool state, bool redraw) override;
  void ReadFields(fw::TemplateReader& reader) override;
  virtual bool InAlternativeState() const { return IsDimmed(); }
};
