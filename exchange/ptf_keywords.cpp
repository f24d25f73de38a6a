// The keyword handlers of the parametric text reader: the element lines
// (what each fills of the element being read), the style lines (the current
// attributes the following elements take) and the command lines.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "attributes/materials_handler.h"
#include "core/layout.h"
#include "core/picture_helpers.h"
#include "dimensions/angular_dim.h"
#include "dimensions/dimm_tool.h"
#include "document/document_commands.h"
#include "document/element_edits.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/symbol_entries.h"
#include "editing/memory_kinds.h"
#include "editing/symbol_instance.h"
#include "exchange/ptf_reader.h"
#include "model3d/comp3d_builder.h"
#include "platform/failures/failures.h"
#include "tools/mesh_element.h"
#include "tools/tool_flags.h"
#include "tools/transform_tools.h"
#include "tools2d/parallel_poly.h"
#include "tools2d/regular_polygon.h"
#include "tools2d/round_rect.h"

namespace {

// Codes the keyword handlers hand to tb::Failure when a line cannot be accepted. They share that
// channel with ordinary failure codes, since BuildWithTool passes a tool's own error on unchanged.
// The handlers also raise 3 and 7 as bare numbers, so those two are taken although they are not
// named here.
enum : std::int16_t {
  kTooFewValues = 2,
  kNotForKind = 9,
  kTooManyPoints = 10,
  kBelowMinimum = 11,
  kCountFirst = 12,
  kTooManyFigures = 13,
  kFigureBeyond = 14,
  kSecondCount = 15,
  kVertexRange = 16,
  kNumberOrder = 17,
  kMemberKindUnknown = 20,
  kFigureOrder = 24,
  kBadValue = 25,
  kParallelMembers = 26,
  kNameTooLong = 27,
  kSymbolNotFound = 30,
  kSecondText = 32,
  kRelativeFirst = 33,
  kConventionNotHere = 35,
  kScaleNotAbove0 = 37,
  kNotPossibleHere = 38,
  kNamedNotFound = 41,
  kEntryRange = 42,
  kEntrySecond = 43,
};

// The largest value of a signed 16-bit number, because pointsDeclared has that type; the handlers
// compare against it in 32 bits before they narrow a count.
constexpr std::int16_t kMaxDeclared = 32767;
// The dimension tools whose settings differ by kind.
constexpr std::int16_t kChainedDimensionCommand = 1520;
// Together with the chained command above, this picks the dimension kinds that take five sizes
// from one line; other kinds take only the first.
constexpr std::int16_t kBaselineDimensionCommand = 1521;
// The kind whose start head is forced to 0 when the heads are set.
constexpr std::int16_t kOneArrowDimensionCommand = 1522;
// The item of list 149 that names the default material.
constexpr std::int16_t kDefaultMaterialItem = 9;

// Leaves the handler through tb::Failure when the condition is false. The callers count on not
// getting control back: the statements after a check use what it established, such as a valid
// range or a matching tool kind.
void Require(bool condition, std::int16_t code) {
  if (!condition) tb::Failure(code);
}

// Clamps before narrowing to 16 bits, so that a percentage whose component falls outside 0 to
// 65535 ends at the nearest limit instead of wrapping round to an unrelated colour.
std::uint16_t Component(std::int32_t percent) {
  return static_cast<std::uint16_t>(
      std::clamp<std::int32_t>(PercentToComponent(percent), 0, 65535));
}

// Builds with the tool of the command from the points, as if they were
// clicked, over the selection as it stands.
void BuildWithTool(TReadVRELText& r, std::int16_t command, std::vector<Point2DRecord> pts) {
  // The tool's settings have to be in place before this call, because the build starts at once. A
  // missing handler and an unknown command both end in kNotPossibleHere.
  TToolHandler* tools = r.Document().toolHandler;
  TTool* tool = tools ? tools->FindToolById(command) : nullptr;
  if (!tool) tb::Failure(kNotPossibleHere);
  // Only the processing tools carry this mark. It is set without looking at the selection, so a
  // command line has to have selected its elements beforehand.
  if (auto* p = dynamic_cast<TProcesTool*>(tool)) p->selectionPresent = 1;
  // The flag is global, so its former value is put back on success and on failure alike.
  // CatchFailure turns a failure into a code for that purpose, and the code is raised again only
  // after the flag is restored.
  const std::uint8_t saved = gNonInteractiveBuild;
  gNonInteractiveBuild = 1;
  const tb::OSErr err = tb::CatchFailure([&] {
    BuildElementWithTool(r.Store(), *tool, static_cast<std::int16_t>(pts.size()), pts.data(), true,
                         false, false);
  });
  gNonInteractiveBuild = saved;
  if (err != tb::kNoErr) tb::Failure(err);
}

// Turns the coordinate pairs that PointValue and CommandPoints fill into the record the tools
// take, with its third field at 0.
Point2DRecord P(const double p[2]) { return Point2DRecord{p[0], p[1], 0}; }

}  // namespace

// ---- Element lines -------------------------------------------------------------------

