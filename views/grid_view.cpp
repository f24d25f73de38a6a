/*
 * Edits five pairs of grid spacings on a copy held in presets, which reaches the layout only
 * through ApplyGridSettings. Set-up fills the copy, gives the pop-up one item text per pair and
 * shows the pair at currentPreset in the two length fields. Typing takes the path back: a field's
 * text event calls RefreshPresetName, which reads the fields into the copy and renames the pop-up
 * item. currentPreset counts from 1 and the array from 0, so the code clamps and then subtracts 1.
 */
#include "views/grid_view.h"

#include <cctype>

#include "core/app_globals.h"
#include "core/layout.h"
#include "document/main_document.h"
#include "platform/framework/control_popup.h"

ORB_FW_DEFINE_CLASS(TMyGridView, TMyDialView)
ORB_FW_DEFINE_CLASS(TGridDialVEditT, TUUEditText)

namespace {

constexpr fw::IDType kPresetPopup = fw::MakeID("Popu");
constexpr fw::IDType kSecondField = fw::MakeID("ETh ");
constexpr fw::IDType kFirstField = fw::MakeID("ETv ");
constexpr fw::IDType kEnter = fw::MakeID("Entr");

// Tells a usable entry from an unfinished one: "-" or an empty text fails, "0" passes. The cast is
// needed because isdigit is undefined for negative char values.
bool HoldsDigit(const tb::Str255& text) {
  for (const char c : text.Str())
    if (std::isdigit(static_cast<unsigned char>(c))) return true;
  return false;
}

// Clamps before narrowing, so 0 gives 1, 9 gives 5 and 70000 also gives 5 instead of wrapping.
// Subtracting 1 then always names a row of presets.
std::int16_t ClampPreset(std::int32_t n) {
  return static_cast<std::int16_t>(n < 1 ? 1 : (n > 5 ? 5 : n));
}

}  // namespace

void TMyGridView::DoPostCreate() {
  TMyDialView::DoPostCreate();
  if (auto* d = dynamic_cast<TMainDocument*>(gFrontDocument)) layout = d->layout;
  presetPopup = dynamic_cast<fw::TPopup*>(FindSubviewById(kPresetPopup));
  if (layout) currentPreset = ClampPreset(layout->gridPreset);
  LoadGridPresets();
  if (presetPopup && layout) {
    std::vector<std::string> names;
    for (int n = 0; n < 5; ++n) {
      tb::Str255 text;
      layout->FormatPointXY(RealPair{presets[n][0], presets[n][1]}, text);
      names.push_back(text.Str());
    }
    presetPopup->SetItems(names);
    for (std::int16_t n = 1; n <= 5; ++n) presetPopup->EnableItem(n, true);
    presetPopup->SetCurrentItem(currentPreset, false);
  }
  // The fields are linked only after the presets are loaded; until then gridView is null and their
  // handler does nothing.
  for (fw::IDType id : {kSecondField, kFirstField})
    if (auto* field = dynamic_cast<TGridDialVEditT*>(FindSubviewById(id))) field->gridView = this;
  ShowPreset(currentPreset);
}

void TMyGridView::ChangeActivation(bool entering) {
  TMyDialView::ChangeActivation(entering);
  if (!gFrontDocument || !layout) return;
  if (entering)
    ShowPreset(currentPreset);
  else
    ReadPreset();
}

void TMyGridView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                 const tb::EventRecord* event) {
  TMyDialView::RespondToEvent(eventNumber, source, event);
  if (eventNumber >= 24 && eventNumber <= 27) return;
  auto* view = dynamic_cast<fw::TView*>(source);
  const fw::IDType id = view ? view->GetIdentifier() : fw::kNoIdentifier;
  if (id == kPresetPopup && presetPopup) {
    // The preset left keeps what was typed into it.
    RefreshPresetName();
    // RefreshPresetName has to run before this line, while currentPreset still names the preset
    // being left. Going from 2 to 4, the fields are first stored in presets[1], and only then does
    // presets[3] come into view. In the other order the old spacings would overwrite preset 4.
    currentPreset = ClampPreset(presetPopup->GetCurrentItem());
    ShowPreset(currentPreset);
  } else if (id == kEnter) {
    // Reading and then showing rewrites both fields from the stored numbers, so a field left
    // without a digit gets its former value back.
    ReadPreset();
    ShowPreset(currentPreset);
    RefreshPresetName();
  }
}

