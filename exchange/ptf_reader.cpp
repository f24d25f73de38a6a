// The parametric text reader: the parse loop, line classification, the
// structure keywords, building and nesting elements, the refusal report and
// the removal of what a refused import added.
#include "exchange/ptf_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "core/alerts.h"
#include "core/layout.h"
#include "core/progress.h"
#include "core/view_helpers.h"
#include "dimensions/angular_dim.h"
#include "dimensions/dimm_tool.h"
#include "document/document_commands.h"
#include "document/element_edits.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_placement.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/symbol_entries.h"
#include "document/text_fields.h"
#include "document/undo_file.h"
#include "document/vrel_command.h"
#include "editing/memory_kinds.h"
#include "model3d/comp3d_builder.h"
#include "platform/dialogs/param_text.h"
#include "platform/failures/failures.h"
#include "platform/files/file_io.h"
#include "platform/files/file_spec.h"
#include "platform/resources/resource_strings.h"
#include "tools/mesh_element.h"
#include "tools/snap_tool.h"
#include "tools/tool_flags.h"
#include "tools/tool_kinds.h"
#include "tools2d/one_line_text.h"
#include "tools2d/parallel_poly.h"
#include "tools2d/poly_morph.h"
#include "tools2d/polyline_tools.h"

ORB_FW_DEFINE_CLASS(TReadVRELText, TReadTextFile)

namespace {

// Failure codes of the reader.
enum : std::int16_t {
  kNoKeyword = 1,
  kTooFewValues = 2,
  kUnknownItem = 3,
  kSettingInsideElement = 4,
  kUnknownKind = 5,
  kNoMembers = 6,
  kPointCountDiffers = 7,
  kAttributeOutside = 8,
  kBuiltRejected = 22,
  kMemberMissing = 23,
  kBadValue = 25,
  kWrongList = 28,
  kSymbolNotFound = 30,
  kHeaderMissing = 18,
  kFigureTable = 21,
  kSecondHeader = 19,
  kMemberKindMissing = 20,
  kElementBeforeList = 39,
  kNotAContainer = 45,
  kNameRefused = 46,
  kNoContainer = 47,
  kNestedTooDeep = 49,
  kEndMissing = 50,
};

// A drawing file reads elements nested at most kMaxElementNesting levels
// deep: the containers around a member leave it one level.
constexpr std::int16_t kMaxContainerDepth = kMaxElementNesting - 1;

constexpr std::int16_t kMaxListCount = 32767;

PtfRefusal gLastRefusal;

std::string ListItem(std::int16_t list, std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, list, item);
  return text.Str();
}

void SetName(tb::Handle element, const std::string& name) {
  ElementRecord* e = ElementHeader(element);
  if (!e) return;
  const std::size_t n = std::min<std::size_t>(name.size(), 31);
  std::memset(e->name, 0, sizeof e->name);
  e->name[0] = static_cast<std::uint8_t>(n);
  std::memcpy(e->name + 1, name.data(), n);
}

}  // namespace

bool IsMemberGroupKind(const TTool& tool) {
  const auto* m = dynamic_cast<const TMemTool*>(&tool);
  return m && m->IsMemoryGroup() && m->IsMemberGroup();
}

namespace {}  // namespace

TReadVRELText::~TReadVRELText() { delete meshBuilder; }

TLayerHandler& TReadVRELText::Store() const {
  if (!document_ || !document_->currentSpace) tb::Failure(tb::kParamErr);
  return *document_->currentSpace;
}

void TReadVRELText::InitForDocument(TMainDocument* document, std::int16_t fileRef) {
  TReadTextFile::InitForDocument(document, fileRef);
  InitReaderState();
}

void TReadVRELText::InitReaderState() {
  TMainDocument* document = document_;
  contexts.clear();
  contexts.reserve(10);
  depth = -1;
  membersRemaining = 0;
  ResetElementState();
  listMode = 1;
  for (std::int16_t s = 1; s <= 6; ++s) {
    TLayerHandler* space = document->Space(s);
    startCounts[static_cast<std::size_t>(s - 1)] =
        space && space->list2D ? space->list2D->ElementCount() : 0;
  }
  TLayerHandler* any = document->Space(1);
  startCounts[6] = any && any->list3D ? any->list3D->ElementCount() : 0;
  polarFirst = 0;
  polarSecond = 0;
  secondRelative = 1;
  // Nothing is known of the selection until the read clears it.
  lastPlaced = tb::kNoHandle;
  selectionKnown = false;
}

void TReadVRELText::ResetElementState() {
  pointsDeclared = 0;
  pointsRead = 0;
  memberKind = 255;
  elementFlag = 0;
  containerFlag = 0;
  elementName.clear();
  reference[0] = reference[1] = reference[2] = 0;
  referenceGiven = 0;
  containerMode = 0;
  containerSubMode = 255;
  symbolIndex = 0;
  materialIndex = 1;
  text.clear();
  textGiven = false;
  realList.clear();
  realListGiven = false;
  points.clear();
  figureTable.clear();
  figureCount = 0;
  vertexRecords.clear();
  vertices3D.clear();
  dimensionEntries.clear();
  delete meshBuilder;
  meshBuilder = nullptr;
  verticesAdded = 0;
  cornerRadius = -1;
  sides = -1;
}

// ---- Values ---------------------------------------------------------------------

std::int32_t TReadVRELText::IntegerValue(int i) const { return RealToInteger(RealValue(i)); }

double TReadVRELText::RealValue(int i) const {
  if (i < 0 || i >= static_cast<int>(values.size())) return 0;
  char* end = nullptr;
  const double v = std::strtod(values[static_cast<std::size_t>(i)].c_str(), &end);
  return std::isfinite(v) ? v : 0;
}

