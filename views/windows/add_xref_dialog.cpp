#include "views/windows/add_xref_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/alerts.h"
#include "core/app_globals.h"
#include "document/attribute_handover.h"
#include "document/document_blocks.h"
#include "document/main_document.h"
#include "document/symbol_library.h"
#include "document/text_dialogs.h"
#include "platform/failures/failures.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/drawing.h"
#include "platform/resources/resource_strings.h"
#include "tools/xref_tools.h"

namespace {

constexpr fw::IDType kListId = fw::MakeID("TeLi");
constexpr fw::IDType kDrawId = fw::MakeID("Draw");
constexpr fw::IDType kPublicationsId = fw::MakeID("TpC1");
constexpr fw::IDType kViewsId = fw::MakeID("TpC2");
constexpr fw::IDType kPositionId = fw::MakeID("Posi");
constexpr fw::IDType kScaleId = fw::MakeID("Scal");
constexpr std::int32_t kNamedViewSlots = 7;

ViewListBlockHeader HeaderOf(tb::Handle block) {
  ViewListBlockHeader header;
  if (block && tb::GetHandleSize(block) >= kViewBlockHeaderSize)
    std::memcpy(&header, tb::Deref(block), sizeof header);
  return header;
}

// The document whose tables the preview uses: the scratch document when
// the application has one, else the front drawing.
TMainDocument* PreviewDocument() {
  if (auto* scratch = dynamic_cast<TMainDocument*>(gScratchDocument)) return scratch;
  return dynamic_cast<TMainDocument*>(gFrontDocument);
}

std::int32_t NamedViewCount(const std::filesystem::path& file) {
  std::int32_t n = 0;
  for (std::int16_t id = 1; id <= kNamedViewSlots; ++id) {
    tb::Handle block = ReadViewBlockFromFile(file, kBlockVIEL, id);
    if (HeaderOf(block).count > 0) ++n;
    tb::DisposeHandle(block);
  }
  return n;
}

}  // namespace

// ---- The window -------------------------------------------------------------------------

ORB_FW_DEFINE_CLASS(TAddXRefWindow, T3DWindow)

void TAddXRefWindow::DoPostCreate() {
  T3DWindow::DoPostCreate();
  publications = dynamic_cast<fw::TCheckBox*>(FindSubviewById(kPublicationsId));
  views = dynamic_cast<fw::TCheckBox*>(FindSubviewById(kViewsId));
  if (publications) publications->SetValue(1, false);
  if (views) views->SetValue(0, false);
  kind = kXRefPublicationKind;
  position = dynamic_cast<fw::TPopup*>(FindSubviewById(kPositionId));
  scale = dynamic_cast<fw::TStaticText*>(FindSubviewById(kScaleId));
  rememberedPosition = LastXRefPositionChoice();
}

void TAddXRefWindow::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                    const tb::EventRecord* event) {
  T3DWindow::RespondToEvent(eventNumber, source, event);
  if (eventNumber >= 24 && eventNumber <= 27) return;
  auto* view = dynamic_cast<fw::TView*>(source);
  if (!view) return;
  const fw::IDType id = view->GetIdentifier();
  if (id != kPublicationsId && id != kViewsId) return;
  const bool toPublications = id == kPublicationsId;
  if (publications) publications->SetValue(toPublications ? 1 : 0, true);
  if (views) views->SetValue(toPublications ? 0 : 1, true);
  if (toPublications) {
    kind = kXRefPublicationKind;
    if (position) {
      position->DimState(false, true);
      position->SetCurrentItem(std::max<std::int16_t>(rememberedPosition, 1), true);
    }
  } else {
    kind = kXRefViewKind;
    if (position) {
      rememberedPosition = position->GetCurrentItem();
      position->DimState(true, true);
      position->SetCurrentItem(1, true);
    }
  }
  if (auto* list = dynamic_cast<TXRefTextListView*>(FindSubviewById(kListId)))
    SetXRefSourceKind(*list, kind);
}

// ---- The list ---------------------------------------------------------------------------

ORB_FW_DEFINE_CLASS(TXRefTextListView, T3DTextListView)

TXRefTextListView::~TXRefTextListView() {
  // The source's tables were read into the preview's document.
  if (usable)
    if (TMainDocument* d = PreviewDocument(); d && d == gScratchDocument)
      ClearUserAttributeEntries(*d);
}

