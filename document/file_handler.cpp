#include "document/file_handler.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/alerts.h"
#include "core/file_kinds.h"
#include "core/progress.h"
#include "document/document_blocks.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/native_file.h"
#include "document/symbol_library.h"
#include "document/vrel_command.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/failures/failures.h"
#include "platform/files/file_types.h"
#include "platform/framework/application.h"
#include "platform/framework/user_interaction.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/mac_roman.h"

ORB_FW_DEFINE_CLASS(TMDocFileHandler, TFileHandler)
ORB_FW_DEFINE_CLASS(TSaveMainDocCommand, TSaveFileDocCommand)

namespace {

SaveDialogRunner gSaveDialogRunner = nullptr;
// The file a save command chose in advance, while its save runs.
const fw::TFile* gChosenTarget = nullptr;
PreviewMaker gPreviewMaker = nullptr;

constexpr fw::OSType FourCC(const char (&s)[5]) {
  return (fw::OSType(std::uint8_t(s[0])) << 24) | (fw::OSType(std::uint8_t(s[1])) << 16) |
         (fw::OSType(std::uint8_t(s[2])) << 8) | fw::OSType(std::uint8_t(s[3]));
}

// The elements a scope-3 save leaves out of one list: taken out for the
// write and put back afterwards. The list's slots, empty ones included,
// come back exactly as they were, so that an undo record of the last edit
// still names the same elements.
struct HeldBackList {
  TLayerG* list = nullptr;
  std::vector<tb::Handle> slots;
};

void HoldBack(TLayerG* list, bool onlyNotShown, std::vector<HeldBackList>& held) {
  if (!list) return;
  HeldBackList entry{list, {}};
  entry.slots.reserve(std::size_t(std::max(list->ElementCount(), 0)));
  for (std::int32_t i = 0; i < list->ElementCount(); ++i) entry.slots.push_back(list->ElementAt(i));
  // The kept elements, in their order, fill the first slots for the write:
  // those shown, or none.
  std::vector<tb::Handle> kept;
  if (onlyNotShown) {
    std::vector<std::uint32_t> leave;
    tb::Handle h;
    list->ObjectListBeginIteration();
    while (list->ObjectListNextNotShown(&h)) leave.push_back(h.id);
    if (leave.empty()) return;
    std::sort(leave.begin(), leave.end());
    for (const tb::Handle e : entry.slots)
      if (e && !std::binary_search(leave.begin(), leave.end(), e.id)) kept.push_back(e);
  } else if (std::none_of(entry.slots.begin(), entry.slots.end(),
                          [](tb::Handle e) { return bool(e); })) {
    return;
  }
  for (std::int32_t i = 0; i < list->ElementCount(); ++i) {
    tb::Handle h = i < std::int32_t(kept.size()) ? kept[std::size_t(i)] : tb::kNoHandle;
    list->ObjectListSetAt(i, &h);
  }
  list->elementCount = std::int32_t(kept.size());
  list->layerListsStale = 1;
  held.push_back(std::move(entry));
}

void PutBack(std::vector<HeldBackList>& held) {
  for (HeldBackList& entry : held) {
    TLayerG* list = entry.list;
    // The list's block keeps its size when elements leave it.
    for (std::size_t i = 0; i < entry.slots.size(); ++i)
      list->ObjectListSetAt(std::int32_t(i), &entry.slots[i]);
    list->elementCount = std::int32_t(entry.slots.size());
    list->layerListsStale = 1;
  }
  held.clear();
}

// Shows message `item` of list 162 in the hint palette's status field.
void ShowStatus(std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, kMessageListId, item);
  StatusShowMessage(text);
}

}  // namespace

SaveDialogRunner SetSaveDialogRunner(SaveDialogRunner runner) {
  const SaveDialogRunner previous = gSaveDialogRunner;
  gSaveDialogRunner = runner;
  return previous;
}

SaveDialogRunner CurrentSaveDialogRunner() { return gSaveDialogRunner; }

std::int32_t KeepSaveScopeHook(std::int32_t code, void* scope, void* settings) {
  if (code == -1001 && scope && settings) {
    static_cast<ExchangeSettings*>(settings)->saveScope = *static_cast<std::int16_t*>(scope);
  }
  return code;
}