void TMyGridView::LoadGridPresets() {
  if (!layout) return;
  for (int n = 0; n < 5; ++n) {
    presets[n][0] = layout->gridSpacing[n][0];
    presets[n][1] = layout->gridSpacing[n][1];
  }
  if (presetPopup) currentPreset = ClampPreset(layout->gridPreset);
}

void TMyGridView::ApplyGridSettings() {
  if (!layout) return;
  // Takes in what the fields hold now, so typing that has not been read back yet is stored too.
  ReadPreset();
  // The layout takes the second spacing first.
  for (std::int16_t n = 1; n <= 5; ++n)
    layout->LayOutSetGridPreset(presets[n - 1][1], presets[n - 1][0], n);
  // The loop ends on preset 5. With preset 3 chosen, this extra call makes 3 the last one set.
  if (presetPopup)
    layout->LayOutSetGridPreset(presets[currentPreset - 1][1], presets[currentPreset - 1][0],
                                currentPreset);
  layout->LayOutFitDisplayPrecision();
}

void TMyGridView::ShowPreset(std::int16_t n) {
  if (!layout) return;
  const std::int16_t i = static_cast<std::int16_t>(ClampPreset(n) - 1);
  if (auto* field = dynamic_cast<TUUEditText*>(FindSubviewById(kSecondField)))
    field->SetLength(presets[i][1], layout);
  if (auto* field = dynamic_cast<TUUEditText*>(FindSubviewById(kFirstField)))
    field->SetLength(presets[i][0], layout);
}

void TMyGridView::ReadPreset() {
  if (!layout) return;
  double* preset = presets[ClampPreset(currentPreset) - 1];
  // The position in ids is also the column in presets, so this order must match the one ShowPreset
  // uses: column 0 for kFirstField, column 1 for kSecondField.
  const fw::IDType ids[2] = {kFirstField, kSecondField};
  for (int axis = 0; axis < 2; ++axis) {
    auto* field = dynamic_cast<TUUEditText*>(FindSubviewById(ids[axis]));
    if (!field) continue;
    tb::Str255 text;
    GetTextById(ids[axis], text);
    // A text without a number keeps the value the preset had.
    if (!HoldsDigit(text)) continue;
    preset[axis] = field->GetLength();
  }
}

void TMyGridView::RefreshPresetName() {
  ReadPreset();
  if (!layout || !presetPopup) return;
  const double* preset = presets[ClampPreset(currentPreset) - 1];
  tb::Str255 text;
  layout->FormatPointXY(RealPair{preset[0], preset[1]}, text);
  // Typing that leaves the formatted text unchanged ends here, which spares the pop-up a rebuild.
  if (text.Str() == presetPopup->GetItemText(currentPreset)) return;
  std::vector<std::string> names;
  for (std::int16_t n = 1; n <= presetPopup->CountItems(); ++n)
    names.push_back(n == currentPreset ? text.Str() : presetPopup->GetItemText(n));
  // SetItems replaces the whole list, so the selection is saved and put back. It may differ from
  // currentPreset: when the user has just picked another item, the pop-up already stands on the
  // new one.
  const std::int16_t current = presetPopup->GetCurrentItem();
  presetPopup->SetItems(names);
  presetPopup->SetCurrentItem(current, false);
  presetPopup->ForceRedraw();
}

void TGridDialVEditT::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                     const tb::EventRecord* event) {
  TUUEditText::RespondToEvent(eventNumber, source, event);
  if (eventNumber == fw::mTextMayHaveChanged && gridView) gridView->RefreshPresetName();
}
