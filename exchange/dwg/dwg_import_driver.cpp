// The start of a toolkit run and the import driver: the file is loaded
// whole by the toolkit, then its line types and layers, its entities of
// paper space and model space are converted into the current drawing space
// of the document, every new element added selected.
#include <cctype>
#include <fstream>
#include <string_view>
#include <system_error>

#include "core/alerts.h"
#include "core/file_kinds.h"
#include "core/preferences.h"
#include "core/progress.h"
#include "core/user_abort.h"
#include "document/document_commands.h"
#include "document/element_kind.h"
#include "document/exchange_dispatch.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/symbol_entries.h"
#include "document/undo_file.h"
#include "exchange/dwg/dwg_export.h"
#include "exchange/dwg/dwg_import.h"
#include "exchange/dwg_name_lists.h"
#include "platform/cadkit/toolkit.h"
#include "platform/failures/failures.h"
#include "platform/files/file_ops.h"
#include "platform/files/file_spec.h"
#include "platform/resources/resource_strings.h"

namespace fs = std::filesystem;

namespace {

// The last position the toolkit's step hook reported.
std::int32_t gLastKitPosition = 0;

void ShowListAlert(std::int16_t list, std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, list, item);
  AlertOk(text);
}

void StepTo(std::int32_t position) {
  ProgressAdvance(position - gLastKitPosition);
  gLastKitPosition = position;
}

}  // namespace

std::int16_t LocateKitInitFile(fs::path* out, bool showAlerts) {
  FileSpecRecord support;
  tb::OSErr err = OpenNamedSupportFile(&support);
  fs::path folder;
  if (err == tb::kNoErr) err = tb::FSpGetFullPath(tb::ToFSSpec(support), &folder);
  if (err != tb::kNoErr) {
    if (showAlerts) ShowListAlert(kSupportStringsId, kMissingSupportFolderItem);
    return err;
  }
  return LocateKitInitFileIn(folder, out, showAlerts);
}

std::int16_t LocateKitInitFileIn(const fs::path& folder, fs::path* out, bool showAlerts) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    if (showAlerts) ShowListAlert(kSupportStringsId, kMissingSupportFolderItem);
    return tb::kFnfErr;
  }
  const fs::path init = folder / "adinit.dat";
  if (!fs::is_regular_file(init, ec)) {
    if (showAlerts) ShowListAlert(kSupportStringsId, kMissingKitInitItem);
    return tb::kFnfErr;
  }
  *out = init;
  return 0;
}

std::int16_t StartDwgKit(const fs::path& initFile, bool withHooks) {
  if (!cad::DwgKitInit(initFile.string())) {
    const std::int16_t error = cad::DwgKitLastError();
    ShowDwgKitError(error);
    return error;
  }
  if (withHooks) {
    cad::KitHooks hooks;
    hooks.start = [] {};
    hooks.end = [] {};
    hooks.dxfStep = [](std::int32_t p) { StepTo(p); };
    hooks.dwgStep = [](std::int32_t p) { StepTo(p + 100); };
    cad::DwgKitSetHooks(std::move(hooks));
  }
  cad::DwgKitSetupReaderA();
  cad::DwgKitSetupReaderB();
  cad::DwgKitSetLoadFlag(true);
  return 0;
}

void ShowDwgKitError(std::int16_t error) {
  if (error == 0 || error == cad::kKitUserAbort) return;
  tb::Str255 first, second;
  tb::GetIndString(first, kMessageListId, kKitErrorItem);
  tb::GetIndString(second, kMessageListId, kKitErrorDetailItem);
  std::string text = first.Str() + second.Str() + cad::DwgKitErrorText(error);
  tb::Str255 message(text);
  AlertOk(message);
}

// The toolkit keeps its records in its own drawing; no buffers of ours
// outlive a run, so this only clears the progress position.
void FreeDwgWorkBuffers() { gLastKitPosition = 0; }