void TXRefTextListView::DoPostCreate() {
  T3DTextListView::DoPostCreate();
  if (fw::TWindow* window = GetWindow())
    preview = dynamic_cast<TXRefDrawView*>(window->FindSubviewById(kDrawId));
}

std::int32_t TXRefTextListView::EntryCount(std::int32_t item) const {
  if (!usable || item < 1) return -1;
  tb::Handle block = ReadViewBlockFromFile(source, kind, std::int16_t(item));
  if (!block) return -1;
  const std::int32_t count = HeaderOf(block).count;
  tb::DisposeHandle(block);
  return count;
}

std::string TXRefTextListView::ItemTextAt(std::int32_t item) const {
  if (!usable || !gFrontDocument) return "********";
  tb::Handle block = ReadViewBlockFromFile(source, kind, std::int16_t(item));
  const ViewListBlockHeader header = HeaderOf(block);
  tb::DisposeHandle(block);
  validity = block && header.count > 0 ? 1 : 0;
  return std::string(reinterpret_cast<const char*>(header.name + 1),
                     std::min<std::size_t>(header.name[0], 63));
}

bool TXRefTextListView::IsValidItem(std::int32_t item) const {
  bool valid;
  if (validity < 0) {
    valid = T3DTextListView::IsValidItem(item) && EntryCount(item) > 0;
  } else {
    valid = validity == 1;
  }
  validity = -1;
  return valid;
}

void TXRefTextListView::ReplaceSelection(const std::set<fw::GridCell>& cells, bool redraw) {
  T3DTextListView::ReplaceSelection(cells, redraw);
  if (preview) preview->ForceRedraw();
}

bool FillXRefSourceList(TXRefTextListView& list, const std::filesystem::path& file) {
  list.usable = 0;
  list.source = file;
  auto* window = dynamic_cast<TAddXRefWindow*>(list.GetWindow());
  const std::int32_t publications = CountBlocksOfType(file, kBlockXR2D);
  const std::int32_t views = NamedViewCount(file);
  if (publications == 0 && views == 0) {
    list.source.clear();
    SetAlertParams(tb::Str255(file.filename().string()), tb::Str255(), tb::Str255());
    tb::Str255 text;
    tb::GetIndString(text, 162, kNoPublicationsMessage);
    AlertOk(text);
    return false;
  }
  std::uint32_t kind = kXRefPublicationKind;
  if (publications == 0 && window) {
    if (window->publications) {
      window->publications->SetValue(0, false);
      window->publications->DimState(true, false);
    }
    if (window->views) window->views->SetValue(1, false);
    kind = kXRefViewKind;
    if (window->position) {
      window->rememberedPosition = window->position->GetCurrentItem();
      window->position->DimState(true, false);
      window->position->SetCurrentItem(1, false);
    }
  } else if (publications == 0) {
    kind = kXRefViewKind;
  }
  if (views == 0 && window) {
    if (window->views) {
      window->views->SetValue(0, false);
      window->views->DimState(true, false);
    }
    if (window->publications) window->publications->SetValue(1, false);
    kind = kXRefPublicationKind;
  }
  if (window) window->kind = kind;
  list.usable = 1;
  list.kind = 0x20202020;
  SetXRefSourceKind(list, kind);
  // The preview draws with the source's colours, line types and fills.
  if (TMainDocument* d = PreviewDocument(); d && d == gScratchDocument) {
    tb::Handle tables = LoadBlockByTypeAndId(file, kBlockHASN, 1);
    if (tables) {
      ReadAttributeTablesBlock(*d, tables);
      tb::DisposeHandle(tables);
    }
  }
  return list.usable != 0;
}

void SetXRefSourceKind(TXRefTextListView& list, std::uint32_t kind) {
  const bool changed = list.kind != kind;
  list.kind = kind;
  const std::int32_t count =
      !list.usable
          ? 0
          : (kind == kXRefViewKind ? kNamedViewSlots : CountBlocksOfType(list.source, kind));
  const std::int32_t rows = list.GetNumberOfRows();
  if (rows > count) list.DelRowsAt(count + 1, rows - count);
  if (rows < count) list.InsertRowsBefore(rows + 1, count - rows);
  list.SelectNone(false);
  for (std::int32_t i = 1; i <= count; ++i) {
    if (list.IsValidItem(i)) {
      list.SelectCell(fw::GridCell{i, 1}, false, false);
      break;
    }
  }
  if (changed) {
    if (list.preview) list.preview->ForceRedraw();
    list.ForceRedraw();
  }
}