void TReadVRELText::AttributeKeyword() {
  // Each case first checks that the line suits the kind of the current tool, then stores its
  // values in the reader or in the tool's settings. currentTool must already be set. The order of
  // lines matters: a count line comes before point lines, and faces, figures' details and
  // dimension entries lean on the points read so far.
  TTool& tool = *currentTool;
  const bool group = tool.IsGroup();
  switch (keywordItem) {
    case 1: {
      Require(group, kNotForKind);
      const std::int32_t n = IntegerValue(0);
      // The parallel group is tested before the general range, so a wrong count there gets its own
      // code; it holds exactly one member, while other groups may declare 0.
      if (tool.IsParallelLine() && n != 1) tb::Failure(kParallelMembers);
      Require(n >= 0 && n <= kMaxDeclared, kBadValue);
      pointsDeclared = static_cast<std::int16_t>(n);
      return;
    }
    case 2: {
      Require(!group, kNotForKind);
      // A second count line is refused by either trace of the first: a count other than 0, or a
      // mesh builder that already exists.
      if (pointsDeclared != 0 || meshBuilder) tb::Failure(kSecondCount);
      std::int32_t n = IntegerValue(0);
      // These dimensions are written with the number of measured points but stored with more: 3
      // written becomes 7, which leaves room for the two points that case 33 puts in the last
      // places. The minimum is compared with the enlarged number.
      if (tool.IsMultiDimension()) n = 2 * n + 1;
      if (n < tool.minimumPoints || n < 1) tb::Failure(kBelowMinimum);
      // A count beyond what an element can hold is refused before anything
      // is set aside for it.
      if (n > kMaxDeclared) tb::Failure(kBadValue);
      pointsDeclared = static_cast<std::int16_t>(n);
      if (tool.IsSolid3D()) {
        // A solid collects its vertices in a builder and leaves the flat point array alone. The
        // builder's existence is what the vertex and face lines later test to see that a count was
        // given.
        meshBuilder = new TCreateComp3DElement();
        meshBuilder->Comp3DBegin(Document().toolHandler, n, n);
      } else {
        // Two numbers per point and one spare pair: a count of 4 gives 10 zeros. Places that no
        // line fills therefore read as 0.
        points.assign(static_cast<std::size_t>(2 * (n + 1)), 0.0);
      }
      return;
    }
    case 3: {
      // 255 stands for not yet given, so a second member kind line for the same group is refused
      // as well.
      Require(IsMemberGroupKind(tool) && memberKind == 255, kNotForKind);
      const std::int16_t item = FindInList(kPtfMemberKindList, values[0]);
      if (item == 0) tb::Failure(kMemberKindUnknown);
      // List items count from 1 and the member kinds from 0, which leaves 0 free to mean that the
      // word was not found.
      memberKind = item - 1;
      return;
    }
    case 4: {
      Require(group, kNotForKind);
      // The number of values needed follows the list being read: three in 3D, otherwise two with
      // the third coordinate set to 0.
      const bool in3D = listMode == 3;
      if (valueCount < (in3D ? 3 : 2)) tb::Failure(kTooFewValues);
      if (in3D) {
        Point3DValue(0, nullptr, reference);
      } else {
        PointValue(0, false, nullptr, reference);
        reference[2] = 0;
      }
      referenceGiven = 1;
      return;
    }
    case 5:
    case 6:
    case 8:
      // The three keywords exclude one another, because containerMode must still be 0 and each of
      // them sets it. Item 5 gives mode 2 with sub-mode 255, item 6 mode 1 with 0, item 8 mode 1
      // with 1.
      Require(group && containerMode == 0, kNotForKind);
      containerMode = keywordItem == 5 ? 2 : 1;
      containerSubMode = keywordItem == 5 ? 255 : (keywordItem == 6 ? 0 : 1);
      return;
    case 7:
      elementFlag = 1;
      return;
    case 9:
      Require(group, kNotForKind);
      containerFlag = 1;
      return;
    case 10:
    case 27:
    case 29:
    case 30: {
      Require(!group, kNotForKind);
      // The test for an empty array turns away solids, whose count line makes a builder and
      // assigns no flat points.
      if (pointsDeclared == 0 || points.empty()) tb::Failure(kCountFirst);
      if (pointsRead + 1 > pointsDeclared) tb::Failure(kTooManyPoints);
      // Points are numbered from 1 without gaps. With two points read the line must say 3; a
      // relative one then measures from points[2] and points[3], and the result goes to points[4]
      // and points[5].
      if (IntegerValue(0) != pointsRead + 1) tb::Failure(kNumberOrder);
      const bool relative = keywordItem == 27 || keywordItem == 30;
      if (relative && pointsRead == 0) tb::Failure(kRelativeFirst);
      const bool polar = keywordItem == 29 || keywordItem == 30;
      const double* previous =
          relative ? &points[static_cast<std::size_t>(2 * (pointsRead - 1))] : nullptr;
      // Read into a local pair first, so a value that fails to parse leaves the array and
      // pointsRead as they were.
      double p[2];
      PointValue(1, polar, previous, p);
      points[static_cast<std::size_t>(2 * pointsRead)] = p[0];
      points[static_cast<std::size_t>(2 * pointsRead + 1)] = p[1];
      ++pointsRead;
      return;
    }
    case 11:
    case 28: {
      Require(tool.IsSolid3D(), kNotForKind);
      if (!meshBuilder) tb::Failure(kCountFirst);
      if (pointsRead + 1 > pointsDeclared) tb::Failure(kTooManyPoints);
      if (IntegerValue(0) != pointsRead + 1) tb::Failure(kNumberOrder);
      const bool relative = keywordItem == 28;
      if (relative && pointsRead == 0) tb::Failure(kRelativeFirst);
      double p[3];
      // A copy of the vertex before, since lastVertex is overwritten as soon as the new one has
      // been worked out.
      const double previous[3] = {lastVertex[0], lastVertex[1], lastVertex[2]};
      Point3DValue(1, relative ? previous : nullptr, p);
      std::copy(p, p + 3, lastVertex);
      MeshVertex v;
      v.x = p[0];
      v.y = p[1];
      v.z = p[2];
      meshBuilder->Comp3DAddVertices(&v, 1, false);
      // The vertex is kept twice: in the builder, which makes the mesh, and here as a plain list
      // in the reader.
      vertices3D.push_back(Coord3{{p[0], p[1], p[2]}});
      ++pointsRead;
      return;
    }
    case 12: {
      Require(tool.IsPolyline(), kNotForKind);
      if (pointsDeclared == 0) tb::Failure(kCountFirst);
      // A figure needs at least two points on average, so 10 declared points allow 5 figures.
      if (figureCount + 1 > pointsDeclared / 2) tb::Failure(kTooManyFigures);
      ++figureCount;
      if (IntegerValue(0) != figureCount) tb::Failure(kFigureOrder);
      // A figure starts at the next point to be read. After 4 points the second figure starts at
      // 5, and the table gets the pair of 5 and the line's second value. The figure line therefore
      // has to stand before its own points.
      const std::int32_t first = pointsRead + 1;
      if (first > pointsDeclared) tb::Failure(kFigureBeyond);
      figureTable.push_back(static_cast<std::int16_t>(first));
      figureTable.push_back(static_cast<std::int16_t>(IntegerValue(1)));
      return;
    }
    case 13: {
      Require(tool.IsSolid3D(), kNotForKind);
      // Faces refer to vertices by number, so all the declared vertices must have been read before
      // the first face.
      if (!meshBuilder || pointsRead < pointsDeclared) tb::Failure(kCountFirst);
      std::vector<std::int32_t> numbers;
      numbers.reserve(realList.size());
      for (double v : realList) {
        const std::int32_t k = static_cast<std::int32_t>(v);
        // Every number is checked before the builder sees the face, so a bad one leaves no
        // half-made face behind. Vertex numbers count from 1 up to the declared count.
        if (k < 1 || k > pointsDeclared) tb::Failure(kVertexRange);
        numbers.push_back(k);
      }
      // A face line without vertex numbers is accepted and adds nothing. A negative first value
      // passes 1 as the builder's flag, any other passes 0.
      if (!numbers.empty())
        meshBuilder->Comp3DAddFace(numbers.data(), static_cast<std::int32_t>(numbers.size()),
                                   IntegerValue(0) < 0 ? 1 : 0, false);
      return;
    }
    case 14: {
      Require(tool.IsParallelLine(), kNotForKind);
      const double width = LengthValue(0);
      const double shift = LengthValue(1);
      if (auto* p = dynamic_cast<TParallelPolyTool*>(&tool))
        p->ParallelPolySetWidthAndShift(static_cast<float>(width), static_cast<float>(shift));
      return;
    }
    case 15: {
      Require(tool.IsParallelLine(), kNotForKind);
      const std::int16_t item = FindInList(kPtfEndsList, values[0]);
      if (item == 0) tb::Failure(kBadValue);
      // Item 3 caps the start, 4 the end and 5 both; 1 and 2 clear both caps. A word beyond the
      // fifth is accepted but leaves the settings as they are.
      if (auto* p = dynamic_cast<TParallelPolyTool*>(&tool); p && item <= 5) {
        p->settings.startCap = item == 3 || item == 5 ? 1 : 0;
        p->settings.endCap = item == 4 || item == 5 ? 1 : 0;
      }
      return;
    }
    case 16:
      Require(tool.IsParallelLine(), kNotForKind);
      if (pointsRead < pointsDeclared || pointsDeclared <= 1) tb::Failure(kCountFirst);
      if (static_cast<std::int32_t>(realList.size()) != pointsDeclared - 1)
        tb::Failure(kTooFewValues);
      return;
    case 17:
      Require(tool.IsRoundRect(), kNotForKind);
      // The radius is kept in the reader for this element and also handed on as the current fillet
      // radius.
      cornerRadius = LengthValue(0);
      SetFilletRadius(cornerRadius);
      return;
    case 18:
      Require(tool.HasSideCount() || tool.IsRegularPolygon(), kNotForKind);
      sides = IntegerValue(0);
      // The reader keeps the number as written, while the polygon tool's own count is held between
      // 3 and 32767: a written 2 stays 2 in sides and becomes 3 there.
      RegularPolygonSideCount() = static_cast<std::int16_t>(std::clamp(sides, 3, 32767));
      return;
    case 19: {
      Require(tool.IsPolyMorph(), kNotForKind);
      if (pointsRead < pointsDeclared || pointsDeclared <= 1) tb::Failure(kCountFirst);
      // Made on the first such line only, so that several lines can each give a radius to
      // different vertices. A vertex named again takes the later radius.
      if (vertexRecords.empty()) vertexRecords.assign(static_cast<std::size_t>(pointsDeclared), {});
      if (static_cast<std::int32_t>(realList.size()) > pointsDeclared) tb::Failure(kTooFewValues);
      const double r = LengthValue(0);
      for (double v : realList) {
        // Adding a half rounds the real to the nearest whole number before it serves as an index;
        // vertex 3 lands in record 2.
        const std::int32_t k = static_cast<std::int32_t>(v + 0.5);
        if (k < 1 || k > pointsDeclared) tb::Failure(kVertexRange);
        vertexRecords[static_cast<std::size_t>(k - 1)] = VertexRecord{1, static_cast<float>(r)};
      }
      return;
    }
    case 20: {
      Require(tool.IsLinearDimension() && tool.IsDimension(), kNotForKind);
      // The number and, when either is not 0, the two values of the offset
      // (with the flag that they were given).
      const std::int16_t a = static_cast<std::int16_t>(IntegerValue(0));
      const double x = RealValue(1), y = RealValue(2);
      const bool given = x != 0 || y != 0;
      // The angular tool keeps its settings in a class of its own, so it is tried first and the
      // other dimensions follow. The same pairing recurs in the text and head lines below, and a
      // setting added to one branch belongs in the other.
      if (auto* angular = dynamic_cast<TAngDimTool*>(&tool)) {
        angular->settings.decimalPlaces = a;
        if (given) {
          // With both values 0 the stored tolerances stay untouched and are only switched off.
          angular->settings.plusTolerance = x;
          angular->settings.minusTolerance = y;
        }
        angular->settings.tolerancesShown = given ? 1 : 0;
      } else if (auto* dimension = dynamic_cast<TDimmTool*>(&tool)) {
        dimension->settings.decimalPlaces = a;
        if (given) {
          dimension->settings.plusTolerance = x;
          dimension->settings.minusTolerance = y;
        }
        dimension->settings.tolerancesShown = given ? 1 : 0;
      }
      return;
    }
    case 21: {
      Require(tool.IsLinearDimension(), kNotForKind);
      const std::int16_t font = static_cast<std::int16_t>(IntegerValue(0));
      const double written = RealValue(1);
      // The height is written as a length in the drawing and the tools hold a text size, hence the
      // conversion through the layout. Without a layout the number is taken as written.
      const double size =
          Document().layout ? Document().layout->LayOutWorldLengthAtUnitZoom(written) : written;
      const std::uint8_t face = static_cast<std::uint8_t>(IntegerValue(2));
      const std::int16_t justification = static_cast<std::int16_t>(IntegerValue(3));
      if (auto* angular = dynamic_cast<TAngDimTool*>(&tool)) {
        angular->settings.textFont = font;
        angular->settings.textSize = static_cast<float>(size);
        angular->settings.textFace = face;
        angular->settings.justification = justification;
      } else if (auto* dimension = dynamic_cast<TDimmTool*>(&tool)) {
        dimension->settings.textFont = font;
        dimension->settings.textSize = static_cast<float>(size);
        dimension->settings.textFace = face;
        dimension->settings.justification = justification;
      }
      return;
    }
    case 22: {
      Require(tool.IsMultiDimension(), kNotForKind);
      if (auto* dimension = dynamic_cast<TDimmTool*>(&tool)) {
        // Arrows outside when the first value is 2; the second is the
        // extension lines' style.
        dimension->settings.secondMarker = IntegerValue(0) == 2 ? 1 : 0;
        dimension->settings.firstMarker = static_cast<std::int16_t>(IntegerValue(1));
      }
      return;
    }
    case 23: {
      Require(tool.IsText(), kNotForKind);
      if (TToolHandler* h = Document().toolHandler) {
        // SetTextStyle takes the whole record, so the colour has to be filled in too; it comes
        // from the pen colour that the style lines may have set before.
        TextStyleRecord style;
        style.font = static_cast<std::int16_t>(IntegerValue(0));
        style.size = static_cast<std::int16_t>(IntegerValue(1));
        style.style = static_cast<std::uint8_t>(IntegerValue(2));
        style.justification = static_cast<std::int16_t>(IntegerValue(3));
        style.colour = h->penColour;
        h->SetTextStyle(style);
      }
      return;
    }
    case 24:
      Require(tool.IsText(), kNotForKind);
      // The separate flag makes an empty text count as given, so a second text line is refused
      // even then. Text beyond 255 bytes is cut.
      if (textGiven) tb::Failure(kSecondText);
      text = values[0].substr(0, 255);
      textGiven = true;
      return;
    case 25: {
      std::string name = values[0];
      // The length is tested before trailing blanks go, so 33 characters are refused even when the
      // last ones are blanks. A name of exactly 32 passes and is cut to 31.
      if (name.size() > 32) tb::Failure(kNameTooLong);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      if (name.size() > 31) name.resize(31);
      elementName = name;
      // For a symbol instance the name is more than a label: it picks the symbol, from the 3D
      // entries when a 3D list is being read. Both the reader and the tool remember the index.
      if (tool.IsLibraryInstance()) {
        const std::int32_t found = FindNamedEntry(Document(), name, listMode == 3);
        if (found == 0) tb::Failure(kSymbolNotFound);
        symbolIndex = static_cast<std::int16_t>(found);
        if (auto* lib = dynamic_cast<TIndexedLibTool2D*>(&tool)) lib->selectedSymbol = symbolIndex;
      }
      return;
    }
    case 26: {
      Require(tool.IsSolid3D(), kNotForKind);
      // The default material's name is accepted without a lookup and leaves materialIndex alone. A
      // name that is not found does the same and raises nothing.
      if (FindInList(kPtfMaterialNames, values[0]) == kDefaultMaterialItem) return;
      if (auto* materials = dynamic_cast<TMaterialsHandler*>(Document().attributeTables[0])) {
        const std::int16_t found = materials->MaterialsFindByName(values[0]);
        if (found > 0) materialIndex = found;
      }
      return;
    }
    case 31: {
      Require(tool.IsLinearDimension(), kNotForKind);
      const std::int16_t a = static_cast<std::int16_t>(IntegerValue(0));
      if (auto* angular = dynamic_cast<TAngDimTool*>(&tool)) {
        angular->settings.startHead = a;
        angular->settings.endHead = a;
      } else if (auto* dimension = dynamic_cast<TDimmTool*>(&tool)) {
        // The one-arrow dimension has no head at its start.
        dimension->settings.endHead = a;
        dimension->settings.startHead = tool.HandlesCommand(kOneArrowDimensionCommand) ? 0 : a;
      }
      return;
    }
    case 32: {
      Require(tool.IsLinearDimension(), kNotForKind);
      if (pointsRead < pointsDeclared || pointsDeclared <= 1) tb::Failure(kCountFirst);
      const std::int32_t k = IntegerValue(0);
      // Entries belong to the intervals between neighbouring points, so 4 points allow the numbers
      // 1 to 3. Each interval takes one entry, though the entries may come in any order.
      if (k < 1 || k > pointsDeclared - 1) tb::Failure(kEntryRange);
      for (const DimensionEntry& e : dimensionEntries)
        if (e.number == k) tb::Failure(kEntrySecond);
      dimensionEntries.push_back(
          DimensionEntry{static_cast<std::int16_t>(k), LengthValue(1), LengthValue(2), values[3]});
      return;
    }
    case 33: {
      Require(tool.IsMultiDimension(), kNotForKind);
      // The measured points must be complete and the last two places still open. For 3 written
      // points, 7 are declared and 3 read; this line fills places 5 and 6, counted from 0, and
      // places 3 and 4 keep their zeros.
      if (pointsRead != (pointsDeclared - 1) / 2) tb::Failure(7);
      double a[2], b[2];
      CommandPoints(0, a, b);
      const std::size_t last = static_cast<std::size_t>(pointsDeclared);
      points[2 * (last - 2)] = a[0];
      points[2 * (last - 2) + 1] = a[1];
      points[2 * (last - 1)] = b[0];
      points[2 * (last - 1) + 1] = b[1];
      // Marks the array as full although fewer points were given by lines, so the checks that
      // compare pointsRead with pointsDeclared pass from here on.
      pointsRead = pointsDeclared;
      return;
    }
    case 34: {
      Require(tool.IsArrowOrMultiDimension(), kNotForKind);
      // Sizes are written in the layout's small unit and multiplied into world lengths; 0.001
      // serves when there is no layout.
      double unit = 0.001;
      if (const TLayOut* l = Document().layout) {
        tb::Str255 name;
        std::int16_t decimals = 0;
        unit = l->SmallUnitForLayOut(name, decimals);
      }
      auto* dimension = dynamic_cast<TDimmTool*>(&tool);
      if (!dimension) return;
      // The lines give the sizes in the order first, fourth, fifth, third,
      // second; the kinds of one size take the first alone.
      static constexpr int kSlots[5] = {0, 3, 4, 2, 1};
      const bool all = tool.HandlesCommand(kChainedDimensionCommand) ||
                       tool.HandlesCommand(kBaselineDimensionCommand);
      // The third value of the line, at index 2, goes to sizes[4], for example. Kinds with one
      // size write sizes[0] and leave the other four alone.
      for (int i = 0; i < (all ? 5 : 1); ++i)
        dimension->settings.sizes[kSlots[i]] = static_cast<float>(RealValue(i) * unit);
      return;
    }
    default:
      tb::Failure(kNotForKind);
  }
}

