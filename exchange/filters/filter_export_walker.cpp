// The export's state, its set-up and tear-down, the extent and scale, the
// writer the engine run calls, and the walk over the element lists.
#include <algorithm>
#include <cstring>
#include <span>

#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "attributes/pen_tables.h"
#include "context/output_state.h"
#include "core/alerts.h"
#include "core/app_globals.h"
#include "core/file_kinds.h"
#include "core/layout.h"
#include "core/progress.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/update_area.h"
#include "exchange/filters/filter_dispatch.h"
#include "exchange/filters/filter_engine_runs.h"
#include "exchange/filters/filter_export.h"
#include "exchange/filters/filter_import_translator.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/sound.h"
#include "platform/resources/resource_strings.h"
#include "platform/win32/library_loading.h"

namespace {

FilterExportContext* gCurrent = nullptr;

using OpenCgiProc = std::uintptr_t (*)(std::int32_t);
using TableProc = CgiEntry* (*)(std::uintptr_t);

void AlertFromList(std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, kMessageListId, item);
  AlertOk(text);
}

void SaveExportZoom(FilterExportContext& c) { c.savedZoom = c.layout ? c.layout->viewScale : 0; }

void RestoreExportZoom(FilterExportContext& c) {
  if (c.layout) c.layout->LayOutSetZoomScale(c.savedZoom, false);
}

// One pixel is 1/72 inch of paper.
constexpr double kPaperPixelsPerMetre = 72.0 / 0.02540005;

void SetExportScale(FilterExportContext& c) {
  if (!c.layout) return;
  const double drawingScale = c.layout->drawingScale;
  switch (c.exportCode) {
    case 6:
    case 7:
    case 9:
    case 10:
    case 12:
    case 16:
    // Windows metafiles are paper drawings as well: in world millimetres
    // they would come back fifty times too large at 1:50.
    case 18:
      c.scale = 1.0 / drawingScale;
      return;
    default:
      break;
  }
  if (c.flags & kExportRaster) {
    c.scale = 1.0 / drawingScale;
    c.layout->LayOutSetZoomScale(drawingScale, false);
    c.layout->LayOutSetResolution({kPaperPixelsPerMetre, kPaperPixelsPerMetre}, true);
  }
}

// Starts loading every cache line of an element's record (its first 512
// bytes at most). The writers read the vertices behind the header and what
// follows them; asked for together, the lines arrive at once instead of
// each being waited for in turn.
void AskForRecord(std::span<const std::uint8_t> record) {
  const std::size_t asked = std::min<std::size_t>(record.size(), 512);
  for (std::size_t at = 64; at < asked; at += 64) __builtin_prefetch(record.data() + at);
  __builtin_prefetch(record.data() + asked - 1);
}

// Walks both lists in the export's order and filter, calling `each` for
// every element that goes out, with `layerChange` before the first element
// of each run of one layer and `listEnd` after each list.
template <class Each, class LayerChange, class ListEnd>
void WalkExportLists(FilterExportContext& c, Each each, LayerChange layerChange, ListEnd listEnd) {
  const bool visibleOnly = (c.flags & kExportVisibleOnly) != 0;
  for (TLayerG* list : {c.firstList, c.secondList}) {
    if (!list || list->ElementCount() == 0) continue;
    std::int16_t previous = -1;
    bool anyLayer = false;
    tb::Handle element;
    const bool byLayer = (c.flags & kExportByLayer) != 0;
    if (byLayer) {
      list->ObjectListBeginLayer(visibleOnly);
    } else {
      list->ObjectListBeginIteration();
    }
    while (byLayer ? list->ObjectListNextInLayer(&element) : list->ObjectListNext(&element)) {
      if (c.status != 0) continue;
      const std::span<const std::uint8_t> bytes = tb::Bytes(element);
      if (bytes.size() < std::size_t(kElementRecordSize)) continue;
      AskForRecord(bytes);
      const auto* header = reinterpret_cast<const ElementRecord*>(bytes.data());
      if (visibleOnly && (header->hidden || !list->LayerIsVisible(header->layer))) continue;
      if (!anyLayer || header->layer != previous) {
        layerChange(*list, anyLayer, header->layer);
        anyLayer = true;
        previous = header->layer;
      }
      each(element);
    }
    listEnd(anyLayer);
  }
}

