// The preferences dialog (command 3700): a modal window of two pages,
// General (view 2983) and Tool (view 2982), switched by the buttons 'Gene'
// and 'Tool', over a working copy of the preferences record. A page switch
// reads the shown page's items first, so nothing typed is lost; OK copies
// the working copy over the global record and refreshes what the changed
// colours and scale display touch; Cancel changes nothing. The dialog opens
// on the page shown last.
#pragma once

#include <cstdint>

#include "core/preferences.h"
#include "ui/look/windows.h"

class TVRelApp;

inline constexpr std::int16_t kPreferencesWindowView = 2980;
inline constexpr std::int16_t kToolPageView = 2982;
inline constexpr std::int16_t kGeneralPageView = 2983;
inline constexpr std::int16_t kOptionKeyNames = 319;

class TPreferencesWindow : public T3DWindow {
  ORB_FW_DECLARE_CLASS(TPreferencesWindow)
 public:
  TPreferencesWindow();
  TPreferencesWindow(const TPreferencesWindow&) = delete;
  ~TPreferencesWindow() override;

  virtual void SetRecord(const PreferencesRecord& source);
  // Reads the shown page into the working copy, then copies it out.
  virtual void GetRecord(PreferencesRecord* out);
  // Page 1 General, 2 Tool; any other does nothing.
  virtual void ShowPage(std::int32_t newPage);
  virtual void ReadPageItems();
  virtual void FillPageItems();
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  void Activate(bool entering) override;

  std::int32_t page = 1;
  fw::TView* pageView = nullptr;
  PreferencesRecord record{};
};

// The page the dialog showed last (1 at first).
std::int32_t& LastPreferencesPage();

// What the dialog's OK changed and refreshed.
struct PreferencesOutcome {
  bool accepted = false;
  bool coloursChanged = false;
  bool scaleOptionChanged = false;
  std::int32_t drawingWindowsRedrawn = 0;
  std::int32_t scaleMenusRebuilt = 0;
};
// Runs the dialog for the application.
PreferencesOutcome PreferencesDialog(TVRelApp& app);