std::vector<fw::OSType> FileTypesForCommand(fw::CommandNumber command, const fw::TFile* file,
                                            std::int16_t mode) {
  std::vector<fw::OSType> types;
  switch (command) {
    case kSaveAsTemplateCommand: {
      const fw::OSType only2[] = {FourCC("3DMF"), FourCC("QBDa"), FourCC("QBDt"),
                                  FourCC("DWG "), FourCC("DXF "), FourCC("TEXT")};
      for (std::size_t i = 0; i < 21; ++i) {
        const fw::OSType t = tb::kFileKindTable[i].type;
        bool keep = false;
        // The QuickTime image kind has no form here: it is never offered.
        if (t == FourCC("qtif")) continue;
        if (mode == 1) keep = t != FourCC("3DMF");
        if (mode == 2) keep = std::find(std::begin(only2), std::end(only2), t) != std::end(only2);
        if (mode == 3) keep = t == kDrawingFileType || t == kTemplateFileType;
        if (keep) types.push_back(t);
      }
      return types;
    }
    case kExportPictureCommand:
      return {FourCC("PICT"), FourCC("BMP "), FourCC("JPEG"), FourCC("GIF "), FourCC("TIFF"),
              FourCC("WMF "), FourCC("AI  "), FourCC("CGM "), FourCC("EPSF")};
    case kExportRenderingCommand:
      return {FourCC("BMP "), FourCC("JPEG"), FourCC("8BPS"), FourCC("PICT")};
    default:
      // A drawing's file object carries the document's data kind: its file
      // kind is the drawing's.
      if (file) {
        const fw::OSType own = file->GetFileType();
        types.push_back(own == 0 || own == kDrawingDataKind ? kDrawingFileType : own);
      }
      return types;
  }
}

void SaveDialogParametersFor(TMainDocument& d, fw::CommandNumber command, SaveDialogParameters* p) {
  *p = SaveDialogParameters{};
  p->prompt = "Save";
  p->defaultName =
      d.GetFile() && d.GetFile()->HasSpecification() ? d.GetFile()->GetName() : d.GetTitle();
  p->dialogId = 2862;
  p->hook = KeepSaveScopeHook;
  p->hookData = &d.exchangeSettings;
  if (command == kSaveAsCommand || command == kSaveAsTemplateCommand) {
    p->prompt = "Save as:";
    p->dialogId = 2863;
  } else if (command == kExportPictureCommand) {
    p->hook = nullptr;
    p->hookData = nullptr;
  } else if (command == kExportRenderingCommand) {
    p->dialogId = 2866;
  }
}

// ---- TMDocFileHandler --------------------------------------------------------------

namespace {

// The file of another open drawing stays that drawing's: writing this one
// over it would leave two drawings on one file, and the other's next save
// would overwrite what this one wrote. True when the file is refused; the user
// has then been told.
bool RefuseFileOfAnotherDrawing(fw::TApplication* app, const TMainDocument* d,
                                const std::filesystem::path& path) {
  if (!app) return false;
  const fw::TDocument* holder = app->FindDocumentForFile(path);
  if (!holder || holder == d) return false;
  tb::Str255 text;
  tb::GetIndString(text, kMessageListId, kFileOfAnotherDrawingMessage);
  SetAlertParams(tb::Str255(tb::Utf8ToMacRoman(path.filename().string())), tb::Str255(),
                 tb::Str255());
  AlertOk(text);
  return true;
}

}  // namespace