double TReadVRELText::LengthValue(int i) const {
  if (!document_ || !document_->layout) return RealValue(i);
  tb::Str255 t(values[static_cast<std::size_t>(i)]);
  return document_->layout->ParseLength(t);
}

double TReadVRELText::AngleValue(int i) const {
  const double a = RealValue(i);
  if (a < -360 || a > 360) tb::Failure(36);
  const TLayOut* l = document_ ? document_->layout : nullptr;
  // A space seen from the other side turns the other way.
  if (l && l->firstAxisSign != -1 * l->secondAxisSign) return -a;
  return a;
}

void TReadVRELText::PointValue(int i, bool polar, const double* from, double out[2]) const {
  TLayOut* l = document_ ? document_->layout : nullptr;
  if (!l) {
    out[1] = RealValue(i) + (from ? from[1] : 0);
    out[0] = RealValue(i + 1) + (from ? from[0] : 0);
    return;
  }
  const TLayOut::ReadoutSettings with{l->decimals, l->unitSystem, l->angleStyle, polar ? 1 : 0};
  const RealPair previous = from ? RealPair{from[0], from[1]} : RealPair{};
  RealPair p;
  pointTexts_[0].Assign(values[static_cast<std::size_t>(i)]);
  pointTexts_[1].Assign(values[static_cast<std::size_t>(i + 1)]);
  l->ParseCoordinateTexts2DWith(with, pointTexts_[0], pointTexts_[1], from ? &previous : nullptr,
                                from ? &previous : nullptr, p);
  out[0] = p.first;
  out[1] = p.second;
}

void TReadVRELText::Point3DValue(int i, const double* from, double out[3]) const {
  TLayOut* l = document_ ? document_->layout : nullptr;
  if (!l) {
    for (int c = 0; c < 3; ++c) out[c] = RealValue(i + c) + (from ? from[c] : 0);
    return;
  }
  tb::Str255 texts[3] = {tb::Str255(values[static_cast<std::size_t>(i)]),
                         tb::Str255(values[static_cast<std::size_t>(i + 1)]),
                         tb::Str255(values[static_cast<std::size_t>(i + 2)])};
  const Coord3 previous = from ? Coord3{{from[0], from[1], from[2]}} : Coord3{};
  Coord3 p;
  l->ParseCoordinateTexts3D(texts, from ? &previous : nullptr, p);
  for (int c = 0; c < 3; ++c) out[c] = p[c];
}

std::int16_t TReadVRELText::OptionValue(int i) {
  return FindInList(kPtfOptionList, values[static_cast<std::size_t>(i)]);
}

void TReadVRELText::CommandPoints(int i, double first[2], double second[2]) const {
  PointValue(i, polarFirst != 0, nullptr, first);
  PointValue(i + 2, polarSecond != 0, secondRelative ? first : nullptr, second);
}

// ---- Lines ----------------------------------------------------------------------

bool TReadVRELText::CheckIndentation() {
  lineCursor = 0;
  std::int16_t tabs = 0;
  const std::vector<char>& line = Line();
  while (tabs < headerColumn && lineCursor < LineLength()) {
    const char c = line[static_cast<std::size_t>(lineCursor)];
    if (c == '\r') break;
    ++lineCursor;
    if (c == '\t') ++tabs;
  }
  if (tabs < headerColumn) return false;
  SkipTabs();
  return true;
}

std::int16_t TReadVRELText::ExpectedValueCount(std::int16_t item, std::int16_t list,
                                               bool& fewerAllowed) {
  fewerAllowed = false;
  switch (list) {
    case 1:
      if (item == 1 || item == 6) return 0;
      if ((item >= 2 && item <= 5) || item == 7 || item == 8) return 1;
      return -1;
    case 2:
      switch (item) {
        case 4:
          fewerAllowed = true;
          return 3;
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
          return 0;
        case 10:
        case 20:
        case 27:
        case 29:
        case 30:
          return 3;
        case 11:
        case 21:
        case 23:
        case 28:
        case 32:
        case 33:
          return 4;
        case 12:
        case 14:
        case 22:
          return 2;
        case 13:
        case 19:
          return 11;
        case 16:
          return 10;
        case 34:
          return 5;
        case 1:
        case 2:
        case 3:
        case 15:
        case 17:
        case 18:
        case 24:
        case 25:
        case 26:
        case 31:
          return 1;
        default:
          return -1;
      }
    case 3:
      if (item == 1 || item == 3) return 1;
      if (item == 2 || item == 4 || item == 6) return 3;
      if (item == 5 || item == 7) return 2;
      return -1;
    case 4:
      if (item == 1 || item == 2) {
        fewerAllowed = true;
        return 2;
      }
      if ((item >= 3 && item <= 6) || item == 12 || item == 30) return 4;
      if (item == 7 || item == 8) return 6;
      if (item == 9 || item == 10 || item == 25 || item == 27 || item == 29 || item == 31) return 3;
      if (item == 11) return 5;
      if ((item >= 13 && item <= 22) || (item >= 32 && item <= 38)) return 0;
      if (item == 23 || item == 24 || item == 28) return 1;
      if (item == 26) return 9;
      return -1;
    default:
      return -1;
  }
}