// The union of the bounds of the elements the walk writes. Any order
// gives it, so each list is read in its own order, the order its blocks
// were made in, which memory serves far faster than the layer order; the
// walk's filter is applied to each element.
void MeasureExportExtent(FilterExportContext& c) {
  const bool visibleOnly = (c.flags & kExportVisibleOnly) != 0;
  const bool byLayer = (c.flags & kExportByLayer) != 0;
  for (TLayerG* list : {c.firstList, c.secondList}) {
    if (!list || list->ElementCount() == 0) continue;
    // As the walk starts: every element on a layer of the walk's range.
    if (byLayer) list->RebuildLayerLists();
    const std::array<bool, kLayerCount> walked = list->LayersInWalk();
    for (std::int32_t i = 0; i < list->ElementCount(); ++i) {
      const ElementRecord* header = ElementHeader(list->ElementAt(i));
      if (!header) continue;
      if (byLayer && (header->layer < 0 || header->layer >= kLayerCount ||
                      !walked[std::size_t(header->layer)])) {
        continue;
      }
      if (visibleOnly && (header->hidden || !list->LayerIsVisible(header->layer))) continue;
      AddToRunningBounds(ElementBounds(*header));
    }
  }
  const RealRect& r = RunningBounds();
  const double v[4] = {r.minFirst, r.minSecond, r.maxFirst, r.maxSecond};
  for (int k = 0; k < 4; ++k) {
    c.worldExtent[k] = v[k];
    c.extent[k] = ExportCoordinate(c, v[k]);
  }
  if (!(c.flags & kExportRaster)) return;
  const double area = (c.extent[2] - c.extent[0]) * (c.extent[3] - c.extent[1]);
  if (area > kRasterAreaLimit) {
    const double ratio = kRasterAreaLimit / area;
    c.scale *= ratio;
    for (double& e : c.extent) e *= ratio;
    if (c.layout) c.layout->LayOutSetZoomScale(c.layout->drawingScale / ratio, false);
  }
}

void WriteMetafileDescriptor(const FilterExportContext& c) {
  Cgi(c, 29, 1);
  Cgi(c, 30, 16);
  Cgi(c, 31, 0, 12, 52);
  Cgi(c, 32, 16);
  Cgi(c, 33, 8);
  Cgi(c, 34, 8);
}

void WritePictureDescriptor(const FilterExportContext& c) {
  Cgi(c, 51, 1, 1.0);
  Cgi(c, 62, 0);
  Cgi(c, 54, 0);
  Cgi(c, 56, 0);
  // The extent goes with its coordinates exchanged, as every point and
  // rectangle does, so that it holds the primitives it frames.
  const double extent[4] = {c.extent[1], c.extent[0], c.extent[3], c.extent[2]};
  Cgi(c, 58, static_cast<const double*>(extent));
  Cgi(c, 309, static_cast<const double*>(extent));
  Cgi(c, 53, 1);
}

}  // namespace

void SetCurrentFilterExport(FilterExportContext* context) { gCurrent = context; }

