#include "exchange/filters/filter_import_translator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "core/layout.h"
#include "core/progress.h"
#include "core/user_abort.h"
#include "document/element_edits.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/undo_file.h"
#include "exchange/filters/filter_driver.h"
#include "platform/failures/failures.h"
#include "platform/framework/application.h"
#include "tools/tool_flags.h"

namespace {

FilterImportTranslator* gCurrentImport = nullptr;
FilterImportEndProc gImportEnd = nullptr;

constexpr std::uint32_t Id(std::uint32_t c, std::uint32_t n) { return FilterElementId(c, n); }

tb::RGBColor ToRgb(const FilterColour& c) { return tb::RGBColor{c.red, c.green, c.blue}; }

}  // namespace

FilterImportTranslator* CurrentFilterImport() { return gCurrentImport; }
void SetCurrentFilterImport(FilterImportTranslator* translator) { gCurrentImport = translator; }
void SetFilterImportEndProc(FilterImportEndProc proc) { gImportEnd = proc; }

// ---- Lifecycle ----------------------------------------------------------------------------

FilterImportTranslator::FilterImportTranslator(TMainDocument* doc) : document(doc) {
  try {
    points.resize(kFilterPointsAtStart);
  } catch (const std::bad_alloc&) {
    errorWord = -108;
    return;
  }
  store = document ? document->currentSpace : nullptr;
  tools = store ? store->toolHandler : nullptr;
  layout = store ? store->layout : nullptr;
  list = store ? store->list2D : nullptr;
  if (!tools || !store || !list || !layout) {
    errorWord = -1;
    return;
  }
  started = true;
  if (TUnDo* undo = store->undo) {
    undo->Begin(store);
    undoFlag = undo->enabled;
    undo->enabled = false;
  }
  gNonInteractiveBuild = 1;
  store->DeselectAll(true);
  tools->SaveAttributes();
  tools->textSize = 9.0f;
  tools->textFont = 1;
  tools->textStyle = 0;
  tools->textJustification = 0;
  tools->textColour = tb::RGBColor{};
}

FilterImportTranslator::~FilterImportTranslator() {
  if (gCurrentImport == this) gCurrentImport = nullptr;
  // Elements of a figure the stream never ended still belong to the drawing.
  if (started && !collected.empty()) {
    for (tb::Handle h : collected) store->AddElement(h, true, false, false);
    collected.clear();
  }
  if (!started) return;
  // A picture without layers of its own comes in as one group of what it
  // drew (a group per list), so that it moves and goes as one piece. A
  // failure leaves the elements as they are.
  if (layersCreated == 0) tb::CatchFailure([&] { GroupImportedElements(); });
  gNonInteractiveBuild = 0;
  if (TUnDo* undo = store->undo) {
    undo->enabled = undoFlag;
    // The undo record begun with the import takes away what it added: the
    // elements after the lists' marked counts.
    if (undo->enabled && created > 0) undo->hasRecords = true;
  }
  tools->RestoreAttributes();
  points = {};
  colourTable = {};
  if (gImportEnd) gImportEnd();
  ShowImportProgress([] { ProgressEnd(true); });
}

void FilterImportTranslator::GroupImportedElements() {
  // The import began with nothing selected and adds each element selected:
  // the selection is what it made.
  bool cancelled = false;
  auto drop = [](tb::Handle& group) {
    if (TTool* kind = ToolOfElement(group)) kind->DisposeElement(&group);
  };
  tb::Handle group2D = store->CollectSelectedIntoGroup(store->list2D, 0, false, &cancelled);
  tb::OnFailure free2D([&] { drop(group2D); });
  tb::Handle group3D = store->CollectSelectedIntoGroup(store->list3D, 0, true, &cancelled);
  tb::OnFailure free3D([&] { drop(group3D); });
  if (!group2D && !group3D) return;
  TransformRecord remove;
  TransformRecordInit(remove);
  remove.code = 5;
  store->ForEachSelectedWithUndo(remove, true);
  // The slots the elements left close up before the groups take their
  // places.
  for (TLayerG* l : {store->list2D, store->list3D})
    if (l) l->ObjectListCompact();
  free2D.Disarm();
  free3D.Disarm();
  if (group2D) store->AddElement(group2D, true, false, true);
  if (group3D) store->AddElement(group3D, true, true, true);
}