void TReadVRELText::ReadRealList(std::int32_t count) {
  // A count out of range is refused before anything is set aside for it.
  if (count < 0 || count > kMaxListCount) tb::Failure(kTooFewValues);
  realList.clear();
  realList.reserve(static_cast<std::size_t>(count));
  realListGiven = true;
  std::string word;
  while (static_cast<std::int32_t>(realList.size()) < count) {
    if (GetWord(word)) {
      values[9] = word;
      realList.push_back(static_cast<double>(IntegerValue(9)));
      continue;
    }
    // The list goes on over the following counted lines.
    bool counted = false;
    while (!counted) {
      if (!GetLine()) tb::Failure(kTooFewValues);
      counted = CheckIndentation();
    }
  }
}

void TReadVRELText::ClassifyLine() {
  keywordItem = 0;
  keywordList = 0;
  valueCount = 0;
  if (!CheckIndentation()) return;
  std::string word;
  if (!GetWord(word)) return;
  static constexpr std::int16_t kLists[4] = {kPtfStructureList, kPtfAttributeList, kPtfStyleList,
                                             kPtfCommandList};
  // Lines of one keyword often follow one another: the word of the line
  // before is not looked up again.
  if (word == lastKeyword_ && lastKeywordItem_ != 0) {
    keywordList = lastKeywordList_;
    keywordItem = lastKeywordItem_;
  }
  for (std::int16_t l = 0; l < 4 && keywordItem == 0; ++l) {
    const std::int16_t item = FindInList(kLists[l], word);
    if (item > 0) {
      keywordList = static_cast<std::int16_t>(l + 1);
      keywordItem = item;
    }
  }
  if (keywordItem == 0) tb::Failure(kNoKeyword);
  lastKeyword_ = word;
  lastKeywordList_ = keywordList;
  lastKeywordItem_ = keywordItem;
  bool fewer = false;
  const std::int16_t n = ExpectedValueCount(keywordItem, keywordList, fewer);
  if (n < 0) tb::Failure(kUnknownItem);
  for (std::string& v : values) v.clear();
  if (n < 10) {
    while (valueCount < n && GetWord(values[static_cast<std::size_t>(valueCount)])) ++valueCount;
    if (valueCount < n && !fewer) tb::Failure(kTooFewValues);
    return;
  }
  for (std::int16_t i = 0; i < n - 10; ++i) {
    if (!GetWord(values[static_cast<std::size_t>(i)])) tb::Failure(kTooFewValues);
    ++valueCount;
  }
  const std::size_t countAt = static_cast<std::size_t>(n - 10);
  if (!GetWord(values[countAt])) tb::Failure(kTooFewValues);
  ++valueCount;
  const double count = RealValue(static_cast<int>(countAt));
  if (count < 0 || count > kMaxListCount) tb::Failure(kTooFewValues);
  ReadRealList(IntegerValue(static_cast<int>(countAt)));
}

void TReadVRELText::DispatchKeyword() {
  switch (keywordList) {
    case 1: {
      TLayOut* l = document_->layout;
      switch (keywordItem) {
        case 1:
          tb::Failure(kSecondHeader);
        case 2: {
          if (insideElement) tb::Failure(kSettingInsideElement);
          const std::int16_t u = FindInList(kPtfUnitList, values[0]);
          if (u != 2 && u != 7) tb::Failure(kBadValue);
          if (l) l->unitSystem = u == 2 ? 1 : 6;
          return;
        }
        case 3:
          if (insideElement) tb::Failure(kSettingInsideElement);
          if (FindInList(kPtfAngleList, values[0]) != 1) tb::Failure(kBadValue);
          if (l) l->angleStyle = 0;
          return;
        case 4: {
          if (insideElement) tb::Failure(kSettingInsideElement);
          const std::int16_t o = OptionValue(0);
          if (o != 16 && o != 17) tb::Failure(kBadValue);
          if (l) l->coordinateMode = o == 17 ? 1 : 0;
          return;
        }
        case 5:
          beginRequest = 1;
          return;
        case 6:
          doneRequest = 1;
          atEnd = 1;
          return;
        case 7:
        case 8:
          if (insideElement)
            endRequest = 1;
          else
            beginRequest = 1;
          return;
        default:
          tb::Failure(kUnknownItem);
      }
    }
    case 2:
      if (!insideElement) tb::Failure(kAttributeOutside);
      AttributeKeyword();
      return;
    case 3:
      if (insideElement) {
        endRequest = 1;
        return;
      }
      StyleKeyword();
      return;
    case 4:
      if (insideElement) {
        endRequest = 1;
        return;
      }
      if (depth > 0) tb::Failure(34);
      CommandKeyword();
      return;
    default:
      return;
  }
}

void TReadVRELText::ReadSection() {
  while (!beginRequest && !endRequest && !doneRequest) {
    const bool more = GetLine();
    // A last line without its line end is read like any other.
    if (!more && LineLength() <= 1) return;
    if (LineLength() > 1) {
      lastLineNumber = lineNumber;
      lastLine.assign(Line().data(), static_cast<std::size_t>(std::min(LineLength() - 1, 100)));
    }
    ClassifyLine();
    if (keywordItem != 0) DispatchKeyword();
    if (!more) return;
  }
}