// ---- Style lines ------------------------------------------------------------------------

void TReadVRELText::StyleKeyword() {
  // These lines change the current attributes of the tool handler, the layer and the reader, so
  // they stay in force until another style line replaces them. Without a tool handler the pen and
  // fill lines do nothing.
  TToolHandler* h = Document().toolHandler;
  TLayerHandler& store = Store();
  switch (keywordItem) {
    case 1: {
      const std::int32_t layer = IntegerValue(0);
      if (layer < 0 || layer > 255) tb::Failure(kBadValue);
      // The cache spares the store a repeated switch when many elements in a row name the same
      // layer. It is updated last, so a failure while the layer is made or chosen does not leave
      // it naming a layer that is not current.
      if (layer != cachedLayer) {
        TLayerG* list = store.list2D;
        // A layer that is not defined yet is created on first use. The number goes in through a
        // local copy because the call takes a pointer.
        if (list && !list->LayerIsDefined(static_cast<std::int16_t>(layer))) {
          std::int16_t made = static_cast<std::int16_t>(layer);
          list->CreateLayer(&made, true);
        }
        store.SetCurrentLayer(static_cast<std::int16_t>(layer));
        cachedLayer = static_cast<std::int16_t>(layer);
      }
      return;
    }
    case 2:
      if (h)
        h->penColour = tb::RGBColor{Component(IntegerValue(0)), Component(IntegerValue(1)),
                                    Component(IntegerValue(2))};
      return;
    case 3:
      if (h) h->currentFill = static_cast<std::int16_t>(IntegerValue(0));
      return;
    case 4:
      if (h) {
        h->currentPen.lineWeight = static_cast<std::int16_t>(IntegerValue(0));
        h->currentPen.lineType = static_cast<std::int16_t>(IntegerValue(1));
        h->currentPen.lineAlignment = static_cast<std::int16_t>(IntegerValue(2));
      }
      return;
    case 5:
      if (h) {
        h->currentPen.startHead = static_cast<std::int16_t>(IntegerValue(0));
        h->currentPen.endHead = static_cast<std::int16_t>(IntegerValue(1));
      }
      return;
    case 6:
      if (h)
        h->fillColour = tb::RGBColor{Component(IntegerValue(0)), Component(IntegerValue(1)),
                                     Component(IntegerValue(2))};
      return;
    case 7: {
      const std::int16_t k = OptionValue(0);
      const std::int16_t m = OptionValue(1);
      // Relative conventions have no meaning for the first point of a command, so 3 and 4 are real
      // words with a code of their own, apart from words that are no convention at all.
      if (k == 3 || k == 4) tb::Failure(kConventionNotHere);
      if (k < 1 || k > 4) tb::Failure(kBadValue);
      if (m < 1 || m > 4) tb::Failure(kBadValue);
      polarFirst = k == 2 ? 1 : 0;
      // The second point combines two independent choices: 2 and 4 make it polar, 3 and 4 make it
      // relative to the first. So 1 sets neither flag and 4 sets both.
      polarSecond = (m == 2 || m == 4) ? 1 : 0;
      secondRelative = (m == 3 || m == 4) ? 1 : 0;
      return;
    }
    default:
      tb::Failure(3);
  }
}

