#include "document/main_document.h"

#include "core/preferences.h"

#include "document/document_windows.h"

#include "platform/framework/window.h"
#include "platform/windows/window_manager.h"

#include <cstring>
#include <string>
#include <utility>

#include "core/alerts.h"
#include "core/attribute_table.h"
#include "core/layout.h"
#include "document/edition_sections.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/layout_links_binding.h"
#include "document/symbol_tables.h"
#include "document/universes.h"
#include "platform/failures/failures.h"
#include "platform/framework/failure_handling.h"
#include "platform/framework/user_interaction.h"
#include "platform/resources/resource_strings.h"

ORB_FW_DEFINE_CLASS(TMainDocument, TEditionDocument)

namespace {

template <class T>
void FreeObject(T*& object) {
  fw::FreeIfObject(object);
  object = nullptr;
}

void FreeBlock(tb::Handle& block) {
  tb::DisposeHandle(block);
  block = tb::kNoHandle;
}

AttributeTablesMaker gAttributeTablesMaker = nullptr;

// The tables of the slots as the drawing context reads them.
TAttributeTableAccess* TableAccess(fw::TObject* table) {
  return dynamic_cast<TAttributeTableAccess*>(table);
}

}  // namespace

AttributeTablesMaker SetAttributeTablesMaker(AttributeTablesMaker maker) {
  return std::exchange(gAttributeTablesMaker, maker);
}

namespace {
UserAttributeEntriesClearer gUserEntriesClearer = nullptr;
}  // namespace

UserAttributeEntriesClearer SetUserAttributeEntriesClearer(UserAttributeEntriesClearer clearer) {
  return std::exchange(gUserEntriesClearer, clearer);
}

TMainDocument::TMainDocument() {
  // The export defaults; the window code completes them with its own.
  exchangeSettings = ExchangeSettings{};
  exchangeSettings.textCoordinates = gPreferences.coordinateMode;
}

TMainDocument::~TMainDocument() {
  // The last command may hold copies of elements that the document's tools
  // free: it goes before the parts do.
  CommitLastCommand();
  // The windows go while the document is still whole: their views let go
  // of the layout and the element stores as they close.
  CloseAllWindows();
  // A revert that failed frees the document from inside the revert: its
  // contents go for good.
  reverting = false;
  // A document destroyed in the middle of a read leaves the undo file, the
  // contents and the layout to the reader's own clean-up; the layout loses
  // its links to the document either way.
  if (layout) layout->links = nullptr;
  if (!reading) {
    if (undo) {
      // A destructor cannot pass a failure on; the file lies in the user's
      // private temporary folder, which the next start-up may clean.
      try {
        undo->CloseAndDelete();
      } catch (const tb::FailureError&) {
      }
    }
    ReleaseContents();
    FreeObject(undo);
    FreeNamedTables(*this);
    FreeBlock(symbolRecords2D);
    FreeBlock(symbolRecords3D);
    if (layout) {
      layout->Dispose();
      layout = nullptr;
    }
    if (show3D) {
      if (const Show3DBinding* b = GetShow3DBinding()) b->release(show3D);
      show3D = nullptr;
    }
  }
  FreeObject(drawingContext);
  FreeObject(toolHandler);
  // The sections go with the document; their edition records with them.
  CloseAllSections();
  for (auto& record : sectionRecords) DisposeEditionRecord(record->editionRecord);
  sectionRecords.clear();
  // The context and the slots only refer to the tables; their set owns them.
  attributeTables.fill(nullptr);
  FreeObject(attributeTableSet);
  FreeBlock(informationRecord);
  FreeBlock(blockDirectory);
  FreeBlock(previewPicture);
  FreeBlock(xrefBlocks);
  FreeBlock(attributeTablesBlock);
  FreeBlock(keptAttributeTables);
  FreeBlock(printSettings);
  for (tb::Handle& block : libraryIndex) FreeBlock(block);
  for (tb::Handle& block : viewListBlocks) FreeBlock(block);
}

void TMainDocument::InitMainDocument(fw::OSType dataKind, fw::OSType creator) {
  IDocument(dataKind, creator);
  Configure(nullptr, dataKind);
  symbolCount2D = 0;
  symbolCount3D = 0;
  symbolRecords2D = tb::NewHandle(0);
  symbolRecords3D = tb::NewHandle(0);
  if (!symbolRecords2D || !symbolRecords3D) tb::Failure(tb::kMemFullErr);
  CreateDocumentParts();
  // The drawing windows come with the window code.
  informationRecord = tb::NewHandleClear(kInformationRecordSize);
  if (!informationRecord) tb::Failure(tb::kMemFullErr);
  std::memcpy(tb::Deref(informationRecord), &kInformationTag, 4);
  CreateUniverseList(*this);
}

