// The LTYPE and LAYER tables of an export: one line type per entry of the
// document's line-type table and one layer per layer of the exported list,
// each entered in the transfer object's lists so that every entity later
// finds the handles of its layer and line type.
#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "attributes/pen_tables.h"
#include "context/attribute_entries.h"
#include "core/drawing_colors.h"
#include "core/user_abort.h"
#include "document/element_list.h"
#include "document/layer_configurations.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "exchange/dwg/dwg_export.h"

namespace {

// Names in the lists and the file keep at most 31 characters.
constexpr std::size_t kNameMax = 31;

std::string NormalizedName(const std::string& name, bool upperCase) {
  tb::Str255 s(name);
  NormalizeDwgName(s, upperCase);
  std::string out = s.Str();
  if (out.size() > kNameMax) out.resize(kNameMax);
  // A name of no characters is not one the file can hold.
  if (out.empty()) out = "_";
  return out;
}

// Tries the record's name, then the name with "_2", "_3", ... while the
// toolkit refuses it as taken.
template <typename Record, typename Add>
bool AddUnique(cad::Drawing& d, Record& rec, Add add) {
  const std::string base = rec.name;
  for (int attempt = 1; attempt < 10000; ++attempt) {
    if (attempt > 1) {
      const std::string suffix = "_" + std::to_string(attempt);
      rec.name = base.substr(0, std::min(base.size(), kNameMax - suffix.size())) + suffix;
    }
    if (add(d, rec)) return true;
    if (cad::DwgKitLastError() != cad::kKitDuplicateName) return false;
  }
  return false;
}

// True when an entry of the list has the handle.
template <typename List>
bool IsListed(const List& list, cad::Handle handle) {
  const cad::HandleBytes bytes = cad::HandleToBytes(handle);
  for (fw::ArrayIndex i = 1; i <= list.GetSize(); ++i) {
    if constexpr (std::is_same_v<List, TADLayerList>) {
      TADLayerEntry e;
      list.GetLayerEntry(i, e);
      if (e.handle == bytes) return true;
    } else {
      TADLineTypeEntry e;
      list.GetLineTypeEntry(i, e);
      if (e.handle == bytes) return true;
    }
  }
  return false;
}

}  // namespace

bool AddDwgLineTypeUnique(cad::Drawing& d, cad::LineTypeRecord& rec) {
  return AddUnique(d, rec, [](cad::Drawing& dr, const cad::LineTypeRecord& r) {
    return cad::DwgAddLinetype(dr, r);
  });
}

bool AddDwgLayerUnique(cad::Drawing& d, cad::LayerRecord& rec) {
  return AddUnique(
      d, rec, [](cad::Drawing& dr, const cad::LayerRecord& r) { return cad::DwgAddLayer(dr, r); });
}

void ExportDwgLineTypes(TExpImpAD& t) {
  TAttributeTables* tables = DocumentAttributeTables(*t.document);
  if (!tables) return;
  TLineTypesHandler& lineTypes = tables->LineTypes();
  cad::Drawing& d = *t.drawing;
  const std::int16_t count = lineTypes.CountEntries();
  for (std::int16_t n = 1; n <= count && !t.aborted; ++n) {
    LineTypeEntry entry;
    lineTypes.GetEntry(n, &entry);
    tb::Str255 name;
    lineTypes.GetEntryName(n, name);
    cad::LineTypeRecord rec;
    cad::DwgLinetypeDefaults(d, rec);
    rec.flags = 0;
    rec.name = NormalizedName(name.Str(), true);
    rec.description = "Orbidraft Linetype";
    rec.dashes.clear();
    rec.patternLength = 0;
    const std::int16_t dashes = std::clamp<std::int16_t>(entry.count, 0, 8);
    for (std::int16_t i = 0; i < dashes; ++i) {
      const double length = DrawingLengthToDwg(t, entry.lengths[i]);
      rec.patternLength += length;
      rec.dashes.push_back(i % 2 == 0 ? length : -length);
    }
    rec.handle = cad::DwgNextHandle(d);
    // A record the new drawing brings with the same name and pattern
    // ("CONTINUOUS") is the line type itself; any other clash gets a name
    // of its own.
    const cad::LineTypeRecord* own = d.LineTypeByName(rec.name);
    const bool same =
        own && !IsListed(*t.lineTypeList, own->handle) && own->dashes.size() == rec.dashes.size();
    if (same) rec.handle = own->handle;
    if (same || AddDwgLineTypeUnique(d, rec)) {
      TADLineTypeEntry e;
      e.lineType = n;
      e.ordinal = n;
      e.name = tb::Str31(rec.name);
      e.handle = cad::HandleToBytes(rec.handle);
      t.lineTypeList->AppendLineTypeEntry(e);
    }
    t.aborted = UserAbortRequested();
  }
}