void BeginFilterExport(FilterExportContext& c, std::int16_t code) {
  c = FilterExportContext{};
  c.exportCode = code;
  if (IsRasterFilterKind(code)) c.flags |= kExportRaster;
  gExportDrawing = true;
  c.scale = 1.0;
  c.status = 0;
  c.outputResolution = 72;
  c.patternCounter = 0;
  auto* document = dynamic_cast<TMainDocument*>(gFrontDocument);
  if (!document) {
    c.status = -1;
    return;
  }
  c.document = document;
  c.store = document->currentSpace;
  c.layout = document->layout;
  if (TAttributeTables* tables = DocumentAttributeTables(*document)) {
    c.lineWeights = &tables->LineWeights();
    c.lineHeads = &tables->LineHeads();
    c.fillPatterns = &tables->FillPatterns();
  }
  c.flags |= kExportByLayer;
  c.drawingMode = document->displayState.documentMode;
  if (document->exchangeSettings.saveScope == 3) c.flags |= kExportVisibleOnly;
  if (!c.store) {
    c.status = -1;
    return;
  }
  SaveExportZoom(c);
  SetExportScale(c);
  ResetRunningBounds();
  if (c.drawingMode == 1) {
    c.firstList = c.store->list3D;
    c.secondList = c.store->list2D;
    MeasureExportExtent(c);
    if (c.extent[2] < c.extent[0] || c.extent[3] < c.extent[1]) {
      AlertFromList(kExportInvertedExtentItem);
      c.status = -1;
    } else if (!(c.flags & kExportRaster)) {
      ShowImportProgress([&] { ProgressBegin(14, kExportProgressItem, 1); });
      ShowImportProgress([&] { ProgressRestart(); });
    }
    return;
  }
  tb::SysBeep(1);
  tb::Str255 message(kOnly2DExport);
  AlertOk(message);
  c.status = -1;
}

void EndFilterExport(FilterExportContext& c) {
  if (c.flags & kExportRaster) RestoreExportZoom(c);
  OutputModeFlag = false;
  gExportDrawing = false;
  ShowImportProgress([&] { ProgressEnd(true); });
}

CgiConnection* OpenCgiConnection(w32::HMODULE engine) {
  auto open = w32::GetProc<OpenCgiProc>(engine, "C_OpenCGI");
  if (!open) return nullptr;
  const std::uintptr_t handle = open(0);
  if (handle == 0) return nullptr;
  auto* record = new (std::nothrow) CgiConnection{};
  if (!record) return nullptr;
  record->handle = handle;
  if (auto table = w32::GetProc<TableProc>(engine, "C_GetGDSFAddr")) record->table = table(handle);
  return record;
}

std::int16_t CloseCgiConnection(CgiConnection* record) {
  if (!record) return 0;
  std::int16_t result = 0;
  if (record->table && record->table[307]) {
    result = std::int16_t(record->table[307](record->handle));
  }
  if (record->freeOnClose) w32::FreeLibrary(record->freeOnClose);
  delete record;
  return result;
}

std::int16_t EnginePendingError(const CgiConnection& cgi) {
  if (!cgi.table || !cgi.table[299]) return 0;
  std::int32_t pending = 0;
  std::int16_t code = 0;
  cgi.table[299](cgi.handle, 1, &pending, &code);
  return pending ? (code != 0 ? code : std::int16_t(-1)) : std::int16_t(0);
}

std::int32_t FilterExportEntry(FilterExportParams* params, const char* target,
                               w32::HMODULE engine) {
  if (!target || !*target) return 0;
  CgiConnection* cgi = OpenCgiConnection(engine);
  if (!cgi) return 0;
  FilterExportContext local;
  FilterExportContext& c = gCurrent ? *gCurrent : local;
  c.cgi = cgi;
  const char* strings[3] = {"", "", ""};
  if (params) {
    for (int k = 0; k < 3; ++k)
      if (params->strings[k]) strings[k] = params->strings[k];
  }
  Cgi(c, 315, strings[0], strings[1], strings[2]);
  const std::uintptr_t setup = params ? params->exportSetup : 0;
  void* driver = params ? params->driver : nullptr;
  if (Cgi(c, 302, target, "", 0, setup, driver) == 0) {
    Cgi(c, 304, target);
    if (EnginePendingError(*cgi) == 0) {
      Cgi(c, 65, 1);
      Cgi(c, 42, 1);
      Cgi(c, 5, "PICTURE 1");
      if (EnginePendingError(*cgi) == 0) {
        WriteMetafileDescriptor(c);
        WritePictureDescriptor(c);
        Cgi(c, 59, 255, 255, 255);
        Cgi(c, 6);
        if (EnginePendingError(*cgi) == 0) ExportElementLists(c);
      }
      Cgi(c, 7);
    }
    Cgi(c, 305);
  }
  // A failed walk (no memory) or a cancelled run must not replace the
  // target: the engine writes nothing once the stop flag is set.
  if (c.status != 0 && params && params->driver && params->driver->statusInfo) {
    static_cast<FilterStatusInfo*>(params->driver->statusInfo)->stop = 1;
  }
  // The close commits the file: a failure there (a write refused on the
  // way, the file not put in place) leaves the target as it was, and the
  // export answers it rather than success. So does a walk that stopped
  // (no memory for an element or a band, a raster that could not be
  // rendered): nothing was written. A shortage of memory goes as it is.
  const std::int32_t closed = Cgi(c, 306);
  CloseCgiConnection(cgi);
  c.cgi = nullptr;
  if (c.status != 0) return c.status == -108 ? -108 : kFilterCouldNotWrite;
  if (closed == 0) return 0;
  return closed == -108 ? -108 : kFilterCouldNotWrite;
}

