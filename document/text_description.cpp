// The keyword text of one element store: the header with the units, angle
// style, number format, unit names and plane of the space, then list by list
// the symbol definitions in use and every element in its text form, then the
// closing line.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/layout.h"
#include "core/stream_stack.h"
#include "core/view_helpers.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/symbol_entries.h"
#include "platform/resources/resource_manager.h"
#include "platform/resources/resource_strings.h"

namespace {

constexpr std::int16_t kUnitNames = 138;
constexpr std::int16_t kAngleNames = 139;
constexpr std::int16_t kHeaderLabels = 141;
constexpr std::int16_t kPlaneNames = 145;
constexpr std::int16_t kAttributeLabels = 168;
constexpr std::int16_t kSectionLabels = 169;
constexpr std::int16_t kFormatNames = 170;

// The decimals of the coordinates written.
constexpr std::int16_t kTextDecimals = 6;

// The closing text of every header line and the separator of its values.
constexpr char kClosingText = '\r';
constexpr char kValueSeparator = '\t';

// Symbol modes of the text export: every definition, only those in use,
// none.
constexpr std::int16_t kAllDefinitions = 1;
constexpr std::int16_t kUsedDefinitions = 2;
constexpr std::int16_t kNoDefinitions = 3;

std::string Item(std::int16_t list, std::int32_t item) {
  tb::Str255 text;
  tb::GetIndString(text, list, static_cast<std::int16_t>(item));
  return text.Str();
}

void HeaderLine(std::int16_t stream, std::int16_t level, std::string line,
                const std::vector<std::string>& values) {
  for (const std::string& v : values) {
    line += kValueSeparator;
    line += v;
  }
  line += kClosingText;
  StreamWriteTextLine(stream, level, tb::Str255(line));
}

// The file that holds the description's keywords: the program's own
// resource file. None when no open file holds them.
tb::ResFileRef KeywordFile() {
  const tb::Handle list = tb::GetResource(tb::kStrListType, kHeaderLabels);
  return list ? tb::HomeResFile(list) : tb::kNoResFile;
}

// The export's state, switched on construction and restored by the
// destructor, so that a failure raised midway leaves the drawing as it was.
class ExportState {
 public:
  ExportState(TLayerHandler& store, const TextFormatSettings& settings)
      : layout_(store.layout), resources_(), document_(store.document) {
    SetPointDecimalSeparators(&separators_);
    if (const tb::ResFileRef keywords = KeywordFile(); keywords != tb::kNoResFile)
      tb::UseResFile(keywords);
    if (store.toolHandler) store.toolHandler->textExport.Reset();
    store.ResetNesting();
    if (layout_) {
      savedSuffix_ = layout_->dimensionSuffix;
      savedUnits_ = layout_->unitSystem;
      savedAngles_ = layout_->angleStyle;
      savedFormat_ = layout_->coordinateMode;
      savedDecimals_ = layout_->decimals;
      savedNumbers_ = layout_->numberStyle;
      // Reals are written in fixed-point notation.
      layout_->numberStyle = 1;
      layout_->dimensionSuffix = 0;
      layout_->angleStyle = 0;
      layout_->unitSystem = layout_->LayOutIsMetricUnits() ? 1 : 6;
      // The format value is the coordinate style: 1 polar, else Cartesian.
      layout_->coordinateMode = settings.unitsFormat == 1 ? 1 : 0;
      // Coordinates are written to a micrometre (or finer), whatever the
      // drawing shows, so that a drawing read back keeps its geometry.
      layout_->decimals = std::max<std::int16_t>(layout_->decimals, kTextDecimals);
    }
  }
  ~ExportState() {
    if (document_) document_->textFormat.writingDefinitions = 0;
    if (layout_) {
      layout_->coordinateMode = savedFormat_;
      layout_->decimals = savedDecimals_;
      layout_->numberStyle = savedNumbers_;
      layout_->unitSystem = savedUnits_;
      layout_->angleStyle = savedAngles_;
      layout_->dimensionSuffix = savedSuffix_;
    }
    RestoreDecimalSeparators(&separators_);
    // resources_ puts the saved resource file back.
  }
  ExportState(const ExportState&) = delete;
  ExportState& operator=(const ExportState&) = delete;

 private:
  TLayOut* layout_;
  SeparatorHolder separators_{};
  tb::ResFileScope resources_;
  // Numbers are written bare: the header line names the units.
  UnitSuffixesOff plainNumbers_;
  TMainDocument* document_;
  std::uint8_t savedSuffix_ = 0;
  std::int32_t savedUnits_ = 0;
  std::int32_t savedAngles_ = 0;
  std::int32_t savedFormat_ = 0;
  std::int16_t savedDecimals_ = 0;
  std::int32_t savedNumbers_ = 1;
};

// Whether an element is written when only visible ones are.
bool Shown(const TLayerG& list, tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  return e && !e->hidden && list.LayerIsVisible(e->layer);
}

// The elements layer by layer in the order the layers are drawn, each
// layer's in drawing order; elements of a layer the order does not name
// follow in drawing order, so that none is left out.
std::vector<tb::Handle> InLayerOrder(const TLayerG& list, const std::vector<tb::Handle>& elements) {
  std::vector<tb::Handle> out;
  out.reserve(elements.size());
  std::vector<bool> taken(elements.size(), false);
  for (std::int32_t p = list.LayerOrderCount(); p >= 1; --p) {
    const std::int32_t layer = list.LayerOrderAt(static_cast<std::int16_t>(p));
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const ElementRecord* e = ElementHeader(elements[i]);
      if (!taken[i] && e && e->layer == layer) {
        taken[i] = true;
        out.push_back(elements[i]);
      }
    }
  }
  for (std::size_t i = 0; i < elements.size(); ++i)
    if (!taken[i]) out.push_back(elements[i]);
  return out;
}

}  // namespace