namespace {

// Asks for the next entity of the walk, and for an insert the slot its
// block's symbols were noted in, to be brought into the cache while the
// entity before it converts: in a drawing of thousands of blocks both were
// written long before and would otherwise each wait for memory.
void ReadAheadOfWalk(const TExpImpAD& t, const cad::Entity* next) {
  if (!next) return;
  cad::PrefetchEntity(next);
  if (const auto* insert = std::get_if<cad::InsertData>(&next->data))
    t.symbolsOfBlock.prefetch(insert->block);
}

void ConvertEntityList(TExpImpAD& t, cad::Handle block) {
  cad::Drawing& d = *t.drawing;
  cad::EntityList list;
  if (block == 0 || !cad::DwgBlockEntityList(d, block, list)) return;
  cad::EntityHeader header;
  cad::EntityBody data;
  while (!t.aborted) {
    ProgressAdvance(1);
    if (!cad::DwgEntityListNext(d, list, header, data)) break;
    ReadAheadOfWalk(t, cad::DwgEntityListPeek(d, list));
    ConvertDwgEntity(t, header, data);
    t.aborted = UserAbortRequested();
  }
  if (!t.aborted) FinishOpenDwgSequences(t);
  t.polyline.Clear();
  t.pendingInsert = tb::kNoHandle;
}

std::int32_t CountEntities(cad::Drawing& d, cad::Handle block) {
  const cad::BlockRecord* rec = block ? d.BlockByHandle(block) : nullptr;
  return rec ? static_cast<std::int32_t>(rec->entities.size()) : 0;
}

// The import's "Black background" choice: the drawing windows show on black
// (background and grid colours, with the preference that uses them). The
// file's colours stay as they are.
void ShowOnBlackWhenAsked(TMainDocument& doc) {
  if (doc.exchangeSettings.dwgBlack == 0) return;
  gPreferences.backgroundColor = tb::RGBColor{0, 0, 0};
  gPreferences.gridColor = tb::RGBColor{0, 0, 0};
  gPreferences.useWindowColors = 1;
  RedrawDrawingWindows(doc);
}

}  // namespace

void TellDwgImportLosses(const TExpImpAD& t) {
  if (t.textsCut > 0) {
    tb::Str255 message;
    tb::GetIndString(message, kMessageListId,
                     t.textsCut == 1 ? kTextsCutOneItem : kTextsCutManyItem);
    SetAlertParams(tb::Str255(std::to_string(t.textsCut)), tb::Str255(), tb::Str255());
    AlertOk(message);
  }
  std::int32_t count = 0;
  std::string kinds;
  for (const auto& [kind, n] : t.leftOut) {
    count += n;
    kinds += (kinds.empty() ? "" : ", ") + kind;
    if (t.leftOut.size() > 1) kinds += " (" + std::to_string(n) + ")";
  }
  if (count == 0) return;
  tb::Str255 message;
  tb::GetIndString(message, kMessageListId, count == 1 ? kImportLossOneItem : kImportLossManyItem);
  SetAlertParams(tb::Str255(std::to_string(count)), tb::Str255(kinds.substr(0, 255)), tb::Str255());
  AlertOk(message);
}

void ImportDwgSpaces(TExpImpAD& t) {
  ConvertEntityList(t, cad::DwgSpaceBlockHandle(*t.drawing, 0));
  if (t.aborted) return;
  ConvertEntityList(t, cad::DwgFindBlockByName(*t.drawing, "*MODEL_SPACE"));
}

