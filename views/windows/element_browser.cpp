#include "views/windows/element_browser.h"

#include <algorithm>
#include <cmath>

#include "core/app_globals.h"
#include "core/layout.h"
#include "core/number_text.h"
#include "document/element_edits.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/text/mac_roman_case.h"

ORB_FW_DEFINE_CLASS(TSortedElementsArray, TObject)
ORB_FW_DEFINE_CLASS(TList_of_SEArray, TObject)
ORB_FW_DEFINE_CLASS(TBrowserListView, T3DTextListView)
ORB_FW_DEFINE_CLASS(TBrowserWindow, T3DWindow)

namespace {

constexpr std::size_t kBlockSize = 128;
constexpr std::int32_t kClassString = 32;

double Magnitude(const tb::RGBColor& c) {
  return std::sqrt(double(c.red) * c.red + double(c.green) * c.green + double(c.blue) * c.blue);
}

// The length-prefixed text at the offset of the extra-data block; false when
// the block is too short or the text is empty.
bool BlockText(tb::Handle block, std::int32_t offset, std::string& out) {
  if (!block || tb::GetHandleSize(block) < offset + kClassString) return false;
  const auto* p = reinterpret_cast<const std::uint8_t*>(tb::Deref(block)) + offset;
  const std::size_t n = std::min<std::size_t>(p[0], kClassString - 1);
  if (n == 0) return false;
  out.assign(reinterpret_cast<const char*>(p + 1), n);
  return true;
}

std::string NameOf(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return {};
  return std::string(reinterpret_cast<const char*>(e->name + 1),
                     std::min<std::size_t>(e->name[0], 31));
}

// Up to 4 decimals, trailing zeros and a bare point taken off.
std::string PlainNumber(double value) {
  tb::Str255 t;
  FormatRealTextTrim2(value, 1, 4, t);
  std::string s = t.Str();
  if (s.find_first_of(".,") != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && (s.back() == '.' || s.back() == ',')) s.pop_back();
  }
  return s;
}

TMainDocument* CurrentDocument() { return dynamic_cast<TMainDocument*>(gFrontDocument); }

}  // namespace

// ---- TSortedElementsArray -------------------------------------------------------------------

TSortedElementsArray::TSortedElementsArray() = default;
TSortedElementsArray::~TSortedElementsArray() = default;

void TSortedElementsArray::Clear() {
  blocks_.clear();
  index_.clear();
  count_ = 0;
}

void TSortedElementsArray::RebuildIndex() {
  // Linear construction: each node passes its sum on to its parent once.
  const std::size_t n = blocks_.size();
  index_.assign(n + 1, 0);
  for (std::size_t k = 1; k <= n; ++k) {
    index_[k] += static_cast<std::int32_t>(blocks_[k - 1].size());
    const std::size_t parent = k + (k & (~k + 1));
    if (parent <= n) index_[parent] += index_[k];
  }
}

std::int32_t TSortedElementsArray::CountBeforeBlock(std::size_t blocks) const {
  std::int32_t sum = 0;
  for (std::size_t k = blocks; k; k -= k & (~k + 1)) sum += index_[k];
  return sum;
}

const TSortedElementsArray::Item& TSortedElementsArray::ItemAt(std::int32_t i) const {
  // The block whose items before it number at most i (Fenwick descent).
  std::size_t pos = 0;
  std::int32_t rest = i;
  std::size_t step = 1;
  while (step * 2 < index_.size()) step *= 2;
  for (; step; step /= 2)
    if (pos + step < index_.size() && index_[pos + step] <= rest) {
      pos += step;
      rest -= index_[pos];
    }
  return blocks_[pos][static_cast<std::size_t>(rest)];
}

tb::Handle TSortedElementsArray::At(std::int32_t i) const {
  if (i < 0 || i >= count_) return tb::kNoHandle;
  return ItemAt(i).element;
}