namespace {

// One layer record per layer of `list`. `is3D` says which index of the
// transfer's layer entries the list's layers fill; a 3D layer whose name a
// 2D layer already wrote shares that record, so a drafting export that also
// writes the 3D list gives its elements their own layers, not the default.
void ExportListLayers(TExpImpAD& t, TLayerG* list, bool is3D) {
  if (!list) return;
  const bool visibleOnly = t.settings && t.settings->saveScope == 3;
  TLayerConfig* config = list->FirstLayerConfig();
  if (!config || !config->order) return;
  cad::Drawing& d = *t.drawing;
  const fw::ArrayIndex positions = config->order->GetSize();
  for (fw::ArrayIndex p = 1; p <= positions && !t.aborted; ++p) {
    const std::int16_t layer = static_cast<std::int16_t>(config->order->LayerAt(p));
    if (layer < 0 || (visibleOnly && !list->LayerIsVisible(layer))) {
      t.aborted = UserAbortRequested();
      continue;
    }
    tb::Str31 name;
    bool visible = true, locked = false;
    list->LayerGetNameAndFlags(layer, name, &visible, &locked);
    const tb::RGBColor colour = list->LayerGetColour(layer);
    cad::LayerRecord rec;
    cad::DwgLayerDefaults(d, rec);
    rec.name = NormalizedName(name.Str(), false);
    if (const fw::ArrayIndex shared = t.layerList->FindLayerEntryByName(rec.name); shared > 0) {
      TADLayerEntry e;
      t.layerList->GetLayerEntry(shared, e);
      if (is3D && e.layer3D < 0) {
        e.layer3D = layer;
        t.layerList->AtPut(shared, &e);
        t.aborted = UserAbortRequested();
        continue;
      }
    }
    rec.colour = ColorToDrawingIndex(colour);
    rec.handle = cad::DwgNextHandle(d);
    // The layer "0" of the new drawing (or any layer it brings) is taken
    // over by the drawing's layer of that name; only a clash between two of
    // the drawing's own layers gets a name of its own.
    cad::LayerRecord* own = d.LayerByName(rec.name);
    const bool takeOver = own && !IsListed(*t.layerList, own->handle);
    if (takeOver) {
      own->colour = rec.colour;
      rec.handle = own->handle;
    }
    if (takeOver || AddDwgLayerUnique(d, rec)) {
      cad::DwgSetLayerState(d, rec.handle, visible, false, false, locked);
      TADLayerEntry e;
      e.layer2D = is3D ? std::int16_t(-1) : layer;
      e.layer3D = is3D ? layer : std::int16_t(-1);
      e.on = visible ? 1 : 0;
      e.locked = locked ? 1 : 0;
      e.colour[0] = colour.red;
      e.colour[1] = colour.green;
      e.colour[2] = colour.blue;
      e.name = tb::Str31(rec.name);
      e.handle = cad::HandleToBytes(rec.handle);
      t.layerList->AppendLayerEntry(e);
    }
    t.aborted = UserAbortRequested();
  }
}

}  // namespace

void ExportDwgLayers(TExpImpAD& t) {
  TLayerHandler& space = *t.document->currentSpace;
  for (TLayerG* list : ExportedLists(t)) {
    if (t.aborted) break;
    ExportListLayers(t, list, list == space.list3D);
  }
}