// ---- The frame of every step --------------------------------------------------------------

void FilterImportTranslator::SetCurrentElement(const FilterElementView* record) {
  current = record;
  if (UserAbortRequested()) {
    errorWord = kFilterCancelled;
    ShowImportProgress([] { ProgressShowCanceling(); });
  }
}

// ---- Coordinates and colours ----------------------------------------------------------

Point2DRecord FilterImportTranslator::ConvertPoint(double x, double y) const {
  return Point2DRecord{s * y, s * x, 0};
}

Point2DRecord FilterImportTranslator::ConvertPointFlipped(double x, double y) const {
  return Point2DRecord{-s * y, s * x, 0};
}

tb::RGBColor FilterImportTranslator::IndexedColour(std::uint32_t index) const {
  // An index beyond the loaded table (or before any table) is black.
  if (index >= colourTable.size()) return tb::RGBColor{};
  return ToRgb(colourTable[index]);
}

void FilterImportTranslator::ConvertColour(tb::RGBColor* target, const FilterElementView& r) {
  const std::int32_t mode = FilterDriverColourSelectionMode();
  if (mode == 1) {
    std::uint8_t rgb[3];
    if (!r.Read(0, &rgb)) return;
    *target = tb::RGBColor{std::uint16_t(rgb[0] * 257), std::uint16_t(rgb[1] * 257),
                           std::uint16_t(rgb[2] * 257)};
  } else if (mode == 3) {
    std::int32_t model = 0;
    std::uint8_t rgb[3];
    if (!r.Read(0, &model) || model != 1 || !r.Read(20, &rgb)) return;
    *target = tb::RGBColor{std::uint16_t(rgb[0] * 257), std::uint16_t(rgb[1] * 257),
                           std::uint16_t(rgb[2] * 257)};
  } else {
    std::int32_t index = 0;
    if (!r.Read(0, &index)) return;
    *target = IndexedColour(index < 0 ? colourTable.size() : std::uint32_t(index));
  }
  if (TAttributeTables* tables = document ? DocumentAttributeTables(*document) : nullptr) {
    tables->FindOrAddAttributeEntry(kColoursTable, target, true);
  }
}

void FilterImportTranslator::LoadColourTable(const FilterElementView& r) {
  std::int32_t start = 0;
  if (!r.Read(0, &start) || r.Length() < 4) return;
  const std::uint32_t n = (r.Length() - 4) / 3;
  std::uint32_t from = start < 0 ? 0u : std::uint32_t(start);
  if (colourTable.size() < n) {
    const std::uint32_t old = std::uint32_t(colourTable.size());
    try {
      colourTable.resize(n);
    } catch (const std::bad_alloc&) {
      tb::Failure(-108);
    }
    // A new table fills from the start index; a grown one from its old end.
    if (old != 0) from = old;
  }
  for (std::uint32_t i = from; i < n; ++i) {
    std::uint8_t rgb[3];
    if (!r.Read(4 + 3 * i, &rgb)) break;
    colourTable[i] = FilterColour{std::uint16_t(rgb[0] * 257), std::uint16_t(rgb[1] * 257),
                                  std::uint16_t(rgb[2] * 257)};
  }
}

// ---- Device, segment, picture descriptor, control ---------------------------------------------

void FilterImportTranslator::TranslateDeviceStep(const FilterElementView* record) {
  if (!record) {
    // The driver closed the device itself: no record to read.
    if (errorWord == 0) ShowImportProgress([] { ProgressRestart(); });
    return;
  }
  Frame(record, [&] {
    switch (record->Id()) {
      case Id(0, 2):
        ShowImportProgress([] { ProgressRestart(); });
        break;
      case Id(0, 8):
        BeginFigure();
        break;
      case Id(0, 9):
        EndFigure();
        break;
      default:
        break;
    }
  });
}

