// The grid settings dialog (view 2008): a pop-up 'Popu' chooses one of the
// five grid presets of the front document's layout, two length fields
// 'ETh ' and 'ETv ' edit its spacings, and the pop-up's item texts follow
// the values as they are typed.
#pragma once

#include <cstdint>

#include "document/document_commands.h"
#include "ui/dialogs/entry_fields.h"
#include "ui/dialogs/my_dial_view.h"

class TLayOut;
namespace fw {
class TPopup;
}

class TMyGridView : public TMyDialView, public GridSettingsView {
  ORB_FW_DECLARE_CLASS(TMyGridView)
 public:
  // Set-up: the front document's layout, its current preset and presets,
  // the pop-up's items and the fields' link to this view.
  void DoPostCreate() override;
  // Activating shows the current preset; deactivating reads it back.
  void ChangeActivation(bool entering) override;
  // 'Popu' changes the preset shown; 'Entr' reads, shows and renames it.
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;

  // The presets and the current preset copied from the layout.
  void LoadGridPresets();
  // Reads the fields and stores every preset with positive spacings in the
  // layout, the chosen one last so that it is current.
  void ApplyGridSettings() override;
  // 'ETh ' shows the second and 'ETv ' the first spacing of preset n.
  void ShowPreset(std::int16_t n);
  // The fields into the current preset; a field that holds no length keeps
  // the preset's value.
  void ReadPreset();
  // Reads the preset and gives its pop-up item the point text of its
  // spacings when that differs.
  void RefreshPresetName();

  TLayOut* layout = nullptr;
  fw::TPopup* presetPopup = nullptr;
  std::int16_t currentPreset = 1;
  double presets[5][2] = {};
};

// A length field that tells its grid view when its text changes.
class TGridDialVEditT : public TUUEditText {
  ORB_FW_DECLARE_CLASS(TGridDialVEditT)
 public:
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  TMyGridView* gridView = nullptr;
};