void TMainDocument::CreateDocumentParts() {
  drawingContext = NewVQuickDraw();
  if (!drawingContext) tb::Failure(tb::kMemFullErr);
  layout = new TLayOut();
  layout->InitForDocument(this);
  layout->AttachDrawingContext(drawingContext);
  toolHandler =
      dynamic_cast<TToolHandler*>(fw::NewObjectByClassName("TToolHandler", "TToolHandler"));
  if (!toolHandler) tb::Failure(tb::kMemFullErr);
  toolHandler->drawingContext = drawingContext;
  toolHandler->document = this;
  toolHandler->layout = layout;
  // The eight attribute tables come from their unit's maker; the drawing
  // context gets fill patterns, hatches, line heads, line types and line
  // weights (none without a maker).
  if (gAttributeTablesMaker && !attributeTableSet)
    attributeTableSet = gAttributeTablesMaker(*this, attributeTables);
  drawingContext->SetAttributeHandlers(
      TableAccess(attributeTables[5]), TableAccess(attributeTables[6]),
      TableAccess(attributeTables[3]), TableAccess(attributeTables[4]),
      TableAccess(attributeTables[2]));
  layout->LayOutUpdateCoordinateDisplay();
  // The display reads its textures from the materials table.
  if (const Show3DBinding* b = GetShow3DBinding())
    show3D = b->create(layout, attributeTables[std::size_t(AttributeSlot::kMaterials)]);
  BuildToolList();
  undo = new TUnDo();
  undo->InitUnDo(toolHandler);
  undo->OpenFile();
  currentSpace = CreateDrawingSpace(spaces, nullptr, undo, layout, toolHandler, show3D);
  undo->Begin(currentSpace);
  if (show3D) GetShow3DBinding()->setToolHandler(*show3D, toolHandler);
  toolHandler->SetLayerHandler(currentSpace);
  layout->toolHandler = toolHandler;
  layoutLinks = std::make_unique<TDocumentLayOutLinks>(*this);
  layout->links = layoutLinks.get();
}

void TMainDocument::BuildToolList() {
  if (!toolHandler) tb::Failure(tb::kMemFullErr, 0, "no tool handler");
  // The list is built once: its positions are the element kinds of every
  // stored element, so a second build would shift them.
  if (toolHandler->toolCount != 0) return;
  // The tool framework's list (its unit installs it) or, without that unit,
  // the handler's base tools in the same places.
  toolHandler->ToolsUnitSetup(this, layout);
}

TLayerHandler* TMainDocument::CreateDrawingSpace(std::array<TLayerHandler*, kSpaceCount>& slots,
                                                 TLayerG* shared3D, TUnDo* undoRecorder,
                                                 TLayOut* spaceLayout, TToolHandler* tools,
                                                 TShow3D* display) {
  TLayerG* made3D = nullptr;
  if (!shared3D) {
    made3D = new TLayerG();
    made3D->Initialize(2);
    shared3D = made3D;
  }
  std::int16_t made = 0;
  try {
    for (std::int16_t n = 1; n <= kSpaceCount; ++n) {
      auto* handler = new TLayerHandler();
      slots[std::size_t(n - 1)] = handler;
      ++made;
      handler->InitForSpace(spaceLayout, this, tools, shared3D, n);
      if (undoRecorder) handler->undo = undoRecorder;
    }
  } catch (...) {
    for (std::int16_t n = 1; n <= made; ++n) {
      TLayerHandler*& handler = slots[std::size_t(n - 1)];
      handler->DisposeLists(false);
      FreeObject(handler);
    }
    if (made3D) made3D->Free();
    throw;
  }
  if (display) GetShow3DBinding()->setObjectList(*display, shared3D);
  return slots[0];
}

bool TMainDocument::HasActiveDrawingView() const {
  if (ActiveDrawingView()) return true;
  DrawingWindowHooks* hooks = GetDrawingWindowHooks();
  return hooks && layout && layout->view &&
         hooks->ViewIsShownIn(const_cast<TMainDocument&>(*this), layout->view);
}