void FilterImportTranslator::TranslateSegmentStep(const FilterElementView& record) {
  Frame(
      &record,
      [&] {
        if (errorWord == kFilterCancelled) return;
        if (record.Id() == Id(0, 6)) errorWord = kFilterInSegment;
        if (record.Id() == Id(0, 7)) errorWord = 0;
      },
      true);
}

void FilterImportTranslator::TranslatePictureDescriptorStep(const FilterElementView& record) {
  Frame(&record, [&] {
    std::int16_t mode = 0;
    switch (record.Id()) {
      case Id(2, 3):
        if (record.Read(0, &mode)) lineWidthAbsolute = mode != 1;
        break;
      case Id(2, 5):
        if (record.Read(0, &mode)) edgeWidthAbsolute = mode != 1;
        break;
      case Id(2, 6): {
        FilterEnginePoint a, b;
        if (record.Point(0, &a) && record.Point(24, &b) && a.y > b.y) flipped = true;
        break;
      }
      case Id(2, 9):
        SetVdcScaling(record);
        break;
      default:
        break;
    }
  });
}

void FilterImportTranslator::SetVdcScaling(const FilterElementView& r) {
  std::int16_t mode = 0;
  double f = 0;
  if (!r.Read(0, &mode) || !r.Read(8, &f)) return;
  s = layout->drawingScale;
  if (mode == 1) {
    s = s * f / 1000;
    m = f / 1000;
  } else if (mode == 0 || mode == 2) {
    s = s / 1000 * 0.0254;
    m = 0.001 * 0.0254;
  }
}

void FilterImportTranslator::TranslateControlStep(const FilterElementView& record) {
  Frame(&record, [&] {
    if (record.Id() == Id(3, 3)) ConvertColour(&auxiliaryColour, record);
  });
}

// ---- Attributes -----------------------------------------------------------------------

void FilterImportTranslator::TranslateAttributeStep(const FilterElementView& record) {
  Frame(&record, [&] {
    tools->currentFill = 0;
    std::int16_t i16 = 0;
    switch (record.Id()) {
      case Id(5, 2):
      case Id(5, 27):
        MapLineType(record);
        break;
      case Id(5, 3):
        MapWidth(record, false);
        break;
      case Id(5, 28):
        MapWidth(record, true);
        break;
      case Id(5, 4):
        ConvertColour(&tools->penColour, record);
        break;
      case Id(5, 29):
        ConvertColour(&tools->penColour, record);
        if (!edgeVisible) tools->penColour = tools->fillColour;
        break;
      case Id(5, 23):
        ConvertColour(&tools->fillColour, record);
        if (!edgeVisible) tools->penColour = tools->fillColour;
        break;
      case Id(5, 14):
        textColour = tools->penColour;
        ConvertColour(&textColour, record);
        textColourSet = true;
        break;
      case Id(5, 15):
        MapCharacterHeight(record);
        break;
      case Id(5, 16):
        SetCharacterOrientation(record);
        break;
      case Id(5, 18):
        MapTextAlignment(record);
        break;
      case Id(5, 22):
        if (record.Read(0, &i16)) {
          interiorSolid = i16 == 1 ? 1 : 0;
          tools->currentFill = interiorSolid;
        }
        break;
      case Id(5, 30):
        if (record.Read(0, &i16)) edgeVisible = i16;
        break;
      case Id(5, 34):
        LoadColourTable(record);
        break;
      default:
        break;
    }
  });
}

void FilterImportTranslator::MapLineType(const FilterElementView& r) {
  std::int32_t type = 0;
  if (!r.Read(0, &type)) return;
  std::int16_t index = 6;
  switch (type) {
    case 1:
      index = 1;
      break;
    case 2:
      index = 7;
      break;
    case 3: {
      LineTypeEntry entry{};
      entry.count = 2;
      entry.lengths[0] = 0.0f;
      entry.lengths[1] = 0.001f;
      TAttributeTables* tables = DocumentAttributeTables(*document);
      const std::int16_t found =
          tables ? tables->FindOrAddAttributeEntry(kLineTypesTable, &entry, true) : 0;
      if (found > 0) index = found;
      break;
    }
    case 4:
      index = 3;
      break;
    case 5:
      index = 4;
      break;
    case -2:
      index = 2;
      break;
    case -3:
      index = 4;
      break;
    default:
      index = 6;
      break;
  }
  tools->currentPen.lineType = index;
}