void TMDocFileHandler::RunSaveAsDialog(fw::CommandNumber command, fw::TFile& file) {
  auto* d = dynamic_cast<TMainDocument*>(GetDocument());
  if (!d || !gSaveDialogRunner) {
    fw::TFileHandler::RunSaveAsDialog(command, file);
    return;
  }
  if (command != kSaveAsTemplateCommand) d->exchangeSettings.saveScope = 1;
  SaveDialogParameters parameters;
  SaveDialogParametersFor(*d, command, &parameters);
  fw::TApplication* app = fw::GetApplication();
  if (app && !app->InteractWithUser()) fw::FailCancelled();
  StripExtension(&parameters.defaultName);
  const std::vector<fw::OSType> types =
      FileTypesForCommand(command, &file, d->displayState.documentMode);
  SaveDialogAnswer answer;
  bool confirmed = false;
  {
    // The file of another open drawing is refused while the dialog is up,
    // before the dialog's replace question: the user chooses again.
    tb::SaveTargetCheckScope check([app, d](const std::filesystem::path& chosen) {
      return !RefuseFileOfAnotherDrawing(app, d, chosen);
    });
    confirmed = gSaveDialogRunner(parameters, types, &answer) && !answer.path.empty();
  }
  if (!confirmed) {
    file.SetFileType(0x20202020);
    if (command != kSaveAsTemplateCommand) fw::FailCancelled();
    return;
  }
  std::filesystem::path path = answer.path;
  // A name typed with the extension of the other native kind (a template's
  // name while the list shows drawings, or the reverse) is saved as typed and
  // as that kind: adding the listed kind's extension would give a file that
  // neither the user nor the open dialog knows by its name.
  if (answer.type == kDrawingFileType || answer.type == kTemplateFileType) {
    const fw::OSType named = tb::FileTypeForName(path.filename().string());
    if ((named == kDrawingFileType || named == kTemplateFileType) &&
        std::find(types.begin(), types.end(), named) != types.end())
      answer.type = named;
  }
  file.SetFileType(answer.type);
  // A chosen name takes its kind's extension when it lacks it (in lower
  // case, as the dialog adds it to a name without any).
  if (const tb::FileKindEntry* kind = tb::FileKindForType(answer.type)) {
    std::string wanted(kind->extensions.substr(0, kind->extensions.find(';')));
    std::transform(wanted.begin(), wanted.end(), wanted.begin(), ::tolower);
    std::string ext = path.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), ::toupper);
    bool has = false;
    tb::ForEachExtension(kind->extensions, [&](std::string_view e) { has = has || e == ext; });
    if (!has) path += "." + wanted;
  }
  file.Specify(path);
  // The name as completed here may still name another drawing's file.
  if (RefuseFileOfAnotherDrawing(app, d, path)) {
    file.SetFileType(0x20202020);
    if (command != kSaveAsTemplateCommand) fw::FailCancelled();
    return;
  }
  const std::int16_t exists = file.CheckExists();
  if (exists != tb::kNoErr && exists != tb::kFnfErr) tb::Failure(exists, 0, path.string());
}

// ---- TSaveMainDocCommand -------------------------------------------------------------

void TSaveMainDocCommand::InitSave(fw::CommandNumber command, TMainDocument* document,
                                   fw::TFile* file) {
  mainDocument_ = document;
  const bool unnamed = !document->GetFile() || !document->GetFile()->HasSpecification();
  fw::TFile* target = nullptr;
  if (unnamed || command == kSaveAsCommand || command == kSaveAsTemplateCommand) target = file;
  if (!target && file) file->Free();
  fw::CommandNumber number = command;
  if (target) number = command == kSaveAsTemplateCommand ? kSaveAsTemplateCommand : kSaveAsCommand;
  Init(number, document, target);
  templateTarget_ = target;
}

void TSaveMainDocCommand::PerformAction() {
  if (!mainDocument_) return;
  if (GetCommandNumber() != kSaveAsTemplateCommand) {
    // A target chosen in advance is written without a dialog.
    const fw::TFile* previous = gChosenTarget;
    gChosenTarget =
        templateTarget_ && templateTarget_->HasSpecification() ? templateTarget_ : nullptr;
    tb::ScopeExit restore([&] { gChosenTarget = previous; });
    mainDocument_->SaveDrawingFile(GetCommandNumber());
    return;
  }
  TMainDocument& d = *mainDocument_;
  fw::TFile* own = d.GetFile();
  if (!own) {
    d.SetFile(d.CreateFileObject());
    own = d.GetFile();
  }
  fw::TFile chosen(*own);
  fw::TFile* target =
      templateTarget_ && templateTarget_->HasSpecification() ? templateTarget_ : &chosen;
  if (target == &chosen) {
    d.GetFileHandler()->RunSaveAsDialog(kSaveAsTemplateCommand, chosen);
    if (!chosen.HasSpecification() || chosen.GetFileType() == 0x20202020) return;
  }
  target->SetFileType(kTemplateFileType);
  // A template is known by its extension: the drawing's becomes the
  // template's, any other is kept and the template's added.
  {
    std::filesystem::path path = target->GetPath();
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::toupper);
    if (ext == ".OBX") {
      path.replace_extension(".OBT");
      target->Specify(path);
    } else if (ext != ".OBT") {
      path += ".OBT";
      target->Specify(path);
    }
  }
  // The document's file takes the target for the write and gets its own
  // specification back afterwards: the open document stays attached to
  // its own file.
  const std::filesystem::path ownPath =
      own->HasSpecification() ? own->GetPath() : std::filesystem::path();
  const fw::OSType ownType = own->GetFileType();
  const std::int32_t changes = d.GetChangeCount();
  const std::string title = d.GetTitle();
  tb::ScopeExit restore([&] {
    if (ownPath.empty()) {
      own->ClearSpecification();
    } else {
      own->Specify(ownPath);
    }
    own->SetFileType(ownType);
    d.SetChangeCount(changes);
    d.SetTitle(title);
  });
  own->Specify(target->GetPath());
  own->SetFileType(kTemplateFileType);
  d.SaveDrawingFile(kSaveAsTemplateCommand);
}

