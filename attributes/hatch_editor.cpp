#include "attributes/hatch_editor.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "attributes/document_binding.h"
#include "attributes/entry_dialogs.h"
#include "context/drawing_context.h"
#include "context/drawing_resources.h"
#include "core/app_globals.h"
#include "core/layout.h"
#include "core/number_text.h"
#include "core/temporary_zoom.h"
#include "document/main_document.h"
#include "platform/framework/control.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"

ORB_FW_DEFINE_CLASS(THatchView, TView)
ORB_FW_DEFINE_CLASS(THatchEditorWindow, T3DWindow)

namespace {

bool PassedOver(fw::EventNumber n) { return n >= 24 && n <= 27; }

TMainDocument* CurrentDrawing() { return dynamic_cast<TMainDocument*>(gFrontDocument); }

fw::TView* Item(fw::TView* from, const char (&id)[5]) {
  fw::TWindow* w = from ? from->GetWindow() : nullptr;
  return w ? w->FindSubviewById(fw::MakeID(id)) : nullptr;
}

void SetText(fw::TView* from, const char (&id)[5], const std::string& text) {
  if (auto* field = dynamic_cast<fw::TEditText*>(Item(from, id))) field->SetText(text, true);
}

std::string GetText(fw::TView* from, const char (&id)[5]) {
  auto* field = dynamic_cast<fw::TEditText*>(Item(from, id));
  return field ? field->GetText() : std::string();
}

// A number of the text, or false when it holds none.
bool ParseNumber(std::string text, double* value) {
  const std::size_t degree = text.find(kDegreeSignChar);
  if (degree != std::string::npos) text.erase(degree);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  if (text.empty()) return false;
  tb::Str255 field(text);
  if (ValidateNumberText(field, true, false) != 0) return false;
  std::int16_t error = 0;
  const double v = NumberTextToReal(field, error);
  if (error != 0 || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

std::string AngleText(float degrees) {
  tb::Str255 text;
  FormatRealTextTrim(degrees, 1, 2, text);
  return text.Str() + " " + kDegreeSignChar;
}

// The pop-up's items: the names of the table's entries (numbers without a
// drawing), at least up to `least`, after `lead` leading items.
void FillPopup(fw::TPopup* popup, TAttributesHandler* table, std::int16_t least,
               const std::vector<std::string>& lead) {
  if (!popup) return;
  std::vector<std::string> items = lead;
  const std::int16_t count =
      std::max<std::int16_t>(least, table ? table->CountEntries() : std::int16_t(0));
  for (std::int16_t n = 1; n <= count; ++n) {
    tb::Str255 name;
    if (table) table->GetEntryName(n, name);
    items.push_back(name.Empty() ? std::to_string(n) : name.Str());
  }
  popup->SetItems(items);
}

}  // namespace

std::int16_t WeightToItem(std::int16_t weight) { return static_cast<std::int16_t>(weight + 3); }

std::int16_t ItemToWeight(std::int16_t item) {
  return item >= 4 ? static_cast<std::int16_t>(item - 3) : std::int16_t(1);
}

void THatchView::LoadFamily(std::int16_t k) {
  k = std::clamp<std::int16_t>(k, 1, 4);
  currentFamily = k;
  if (!hatch) return;
  const HatchFamily f = hatch->families[k - 1];
  if (auto* c = dynamic_cast<fw::TControl*>(Item(this, "Case"))) c->SetValue(k, true);
  SetText(this, "NLin", std::to_string(f.linesPerGroup));
  SetText(this, "Off1", LayOutLengthText(layout_, f.offset));
  SetText(this, "Off2", LayOutLengthText(layout_, f.groupGap));
  SetText(this, "Off3", LayOutLengthText(layout_, f.spacing));
  SetText(this, "Angl", AngleText(f.angle));
  TAttributeTables* tables = nullptr;
  if (TMainDocument* d = CurrentDrawing()) tables = DocumentAttributeTables(*d);
  auto* type = dynamic_cast<fw::TPopup*>(Item(this, "LiTy"));
  FillPopup(type, tables ? &tables->LineTypes() : nullptr, std::max<std::int16_t>(f.lineType, 1),
            {});
  if (type) type->SetCurrentItem(std::max<std::int16_t>(f.lineType, 1), true);
  auto* weight = dynamic_cast<fw::TPopup*>(Item(this, "LiWe"));
  FillPopup(weight, tables ? &tables->LineWeights() : nullptr, f.lineWeight,
            {"Thinnest", "-", "-"});
  if (weight) weight->SetCurrentItem(std::max<std::int16_t>(WeightToItem(f.lineWeight), 1), true);
}

std::int16_t THatchView::StoreFamily(std::int16_t k) {
  k = std::clamp<std::int16_t>(k, 1, 4);
  if (hatch) {
    HatchFamily f = hatch->families[k - 1];
    double value = 0;
    if (ParseNumber(GetText(this, "NLin"), &value))
      f.linesPerGroup = static_cast<std::int16_t>(std::clamp(std::lround(value), 0L, 32767L));
    if (ParseLayOutLength(layout_, GetText(this, "Off1"), &value)) f.offset = float(value);
    if (ParseLayOutLength(layout_, GetText(this, "Off2"), &value)) f.groupGap = float(value);
    if (ParseLayOutLength(layout_, GetText(this, "Off3"), &value)) f.spacing = float(value);
    if (ParseNumber(GetText(this, "Angl"), &value)) f.angle = float(value);
    if (auto* type = dynamic_cast<fw::TControl*>(Item(this, "LiTy")))
      f.lineType = static_cast<std::int16_t>(type->GetValue());
    if (auto* weight = dynamic_cast<fw::TControl*>(Item(this, "LiWe")))
      f.lineWeight = ItemToWeight(static_cast<std::int16_t>(weight->GetValue()));
    hatch->families[k - 1] = f;
  }
  auto* choice = dynamic_cast<fw::TControl*>(Item(this, "Case"));
  return choice ? static_cast<std::int16_t>(std::clamp<std::int32_t>(choice->GetValue(), 1, 4)) : k;
}

void THatchView::UpdatePreview() {
  StoreFamily(currentFamily);
  if (hatch && !HatchRecordsEqual(*hatch, lastDrawn)) ForceRedraw();
}

void THatchView::Draw(const fw::VRect&) {
  tb::PenNormal();
  tb::Rect r = ViewToQDRect(GetExtent());
  tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  tb::RGBBackColor(&white);
  tb::EraseRect(&r);
  tb::ForeColor(tb::blackColor);
  tb::FrameRect(&r);
  TMainDocument* d = CurrentDrawing();
  if (!hatch || !d || !d->drawingContext) return;
  TVQuickDraw* context = d->drawingContext;
  const tb::Rect previousClip = context->SetClipRect(r);
  TLayOut* layout = d->layout;
  TemporaryZoom zoom(layout, layout ? layout->drawingScale : 1.0);
  {
    PointListScope path;
    AddPointToList(r.left, r.top);
    AddPointToList(r.right, r.top);
    AddPointToList(r.right, r.bottom);
    AddPointToList(r.left, r.bottom);
    AddPointToList(r.left, r.top);
    PointListBounds();
    context->DrawHatchFamilies(path.get(), *hatch);
  }
  zoom.Restore();
  context->SetClipRect(previousClip);
  tb::PenNormal();
  tb::ForeColor(tb::blackColor);
  lastDrawn = *hatch;
  ++previewCount;
}

THatchView* THatchEditorWindow::Preview() const {
  return dynamic_cast<THatchView*>(
      const_cast<THatchEditorWindow*>(this)->FindSubviewById(fw::MakeID("HatV")));
}

void THatchEditorWindow::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                        const tb::EventRecord* event) {
  T3DWindow::RespondToEvent(eventNumber, source, event);
  if (PassedOver(eventNumber)) return;
  THatchView* preview = Preview();
  if (!preview) return;
  auto* item = dynamic_cast<fw::TView*>(source);
  const fw::IDType id = item ? item->GetIdentifier() : fw::kNoIdentifier;
  if (id == fw::MakeID("Case")) {
    const std::int16_t chosen = preview->StoreFamily(preview->currentFamily);
    preview->LoadFamily(chosen);
    preview->UpdatePreview();
  } else if (id == fw::MakeID("LiTy") || id == fw::MakeID("LiWe") ||
             eventNumber == fw::mEditTextLeft) {
    preview->UpdatePreview();
  }
}

bool RunHatchDialog(TLayOut* owner, HatchEntry& hatch) {
  HatchEntry working = hatch;
  fw::TWindow* window = fw::MakeDialogWindow(kHatchDialogView);
  struct Closer {
    fw::TWindow* w;
    ~Closer() { w->CloseAndRelease(); }
  } closer{window};
  auto* preview = dynamic_cast<THatchView*>(window->FindSubviewById(fw::MakeID("HatV")));
  if (!preview) return false;
  preview->SetLayOut(owner);
  preview->hatch = &working;
  preview->LoadFamily(1);
  const bool ok = RunEntryDialogWindow(window);
  // What was typed into the fields last counts even when no field reported
  // that its editing ended.
  if (ok) preview->StoreFamily(preview->currentFamily);
  preview->hatch = nullptr;
  hatch = working;
  return ok;
}

void InitHatchEditorClasses() {
  (void)THatchView::ClassRecord();
  (void)THatchEditorWindow::ClassRecord();
}