std::int32_t TReadVRELText::ParseFile() {
  // The header: the first line holding the header keyword; its column is
  // the leading tabs and the line's other words.
  const std::string header = ListItem(kPtfStructureList, 1);
  bool found = false;
  while (!found) {
    const bool more = GetLine();
    lineCursor = 0;
    const std::int16_t tabs = SkipTabs();
    std::string word;
    std::int16_t others = 0;
    while (GetWord(word)) {
      if (!found && FindInList(kPtfStructureList, word) == 1)
        found = true;
      else
        ++others;
    }
    if (found) {
      headerColumn = static_cast<std::int16_t>(tabs + others);
      lastLineNumber = lineNumber;
      lastLine = LineText().substr(0, 100);
    }
    if (!found && !more) tb::Failure(kHeaderMissing);
  }
  currentTool = document_->toolHandler ? document_->toolHandler->ToolOfKind(0) : nullptr;
  pointsDeclared = 0;
  PushContext();
  while (!atEnd && !doneRequest) {
    if (!beginRequest) ReadSection();
    if (beginRequest) {
      insideElement = 1;
      BeginElement();
    }
    if (endRequest) {
      endRequest = 0;
      insideElement = 0;
      DispatchKeyword();
    }
  }
  // A file without its closing line was cut short: what it holds may be
  // any part of the drawing, so nothing of it is kept. The refusal names
  // the last line read.
  if (!doneRequest) tb::Failure(kEndMissing);
  result = 0;
  FinishContext();
  return result;
}

void TReadVRELText::BeginElement() {
  const std::int16_t item = FindInList(kPtfKindList, values[0]);
  if (item == 0) tb::Failure(kUnknownKind);
  const bool symbolDefinition = keywordList == 1 && (keywordItem == 7 || keywordItem == 8);
  const std::uint8_t subMode = keywordItem == 8 ? 1 : 0;
  elementKind = static_cast<std::int16_t>(item - 1);
  currentTool = document_->toolHandler ? document_->toolHandler->ToolOfKind(elementKind) : nullptr;
  if (!currentTool) tb::Failure(kUnknownKind);
  if (listMode == 1) tb::Failure(kElementBeforeList);
  const bool is3D = (currentTool->IsGroup() && listMode == 3) || currentTool->IsSolid3D();
  if ((is3D && listMode == 2) || (!is3D && listMode == 3)) tb::Failure(kWrongList);
  ResetElementState();
  if (symbolDefinition) {
    if (!currentTool->IsGroup()) tb::Failure(kNotAContainer);
    containerMode = 3;
    containerSubMode = subMode;
  }
  beginRequest = 0;
  ReadSection();
  if (currentTool->IsGroup()) {
    if ((beginRequest || endRequest) && pointsDeclared > 0) {
      PushContext();
      insideElement = 0;
      return;
    }
    tb::Failure(kNoMembers);
  }
  if (pointsRead != pointsDeclared) tb::Failure(kPointCountDiffers);
  if (currentTool->IsLibraryInstance() && symbolIndex == 0) tb::Failure(kSymbolNotFound);
  TLayerHandler& store = Store();
  tb::Handle element;
  if (auto* light = dynamic_cast<TLightSourceTool*>(currentTool)) {
    // A light builds itself from its points: position, then target.
    if (static_cast<std::int16_t>(vertices3D.size()) != pointsDeclared)
      tb::Failure(kPointCountDiffers);
    element = light->CreateFromPoints(vertices3D.data(), pointsDeclared);
    if (!element) tb::Failure(kBuiltRejected);
    store.AddElement(element, false, true, false);
  } else if (is3D) {
    if (!meshBuilder) tb::Failure(kPointCountDiffers);
    // A mesh of points without faces makes nothing: the file is refused.
    element = meshBuilder->Comp3DFinish(false, false);
    if (!element) tb::Failure(kBuiltRejected);
    if (materialIndex > 1) {
      if (ElementRecord* e = ElementHeader(element)) e->fillPattern = materialIndex;
    }
    store.AddElement(element, false, true, false);
  } else {
    std::vector<Point2DRecord> built(static_cast<std::size_t>(pointsDeclared) + 1);
    for (std::int16_t i = 0; i < pointsDeclared; ++i) {
      built[static_cast<std::size_t>(i)].first = points[static_cast<std::size_t>(2 * i)];
      built[static_cast<std::size_t>(i)].second = points[static_cast<std::size_t>(2 * i + 1)];
    }
    const std::uint8_t savedBuild = gNonInteractiveBuild;
    gNonInteractiveBuild = 1;
    // The store gives a polyline's figures their winding as it takes the
    // element: a polyline of several figures gets them first.
    const bool savedPrepare = store.preparePolylines;
    if (figureTable.size() > 2) store.preparePolylines = false;
    const tb::OSErr err = tb::CatchFailure([&] {
      element = BuildElementWithTool(store, *currentTool, pointsDeclared, built.data(), true, false,
                                     false);
    });
    store.preparePolylines = savedPrepare;
    gNonInteractiveBuild = savedBuild;
    if (err != tb::kNoErr) tb::Failure(err < 0 ? err : static_cast<tb::OSErr>(kBuiltRejected));
    if (!element) tb::Failure(kBuiltRejected);
  }
  CompleteElement(element);
  PlaceElement(element);
  insideElement = 0;
}

void TReadVRELText::ApplyFigureTable(TTool& tool, tb::Handle& element) {
  auto* polyline = dynamic_cast<TMyPolyLine*>(&tool);
  if (!polyline || figureTable.empty()) return;
  // The figures follow one another without a gap and end at the last
  // point; each holds at least two points.
  const std::int16_t figures = static_cast<std::int16_t>(figureTable.size() / 2);
  std::int32_t next = 1;
  for (std::int16_t k = 0; k < figures; ++k) {
    const std::int32_t first = figureTable[static_cast<std::size_t>(2 * k)];
    const std::int32_t count = figureTable[static_cast<std::size_t>(2 * k + 1)];
    if (first != next || count < 2 || first + count - 1 > pointsDeclared) tb::Failure(kFigureTable);
    next = first + count;
  }
  if (next != pointsDeclared + 1) tb::Failure(kFigureTable);
  if (figures < 2) return;
  tb::Handle table;
  tb::ScopeExit free([&] { tb::DisposeHandle(table); });
  for (std::int16_t k = 0; k < figures; ++k)
    polyline->AddFigureEntry(figures, static_cast<std::int16_t>(k + 1),
                             figureTable[static_cast<std::size_t>(2 * k)],
                             figureTable[static_cast<std::size_t>(2 * k + 1)], &table);
  polyline->SetFigureTable(&element, figures, table);
  if (Store().preparePolylines) OrientPolylineFigures(element);
  polyline->ComputeElementBounds(element);
}