void TSortedElementsArray::InsertAt(std::int32_t i, Item item) {
  if (blocks_.empty()) {
    blocks_.emplace_back();
    RebuildIndex();
  }
  std::size_t b = 0;
  std::int32_t rest = i;
  if (i >= count_) {
    b = blocks_.size() - 1;
    rest = static_cast<std::int32_t>(blocks_[b].size());
  } else {
    std::size_t pos = 0;
    std::size_t step = 1;
    while (step * 2 < index_.size()) step *= 2;
    for (; step; step /= 2)
      if (pos + step < index_.size() && index_[pos + step] <= rest) {
        pos += step;
        rest -= index_[pos];
      }
    b = pos;
  }
  auto& block = blocks_[b];
  block.insert(block.begin() + rest, std::move(item));
  ++count_;
  if (block.size() >= 2 * kBlockSize) {
    std::vector<Item> tail(std::make_move_iterator(block.begin() + kBlockSize),
                           std::make_move_iterator(block.end()));
    block.resize(kBlockSize);
    if (b + 1 == blocks_.size()) {
      // Appending: the last block gives up its tail and a new last node
      // joins the tree, without walking the other blocks.
      const auto moved = static_cast<std::int32_t>(tail.size());
      for (std::size_t k = b + 1; k < index_.size(); k += k & (~k + 1)) index_[k] += 1 - moved;
      blocks_.push_back(std::move(tail));
      const std::size_t k = blocks_.size();
      index_.push_back(moved + CountBeforeBlock(k - 1) - CountBeforeBlock(k - (k & (~k + 1))));
    } else {
      blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(tail));
      RebuildIndex();
    }
  } else {
    for (std::size_t k = b + 1; k < index_.size(); k += k & (~k + 1)) ++index_[k];
  }
}

void TSortedElementsArray::Append(tb::Handle element) { InsertAt(count_, MakeItem(element)); }

TSortedElementsArray::Item TSortedElementsArray::MakeItem(tb::Handle element) const {
  Item item;
  item.element = element;
  const ElementRecord* e = ElementHeader(element);
  TTool* tool = ToolOfElement(element);
  if (!e) return item;
  switch (kind) {
    case 2:
      item.number = Magnitude(e->penColour);
      break;
    case 3:
      item.number = e->pen.lineWeight;
      break;
    case 4:
      item.number = e->pen.lineType;
      break;
    case 5:
      // The end head decides first.
      item.number = static_cast<std::int32_t>(
          (static_cast<std::uint32_t>(static_cast<std::uint16_t>(e->pen.endHead)) << 16) |
          static_cast<std::uint16_t>(e->pen.startHead));
      break;
    case 6:
      item.number = Magnitude(e->fillColour);
      break;
    case 7:
    case 8:
      item.number = e->fillPattern;
      break;
    case 9:
      item.text = NameOf(element);
      item.hasText = true;
      break;
    case 10:
      item.number = e->layer;
      break;
    case 11:
      item.number = tool ? tool->kind : 0;
      break;
    case 12:
      item.number = static_cast<std::int32_t>(e->scratch);
      break;
    case 13:
      item.hasText = BlockText(tb::Handle(e->extraData), 0, item.text);
      break;
    case 14:
    case 15:
    case 16:
      if (tool) {
        double length = 0, area = 0, volume = 0;
        tool->MeasureElement(element, kind == 14, length, kind == 15, area, volume);
        item.number = kind == 14 ? length : kind == 15 ? area : volume;
      }
      break;
    case 17:
      item.hasText = classKey.field >= 1 &&
                     BlockText(tb::Handle(e->extraData), kClassString * classKey.field, item.text);
      break;
    default:
      break;
  }
  return item;
}

std::int16_t TSortedElementsArray::CompareItems(const Item& a, const Item& b) const {
  switch (kind) {
    case 1:
      return 0;
    case 9:
    case 13:
    case 17: {
      if ((kind == 13 || kind == 17) && (!a.hasText || !b.hasText)) return 0;
      const int r = tb::RelString(a.text, b.text, false, true);
      return static_cast<std::int16_t>(r < 0 ? -1 : r > 0 ? 1 : 0);
    }
    default:
      return static_cast<std::int16_t>(a.number < b.number ? -1 : a.number > b.number ? 1 : 0);
  }
}

std::int16_t TSortedElementsArray::CompareElements(tb::Handle a, tb::Handle b) const {
  return CompareItems(MakeItem(a), MakeItem(b));
}

bool TSortedElementsArray::AcceptsElement(tb::Handle element) const {
  if (kind == 1) return true;
  TTool* tool = ToolOfElement(element);
  return tool && tool->ReportColumnApplies(element, static_cast<std::int16_t>(kind), &classKey);
}