PreviewMaker SetPreviewMaker(PreviewMaker maker) { return std::exchange(gPreviewMaker, maker); }

void RunSaveCommand(TMainDocument& d, fw::CommandNumber command, fw::TFile* file) {
  auto* save = new TSaveMainDocCommand();
  save->InitSave(command, &d, file);
  d.PerformCommand(save);
}

// ---- TMainDocument: saving ----------------------------------------------------------

fw::TFileHandler* TMainDocument::CreateFileHandler() {
  auto* handler = new TMDocFileHandler();
  handler->IFileHandler(this);
  return handler;
}

void TMainDocument::SaveDrawingFile(fw::CommandNumber command) {
  // The file is chosen first: the dialog sets the save scope that the
  // steps below follow.
  fw::TFile chosen;
  const fw::TFile* previousTarget = gChosenTarget;
  tb::ScopeExit restoreTarget([&] { gChosenTarget = previousTarget; });
  const bool named = GetFile() && GetFile()->HasSpecification();
  if (command != kSaveAsTemplateCommand && !gChosenTarget &&
      (command == kSaveAsCommand || !named)) {
    if (!GetFile()) SetFile(CreateFileObject());
    chosen.IFile(GetFile()->GetFileType(), GetFile()->GetCreator(), true,
                 fw::ResourceForkUsage::kNotUsed, false);
    if (named) chosen.Specify(GetFile()->GetPath());
    GetFileHandler()->RunSaveAsDialog(kSaveAsCommand, chosen);
    gChosenTarget = &chosen;
  }
  if (!ValidateDocumentElementLists(*this)) {
    tb::Str255 text;
    tb::GetIndString(text, kMessageListId, kDamagedElementsMessage);
    AlertOk(text);
    return;
  }
  const CheckedElementListsScope checked(*this);
  ShowStatus(kMakingPreviewMessage);
  // The drawing views make the preview (the 3D view's in the 3D mode, else
  // the layout's drawing view's); without views no 'PICT' block is written.
  tb::DisposeHandle(previewPicture);
  previewPicture = gPreviewMaker ? gPreviewMaker(*this) : tb::kNoHandle;
  tb::ScopeExit dropPreview([this] {
    tb::DisposeHandle(previewPicture);
    previewPicture = tb::kNoHandle;
  });
  ShowStatus(kSavingMessage);

  std::vector<HeldBackList> held;
  tb::ScopeExit putBack([&] { PutBack(held); });
  const bool scopeVisible = exchangeSettings.saveScope == 3;
  if (scopeVisible) {
    TLayerG* list3D = currentSpace ? currentSpace->list3D : nullptr;
    HoldBack(list3D, list3D && list3D->active, held);
    for (std::int16_t n = 1; n <= kSpaceCount; ++n) {
      TLayerG* list = Space(n)->list2D;
      HoldBack(list, list->active && Space(n) == currentSpace, held);
    }
  }

  PrepareAttributeTablesBlock(*this);
  tb::ScopeExit release([&] {
    FreeViewListBlocks(*this);
    FreeLibraryIndexLists(*this);
    FreeXRefBlocks(*this);
    FreeAttributeTablesBlock(*this);
  });
  BuildListBlocks(*this);
  if (skippedReferences != 0) {
    tb::Str255 text;
    tb::GetIndString(text, kMessageListId, 137);
    AlertOk(text);
    skippedReferences = 0;
  }
  const std::int32_t changesBefore = GetChangeCount();
  if (command == kSaveAsTemplateCommand) {
    // The document's file names the template for this write.
    fw::TFile target(*GetFile());
    target.SetFileType(kTemplateFileType);
    GetFileHandler()->CheckDiskSpace(target);
    GetFileHandler()->WriteTo(target, true);
  } else if (gChosenTarget) {
    GetFileHandler()->CheckDiskSpace(*gChosenTarget);
    GetFileHandler()->WriteTo(*gChosenTarget, false);
    GetFile()->Specify(gChosenTarget->GetPath());
    SetTitle(GetFile()->GetName());
    SetChangeCount(0);
  } else {
    SaveDocument(command == kSaveAsCommand ? fw::cSaveAs : fw::cSave);
  }
  // Files carry no type or creator here: a file's kind is its extension.
  if (scopeVisible && !held.empty()) {
    // The file holds only what was shown; the open document keeps every
    // element and so still differs from its file.
    SetChangeCount(changesBefore > 0 ? changesBefore : 1);
  }
  tb::CompactMem(0);
}
