// The align window (view 2990): a row of eight picture buttons for each
// direction, exactly one of them on in each row (the first leaves the
// direction unchanged, the others are the align and distribute operations
// 1 to 7), and 'Appl', which posts the document's undoable align command
// (670) for the current document's selection.
#pragma once

#include <array>
#include <cstdint>

#include "platform/framework/control.h"
#include "ui/look/windows.h"

inline constexpr std::int16_t kAlignWindowViewId = 2990;

class TAlignFloatWindow : public T3DFloatWindow {
  ORB_FW_DECLARE_CLASS(TAlignFloatWindow)
 public:
  TAlignFloatWindow() = default;
  TAlignFloatWindow(const TAlignFloatWindow&) = delete;
  ~TAlignFloatWindow() override;
  void DoPostCreate() override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  void PrepareMenus() override;
  void Close() override;

  // The operation a row asks for: k - 1 for the last button k in 2..8 that
  // is on, else 0.
  std::int16_t RowChoice(bool vertical) const;

  std::array<fw::TControl*, 8> vertical{};
  std::array<fw::TControl*, 8> horizontal{};
};

TAlignFloatWindow* GetAlignWindow();
// Brings the window to the front, or makes it from view 2990 and opens it.
TAlignFloatWindow* ShowAlignWindow();