// A store without a document indents, as the option does by default.
void TLayerHandler::EnterNesting() {
  if (!document || document->textFormat.indentedText) ++textIndent;
}

void TLayerHandler::LeaveNesting() {
  if ((!document || document->textFormat.indentedText) && textIndent > 0) --textIndent;
}

void TLayerHandler::WriteTextDescription(std::int16_t stream, bool visibleOnly) {
  TextFormatSettings noSettings;
  TextFormatSettings& settings = document ? document->textFormat : noSettings;
  const ExportState state(*this, settings);

  const std::int32_t formatValue = settings.unitsFormat == 1 ? 1 : 0;
  const std::int32_t unitSystem = layout ? layout->unitSystem : 1;
  const std::int32_t angleStyle = layout ? layout->angleStyle : 0;
  HeaderLine(stream, textIndent, Item(kHeaderLabels, 1), {});
  HeaderLine(stream, textIndent, Item(kHeaderLabels, 2), {Item(kUnitNames, unitSystem + 1)});
  HeaderLine(stream, textIndent, Item(kHeaderLabels, 3), {Item(kAngleNames, angleStyle + 1)});
  HeaderLine(stream, textIndent, Item(kHeaderLabels, 4),
             {Item(kFormatNames, formatValue == 1 ? 17 : 16)});
  const std::int32_t k = formatValue == 1 ? 2 : 1;
  const std::int32_t m = settings.secondUnitNames ? k + 2 : k;
  HeaderLine(stream, textIndent, Item(kAttributeLabels, 7),
             {Item(kFormatNames, k), Item(kFormatNames, m)});
  HeaderLine(stream, textIndent, Item(kSectionLabels, 24), {Item(kPlaneNames, ViewIndex())});

  const bool twoDFirst = !document || document->IsDrafting2D();
  const std::int16_t symbolMode = document ? document->exchangeSettings.textLibraries : 3;
  const bool layerOrder = document && document->displayState.layerOrder;
  for (const bool is2D : {twoDFirst, !twoDFirst}) {
    TLayerG* list = is2D ? list2D : list3D;
    if (!list || !list->active) continue;
    // The definitions of the list's symbols that the mode asks for: every
    // entry of the table in turn; an entry whose definition is gone is
    // passed over and the walk goes on to the later ones.
    std::vector<tb::Handle> definitions;
    if (document && symbolMode != kNoDefinitions) {
      const std::int16_t table = is2D ? 1 : 2;
      const std::int32_t count = std::int32_t(NamedEntryCount(*document, is2D ? 2 : 3));
      for (std::int32_t n = 1; n <= count; ++n) {
        const tb::Handle definition = NamedEntryObject(*document, table, n);
        if (!definition) continue;
        const bool wanted =
            symbolMode == kAllDefinitions ||
            (symbolMode == kUsedDefinitions && IsNamedEntryInUse(*document, table, n));
        if (wanted) definitions.push_back(definition);
      }
    }
    // A list with neither elements nor definitions to write writes nothing;
    // one without elements still writes the definitions of its symbols.
    if (list->ElementCount() == 0 && definitions.empty()) continue;
    HeaderLine(stream, textIndent, Item(kSectionLabels, 23), {Item(kPlaneNames, is2D ? 7 : 8)});
    settings.writingDefinitions = 1;
    for (const tb::Handle definition : definitions)
      if (TTool* tool = ToolOfElement(definition)) tool->Hook204(stream, definition);
    settings.writingDefinitions = 0;

    // The elements in drawing order; the writers may walk the list
    // themselves, so the walk here keeps its own cursors.
    const TLayerG::IterationState outer = list->SaveIteration();
    std::vector<tb::Handle> elements;
    tb::Handle element;
    list->ObjectListBeginIteration();
    while (list->ObjectListNext(&element)) elements.push_back(element);
    list->RestoreIteration(outer);
    if (layerOrder) elements = InLayerOrder(*list, elements);
    for (const tb::Handle h : elements) {
      if (visibleOnly && !Shown(*list, h)) continue;
      if (TTool* tool = ToolOfElement(h)) tool->ExportElementTextTree(stream, h);
    }
  }
  HeaderLine(stream, textIndent, Item(kHeaderLabels, 6), {});
}
