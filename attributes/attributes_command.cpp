#include "attributes/attributes_command.h"

#include <cstring>

#include "attributes/colors_handler.h"
#include "attributes/element_header.h"
#include "document/element_edits.h"

ORB_FW_DEFINE_CLASS(TAttributesCommand, TVrelCommand)

bool CurrentAttributes::operator==(const CurrentAttributes& o) const {
  return std::memcmp(&pen, &o.pen, sizeof pen) == 0 && penColour == o.penColour &&
         fillColour == o.fillColour && textColour == o.textColour && fillValue == o.fillValue &&
         material == o.material && headPlacement == o.headPlacement &&
         mappingMode == o.mappingMode && materialMode == o.materialMode;
}

void TAttributeCommandTarget::ApplyEditKind(tb::Handle element, std::int16_t editKind,
                                            const CurrentAttributes& c) {
  ElementAttributes a = ReadElementAttributes(element);
  switch (editKind) {
    case 7:
      a.penColour = c.penColour;
      break;
    case 8:
    case 32:
      a.fillValue = c.fillValue;
      break;
    case 22:
      a.pen.lineWeight = c.pen.lineWeight;
      break;
    case 23:
      a.pen.lineType = c.pen.lineType;
      break;
    case 24:
      a.pen.lineAlignment = c.pen.lineAlignment;
      break;
    case 31:
      // The heads where the placement puts them, none at the other end.
      a.pen.startHead = (c.headPlacement & 1) ? c.pen.startHead : 0;
      a.pen.endHead = (c.headPlacement & 2) ? c.pen.endHead : 0;
      break;
    case 33:
      // As the element kinds do: an element without a pattern or hatch is
      // filled solid in the chosen colour.
      a.fillColour = c.fillColour;
      if (!IsPatternFill(a.fillValue)) a.fillValue = 1;
      break;
    default:
      return;
  }
  WriteElementAttributes(element, a);
}

// ---- Undo by copies -----------------------------------------------------------

TAttributesCommand::~TAttributesCommand() {
  for (const Record& r : records_)
    if (target_) target_->DisposeElementCopy(r.copy);
}

void TAttributesCommand::InitForTarget(fw::CommandNumber number, TAttributeCommandTarget* target) {
  SetCommandNumber(number);
  target_ = target;
}

bool TAttributesCommand::ForEachSelectedWithUndo(const std::function<void(tb::Handle)>& change) {
  const std::vector<tb::Handle> selected = target_->SelectedElements();
  for (tb::Handle element : selected) {
    const tb::Handle copy = target_->CopyElement(element);
    if (!copy) tb::Failure(tb::kMemFullErr, 0);
    records_.push_back({element, copy});
    change(element);
  }
  if (!selected.empty()) target_->RedrawElements(selected);
  return !selected.empty();
}

void TAttributesCommand::SwapAll() {
  std::vector<tb::Handle> changed;
  for (const Record& r : records_) {
    target_->SwapElementContents(r.element, r.copy);
    changed.push_back(r.element);
  }
  if (!changed.empty()) target_->RedrawElements(changed);
}

void TAttributesCommand::UndoAction() { SwapAll(); }
void TAttributesCommand::RedoAction() { SwapAll(); }

// ---- TAttributesCommand ----------------------------------------------------------

std::int16_t AttributeEditNameItem(std::int32_t n) {
  struct Range {
    std::int32_t first, last;
    std::int16_t item;
  };
  // Pen colour, pen offset, line weight, line heads (placement and kind),
  // line type, fill colour, fill pattern, hatch, material.
  static constexpr Range kRanges[] = {{1, 3997, 1},      {3998, 4000, 2},   {4001, 7996, 3},
                                      {7997, 9000, 4},   {12001, 16000, 5}, {16001, 20000, 6},
                                      {20001, 24000, 7}, {24001, 27000, 8}, {28000, 32000, 9}};
  for (const Range& r : kRanges)
    if (n >= r.first && n <= r.last) return r.item;
  return 0;
}

void TAttributesCommand::PerformAction() {
  TAttributeCommandTarget* t = Target();
  if (!t || !t->IsSetUp()) tb::Failure(tb::kMemFullErr, 0);
  const std::int32_t n = GetCommandNumber();
  const bool keepCurrent = t->HasAttributeTargetElement() && !t->ModifierKeyHeld();
  const CurrentAttributes saved = t->GetCurrentAttributes();
  CurrentAttributes c = saved;
  std::int16_t editKind = 0;
  bool recorded = false;
  const auto colour = [&](std::int32_t index) {
    tb::RGBColor value{};
    if (TColorsHandler* colours = t->Colours())
      value = colours->Colour(static_cast<std::int16_t>(index));
    return value;
  };

  if (n >= 1 && n <= 3997) {
    const tb::RGBColor value = colour(n);
    if (t->HasAttributeTargetElement()) {
      c.penColour = value;
      c.textColour = value;
    } else if (t->CurrentToolIsText()) {
      c.textColour = value;
    } else {
      c.penColour = value;
    }
    editKind = 7;
  } else if (n >= 3998 && n <= 4000) {
    c.pen.lineAlignment = static_cast<std::int16_t>(n - 3999);
    editKind = 24;
  } else if (n >= 4001 && n <= 7996) {
    c.pen.lineWeight = static_cast<std::int16_t>(n - 4000);
    editKind = 22;
  } else if (n >= 7997 && n <= 7999) {
    c.headPlacement = static_cast<std::int16_t>(n - 7996);
    editKind = 31;
  } else if (n >= 8000 && n <= 9000) {
    c.pen.startHead = c.pen.endHead = static_cast<std::int16_t>(n - 8000);
    editKind = 31;
  } else if (n >= 12001 && n <= 16000) {
    c.pen.lineType = static_cast<std::int16_t>(n - 12000);
    editKind = 23;
  } else if (n >= 16001 && n <= 20000) {
    c.fillColour = colour(n - 16000);
    if (!IsPatternFill(c.fillValue)) c.fillValue = 1;
    editKind = 33;
  } else if (n >= 20001 && n <= 24000) {
    c.fillValue = static_cast<std::int16_t>(n - 20001);
    editKind = 8;
  } else if (n >= 24001 && n <= 27000) {
    const std::int32_t h = n - 24001;
    c.fillValue = static_cast<std::int16_t>(h == 0 ? 0 : h + 255);
    editKind = 32;
  } else if (n >= 28000 && n <= 32000) {
    c.material = static_cast<std::int16_t>(n - 27999);
    t->SetCurrentAttributes(c);
    if (!t->SelectedElements().empty()) {
      const std::uint8_t mode = c.materialMode;
      CurrentAttributes off = t->GetCurrentAttributes();
      off.materialMode = 0;
      t->SetCurrentAttributes(off);
      t->TransformSelectionByDialog(false);
      off = t->GetCurrentAttributes();
      off.materialMode = mode;
      t->SetCurrentAttributes(off);
      if (mode != 0) t->SelectToolById(kMaterialToolCommand);
    }
  } else {
    return;  // not an attribute command
  }

  if (editKind != 0) {
    t->SetCurrentAttributes(c);
    const CurrentAttributes applied = t->GetCurrentAttributes();
    recorded = ForEachSelectedWithUndo(
        [&](tb::Handle element) { t->ApplyEditKind(element, editKind, applied); });
  }
  SetCanUndo(recorded);
  if (keepCurrent) t->SetCurrentAttributes(saved);
  t->MarkPropertiesDirty();
}
