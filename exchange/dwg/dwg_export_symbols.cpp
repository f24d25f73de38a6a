// Symbols as blocks: one block per symbol of the exported space's table,
// written before the elements, and an INSERT of its block for every 2D
// instance. Two symbols whose names normalise alike both become blocks
// ("NAME", "NAME_2"), so that each instance inserts its own symbol.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <unordered_map>

#include "core/layout.h"
#include "core/progress.h"
#include "core/user_abort.h"
#include "document/element_kind.h"
#include "document/group_tool.h"
#include "document/main_document.h"
#include "document/symbol_entries.h"
#include "editing/symbol_instance.h"
#include "exchange/dwg/dwg_export.h"

namespace {

constexpr std::size_t kBlockNameMax = 31;

// The symbol table of the exported space: 1 the 2D table, 2 the 3D one.
std::int16_t ExportedTable(const TExpImpAD& t) { return t.dimension == 3 ? 2 : 1; }

std::int32_t TableCount(const TExpImpAD& t) {
  const TMainDocument& doc = *t.document;
  return static_cast<std::int32_t>(t.dimension == 3 ? doc.symbolCount3D : doc.symbolCount2D);
}

// The base point of a symbol: its group's reference point (vertical,
// horizontal, height) in file units.
cad::Point3 BasePointOf(const TExpImpAD& t, tb::Handle definition) {
  const Coord3 r = GroupReferencePoint(definition);
  const double p[3] = {r[0], r[1], r[2]};
  cad::Point3 out;
  DrawingPoint3DToDwg(t, p, out);
  return out;
}

}  // namespace

bool ExportSymbolBlock(TExpImpAD& t, tb::Handle definition, TADBlockHdrEntry& entry) {
  cad::Drawing& d = *t.drawing;
  tb::Str255 name(DefinitionName(definition));
  NormalizeDwgName(name, true);
  std::string base = name.Str();
  if (base.empty()) base = "_";
  if (base.size() > kBlockNameMax) base.resize(kBlockNameMax);
  cad::BlockRecord rec;
  bool added = false;
  for (int attempt = 1; attempt < 10000 && !added; ++attempt) {
    cad::DwgBlockHeaderDefaults(d, rec);
    rec.flags = 0;
    rec.name = base;
    if (attempt > 1) {
      const std::string suffix = "_" + std::to_string(attempt);
      rec.name = base.substr(0, std::min(base.size(), kBlockNameMax - suffix.size())) + suffix;
    }
    rec.handle = cad::DwgNextHandle(d);
    added = cad::DwgAddBlock(d, rec, ExportedBlockNames(t));
    if (!added && cad::DwgKitLastError() != cad::kKitDuplicateName) return false;
  }
  if (!added) return false;
  cad::EntityList list;
  if (!cad::DwgBlockEntityList(d, rec.handle, list)) return false;
  cad::EntityList& current = CurrentDwgEntityList();
  current = list;
  cad::EntityHeader h;
  cad::EntityBody body;
  BeginDwgEntity(t, tb::kNoHandle, cad::kEntBlock, h, body);
  auto& block = std::get<cad::BlockData>(body);
  block.name = rec.name;
  block.base = BasePointOf(t, definition);
  if (!AppendDwgEntity(t, h, body)) return false;
  ExportElementTree(t, definition);
  BeginDwgEntity(t, tb::kNoHandle, cad::kEntEndBlk, h, body);
  if (!AppendDwgEntity(t, h, body)) return false;
  entry = TADBlockHdrEntry();
  entry.name = tb::Str255(rec.name);
  entry.referenceCount = 0;
  entry.handle = cad::HandleToBytes(rec.handle);
  return true;
}

void ExportSymbolBlocks(TExpImpAD& t) {
  const std::int32_t count = TableCount(t);
  for (std::int32_t n = 1; n <= count && !t.aborted; ++n) {
    const tb::Handle definition = NamedEntryObject(*t.document, ExportedTable(t), n);
    TADBlockHdrEntry entry;
    // A symbol named like an arrow block would stand for the arrow heads
    // of dimensions: it is left out.
    if (definition && !IsArrowBlockName(DefinitionName(definition)) &&
        ExportSymbolBlock(t, definition, entry)) {
      entry.symbol = n;
      t.blockList->AppendBlockEntry(entry);
    }
    ProgressAdvance(1);
    t.aborted = UserAbortRequested();
  }
}

void ExportSymbolInsert(TExpImpAD& t, tb::Handle element) {
  TTool* tool = ToolOfElement(element);
  const SymbolElement* s = SymbolRecord(element);
  if (!tool || !tool->IsLibraryInstance() || !s) return;
  // The instance's own master names its symbol, even where two symbols
  // share a name.
  const tb::Handle master(static_cast<std::uint32_t>(s->master));
  // The symbols of the table are looked at once per export, not once per
  // instance.
  if (!t.symbolOfMaster) {
    auto& masters = t.symbolOfMaster.emplace();
    const std::int32_t count = TableCount(t);
    masters.reserve(std::size_t(std::max(count, 0)));
    for (std::int32_t n = 1; n <= count; ++n)
      masters.try_emplace(NamedEntryObject(*t.document, 1, n).id, n);
  }
  const auto known = t.symbolOfMaster->find(master.id);
  std::int32_t symbol = known == t.symbolOfMaster->end() ? 0 : known->second;
  if (symbol == 0) symbol = FindNamedEntry(*t.document, DefinitionName(element), false);
  const fw::ArrayIndex at = symbol > 0 ? t.blockList->FindBlockEntryBySymbol(symbol) : 0;
  if (at <= 0) return;
  TADBlockHdrEntry entry;
  t.blockList->GetBlockEntry(at, entry);
  const InstanceVertex p0 = s->points[0], p1 = s->points[1];
  cad::EntityHeader h;
  cad::EntityBody body;
  BeginDwgEntity(t, element, cad::kEntInsert, h, body);
  auto& insert = std::get<cad::InsertData>(body);
  insert.block = cad::BytesToHandle(entry.handle);
  const double at0[2] = {p0.x, p0.y};
  DrawingPoint2DToDwg(t, at0, insert.insertion);
  insert.insertion.z = 0;
  // The frame as the instance builds its copy: the direction P0 to P1
  // turns the symbol, the side point mirrors it, and a library symbol of
  // another scale is enlarged by the drawing's scale over its own.
  TLayOut* layout = tool->layout;
  const double sign = layout ? layout->secondAxisSign : 1;
  const double dv = (p1.x - p0.x) * sign, dh = (p1.y - p0.y) * sign;
  // A frame without direction keeps the symbol upright.
  insert.rotation = dv == 0 && dh == 0 ? 0 : std::atan2(dv, dh);
  if (insert.rotation < 0) insert.rotation += 2 * std::numbers::pi;
  double scale = 1;
  const tb::Handle copy = TIndexedLibTool2D::InstanceCopy(element);
  if (copy && GroupLibraryType(copy) == 1 && GroupLibraryScale(copy) != 0 && layout &&
      layout->drawingScale != 0) {
    scale = layout->drawingScale / GroupLibraryScale(copy);
  }
  const double mirror = static_cast<TIndexedLibTool2D*>(tool)->MirrorSign(element);
  insert.scale = cad::Point3{scale, scale * mirror, 1};
  AppendDwgEntity(t, h, body);
}