// ---- Command lines -------------------------------------------------------------------

void TReadVRELText::CommandKeyword() {
  // A command may change the selection.
  lastPlaced = tb::kNoHandle;
  // Cleared before the command is examined, so what the reader remembered of the selection is
  // dropped even if the command then fails. Cases that break off with created set refill the
  // document context at the end; those that return skip it.
  selectionKnown = false;
  TMainDocument& d = Document();
  TLayerHandler& store = Store();
  const std::int16_t item = keywordItem;
  bool created = false;
  switch (item) {
    case 1:
    case 2: {
      // Item 1 starts a new selection and item 2 adds to the present one; from here on they run
      // the same code.
      if (item == 1) store.DeselectAll(false);
      TLayerG* list = listMode == 3 ? store.list3D : store.list2D;
      const std::int16_t option = valueCount > 0 ? OptionValue(0) : 0;
      // Visits the list being read and marks what the given test accepts. Elements on locked
      // layers are left out whatever the test says, so a later command does not act on them
      // through this selection.
      auto selectIf = [&](auto wanted) {
        if (!list) return;
        for (std::int32_t i = 0; i < list->ElementCount(); ++i) {
          const tb::Handle e = list->ElementAt(i);
          const ElementRecord* r = ElementHeader(e);
          if (r && !list->LayerIsLocked(r->layer) && wanted(i, *r))
            if (TTool* t = ToolOfElement(e)) t->SetSelected(e, 1);
        }
      };
      if (option == 19) {
        store.SelectAll();
      } else if (option == 20) {
        if (valueCount < 2) tb::Failure(kTooFewValues);
        const std::string name = values[1];
        selectIf([&](std::int32_t, const ElementRecord& r) {
          const std::string own(reinterpret_cast<const char*>(r.name + 1),
                                std::min<std::size_t>(r.name[0], 31));
          return CompareEntryNames(own, name) == 0;
        });
      } else {
        if (option == 18 && valueCount < 2) tb::Failure(kTooFewValues);
        // The word for option 18 pushes the number to the second value; without it the number
        // stands first.
        const std::int32_t n = IntegerValue(option == 18 ? 1 : 0);
        if (n < 1) tb::Failure(kBadValue);
        // The last n elements that can be edited: those on locked layers
        // are passed over and do not count.
        std::int32_t first = list ? list->ElementCount() : 0;
        // Walks back from the end. With 6 elements, number 4 (from 0) locked and n = 2, it counts
        // 5, passes 4, counts 3 and stops with first = 3; then 3 and 5 are selected. When n
        // exceeds the editable elements, first reaches 0 and all of those are taken.
        for (std::int32_t found = 0; list && first > 0 && found < n;) {
          const ElementRecord* r = ElementHeader(list->ElementAt(--first));
          if (r && !list->LayerIsLocked(r->layer)) ++found;
        }
        selectIf([&](std::int32_t i, const ElementRecord&) { return i >= first; });
      }
      return;
    }
    case 3:
    case 4:
    case 5:
    case 6: {
      // Indexed by item - 3. All four tools take the same two points, a start and an end, as if
      // both had been clicked.
      static constexpr std::int16_t kTools[4] = {2710, 2711, 2300, 2301};
      double a[2], b[2];
      CommandPoints(0, a, b);
      BuildWithTool(*this, kTools[item - 3], {P(a), P(b)});
      created = true;
      break;
    }
    case 7:
    case 8: {
      double a[2], b[2];
      // The copy count is value 0, the two points take values 1 to 4, and the rise is therefore
      // value 5.
      CommandPoints(1, a, b);
      TTool* tool = d.toolHandler ? d.toolHandler->FindToolById(2303) : nullptr;
      auto* replicate = dynamic_cast<TProcesCopyN*>(tool);
      if (!replicate) tb::Failure(kNotPossibleHere);
      // A count below 1 is raised to 1. The settings are written into the tool before the build
      // because BuildWithTool passes on nothing but points.
      replicate->copyCount = static_cast<std::int16_t>(std::max(1, IntegerValue(0)));
      replicate->divide = item == 7 ? 1 : 0;
      // The height the copies rise by: the whole rise shared among them
      // (REPLICATE) or each copy's own (REPLICATE APART).
      replicate->offset[2] = LengthValue(5);
      BuildWithTool(*this, 2303, {P(a), P(b)});
      created = true;
      break;
    }
    case 9:
    case 10:
    case 11: {
      // Item 11 carries a copy count in front, which shifts everything by one: centre at 1 and 2,
      // angle at 3, rise at 4. The other two have the centre at 0 and 1 and the angle at 2.
      const int at = item == 11 ? 1 : 0;
      double c[2];
      PointValue(at, polarFirst != 0, nullptr, c);
      const double angle = AngleValue(at + 2);
      const std::int16_t command = item == 9 ? 2700 : (item == 10 ? 2701 : 2702);
      TTool* tool = d.toolHandler ? d.toolHandler->FindToolById(command) : nullptr;
      auto* rotate = dynamic_cast<TProcesRotate*>(tool);
      if (!rotate) tb::Failure(kNotPossibleHere);
      rotate->angle = angle;
      if (item == 11) {
        // The copying rotation is the same tool object seen as its more special class, so the
        // angle set above applies to it as well.
        auto* copies = dynamic_cast<TProcesCopyTransfN*>(tool);
        if (!copies) tb::Failure(kNotPossibleHere);
        copies->copyCount = static_cast<std::int16_t>(std::max(1, IntegerValue(0)));
        // Each copy rises by this step above the one before.
        copies->zStep = LengthValue(4);
      }
      BuildWithTool(*this, command, {P(c)});
      created = true;
      break;
    }
    case 12: {
      double c[2];
      PointValue(0, polarFirst != 0, nullptr, c);
      const double sx = RealValue(2), sy = RealValue(3);
      // Written as a negated comparison so that a value that is not a number is refused along with
      // 0 and negative ones.
      if (!(sx > 0) || !(sy > 0)) tb::Failure(kScaleNotAbove0);
      auto* scale = dynamic_cast<TProportionTool*>(d.toolHandler ? d.toolHandler->FindToolById(2720)
                                                                 : nullptr);
      if (!scale) tb::Failure(kNotPossibleHere);
      // The line gives factors and the tool takes percentages: 1.5 becomes 150.
      scale->horizontalPercentage = sx * 100.0;
      scale->verticalPercentage = sy * 100.0;
      BuildWithTool(*this, 2720, {P(c)});
      created = true;
      break;
    }
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22: {
      // Indexed by item - 13, so item 13 gives 2730 and item 22 gives 760. The order is that of
      // the keyword items, not of the command numbers; a new entry must keep it.
      static constexpr std::int16_t kCommands[10] = {2730, 2731, 2734, 2735, 2732,
                                                     2733, 761,  762,  763,  760};
      // Performed before the next line is read: a later line (a move of the
      // selection, another member group) acts on what the command left.
      DoDocumentCommandAtOnce(d, kCommands[item - 13]);
      created = true;
      break;
    }
    case 23: {
      const std::int16_t w = FindInList(kPtfSpaceList, values[0]);
      if (w != 7 && w != 8) tb::Failure(kBadValue);
      // Two numberings meet here: the reader's listMode uses 2 and 3 where the document's mode
      // uses 1 and 2.
      const std::int16_t mode = w == 7 ? 1 : 2;
      listMode = w == 7 ? 2 : 3;
      if (d.displayState.documentMode != mode && !(mode == 2 && !d.IsDrafting2D()))
        d.displayState.documentMode = mode;
      return;
    }
    case 24: {
      const std::int16_t w = FindInList(kPtfSpaceList, values[0]);
      if (w < 1 || w > 6) tb::Failure(kBadValue);
      d.ActivateSpace(w);
      if (d.layout && d.layout->currentSpace != w && d.Space(w)) {
        // Without a shown drawing view the space is still made current.
        d.layout->currentSpace = w;
        d.currentSpace = d.Space(w);
      }
      return;
    }
    case 25:
    case 26:
    case 27: {
      // Construction for another view family: spaces 1-2, 3-4 or 5-6.
      const std::int16_t family = OptionValue(0);
      if (family < 5 || family > 7) tb::Failure(kBadValue);
      // Gives the first space of the family: 5, 6 and 7 become 1, 3 and 5.
      const std::int16_t target = static_cast<std::int16_t>(1 + 2 * (family - 5));
      const std::int16_t current = d.layout ? d.layout->currentSpace : 1;
      // Both spaces of a pair give the same result, so a construction for the family already shown
      // is refused. From space 4, word 6 aims at space 3, and both come to 2.
      if ((current + 1) / 2 == (target + 1) / 2) tb::Failure(kNotPossibleHere);
      std::vector<Point2DRecord> pts;
      // The command for item 27, which takes a single point; the other two items replace it and
      // supply four points.
      std::int16_t command = 720;
      if (item == 27) {
        double c[2];
        PointValue(1, polarFirst != 0, nullptr, c);
        pts = {P(c)};
      } else {
        // The direction depends on both families: from spaces 1 and 2 it is horizontal for either
        // target, from 3 and 4 only towards the first family, and from 5 and 6 it is not.
        const bool horizontal = current <= 2 || ((current == 3 || current == 4) && family == 5);
        command = horizontal ? 10000 : 10001;
        if (item == 25) {
          const double a = LengthValue(1), b = LengthValue(2);
          // Each position is entered twice, because the tool takes two points for either end.
          // Positions 10 and 20 give (10,0), (10,0), (20,0), (20,0) when horizontal, and the same
          // numbers in the second coordinate otherwise.
          for (double v : {a, a, b, b})
            pts.push_back(horizontal ? Point2DRecord{v, 0, 0} : Point2DRecord{0, v, 0});
        } else {
          double p1[2], p2[2], p3[2], p4[2];
          CommandPoints(1, p1, p2);
          // One pair of points takes four values, so the second pair starts at value 5.
          CommandPoints(5, p3, p4);
          pts = {P(p1), P(p2), P(p3), P(p4)};
        }
      }
      // The target space is made current and then the one before again:
      // the layout keeps it as the construction's space.
      d.ActivateSpace(target);
      // The order matters: the build must run with the original space current again, after the
      // target has been visited.
      d.ActivateSpace(current);
      BuildWithTool(*this, command, pts);
      return;
    }
    case 28: {
      std::int32_t position = 0;
      // The search only proves that such an element exists. What is kept is the name, cut to 31
      // characters, not the handle.
      tb::Handle found = FindElementByName(d, tb::kNoHandle, position, values[0]);
      if (!found) tb::Failure(kNamedNotFound);
      d.sweepSectionName.Assign(values[0].substr(0, 31));
      return;
    }
    case 29: {
      // The three switches of the 3D construction (walls, front cap, back
      // cap): FIRST, SECOND or THIRD, each ON or OFF. Every word is checked
      // before any switch changes.
      std::int16_t o[3];
      for (int i = 0; i < 3; ++i) {
        o[i] = OptionValue(i);
        if (o[i] < 8 || o[i] > 13) tb::Failure(kBadValue);
      }
      if (TToolHandler* h = d.toolHandler) {
        // Words 8 to 13 form three pairs, the even one of each being on: 8, 11 and 12 set flag 0
        // on, flag 1 off and flag 2 on. When two words name the same switch, the later one holds.
        for (const std::int16_t word : o) h->sideFlags[(word - 8) / 2] = (word % 2 == 0) ? 1 : 0;
      }
      return;
    }
    case 30: {
      // The construction settings: the revolution's steps and step angle,
      // and its two lengths (the spiral and the axial step).
      const std::int32_t steps = IntegerValue(0);
      // The sign of the step angle is dropped. All four values are read and the step count is
      // checked before the handler is touched, so a bad line changes no setting.
      const double angle = std::fabs(AngleValue(1));
      const double spiral = LengthValue(2), axial = LengthValue(3);
      if (steps < 0 || steps > 32767) tb::Failure(kBadValue);
      if (TToolHandler* h = d.toolHandler) {
        h->revolveSegments = static_cast<std::int16_t>(steps);
        // The storage order differs from the line's order: the angle comes second on the line but
        // goes into place 2, after the two lengths.
        h->revolveValues[2] = angle;
        h->revolveValues[0] = spiral;
        h->revolveValues[1] = axial;
      }
      return;
    }
    case 31: {
      // The scale switch of the extrusion's far end and its two factors,
      // given in percent.
      const std::int16_t o = OptionValue(0);
      if (o != 14 && o != 15) tb::Failure(kBadValue);
      const double across = RealValue(1), along = RealValue(2);
      // Both factors must be above 0 even when the word switches the scaling off, since they are
      // stored either way. A written 150 is kept as 1.5.
      if (!(across > 0) || !(along > 0)) tb::Failure(kScaleNotAbove0);
      if (TToolHandler* h = d.toolHandler) {
        h->extrudeFlag = o == 14 ? 1 : 0;
        h->extrudeValues[0] = across * 0.01;
        h->extrudeValues[1] = along * 0.01;
      }
      return;
    }
    case 32:
    case 33:
    case 34:
      // Checked before the command is sent, so a 2D drafting document is left unchanged. Items 32
      // to 34 become commands 2200 to 2202.
      if (d.IsDrafting2D()) tb::Failure(kNotPossibleHere);
      DoDocumentCommandAtOnce(d, static_cast<std::int16_t>(2200 + item - 32));
      created = true;
      break;
    case 35:
    case 36:
    case 37:
    case 38: {
      // The document's command switch makes the cut, copy, clear or paste
      // command of that number, as for the menu, performed at once.
      static constexpr std::int16_t kCommands[4] = {103, 104, 106, 105};
      DoDocumentCommandAtOnce(d, kCommands[item - 35]);
      created = true;
      break;
    }
    default:
      // An unknown command item is passed over without a failure, unlike in the element and style
      // handlers, whose default cases raise one.
      return;
  }
  // Runs after the commands that may have added, changed or removed elements, so that the next
  // line is read against the document as it now stands.
  if (created) RefillDocumentContext();
}
