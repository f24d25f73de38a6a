// The hatch editor (view 2872): one hatch family at a time in the fields of
// 'VW02' ('Case' chooses the family, then lines per group, the three
// lengths, the angle, the line type and the weight), and the whole hatch in
// the live preview THatchView ('HatV'), which fills its extent through the
// current drawing's own drawing context at the layout's reference scale.
// The dialog edits a working copy; the table stores it only on OK.
//
// 'LiWe' shows weight w as item w + 3; reading item 4 or above gives
// item - 3, items 1 to 3 give weight 1. 'LiTy' shows line type t as item t
// (values below 1 as item 1).
#pragma once

#include <cstdint>

#include "attributes/attribute_records.h"
#include "platform/framework/view.h"
#include "ui/look/windows.h"

class TLayOut;

inline constexpr std::int16_t kHatchDialogView = 2872;

// Weight index to 'LiWe' item and back.
std::int16_t WeightToItem(std::int16_t weight);
std::int16_t ItemToWeight(std::int16_t item);

class THatchView : public fw::TView {
  ORB_FW_DECLARE_CLASS(THatchView)
 public:
  THatchView() = default;

  // Shows family k (1 to 4) in the fields and makes it the current one.
  void LoadFamily(std::int16_t k);
  // Writes the fields back into family k of the working copy (a field that
  // holds no number keeps its value); answers the family chosen in 'Case',
  // limited to 1 to 4.
  std::int16_t StoreFamily(std::int16_t k);
  // Stores the current family and redraws when the hatch differs from the
  // one last drawn.
  void UpdatePreview();
  // The layout whose units the length fields show (null: millimetres).
  void SetLayOut(TLayOut* layout) { layout_ = layout; }

  void Draw(const fw::VRect& area) override;

  tb::Handle spare;
  HatchEntry* hatch = nullptr;  // the dialog's working copy
  HatchEntry lastDrawn{};
  std::int16_t currentFamily = 1;
  // Times the preview drew the hatch (the tests watch the redraws).
  std::int32_t previewCount = 0;

 private:
  TLayOut* layout_ = nullptr;
};

class THatchEditorWindow : public T3DWindow {
  ORB_FW_DECLARE_CLASS(THatchEditorWindow)
 public:
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  THatchView* Preview() const;
};

// The dialog on an 88-byte hatch buffer: true on OK. The buffer receives
// the working copy in every case (the caller stores it only on OK).
bool RunHatchDialog(TLayOut* owner, HatchEntry& hatch);

void InitHatchEditorClasses();