void ExportElementLists(FilterExportContext& c) {
  if (c.status != 0) return;
  OutputModeFlag = true;
  if (c.flags & kExportRaster) {
    ExportDrawingAsRaster(c);
    OutputModeFlag = false;
    return;
  }
  WalkExportLists(
      c,
      [&](tb::Handle element) {
        ExportElement(c, element);
        OutputModeFlag = false;
        ShowImportProgress([&] { ProgressAdvance(1); });
        OutputModeFlag = true;
      },
      [&](TLayerG& list, bool open, std::int16_t layer) {
        if (open) Cgi(c, 256);
        tb::Str31 name;
        bool visible = false, locked = false;
        list.LayerGetNameAndFlags(layer, name, &visible, &locked);
        const std::string text = name.Str();
        Cgi(c, 255, std::int32_t(layer) + 1, text.c_str());
      },
      [&](bool open) {
        if (open) Cgi(c, 256);
      });
  OutputModeFlag = false;
}

void ExportElement(FilterExportContext& c, tb::Handle element) {
  const ElementRecord* header = ElementHeader(element);
  if (c.status != 0 || !header) return;
  TTool* tool = ToolOfRecord(*header);
  // A failure inside a writer (no memory) stops the walk, never the
  // closing of the picture and the output.
  const tb::OSErr failed = tb::CatchFailure([&] {
    try {
      ExportElementOfKind(c, element, tool);
    } catch (const std::bad_alloc&) {
      tb::Failure(tb::kMemFullErr);
    }
  });
  if (failed != 0) c.status = failed;
}

void ExportElementOfKind(FilterExportContext& c, tb::Handle element, TTool* tool) {
  c.current = element;
  const std::int16_t kind = tool ? tool->kind : -1;
  switch (kind) {
    case 0:
      ExportGroupMembers(c, element);
      break;
    case 2:
      ExportPolyFigures(c, element);
      break;
    case 4:
    case 5:
    case 28:
      ExportPolyline(c, element);
      break;
    case 9:
    case 10:
      ExportRectOrOval(c, element, false);
      break;
    case 13:
    case 14:
    case 15:
    case 16:
      ExportRectOrOval(c, element, true);
      break;
    case 17:
      ExportRegularPolygon(c, element);
      break;
    case 24:
      ExportSymbolInstance(c, element);
      break;
    case 27:
      ExportTextBlock(c, element);
      break;
    case 34:
      ExportPicture(c, element);
      break;
    case 35:
      ExportOneLineText(c, element);
      break;
    case 46:
      ExportPublisherContents(c, element);
      break;
    case 48:
      ExportMemoryGroup(c, element);
      break;
    case 11:
    case 12:
    case 18:
    case 19:
    case 29:
    case 30:
    case 36:
    case 49:
    case 51:
      ExportAsPolyline(c, element);
      break;
    default:
      if (!tool) return;
      if (tool->IsLinearDimension()) {
        ExportDimensionElement(c, element);
      } else {
        ExportAsPolyline(c, element);
      }
      break;
  }
}