void TSortedElementsArray::AddElement(tb::Handle element) {
  if (!AcceptsElement(element)) return;
  Item item = MakeItem(element);
  // Bisection: an equal element met goes after the new one; otherwise the
  // new one goes where the range closed.
  std::int32_t lo = 0, hi = count_ - 1;
  while (lo <= hi) {
    const std::int32_t mid = (lo + hi) / 2;
    const std::int16_t c = CompareItems(item, ItemAt(mid));
    if (c == 0) {
      lo = mid;
      break;
    }
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  InsertAt(lo, std::move(item));
}

TMainDocument* TSortedElementsArray::Document() const {
  return fw::ResolveObjectId<TMainDocument>(documentId_);
}

void TSortedElementsArray::SetDocument(TMainDocument* document) {
  documentId_ = document ? document->GetObjectId() : tb::kNoObject;
}

void TSortedElementsArray::SetSortKind(std::int32_t k, const ReportQuery* key) {
  kind = k;
  if (k == 17 && key) classKey = *key;
  Clear();
}

std::string TSortedElementsArray::GroupTitle() const {
  if (kind == 1) {
    TMainDocument* document = Document();
    return document ? document->GetTitle() : std::string();
  }
  if (count_ == 0) return {};
  tb::Handle first = At(0);
  TTool* tool = ToolOfElement(first);
  if (!tool) return {};
  tb::Str255 text;
  tool->GetReportText(first, static_cast<std::int16_t>(kind), &classKey, text);
  return text.Str();
}

void TSortedElementsArray::SortBy(std::int32_t k, const ReportQuery* key) {
  if (k == 12) {
    if (TMainDocument* doc = Document() ? Document() : CurrentDocument())
      MarkOverlapsOfFlaggedElements(*doc);
  }
  std::vector<tb::Handle> old;
  old.reserve(static_cast<std::size_t>(count_));
  for (std::int32_t i = 0; i < count_; ++i) old.push_back(At(i));
  // The same array takes the new key and the elements again in their old
  // order, so that elements the key does not accept are dropped.
  SetSortKind(k, key);
  if (k == 17 && key) classKey = *key;
  for (tb::Handle h : old) AddElement(h);
}

std::string TSortedElementsArray::LevelTitle(std::int32_t level) const {
  if (level == 0) return GroupTitle();
  const TList_of_SEArray* l = owner;
  for (std::int32_t n = 1; l && n < level; ++n) l = l->parent;
  return l ? l->title : std::string();
}

TList_of_SEArray* TSortedElementsArray::SplitIntoGroups(const std::string& title) {
  auto* list = new TList_of_SEArray();
  list->title = title.substr(0, 63);
  TSortedElementsArray* group = nullptr;
  for (std::int32_t i = 0; i < count_; ++i) {
    if (!group || CompareItems(ItemAt(i - 1), ItemAt(i)) != 0) {
      group = new TSortedElementsArray();
      group->SetSortKind(kind, &classKey);
      group->classKey = classKey;
      group->owner = list;
      list->items.push_back(group);
    }
    group->InsertAt(group->count_, ItemAt(i));
  }
  return list;
}

void TSortedElementsArray::SelectAllInDrawing() {
  TMainDocument* d = CurrentDocument();
  if (!d || !d->currentSpace) return;
  for (std::int32_t i = 0; i < count_; ++i) {
    tb::Handle h = At(i);
    if (TTool* tool = ToolOfElement(h)) tool->SetSelected(h, 1);
  }
  d->currentSpace->InvalidateSelection();
}

void TSortedElementsArray::AppendSummary(std::int16_t summaryKind,
                                         std::vector<std::string>& column) const {
  std::string text;
  if (summaryKind == 1) {
    text = std::to_string(count_);
  } else if (summaryKind >= 2 && summaryKind <= 4) {
    double sum = 0;
    for (std::int32_t i = 0; i < count_; ++i) {
      tb::Handle h = At(i);
      TTool* tool = ToolOfElement(h);
      if (!tool) continue;
      double length = 0, area = 0, volume = 0;
      tool->MeasureElement(h, summaryKind == 2, length, summaryKind == 3, area, volume);
      sum += summaryKind == 2 ? length : summaryKind == 3 ? area : volume;
    }
    TMainDocument* d = CurrentDocument();
    if (d && d->layout) {
      tb::Str255 t;
      d->layout->FormatAreaOrVolume(sum, static_cast<std::int16_t>(summaryKind - 1), t);
      text = t.Str();
    } else {
      text = PlainNumber(sum);
    }
  }
  if (text.size() > kSummaryCellLength) text.resize(kSummaryCellLength);
  column.push_back(std::move(text));
}

// ---- TList_of_SEArray -----------------------------------------------------------------------

TList_of_SEArray::~TList_of_SEArray() { RemoveAll(); }

void TList_of_SEArray::RemoveAll() {
  for (fw::TObject* item : items) item->Free();
  items.clear();
}

void TList_of_SEArray::BuildFromDocument(TMainDocument& document) {
  RemoveAll();
  auto* array = new TSortedElementsArray();
  array->SetDocument(&document);
  array->SetSortKind(1, nullptr);
  if (TLayerHandler* space = document.currentSpace) {
    for (TLayerG* list : {space->list2D, space->list3D}) {
      if (!list) continue;
      const TLayerG::IterationState saved = list->SaveIteration();
      list->ObjectListBeginIteration();
      tb::Handle h;
      while (list->ObjectListNextVisible(&h)) array->Append(h);
      list->RestoreIteration(saved);
    }
  }
  items.push_back(array);
  content = 0;
}

void TList_of_SEArray::GroupBy(std::int32_t kind, const ReportQuery* classKey) {
  if (content == 0) {
    for (fw::TObject*& item : items) {
      auto* array = dynamic_cast<TSortedElementsArray*>(item);
      if (!array) continue;
      const std::string groupTitle = array->GroupTitle();
      array->SortBy(kind, classKey);
      TList_of_SEArray* sub = array->SplitIntoGroups(groupTitle);
      sub->parent = this;
      item = sub;
      array->Free();
    }
    content = 1;
  } else {
    for (fw::TObject* item : items)
      if (auto* list = dynamic_cast<TList_of_SEArray*>(item)) list->GroupBy(kind, classKey);
  }
}

void TList_of_SEArray::CollectLeafGroups(std::vector<TSortedElementsArray*>& out) const {
  if (!parent) out.clear();
  for (fw::TObject* item : items) {
    if (auto* list = dynamic_cast<TList_of_SEArray*>(item)) {
      list->CollectLeafGroups(out);
    } else if (auto* array = dynamic_cast<TSortedElementsArray*>(item)) {
      out.push_back(array);
    }
  }
}

void TList_of_SEArray::AddColumnValues(std::int16_t summaryKind,
                                       std::vector<std::string>& column) const {
  std::vector<TSortedElementsArray*> leaves;
  CollectLeafGroups(leaves);
  for (TSortedElementsArray* leaf : leaves) leaf->AppendSummary(summaryKind, column);
}

// ---- TBrowserListView -----------------------------------------------------------------------

TBrowserListView::~TBrowserListView() {
  if (groups) groups->Free();
}

void TBrowserListView::SetRows(std::int32_t n, bool redraw) {
  if (redraw) ForceRedraw();
  const std::int32_t have = GetNumberOfRows();
  if (n > have) InsertRowsBefore(have + 1, n - have);
  if (n < have) DelRowsAt(n + 1, have - n);
  if (n > 0) SelectCell(fw::GridCell{1, 1}, false, redraw);
}

void TBrowserListView::ShowGroups(TList_of_SEArray* list) {
  mode = 1;
  if (groups && groups != list) groups->Free();
  groups = list;
  SetRows(list ? static_cast<std::int32_t>(list->items.size()) : 0, list != nullptr);
}

void TBrowserListView::ShowElements(TSortedElementsArray* array) {
  mode = 2;
  elements = array;
  SetRows(array ? array->Count() : 0, array != nullptr);
}

std::string TBrowserListView::ItemTextAt(std::int32_t item) const {
  if (mode == 1 && groups && item >= 1 && item <= static_cast<std::int32_t>(groups->items.size())) {
    fw::TObject* o = groups->items[static_cast<std::size_t>(item - 1)];
    if (auto* array = dynamic_cast<TSortedElementsArray*>(o)) return array->GroupTitle();
    if (auto* list = dynamic_cast<TList_of_SEArray*>(o)) return list->title;
  }
  if (mode == 2 && elements) return NameOf(elements->At(item - 1));
  return {};
}