void TReadVRELText::ApplyVertexRecords(tb::Handle element) {
  if (vertexRecords.empty()) return;
  const ElementRecord* e = ElementHeader(element);
  if (!e || e->pointCount != pointsDeclared ||
      tb::GetHandleSize(element) != PolyMorphRecordSize(pointsDeclared))
    tb::Failure(kBuiltRejected);
  for (std::int16_t i = 1; i <= pointsDeclared; ++i) {
    const VertexRecord& r = vertexRecords[static_cast<std::size_t>(i - 1)];
    if (r.flag == 0) continue;
    // The record is packed: it is changed through a copy.
    PolyMorphCornerRecord c;
    std::memcpy(&c, PolyMorphCorner(element, i), sizeof c);
    c.type = 1;
    c.value = r.value;
    std::memcpy(PolyMorphCorner(element, i), &c, sizeof c);
  }
  RecomputePolyMorphCorners(element);
}

void TReadVRELText::ApplyDimensionEntries(TTool& tool, tb::Handle element) {
  // One entry: its number, the two offsets and the text (a string of up to
  // 255 characters with its length first).
  constexpr std::size_t kEntrySize = 276;
  auto fill = [](std::uint8_t* at, const DimensionEntry& d) {
    const std::int32_t index = d.number;
    std::memcpy(at, &index, 4);
    std::memcpy(at + 4, &d.dx, 8);
    std::memcpy(at + 12, &d.dy, 8);
    const std::size_t n = std::min<std::size_t>(d.text.size(), 255);
    at[20] = static_cast<std::uint8_t>(n);
    std::memcpy(at + 21, d.text.data(), n);
  };
  if (auto* angular = dynamic_cast<TAngDimTool*>(&tool)) {
    for (const DimensionEntry& d : dimensionEntries) {
      if (d.number != 1 || !IsAngularRecord(element)) continue;
      // The offset is from the text's place in the middle of the arc, as
      // the writer measured it for the text it gives.
      angular->SetDimensionText(element, tb::Str255(d.text.substr(0, 255)));
      angular->ComputeElementBounds(element);
      AngularDimElement e;
      std::memcpy(&e, tb::Deref(element), sizeof e);
      const RealPair middle = DefaultAngularTextPoint(e, true);
      e.v[5].first = middle.first;
      e.v[5].second = middle.second;
      std::memcpy(tb::Deref(element) + offsetof(AngularDimElement, v) + 5 * sizeof(Point2DRecord),
                  &e.v[5], sizeof(Point2DRecord));
      std::vector<std::uint8_t> entry(kEntrySize, 0);
      fill(entry.data(), d);
      AngDimOffsetElement(*angular, element, entry.data());
    }
    return;
  }
  auto* dimension = dynamic_cast<TDimmTool*>(&tool);
  if (!dimension) return;
  const std::int16_t count = dimension->DimensionCount(element);
  if (count < 1) return;
  std::vector<std::uint8_t> entries(kEntrySize * static_cast<std::size_t>(count), 0);
  for (const DimensionEntry& d : dimensionEntries)
    if (d.number >= 1 && d.number <= count)
      fill(entries.data() + kEntrySize * static_cast<std::size_t>(d.number - 1), d);
  dimension->PlaceDimensionTexts(element, entries.data());
}

void TReadVRELText::ApplySegmentValues(tb::Handle element) {
  if (!realListGiven) return;
  ParallelTail* tail = ParallelTailOf(element);
  ParallelSideRecord* sides = ParallelSideRecords(element);
  const ElementRecord* e = ElementHeader(element);
  if (!tail || !sides || !e) tb::Failure(kBuiltRejected);
  const std::int32_t k = tail->sideCount;
  if (static_cast<std::int32_t>(realList.size()) != k - 1) tb::Failure(kFigureTable);
  // Each segment's band lies on its centre line (0), half a width to the
  // right (-1) or to the left (+1) of it.
  for (std::int32_t j = 1; j < k; ++j) {
    const double v = realList[static_cast<std::size_t>(j - 1)];
    if (v != 0 && v != 1 && v != -1) tb::Failure(kBadValue);
    sides[j].shift = static_cast<float>(tail->baseShift - v * tail->halfWidth);
    // A segment handle left unmoved keeps the shift just set.
    ElementVertex(element, k + j)->flag = 0;
  }
  if (TTool* t = ToolOfElement(element)) t->ComputeElementBounds(element);
}