void FilterImportTranslator::MapWidth(const FilterElementView& r, bool edge) {
  double w = 0;
  if (!r.Read(0, &w)) return;
  TAttributeTables* tables = DocumentAttributeTables(*document);
  if (!tables) return;
  double width = 0;
  if (!(edge ? edgeWidthAbsolute : lineWidthAbsolute)) {
    const std::int16_t count = tables->LineWeights().CountEntries();
    const double v = count >= 1 ? tables->LineWeights().Weight(1) : 0.0;
    width = w * v;
  } else {
    // Rounded to four decimals, as the platform's decimal conversion does.
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", m * w);
    width = std::strtod(text, nullptr);
  }
  const float entry = static_cast<float>(width);
  const std::int16_t index = tables->FindOrAddAttributeEntry(kLineWeightsTable, &entry, true);
  if (index > 0) tools->currentPen.lineWeight = index;
}

void FilterImportTranslator::MapCharacterHeight(const FilterElementView& r) {
  double h = 0;
  if (!r.Read(0, &h)) return;
  const double previous = layout->LayOutSetZoomScale(layout->drawingScale, false);
  tools->textSize = static_cast<float>(layout->LayOutWorldToScreenLengthF(s * h * 0.75));
  layout->LayOutSetZoomScale(previous, false);
}

void FilterImportTranslator::SetCharacterOrientation(const FilterElementView& r) {
  double values[4];
  if (!r.Read(0, &values)) return;
  // Only the directions count: a text is built from its point and its
  // point plus the base vector, and a vector of the stream's length (often
  // thousands of VDC units) would move aligned texts far from their points.
  auto unit = [](double x, double y, double* out) {
    const double length = std::hypot(x, y);
    if (length > 0 && std::isfinite(length)) {
      out[0] = x / length;
      out[1] = y / length;
    }
  };
  unit(values[0], values[1], up);
  unit(values[2], values[3], base);
}

void FilterImportTranslator::MapTextAlignment(const FilterElementView& r) {
  std::uint16_t a = 0;
  if (!r.Read(0, &a)) return;
  tools->textJustification = a == 2 ? 1 : a == 3 ? -1 : 0;
}

// ---- Figures and layers ----------------------------------------------------------------

void FilterImportTranslator::BeginFigure() {
  // A figure opened inside another ends the outer one's collection first.
  if (inFigure) EndFigure();
  inFigure = true;
  lastElement = tb::kNoHandle;
  lastTool = nullptr;
  if (!edgeVisible) {
    savedPenColour = tools->penColour;
    tools->penColour = tools->fillColour;
  }
  collected.clear();
}

void FilterImportTranslator::EndFigure() {
  if (!inFigure) return;
  inFigure = false;
  std::vector<tb::Handle> members;
  members.swap(collected);
  if (!members.empty()) {
    const tb::Handle group = BuildGroupFromElementList(*document, members);
    if (group) store->AddElement(group, true, false, false);
  }
  if (!edgeVisible) tools->penColour = savedPenColour;
}

void FilterImportTranslator::TranslateOwnElementStep(const FilterElementView& record) {
  Frame(&record, [&] {
    if (record.Id() == Id(6, 96)) BeginLayer(record);
  });
}

void FilterImportTranslator::BeginLayer(const FilterElementView& r) {
  if (layersCreated > 256) return;
  std::int16_t index = 0;
  std::string name;
  if (!r.Read(0, &index)) return;
  // A name longer than the parameters hold is cut to what is there.
  if (!r.String(4, &name)) name.clear();
  if (name.size() > 255) name.resize(255);
  if (index < 0 || index > 255) return;
  if (!list->LayerIsDefined(index)) {
    std::int16_t layer = index;
    if (!list->CreateLayer(&layer, true)) return;
    ++layersCreated;
  }
  list->SetCurrentLayer(index);
  list->LayerSetName(index, tb::Str31(std::string_view(name).substr(0, 31)));
  if (fw::TApplication* app = fw::GetApplication()) app->InvalidateMenus();
}
