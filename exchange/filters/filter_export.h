// The export of the drawing through a graphics filter: the program opens a
// CGI handle on the engine module, describes the metafile and the picture,
// then walks the elements of the current drawing space layer by layer and
// turns each into the engine's primitives (or renders the whole area as
// cell arrays for raster formats). The engine hands the recorded metafile
// to the filter's output driver, which writes the file.
//
// Engine units: a stored length L (metres) goes out as L x 1000 x scale;
// line widths as width x 1000 without the scale. Every point goes to the
// engine with its two coordinates exchanged (the record's second first).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/geometry_records.h"
#include "filters/filter_abi.h"
#include "platform/memory/memory.h"
#include "platform/win32/win32_types.h"

class TMainDocument;
class TLayerHandler;
class TLayOut;
class TLayerG;
class TLineWeightsHandler;
class TLineCapsHandler;
class TPixPatsHandler;
class TTool;

using CgiEntry = std::int32_t (*)(std::uintptr_t handle, ...);

// The CGI connection of one export.
struct CgiConnection {
  w32::HMODULE freeOnClose = nullptr;  // always null
  std::uintptr_t handle = 0;
  CgiEntry* table = nullptr;
};

// The pen and fill attributes an export last sent, so that an element
// drawn with the same pen and fill as the one before sends none of them
// again: attributes hold until changed, in the engine's metafile as in
// every format written from it. A call is left out only when it equals the
// last call of its index and no other attribute call went out since; any
// other attribute call (a text's colour, a pattern) makes the export
// forget them all, since a format may read one attribute call as another
// (a plotter's pen serves lines and texts alike).
class AttributeMemory {
 public:
  // The arguments of an attribute call, each as its 64 bits.
  using Arguments = std::array<std::uint64_t, 3>;

  // The indexes whose calls are remembered: line width, edge width, edge
  // visibility, edge colour, line colour, interior style and fill colour;
  // -1 for any other.
  static constexpr int Slot(int index) {
    switch (index) {
      case 149:
        return 0;
      case 174:
        return 1;
      case 176:
        return 2;
      case 175:
        return 3;
      case 150:
        return 4;
      case 168:
        return 5;
      case 169:
        return 6;
      default:
        return -1;
    }
  }
  // The calls after which nothing remembered may be relied on: every
  // attribute call and the picture's begin, body and end.
  static constexpr bool Unsettles(int index) {
    switch (index) {
      case 5:
      case 6:
      case 7:
      case 149:
      case 150:
      case 157:
      case 160:
      case 161:
      case 162:
      case 168:
      case 169:
      case 171:
      case 174:
      case 175:
      case 176:
      case 178:
      case 208:
        return true;
      default:
        return false;
    }
  }

  // True when slot k holds `args`.
  bool Holds(int k, const Arguments& args) const {
    return (known_ >> k & 1u) && args_[std::size_t(k)][0] == args[0] &&
           args_[std::size_t(k)][1] == args[1] && args_[std::size_t(k)][2] == args[2];
  }
  void Remember(int k, const Arguments& args) {
    args_[std::size_t(k)] = args;
    known_ |= 1u << k;
    ++stamp_;
  }
  void Forget() {
    known_ = 0;
    ++stamp_;
  }
  // True when the line width, edge width, edge visibility, edge colour,
  // line colour and interior style calls are all remembered.
  bool KnowsPenAndInterior() const { return (known_ & 0x3Fu) == 0x3Fu; }
  // Changes with every call remembered or forgotten: an unchanged stamp
  // means no attribute call went out in between.
  std::uint32_t Stamp() const { return stamp_; }

 private:
  static constexpr int kSlots = 7;
  std::array<Arguments, kSlots> args_{};
  std::uint32_t known_ = 0;
  std::uint32_t stamp_ = 0;
};

// Context flags.
inline constexpr std::uint16_t kExportByLayer = 1;
inline constexpr std::uint16_t kExportVisibleOnly = 2;
inline constexpr std::uint16_t kExportRaster = 4;

struct FilterExportContext {
  TMainDocument* document = nullptr;
  TLayerHandler* store = nullptr;
  TLayOut* layout = nullptr;
  tb::Handle current;
  TLineWeightsHandler* lineWeights = nullptr;
  TLineCapsHandler* lineHeads = nullptr;
  TLayerG* firstList = nullptr;
  TLayerG* secondList = nullptr;
  double extent[4] = {0, 0, 0, 0};       // engine units
  double worldExtent[4] = {0, 0, 0, 0};  // world units
  double savedZoom = 0;
  std::int16_t drawingMode = 0;
  std::int16_t exportCode = 0;
  std::int16_t patternCounter = 0;
  CgiConnection* cgi = nullptr;
  std::int16_t status = 0;
  std::int16_t outputResolution = 72;
  std::uint16_t flags = 0;
  double scale = 1.0;
  // The document's fill patterns (the writers look patterns up there).
  TPixPatsHandler* fillPatterns = nullptr;
  // The engine points of the element being written (kept between elements
  // so that a long export does not allocate for each one).
  std::vector<double> points;
  // What the attribute calls sent so far left in force (changed by every
  // call, hence mutable in a context the calls take as constant).
  mutable AttributeMemory attributes;
  // The pen and fill fields of the last element whose pen and fill went
  // out (its header from the pen to the fill colour), and the memory's
  // stamp after them: the next element with the same fields and no
  // attribute call in between finds them all in force.
  std::array<std::uint8_t, 24> penFields{};
  std::uint32_t penFieldsStamp = 0;
  bool penFieldsKept = false;
};