void TReadVRELText::CompleteElement(tb::Handle& element) {
  TTool* tool = ToolOfElement(element);
  if (!tool) tb::Failure(kBuiltRejected);
  if (tool->IsText()) {
    if (auto* t = dynamic_cast<TOneLineTextTool*>(tool))
      SetOneLineTextString(*t, element, tb::Str255(textGiven ? text : std::string("Text")));
  }
  if (tool->IsPolyline()) ApplyFigureTable(*tool, element);

  if (tool->IsPolyMorph()) ApplyVertexRecords(element);
  if (!dimensionEntries.empty()) ApplyDimensionEntries(*tool, element);
  if (tool->IsParallelLine()) ApplySegmentValues(element);
  if (!tool->IsValidElement(element)) tb::Failure(kBuiltRejected);
  // The import's scaling switch: a 2D element is mirrored from the standard
  // orientation into the drawing's, as the export's switch wrote it.
  if (document_->exchangeSettings.importFlip && document_->layout && !tool->Is3D(element)) {
    ReorientElementToLayout(element, *document_->layout);
    tool = ToolOfElement(element);
    if (!tool) tb::Failure(kBuiltRejected);
  }
  if (ElementRecord* e = ElementHeader(element)) e->attributeFlag = elementFlag;
  SetName(element, elementName);
  tool->ComputeElementBounds(element);
}

void TReadVRELText::PlaceElement(tb::Handle element) {
  std::uint8_t mode = 0;
  while (depth > 0) {
    Context& c = contexts[static_cast<std::size_t>(depth)];
    c.members.push_back(element);
    ++c.collected;
    if (c.collected >= c.declared) {
      mode = c.containerMode;
      element = FinishContext();
      continue;
    }
    --c.remaining;
    membersRemaining = c.remaining;
    if (!beginRequest && !endRequest) tb::Failure(kMemberMissing);
    return;
  }
  if (mode == 3) {
    // A symbol definition (a library part): entered in the symbol table of
    // the list.
    AddNamedEntry(*document_, element, listMode == 3 ? 3 : 2, {}, 0, false);
    return;
  }
  // The selection is this element alone.
  ClearSelection();
  if (TTool* tool = ToolOfElement(element)) tool->SetSelected(element, 1);
  lastPlaced = element;
  if (!contexts.empty()) contexts[0].members.push_back(element);
}

void TReadVRELText::PushContext() {
  if (depth + 1 > kMaxContainerDepth) tb::Failure(kNestedTooDeep);
  ++depth;
  Context c;
  c.tool = currentTool;
  c.declared = pointsDeclared;
  c.remaining = pointsDeclared;
  c.name = elementName;
  c.memberKind = memberKind;
  c.elementFlag = elementFlag;
  std::copy(reference, reference + 3, c.reference);
  c.referenceGiven = referenceGiven;
  c.containerMode = containerMode;
  c.containerSubMode = containerSubMode;
  c.containerFlag = containerFlag;
  TLayerHandler& store = Store();
  c.firstSlot2D = store.list2D ? store.list2D->ElementCount() : 0;
  c.firstSlot3D = store.list3D ? store.list3D->ElementCount() : 0;
  c.members.reserve(static_cast<std::size_t>(std::max<std::int16_t>(pointsDeclared, 0)));
  if (static_cast<std::size_t>(depth) < contexts.size())
    contexts[static_cast<std::size_t>(depth)] = std::move(c);
  else
    contexts.push_back(std::move(c));
  membersRemaining = pointsDeclared;
}

void TReadVRELText::ClearSelection() {
  // While the selection is known to hold the element placed last alone (or
  // nothing), that element is deselected instead of walking the lists.
  if (selectionKnown && (!lastPlaced || ElementHeader(lastPlaced))) {
    if (lastPlaced)
      if (TTool* before = ToolOfElement(lastPlaced)) before->SetSelected(lastPlaced, 0);
  } else {
    Store().DeselectAll(false);
  }
  lastPlaced = tb::kNoHandle;
  selectionKnown = true;
}

void TReadVRELText::SelectContextMembers(Context& context) {
  ClearSelection();
  for (tb::Handle h : context.members)
    if (TTool* tool = ToolOfElement(h)) tool->SetSelected(h, 1);
  context.members.clear();
  // The members are selected, and what runs on them next may select more.
  selectionKnown = false;
}

namespace {

// The members leave their lists for new groups, one for the members of
// each list in the list's order; with `add` the groups join their lists
// (unselected and not drawn yet: the caller finishes them). Each group is
// built once around the members themselves: nothing is copied or written,
// so closing a container costs its own members, not the whole tree below.
// The members were added to each list from slot `from2D` (`from3D`) on:
// they are looked for, and the list closed up, from there only, so that
// closing a container costs its members and not the whole drawing.
void GroupMembersInPlace(TLayerHandler& store, const std::vector<tb::Handle>& members, bool add,
                         std::int32_t from2D, std::int32_t from3D, tb::Handle* group2D,
                         tb::Handle* group3D) {
  *group2D = tb::kNoHandle;
  *group3D = tb::kNoHandle;
  TToolHandler* tools = store.toolHandler;
  if (!tools || !tools->ToolOfKind(0)) return;
  for (TLayerG* list : {store.list2D, store.list3D}) {
    if (!list) continue;
    const std::int32_t from = std::max(list == store.list3D ? from3D : from2D, 0);
    // The slots the members take, marked by handle.
    std::unordered_map<std::uint32_t, std::int32_t> slotOf;
    for (std::int32_t i = from; i < list->ElementCount(); ++i)
      if (const tb::Handle h = list->ElementAt(i)) slotOf.emplace(h.id, i);
    std::vector<std::pair<std::int32_t, tb::Handle>> found;
    for (tb::Handle h : members) {
      TTool* tool = ToolOfElement(h);
      if (!tool || tool->IsEditionLink()) continue;
      if (auto it = slotOf.find(h.id); it != slotOf.end()) {
        found.emplace_back(it->second, h);
        slotOf.erase(it);
      }
    }
    if (found.empty()) continue;
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<tb::Handle> elements;
    elements.reserve(found.size());
    for (const auto& f : found) {
      if (TTool* tool = ToolOfElement(f.second); tool && ElementHeader(f.second)->selected)
        tool->SetSelected(f.second, 0);
      elements.push_back(f.second);
    }
    const bool in3D = list == store.list3D;
    const tb::Handle group = tools->NewGroupOfElements(elements, in3D ? kGroupOf3D : kGroupOf2D);
    // The list lets the members go once the group holds them.
    for (const auto& f : found) {
      tb::Handle none;
      list->ObjectListSetAt(f.first, &none);
    }
    list->ObjectListCompact(found.front().first);
    (in3D ? *group3D : *group2D) = group;
    if (add) store.AddElement(group, false, in3D, false);
  }
}

}  // namespace