DocumentDrawingView* TMainDocument::ActiveDrawingView() const {
  for (DocumentDrawingView* view : documentViews)
    if (view && view->IsActive()) return view;
  return nullptr;
}

void TMainDocument::ActivateSpace(std::int16_t n) {
  if (n < 1 || n > kSpaceCount || !HasActiveDrawingView()) return;
  const bool changed = !layout || layout->currentSpace != n;
  RefreshMarks& marks = DocumentRefreshMarks();
  if (changed) {
    if (currentSpace) currentSpace->ResetFeedback();
    marks.subscriberList = true;
  }
  currentSpace = Space(n);
  if (toolHandler) toolHandler->SetLayerHandler(currentSpace);
  if (layout) layout->LayOutSetSpace(n);
  currentSpace->Project3DList();
  if (currentSpace->undo) currentSpace->undo->Begin(currentSpace);
  currentSpace->ComputePageArea();
  // The drawing windows' titles name the space; the tool palette shows the
  // space's tool. The coordinate read-out and the windows' own refresh
  // follow at the next menu preparation.
  for (fw::TWindow* window : drawingWindows)
    if (window) BuildDocumentWindowTitle(*window);
  RefreshToolPaletteView();
  ++marks.monitor;
  ++marks.windowRefresh;
  marks.sweepSections = true;
  if (changed) {
    if (layout) layout->LayOutZoomToFit(layout->view, true, true, true);
    selectionObject = nullptr;
  }
  ++marks.reportWindow;
  currentSpace->ResetFeedback();
}

bool TMainDocument::WorksIn3D() const {
  // The 3D-view tools come with the tool framework; until then only the mode
  // decides.
  return displayState.documentMode == 3;
}

bool TMainDocument::KeepsPendingAction(std::int16_t command) const {
  return command == 101 || (command >= 370 && command <= 378) ||
         (command >= 380 && command <= 382) || (command >= 400 && command <= 415) || command == 850;
}

void TMainDocument::DoRead(fw::TFile& file, bool forPrinting) {
  // The flag is cleared however the read ends, so that destroying a
  // document whose read failed frees everything it holds.
  DocumentReadingScope scope(*this, true);
  ReadDrawing(file, forPrinting);
  // The layout read carries the zoom and view centre the drawing was saved
  // at: its windows show them.
  keepZoom = true;
}

void TMainDocument::ReadDrawing(fw::TFile& file, bool /*forPrinting*/) {
  // The header check has shown its alert: the open only stops.
  if (!ReadFromFile(file)) fw::FailCancelled();
}

void TMainDocument::BuildWindows(bool forPrinting) {
  // Without a screen (a run with no window manager) a drawing has no window.
  if (forPrinting || !tb::IsWindowManagerReady()) return;
  if (GetDrawingWindowHooks()) {
    BuildDrawingWindow(displayState.documentMode);
    return;
  }
  // Without the drawing views: one plain window titled with the name.
  auto* window = new fw::TWindow();
  tb::OnFailure freeWindow([window] { window->Free(); });
  const int offset = 24 * static_cast<int>(GetWindowCount() % 8);
  const tb::Rect content{
      static_cast<std::int16_t>(60 + offset), static_cast<std::int16_t>(40 + offset),
      static_cast<std::int16_t>(540 + offset), static_cast<std::int16_t>(680 + offset)};
  window->IWindow(content, GetTitle(), tb::zoomDocProc, true);
  window->SetDocument(this);
  freeWindow.Disarm();
}

void TMainDocument::SetTitle(const std::string& title) {
  TEditionDocument::SetTitle(title);
  fw::TList& windows = GetWindowList();
  for (fw::ArrayIndex i = 1; i <= windows.GetSize(); ++i) {
    auto* window = dynamic_cast<fw::TWindow*>(windows.At(i));
    if (!window) continue;
    if (DrawingWindowSlot(window) != 0) {
      BuildDocumentWindowTitle(*window);
    } else {
      window->SetTitle(title);
    }
  }
}

void TMainDocument::ShowWindowsAfterOpening(bool forPrinting) {
  if (forPrinting) {
    TEditionDocument::ShowWindowsAfterOpening(forPrinting);
    return;
  }
  {
    DocumentReadingScope scope(*this, true);
    TEditionDocument::ShowWindowsAfterOpening(forPrinting);
    fw::TList& windows = GetWindowList();
    for (fw::ArrayIndex i = 1; i <= windows.GetSize(); ++i) {
      if (auto* window = dynamic_cast<fw::TWindow*>(windows.At(i))) window->Open();
    }
  }
  // An opened drawing of the older variant is converted with its windows
  // shown.
  ConvertOlderVariant();
}