std::int32_t CollectChosenViewBlocks(TXRefTextListView& list, std::vector<std::uint8_t>& blocks,
                                     std::uint32_t& kind) {
  blocks.clear();
  std::vector<std::int32_t> rows;
  for (const fw::GridCell& c : list.GetSelection()) rows.push_back(c.v);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::int32_t taken = 0;
  for (std::int32_t row : rows) {
    tb::Handle block = ReadViewBlockFromFile(list.source, list.kind, std::int16_t(row));
    if (!block) continue;  // a block that cannot be read is skipped
    const std::uint8_t* bytes = tb::Deref(block);
    blocks.insert(blocks.end(), bytes, bytes + kViewBlockHeaderSize);
    tb::DisposeHandle(block);
    ++taken;
  }
  kind = list.kind;
  return taken;
}

// ---- The preview ------------------------------------------------------------------------

ORB_FW_DEFINE_CLASS(TXRefDrawView, TDrawElementInView)

void TXRefDrawView::DoPostCreate() {
  TDrawElementInView::DoPostCreate();
  fromScratch = gScratchDocument != nullptr;
  if (fw::TWindow* window = GetWindow()) {
    list = dynamic_cast<TXRefTextListView*>(window->FindSubviewById(kListId));
    scale = dynamic_cast<fw::TStaticText*>(window->FindSubviewById(kScaleId));
  }
}

tb::Handle TXRefDrawView::ElementToShow(std::int16_t* kind) {
  if (kind) *kind = 2;
  TMainDocument* d = PreviewDocument();
  if (!d || !list || !list->usable || list->GetNumberOfRows() == 0 || list->CountSelected() == 0)
    return tb::kNoHandle;
  const std::int32_t n = list->GetSelection().begin()->v;
  tb::Handle r = ReadDocumentAsSource(*d, list->source, list->kind, std::int16_t(n), "");
  const XRefElementRecord* rec = XRefRecord(r);
  if (scale) {
    scale->SetText(rec ? "1:" + std::to_string(std::lround(rec->sourceScale)) : std::string(),
                   true);
  }
  return r;
}

void TXRefDrawView::Draw(const fw::VRect& area) {
  // Reading the entry must not ask the subscriber lists for an update.
  const std::int16_t state = XRefListUpdateState();
  TDrawElementInView::Draw(area);
  XRefListUpdateState() = state;
}

// ---- Running ----------------------------------------------------------------------------

TAddXRefWindow* MakeAddXRefDialog(const std::filesystem::path& source, std::int16_t position) {
  fw::TWindow* made = fw::MakeDialogWindow(kAddXRefView);
  auto* window = dynamic_cast<TAddXRefWindow*>(made);
  if (!window) {
    if (made) made->Free();
    tb::Failure(fw::kTemplateBadFieldErr, 0, "view 1042");
  }
  if (window->position)
    window->position->SetCurrentItem(std::max<std::int16_t>(position, 1), false);
  window->rememberedPosition = position;
  auto* list = dynamic_cast<TXRefTextListView*>(window->FindSubviewById(kListId));
  if (!list || !FillXRefSourceList(*list, source)) {
    window->Free();
    return nullptr;
  }
  return window;
}

bool RunAddXRefDialog(TXRefSubscriTool&, const std::filesystem::path& source,
                      AddXRefChoice& choice) {
  TAddXRefWindow* window = MakeAddXRefDialog(source, choice.position);
  if (!window) return false;
  fw::DialogScope scope{window, fw::GetCurrentTarget()};
  if (PoseDocumentDialog(*window) != fw::kOkItem) return false;
  auto* list = dynamic_cast<TXRefTextListView*>(window->FindSubviewById(kListId));
  choice.count = list ? CollectChosenViewBlocks(*list, choice.blocks, choice.kind) : 0;
  if (window->position) choice.position = window->position->GetCurrentItem();
  return choice.count > 0;
}

void RegisterAddXRefViewCreators() {
  (void)TXRefDrawView::ClassRecord();
  (void)TXRefTextListView::ClassRecord();
  (void)TAddXRefWindow::ClassRecord();
  SetAddXRefDialogRunner(RunAddXRefDialog);
}