tb::Handle TReadVRELText::FinishContext() {
  if (depth < 0) return tb::kNoHandle;
  Context& c = contexts[static_cast<std::size_t>(depth)];
  tb::Handle container;
  if (depth > 0) {
    if (c.collected == 0) tb::Failure(kNoMembers);
    TLayerHandler& store = Store();
    TTool* tool = c.tool;
    if (tool && tool->IsLinkGroup()) {
      // A linked path is linked again from its members, at once: a posted
      // command would run only after the reading.
      SelectContextMembers(c);
      container = GroupSelectedElements(*document_);
    } else if (tool && IsMemberGroupKind(*tool)) {
      SelectContextMembers(c);
      static constexpr std::int16_t kCommands[4] = {0, 2730, 2732, 2731};
      if (c.memberKind < 1 || c.memberKind > 3) tb::Failure(kMemberKindMissing);
      // Performed at once: a posted command would run only after the
      // reading, and the container would be one of its members.
      PerformVrelCommand(*document_, kCommands[c.memberKind]);
      container = store.LastSelectedElement(true);
    } else {
      // A symbol definition at the outermost level is kept out of the list:
      // it goes to the symbol table.
      const bool keep = !(c.containerMode == 3 && depth == 1);
      // The members are grouped as they stand, without selecting them; the
      // selection ends as selecting them alone would leave it once they are
      // grouped: empty. (The grouping deselects a member that is selected.)
      ClearSelection();
      std::vector<tb::Handle> members = std::move(c.members);
      c.members.clear();
      tb::Handle g2, g3;
      GroupMembersInPlace(store, members, keep, c.firstSlot2D, c.firstSlot3D, &g2, &g3);
      container = listMode == 3 ? g3 : g2;
      if (!container) container = g2 ? g2 : g3;
    }
    if (!container) tb::Failure(kNoContainer);
    if (TTool* kind = ToolOfElement(container)) {
      kind->TextImportHook77(container, c.containerFlag);
      if (kind->IsGroup() && c.containerMode != 0) {
        // A symbol definition is a library part.
        kind->TextImportHook78(container,
                               c.containerMode == 3 ? std::uint8_t(kLibraryPart) : c.containerMode,
                               c.containerSubMode);
        if (c.referenceGiven && tb::GetHandleSize(container) >= kGroupReferencePointOffset + 24) {
          std::memcpy(tb::Deref(container) + kGroupReferencePointOffset, c.reference,
                      sizeof c.reference);
        } else {
          SetElementCentreFromBounds(container);
        }
      }
      kind->ComputeElementBounds(container);
      kind->SetSelected(container, 0);
    }
    if (ElementRecord* e = ElementHeader(container)) e->attributeFlag = c.elementFlag;
    if (c.name.size() > 31) tb::Failure(kNameRefused);
    SetName(container, c.name);
  }
  --depth;
  membersRemaining = depth >= 0 ? contexts[static_cast<std::size_t>(depth)].remaining : 0;
  return container;
}

void TReadVRELText::RefillDocumentContext() {
  if (contexts.empty()) return;
  TLayerHandler& store = Store();
  contexts[0].members.clear();
  const std::size_t space = static_cast<std::size_t>(
      std::clamp<std::int16_t>(document_->layout ? document_->layout->currentSpace : 1, 1, 6) - 1);
  TLayerG* list = listMode == 3 ? store.list3D : store.list2D;
  const std::int32_t start = listMode == 3 ? startCounts[6] : startCounts[space];
  if (!list) return;
  for (std::int32_t i = start; i < list->ElementCount(); ++i)
    contexts[0].members.push_back(list->ElementAt(i));
}

void TReadVRELText::RemoveImportedElements() {
  TMainDocument& d = *document_;
  // Open containers first: their members are selected and deleted.
  TLayerHandler& store = Store();
  while (depth > 0) {
    SelectContextMembers(contexts[static_cast<std::size_t>(depth)]);
    TransformRecord del;
    TransformRecordInit(del);
    del.code = 5;
    store.ForEachSelectedWithUndo(del, false);
    --depth;
  }
  const std::int16_t savedSpace = d.layout ? d.layout->currentSpace : 1;
  for (std::int16_t s = 1; s <= 7; ++s) {
    TLayerHandler* space = d.Space(s <= 6 ? s : savedSpace);
    if (!space) continue;
    TLayerG* list = s <= 6 ? space->list2D : space->list3D;
    const std::int32_t start = startCounts[static_cast<std::size_t>(s - 1)];
    if (!list || list->ElementCount() <= start) continue;
    space->DeselectAll(false);
    for (std::int32_t i = start; i < list->ElementCount(); ++i) {
      const tb::Handle h = list->ElementAt(i);
      if (TTool* tool = ToolOfElement(h)) tool->SetSelected(h, 1);
    }
    TransformRecord del;
    TransformRecordInit(del);
    del.code = 5;
    space->ForEachSelectedWithUndo(del, false);
    // The deleted elements leave empty places behind.
    list->ObjectListCompact();
  }
}