std::int16_t TMainDocument::AskToSaveChanges(bool quitting) {
  if (!UnsavedChanges()) return 3;
  tb::Str255 part;
  std::string text;
  tb::GetIndString(part, kMessageListId, kSaveChangesMessage);
  text += part.Str();
  text += GetTitle();
  tb::GetIndString(part, kMessageListId, quitting ? kSaveChangesQuitting : kSaveChangesEnd);
  text += part.Str();
  tb::Str255 message(text.substr(0, 255));
  switch (AlertThreeButtons(message)) {
    case 1:
      return 1;
    case 2:
      return 3;
    default:
      return 2;
  }
}

void TMainDocument::ReleaseContents() {
  TEditionDocument::ReleaseContents();
  TUnDo* recorder = currentSpace && currentSpace->undo ? currentSpace->undo : undo;
  DisposeUniverseList(*this);
  for (std::int16_t n = 1; n <= kSpaceCount; ++n) {
    TLayerHandler*& handler = spaces[std::size_t(n - 1)];
    if (!handler) continue;
    handler->DisposeAllElements(n == 1);
    handler->DisposeLists(n == 1);
    FreeObject(handler);
  }
  currentSpace = nullptr;
  if (toolHandler) toolHandler->SetLayerHandler(nullptr);
  if (show3D) GetShow3DBinding()->setObjectList(*show3D, nullptr);
  FreeNamedTables(*this);
  if (gUserEntriesClearer) gUserEntriesClearer(*this);
  if (!reverting) return;
  // The file is read into a document like a new one: six empty spaces
  // around a new shared 3D list, the undo recorder kept, and a fresh
  // universe list that adopts them.
  currentSpace = CreateDrawingSpace(spaces, nullptr, recorder, layout, toolHandler, show3D);
  if (recorder) recorder->Begin(currentSpace);
  CreateUniverseList(*this);
  if (toolHandler) toolHandler->SetLayerHandler(currentSpace);
}

void TMainDocument::Revert() {
  // A file that cannot be opened fails before anything is thrown away.
  GetFileHandler()->CheckCanRevert();
  selectionObject = nullptr;
  // The windows come back as the user left them: maximised when the drawing
  // stood maximised in the frame (a rebuilt window takes the template's size
  // otherwise).
  DrawingWindowHooks* hooks = GetDrawingWindowHooks();
  bool maximised = false;
  for (std::int32_t i = 2; i >= 0; --i) {
    fw::TWindow* window = drawingWindows[std::size_t(i)];
    if (!window) continue;
    if (hooks && hooks->IsMaximised(*window)) maximised = true;
    drawingWindows[std::size_t(i)] = nullptr;
    if (currentDrawingWindow == window) currentDrawingWindow = nullptr;
    CloseWindow(window);
  }
  // Without the drawing views the drawing shows in a plain window, which a
  // rebuild would double.
  if (!GetDrawingWindowHooks()) TEditionDocument::CloseAllWindows();
  reverting = true;
  // A file rejected after the contents were released closes and frees the
  // document (the framework's revert does it) and the failure is passed
  // on: nothing of this object may be touched then.
  TEditionDocument::RevertFromFile();
  reverting = false;
  if (toolHandler) toolHandler->SetLayerHandler(currentSpace);
  BuildWindows(false);
  ShowWindowsAfterOpening(false);
  if (!maximised || !hooks) return;
  for (fw::TWindow* window : drawingWindows)
    if (window && !hooks->IsMaximised(*window)) hooks->Maximise(*window);
}

fw::TFile* TMainDocument::CreateFileObject() {
  // The file's fork permissions are the file layer's own on this platform.
  return TEditionDocument::CreateFileObject();
}

void TMainDocument::ConvertOlderVariant() {
  if (!olderVariant || !GetFile()) return;
  SetTitle(GetFile()->GetName());
  try {
    // Save as chooses the file; the save under it writes the current
    // variant.
    SaveDrawingFile(32);
  } catch (const tb::FailureError& e) {
    // The drawing stays open as it was read; a save that failed is told.
    if (!e.IsCancel()) fw::ReportFailure(e);
    return;
  }
  olderVariant = 0;
}

void TMainDocument::MakeUntitledTitle() {
  if (olderVariant) return;
  TEditionDocument::MakeUntitledTitle();
}