// 'STR#' 230 item 14: the export's progress message.
inline constexpr std::int16_t kExportProgressList = 230;
inline constexpr std::int16_t kExportProgressItem = 14;
// 'STR#' 162 item 64: the drawing's extent is inverted.
inline constexpr std::int16_t kExportInvertedExtentItem = 64;
inline constexpr const char* kOnly2DExport = "Only 2D Export!";
// Paper area above which a raster export is reduced: (22 x 25.40005)^2.
inline constexpr double kRasterAreaLimit = 312258.66936121;

void BeginFilterExport(FilterExportContext& context, std::int16_t code);
void EndFilterExport(FilterExportContext& context);
// The writer handed to ExportThroughFilterEngine; always answers 0.
std::int32_t FilterExportEntry(FilterExportParams* params, const char* target, w32::HMODULE engine);
// The export whose elements FilterExportEntry writes (the dispatcher's
// current operation); null for none.
void SetCurrentFilterExport(FilterExportContext* context);

CgiConnection* OpenCgiConnection(w32::HMODULE engine);
std::int16_t CloseCgiConnection(CgiConnection* record);
// The code of the engine's pending error, 0 for none.
std::int16_t EnginePendingError(const CgiConnection& cgi);

void ExportElementLists(FilterExportContext& context);
void ExportElement(FilterExportContext& context, tb::Handle element);
// The writer of the element's kind, `tool` the element's (ExportElement
// without its failure handling).
void ExportElementOfKind(FilterExportContext& context, tb::Handle element, TTool* tool);

// Conversions.
inline double ExportCoordinate(const FilterExportContext& c, double length) {
  return length * 1000.0 * c.scale;
}
inline double ExportLineWidth(double width) { return width * 1000.0; }

// ---- The element writers ----
void ExportLineAttributes(FilterExportContext& c, tb::Handle element);
void ExportPolyline(FilterExportContext& c, tb::Handle element);
void ExportPolyFigures(FilterExportContext& c, tb::Handle element);
void ExportRegularPolygon(FilterExportContext& c, tb::Handle element);
void ExportRectOrOval(FilterExportContext& c, tb::Handle element, bool oval);
void ExportAsPolyline(FilterExportContext& c, tb::Handle element);
void ExportDimensionElement(FilterExportContext& c, tb::Handle element);
void ExportGroupMembers(FilterExportContext& c, tb::Handle group);
void ExportSymbolInstance(FilterExportContext& c, tb::Handle element);
void ExportPublisherContents(FilterExportContext& c, tb::Handle element);
void ExportMemoryGroup(FilterExportContext& c, tb::Handle element);
// Heads at p0 along p0 -> p1 (world points, first and second coordinate).
void ExportLineHeads(FilterExportContext& c, std::int16_t startHead, std::int16_t endHead,
                     const double p0[2], const double p1[2], bool filled);

// ---- Texts, pictures and raster output ----
// A text run: characters, start and end of its baseline (world, first and
// second coordinate), height in world units, colour, font number.
void ExportTextRun(FilterExportContext& c, const char* text, std::int32_t count,
                   const double start[2], const double end[2], double height,
                   const std::uint16_t colour[3], std::int16_t font);
void ExportOneLineText(FilterExportContext& c, tb::Handle element);
void ExportTextBlock(FilterExportContext& c, tb::Handle element);
void ExportPicture(FilterExportContext& c, tb::Handle element);
void ExportDrawingAsRaster(FilterExportContext& c);
// The pixel area a raster export renders for the world extent: its top-left
// pixel, the width and height (RasterPixelArea of the extent on the screen).
void RasterExportArea(const FilterExportContext& c, double* top, double* left, std::int32_t* width,
                      std::int32_t* height);
// The pixels of a screen rectangle (`screen`, any corner order): its
// top-left pixel, and its height and width with the top-left corner at the
// origin, each up to and with the pixel the far edge is rounded to (567.7
// gives 569, 480 gives 481) and cut to 30000 (OutputPixelSide). A value within
// 1e-6 of a whole pixel counts as that whole pixel.
void RasterPixelArea(const RealRect& screen, double* top, double* left, std::int32_t* width,
                     std::int32_t* height);
// The band count of a raster output of a width x height pixel rectangle
// with `reserve` bytes of free memory wanted before large operations.
std::int32_t RasterBandCount(std::int32_t width, std::int32_t height, std::int64_t reserve);
// The free memory a raster export wants kept before each band (null: the
// built-in reserve).
void SetFilterExportReserveProc(std::int64_t (*proc)());

// Calls entry `index` of the connection's table. An attribute call sent
// this way makes the export forget the attributes it remembered.
template <class... A>
std::int32_t Cgi(const FilterExportContext& c, int index, A... args) {
  if (!c.cgi || !c.cgi->table || !c.cgi->table[index]) return 0;
  if (AttributeMemory::Unsettles(index)) c.attributes.Forget();
  return c.cgi->table[index](c.cgi->handle, args...);
}

// Sends attribute call `I` (integers or reals) unless the same call is
// still in force; remembers it.
template <int I, class... A>
void SendAttribute(const FilterExportContext& c, A... args) {
  constexpr int kSlot = AttributeMemory::Slot(I);
  static_assert(kSlot >= 0, "a remembered attribute call");
  static_assert(sizeof...(A) <= 3, "an attribute call has at most three arguments");
  AttributeMemory::Arguments key{};
  std::size_t k = 0;
  auto put = [&](auto v) {
    static_assert(sizeof(v) <= 8);
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    key[k++] = bits;
  };
  (put(args), ...);
  if (c.attributes.Holds(kSlot, key)) return;
  if (!c.cgi || !c.cgi->table || !c.cgi->table[I]) return;
  c.cgi->table[I](c.cgi->handle, args...);
  c.attributes.Remember(kSlot, key);
}