// ---- The read ---------------------------------------------------------------------

namespace {

// The line as the alert shows it: its first 100 characters, each run of
// tabs one space, without the indentation.
std::string ShownLine(const std::string& line) {
  std::string out;
  for (char c : line.substr(0, 100)) {
    if (c != '\t')
      out += c;
    else if (!out.empty() && out.back() != ' ')
      out += ' ';
  }
  return out;
}

void SetRefusalParams(std::int16_t code, std::int32_t lineNumber, const std::string& line) {
  // An empty line is shown as a blank: an empty parameter would leave its
  // marker in the message.
  const std::string shown = ShownLine(line);
  tb::ParamText(tb::Str255(std::to_string(code)), tb::Str255(ListItem(kPtfMessageList, code)),
                tb::Str255(std::to_string(lineNumber)), tb::Str255(shown.empty() ? " " : shown));
}

}  // namespace

std::string PtfRefusalText(std::int16_t code, std::int32_t lineNumber, const std::string& line) {
  // The alert's message template: its static text.
  SetRefusalParams(code, lineNumber, line);
  const std::string shown =
      tb::SubstituteParams("The text file cannot be read (^0): ^1 Line ^2: ^3");
  return shown;
}

const PtfRefusal& LastPtfRefusal() { return gLastRefusal; }

namespace {

std::int16_t ReadPtf(TMainDocument& document, const std::function<void(TReadVRELText&)>& start,
                     std::int32_t* out) {
  gLastRefusal = PtfRefusal{};
  if (!document.currentSpace) return tb::kParamErr;
  TLayOut* layout = document.layout;
  const std::int32_t savedUnits = layout ? layout->unitSystem : 0;
  const std::int32_t savedAngles = layout ? layout->angleStyle : 0;
  const std::int32_t savedCoordinates = layout ? layout->coordinateMode : 0;
  SeparatorHolder separators{};
  TReadVRELText reader;
  tb::OSErr err = tb::CatchFailure([&] { start(reader); });
  if (err != tb::kNoErr) return err;
  TLayerHandler& store = *document.currentSpace;
  TUnDo* undo = store.undo;
  const bool recording = undo ? undo->enabled : false;
  if (undo) {
    undo->Begin(&store);
    undo->enabled = false;
  }
  if (layout) {
    layout->unitSystem = layout->LayOutIsMetricUnits() ? 1 : 6;
    layout->angleStyle = 0;
  }
  SetPointDecimalSeparators(&separators);
  const bool progress = ProgressSetEnabled(false);
  store.DeselectAll(false);
  reader.selectionKnown = true;
  // Both heads of the style lines go on the elements built meanwhile.
  TToolHandler* tools = document.toolHandler;
  const std::int16_t savedHeads = tools ? tools->headMode : 0;
  if (tools) tools->headMode = 3;
  std::int32_t result = 0;
  err = tb::CatchFailure([&] { result = reader.ParseFile(); });
  ProgressSetEnabled(progress);
  if (tools) tools->headMode = savedHeads;
  if (undo) undo->enabled = recording;
  if (layout) {
    layout->unitSystem = savedUnits;
    layout->angleStyle = savedAngles;
    layout->coordinateMode = savedCoordinates;
  }
  RestoreDecimalSeparators(&separators);
  if (out) *out = result;
  if (err > 0) {
    // Refused past the file's last line (a container or an element still
    // waiting for lines): the file was cut short, and the refusal says so,
    // naming the last line read.
    if (reader.atEnd && !reader.doneRequest && err != kHeaderMissing &&
        ShownLine(reader.LineText()).empty())
      err = kEndMissing;
    gLastRefusal.code = err;
    gLastRefusal.lineNumber = reader.lineNumber;
    gLastRefusal.line = reader.LineText().substr(0, 100);
    if (err == kEndMissing) {
      gLastRefusal.lineNumber = reader.lastLineNumber;
      gLastRefusal.line = reader.lastLine;
    }
    gLastRefusal.text = PtfRefusalText(err, gLastRefusal.lineNumber, gLastRefusal.line);
    SetRefusalParams(err, gLastRefusal.lineNumber, gLastRefusal.line);
    ToolboxAlertById(kPtfRefusedAlert, nullptr);
    tb::CatchFailure([&] { reader.RemoveImportedElements(); });
    err = tb::kNoErr;
  }
  RedrawDrawingWindows(document);
  return err;
}

}  // namespace

std::int16_t ReadPtfFromFrameworkFile(TMainDocument& document, const fw::TFile& file,
                                      std::int32_t* out) {
  return ReadPtf(
      document,
      [&](TReadVRELText& r) {
        r.InitForDocumentFile(&document, file);
        r.InitReaderState();
      },
      out);
}

std::int16_t ReadPtfFromText(TMainDocument& document, std::span<const char> text,
                             std::int32_t* out) {
  return ReadPtf(
      document,
      [&](TReadVRELText& r) {
        r.InitForDocumentText(&document, text);
        r.InitReaderState();
      },
      out);
}

std::int16_t ReadPtfFile(TMainDocument& document, const std::filesystem::path& path) {
  // The same read as the exchange document's: a framework file open for
  // reading.
  fw::TFile file;
  file.Specify(path);
  try {
    file.OpenFile(fw::FilePermission::kRead);
  } catch (const tb::FailureError& f) {
    return f.code() != 0 ? f.code() : std::int16_t(tb::kFnfErr);
  }
  const std::int16_t err = ReadPtfFromFrameworkFile(document, file);
  file.CloseFile();
  return err;
}