std::int16_t ImportDwgDrawing(TExpImpAD& t) {
  fs::path init;
  if (const std::int16_t err = LocateKitInitFile(&init, true)) return err;
  if (const std::int16_t err = StartDwgKit(init, true)) return err;
  auto endRun = [] {
    cad::DwgKitShutdown();
    FreeDwgWorkBuffers();
  };

  // A file that cannot be opened for writing (locked, read-only) is read
  // from a temporary copy, deleted however the import ends.
  fs::path source = t.file;
  FileSpecRecord copy;
  InitFileSpec(&copy);
  if (tb::FSSpec spec;
      tb::PathToFSSpec(t.file, &spec) == tb::kNoErr &&
      ConvertFileToTempPicture(tb::ToFileSpecRecord(spec), &copy) == kFileTranslatedToCopy) {
    if (tb::FSpGetFullPath(tb::ToFSSpec(copy), &source) != tb::kNoErr) source = t.file;
  }
  tb::ScopeExit dropCopy([&copy] {
    if (!IsFileSpecEmpty(copy)) tb::FSpDelete(tb::ToFSSpec(copy));
  });

  gLastKitPosition = 0;
  ProgressBegin(200, kDwgLoadProgressItem, 0);
  t.drawing = cad::DwgLoadFile(source.string(), 1, 1);
  ProgressEnd(true);
  if (!t.drawing) {
    const std::int16_t error = cad::DwgKitLastError();
    ShowDwgKitError(error);
    endRun();
    return error != 0 ? error : std::int16_t(cad::kKitNotDrawingFile);
  }
  cad::Drawing& d = *t.drawing;
  std::int32_t work = static_cast<std::int32_t>(d.layers.size() + d.lineTypes.size());
  work += cad::DwgBlockCount(d) - 2;
  work += CountEntities(d, cad::DwgSpaceBlockHandle(d, 0));
  work += CountEntities(d, cad::DwgFindBlockByName(d, "*MODEL_SPACE"));

  TMainDocument& doc = *t.document;
  // The file is read into the plan: a drawing shown in another mode or
  // space is switched to drafting mode and space 1 for the import, and
  // given its mode back after.
  const bool shown = doc.HasActiveDrawingView();
  const std::int16_t savedMode = doc.displayState.documentMode;
  if (shown) {
    SwitchDrawingMode(doc, 1, false, false);
    doc.ActivateSpace(1);
  }
  auto modeBack = [&] {
    if (shown) SwitchDrawingMode(doc, savedMode, true, false);
  };
  TLayerHandler& store = *doc.currentSpace;
  TToolHandler& tools = *store.toolHandler;
  const ToolSettingsBlock savedSettings = SettingsBlockOf(tools);
  // The text style starts from the default for the import.
  tools.textSize = ToolSettingsBlock().textSize;
  tools.textFont = 1;
  tools.textStyle = 0;
  tools.textJustification = 0;
  // One undo record marks where the import began; nothing is recorded
  // element by element while it runs.
  TUnDo* undo = store.undo;
  const bool recording = undo ? undo->enabled : false;
  if (undo) {
    undo->Begin(&store);
    undo->enabled = false;
  }
  store.DeselectAll(true);
  t.aborted = false;

  auto restore = [&] {
    cad::DwgFreeDrawing(t.drawing);
    ProgressEnd(true);
    // The text style the import changed goes back to the user's.
    tools.textSize = savedSettings.textSize;
    tools.textFont = savedSettings.textFont;
    tools.textStyle = savedSettings.textStyle;
    tools.textJustification = savedSettings.textJustification;
    tools.textColour = savedSettings.textColour;
    if (undo) undo->enabled = recording;
    modeBack();
  };
  try {
    // The symbol tables take the file's blocks unsorted, and are sorted once
    // when the conversion ends.
    NamedEntryBatch symbols(doc);
    // A small file of many arrays could fill the memory: the user says
    // whether to go on before anything is made.
    AskForManyArrayCopies(t);
    ProgressBegin(work, kDwgConvertProgressItem, 0);
    ImportDwgLineTypesAndLayers(t);
    CreatePointSymbol(t);
    if (!t.aborted) ImportDwgBlocks(t);
    if (!t.aborted) ImportDwgSpaces(t);
    ApplyDwgLayerStates(t, false);
    ApplyDwgLayerStates(t, true);
    restore();
    ShowOnBlackWhenAsked(doc);
    TellDwgImportLosses(t);
  } catch (const tb::FailureError& f) {
    restore();
    if (f.code() < 0) {
      endRun();
      throw;
    }
    // The user cancelled when asked: nothing more to say.
    if (f.code() == cad::kKitUserAbort) {
      endRun();
      return cad::kKitUserAbort;
    }
    // A failure that is not the toolkit's leaves no error there: its own
    // code and message are reported, so it never counts as a success.
    std::int16_t error = cad::DwgKitLastError();
    if (error != 0) {
      ShowDwgKitError(error);
    } else {
      error = f.code() != 0 ? std::int16_t(f.code()) : std::int16_t(cad::kKitDamagedFile);
      // A refusal that says what is wrong is shown as it says it.
      tb::Str255 message{f.detail().empty() ? std::string(f.what()) : f.detail().substr(0, 255)};
      AlertOk(message);
    }
    endRun();
    return error;
  }
  endRun();
  return 0;
}

bool IsDwgOrDxfFile(const fs::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".dxf" || ext == ".dwg") return true;
  std::ifstream in(path, std::ios::binary);
  char head[64] = {};
  in.read(head, sizeof head);
  const std::string_view text(head, static_cast<std::size_t>(in.gcount()));
  if (text.starts_with("AC10")) return true;
  // The first group: code 0 (blanks around it allowed), then "SECTION".
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i >= text.size() || text[i] != '0') return false;
  ++i;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
  if (i >= text.size() || text[i] != '\n') return false;
  ++i;
  while (i < text.size() && text[i] == ' ') ++i;
  return text.substr(i).starts_with("SECTION");
}

void RegisterDwgImport() {
  RegisterExchangeReader(ExchangeRoute::kDwgDxf, [](const ExchangeRequest& r) -> std::int16_t {
    if (!r.document) return 0;
    auto* transfer = new TExpImpAD(r.settings, r.path, r.document);
    std::int16_t result = 0;
    {
      tb::OnFailure release([transfer] { transfer->Free(); });
      result = ImportDwgDrawing(*transfer);
    }
    transfer->Free();
    // The import has told the user why it failed; the dispatch ends the
    // command quietly instead of a second alert about the same file.
    return result == 0 ? std::int16_t(0) : std::int16_t(tb::kUserCanceledErr);
  });
}

void InitDwgExchangeUnit() {
  (void)TExpImpAD::ClassRecord();
  (void)TADShapeFileList::ClassRecord();
  (void)TADBlockHdrList::ClassRecord();
  (void)TADLineTypeList::ClassRecord();
  (void)TADLayerList::ClassRecord();
  RegisterDwgImport();
  RegisterDwgExport();
}
