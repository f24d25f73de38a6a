#include "attributes/material_document.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "attributes/attribute_stream.h"
#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "attributes/material_editor.h"
#include "attributes/material_pictures.h"
#include "attributes/materials_folder.h"
#include "attributes/materials_handler.h"
#include "core/alerts.h"
#include "core/app_globals.h"
#include "core/layout.h"
#include "document/main_document.h"
#include "platform/failures/failures.h"
#include "platform/framework/application.h"
#include "platform/framework/clipboard_manager.h"
#include "platform/framework/failure_handling.h"
#include "platform/framework/file_stream.h"
#include "platform/framework/menu_command_state.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/resources/resource_strings.h"
#include "platform/scrap/scrap.h"
#include "platform/text/pstring.h"

ORB_FW_DEFINE_CLASS(TMaterialDocument, TFileBasedDocument)

namespace fs = std::filesystem;

namespace {

constexpr fw::OSType kMaterialType = 0x564C4D4C;    // 'VLML'
constexpr fw::OSType kProgramCreator = 0x51756272;  // 'Qubr'

bool KnownMaterialVersion(std::uint32_t v) {
  return v == kMaterialVersion10 || v == kMaterialVersion11 || v == kMaterialVersion12;
}

std::uint32_t Swap32(std::uint32_t v) {
  return static_cast<std::uint32_t>(SwapI32(static_cast<std::int32_t>(v)));
}

MaterialTextureInvalidator& Invalidator() {
  static MaterialTextureInvalidator invalidator;
  return invalidator;
}

// The picture's bytes in file order (the picture itself is not touched).
std::vector<std::uint8_t> StoredBytes(tb::PicHandle picture) {
  std::vector<std::uint8_t> bytes(tb::Bytes(picture).begin(), tb::Bytes(picture).end());
  tb::FlipPictureHeader(bytes);
  return bytes;
}

}  // namespace

// ---- Helpers of the unit ---------------------------------------------------------------------

TMainDocument* CurrentMaterialDrawing() {
  fw::TApplication* app = fw::GetApplication();
  if (!app) return nullptr;
  fw::TList& documents = app->GetDocumentList();
  // The application's list holds the drawings in the order they were
  // opened, not in the order their windows were brought to the front.
  // Looked up in the list before it is looked into.
  if (gFrontDocument && documents.Contains(gFrontDocument))
    if (auto* front = dynamic_cast<TMainDocument*>(gFrontDocument)) return front;
  for (fw::ArrayIndex i = 1; i <= documents.GetSize(); ++i)
    if (auto* drawing = dynamic_cast<TMainDocument*>(documents.At(i))) return drawing;
  return nullptr;
}

fs::path DrawingFileOnDisk(const TMainDocument* drawing) {
  if (!drawing || !drawing->GetFile() || !drawing->GetFile()->HasSpecification()) return {};
  std::error_code ec;
  const fs::path path = drawing->GetFile()->GetPath();
  return fs::is_regular_file(path, ec) ? path : fs::path();
}

bool DefaultUnitsAreMetric() {
  const std::int32_t system = CurrentLayOutPreferences().unitSystem;
  return system >= 0 && system <= 3;
}

void SetMaterialTextureInvalidator(MaterialTextureInvalidator invalidator) {
  Invalidator() = std::move(invalidator);
}

void InvalidateMaterialTextures(TMainDocument* drawing) {
  // The renderer installs the dropping of its cached textures.
  if (Invalidator()) Invalidator()(drawing);
}

fw::TDocument* NewMaterialDocument(fw::TFile* file) {
  tb::OnFailure freeFile([file] { fw::FreeIfObject(file); });
  auto* document = new TMaterialDocument();
  tb::OnFailure freeDocument([document] { document->Free(); });
  document->IDocument(kMaterialType, kProgramCreator);
  freeFile.Disarm();
  document->Configure(file, 0);
  freeDocument.Disarm();
  return document;
}

// ---- Pictures in the file --------------------------------------------------------------------

namespace {

// Reads one picture; `ended` is set when the length cannot be read or runs
// past the end of the stream, after which nothing more is read.
tb::PicHandle ReadPictureOrEnd(fw::TStream& stream, bool otherByteOrder, bool& ended) {
  if (ended) return tb::kNoHandle;
  if (stream.BytesLeft() < 4) {
    ended = true;
    return tb::kNoHandle;
  }
  std::uint32_t length = 0;
  stream.ReadBytes(&length, 4);
  if (otherByteOrder) length = Swap32(length);
  if (length == 0) return tb::kNoHandle;
  // A length past the end of the file is never allocated.
  if (length > static_cast<std::uint32_t>(std::max(stream.BytesLeft(), 0))) {
    ended = true;
    return tb::kNoHandle;
  }
  tb::PicHandle pic = tb::NewHandle(static_cast<tb::Size>(length));
  if (!pic) return tb::kNoHandle;
  try {
    stream.ReadBytes(tb::Deref(pic), static_cast<std::int32_t>(length));
  } catch (const tb::FailureError&) {
    tb::DisposeHandle(pic);
    ended = true;
    return tb::kNoHandle;
  }
  tb::PictureToHostOrder(pic);
  return pic;
}

}  // namespace

void WriteMaterialPicture(fw::TStream& stream, tb::PicHandle picture) {
  const std::uint32_t length = picture ? static_cast<std::uint32_t>(tb::GetHandleSize(picture)) : 0;
  stream.WriteBytes(&length, 4);
  if (length == 0) return;
  const std::vector<std::uint8_t> stored = StoredBytes(picture);
  stream.WriteBytes(stored.data(), static_cast<std::int32_t>(stored.size()));
}

// ---- The document -------------------------------------------------------------------------------

TMaterialDocument::TMaterialDocument() {
  const std::string title = GetTitle().substr(0, 63);
  record_.name.Assign(title);
  const float size = DefaultUnitsAreMetric() ? 1.0f : 0.3048f;
  record_.horizontalSize = size;
  record_.verticalSize = size;
}

TMaterialDocument::~TMaterialDocument() { DisposePictures(); }

void TMaterialDocument::DisposePictures() {
  tb::KillPicture(preview_);
  tb::KillPicture(texture_);
  tb::KillPicture(levels_);
  preview_ = texture_ = levels_ = tb::kNoHandle;
}

fw::TFile* TMaterialDocument::CreateFileObject() {
  auto* file = new fw::TFile();
  file->IFile(kMaterialType, kProgramCreator, true, fw::ResourceForkUsage::kNotUsed, false);
  return file;
}

std::int64_t TMaterialDocument::DoNeedDiskSpace(const fw::TFile& file) {
  std::int64_t bytes =
      TFileBasedDocument::DoNeedDiskSpace(file) + kMaterialFixedBytes + kMaterialResourceBytes;
  for (tb::PicHandle p : {preview_, texture_, levels_}) bytes += p ? tb::GetHandleSize(p) : 0;
  return bytes;
}

std::string TMaterialDocument::MakeUntitledName() {
  if (!GetTitle().empty()) return GetTitle();
  return "Material-" + std::to_string(TakeUntitledNumber());
}

void TMaterialDocument::SetPendingFileName(const std::string& name) {
  pendingName_ = name.substr(0, 63);
}

std::string TMaterialDocument::MaterialFileName() const {
  const fw::TFile* file = GetFile();
  if (file && file->HasSpecification()) return file->GetName();
  return pendingName_;
}

bool TMaterialDocument::FileOnDisk() const {
  const fw::TFile* file = GetFile();
  if (!file || !file->HasSpecification()) return false;
  std::error_code ec;
  return fs::is_regular_file(file->GetPath(), ec);
}

void TMaterialDocument::AnnounceChange(std::int32_t code) {
  SetChangeCount(GetChangeCount() + 1);
  Changed(code, this);
}

// ---- Reading and writing -------------------------------------------------------------------

void TMaterialDocument::DoRead(fw::TFile& file, bool) {
  fw::TFileStream stream(&file);
  ReadMaterial(stream);
}

void TMaterialDocument::DoWrite(fw::TFile& file, bool) {
  fw::TFileStream stream(&file);
  WriteMaterial(stream);
}

void TMaterialDocument::ReadMaterial(fw::TStream& stream) {
  std::uint32_t version = 0;
  stream.ReadBytes(&version, 4);
  const bool other = (version & 0xFF) == 'V';  // the first byte in the file
  if (other) version = Swap32(version);
  if (!KnownMaterialVersion(version)) return;
  std::int32_t size = 0;
  stream.ReadBytes(&size, 4);
  if (other) size = SwapI32(size);
  if (size != kMaterialRecordSize) return;
  MaterialRecord record;
  stream.ReadBytes(&record, kMaterialRecordSize);
  // A level count outside 0..16 is a damaged record: refused like an
  // unknown record size, before anything of it is taken.
  if (other) {
    if (!SwapMaterialRecord(record)) return;
  } else if (record.levelCount < 0 || record.levelCount > kMaxMaterialLevels) {
    return;
  }
  record_ = record;
  DisposePictures();
  // A picture whose length runs past the end of the file ends reading.
  bool ended = false;
  preview_ = ReadPictureOrEnd(stream, other, ended);
  texture_ = ReadPictureOrEnd(stream, other, ended);
  levels_ = ReadPictureOrEnd(stream, other, ended);
  if (!ended && version != kMaterialVersion10) stream.ReadBytes(&trailing_, 4);
  if (version != kMaterialVersion12) {
    // Older files are brought up to date: preview and levels made anew.
    tb::KillPicture(preview_);
    tb::KillPicture(levels_);
    preview_ = levels_ = tb::kNoHandle;
    if (texture_ && MaterialTextureUsable(texture_)) {
      tb::PicHandle texture = texture_;
      texture_ = tb::kNoHandle;
      BuildMaterialPictures(texture);
    }
  }
}

void TMaterialDocument::WriteMaterial(fw::TStream& stream) {
  const std::uint32_t version = kMaterialVersion12;
  const std::int32_t size = kMaterialRecordSize;
  stream.WriteBytes(&version, 4);
  stream.WriteBytes(&size, 4);
  stream.WriteBytes(&record_, kMaterialRecordSize);
  WriteMaterialPicture(stream, preview_);
  WriteMaterialPicture(stream, texture_);
  WriteMaterialPicture(stream, levels_);
  stream.WriteBytes(&trailing_, 4);
}

// ---- The material -----------------------------------------------------------------------------

bool TMaterialDocument::BuildMaterialPictures(tb::PicHandle texture) {
  if (!MaterialTextureUsable(texture)) return false;
  if (texture != texture_) {
    tb::KillPicture(texture_);
    texture_ = texture;
  }
  tb::KillPicture(levels_);
  levels_ = tb::kNoHandle;
  const MaterialPictures made = ::BuildMaterialPictures(texture_, record_);
  tb::KillPicture(preview_);
  preview_ = made.preview;
  levels_ = made.levels;
  return true;
}

float TMaterialDocument::MaterialVerticalSize(float horizontalSize) const {
  const float h = static_cast<float>(record_.textureFrame.bottom - record_.textureFrame.top);
  const float w = static_cast<float>(record_.textureFrame.right - record_.textureFrame.left);
  if (h == 0 || w == 0) return 0;
  return h / w * horizontalSize;
}

void TMaterialDocument::SetMaterialParameters(std::int16_t bri1, std::int16_t bri2,
                                              std::int16_t refl, std::int16_t tran,
                                              float horizontalSize) {
  if (record_.levelCount < 1) return;
  if (bri1 == record_.brightness1 && bri2 == record_.brightness2 && refl == record_.reflection &&
      tran == record_.transparency && horizontalSize == record_.horizontalSize)
    return;
  AnnounceChange(0);
  record_.brightness1 = bri1;
  record_.brightness2 = bri2;
  record_.reflection = refl;
  record_.transparency = tran;
  record_.horizontalSize = horizontalSize;
  record_.verticalSize = MaterialVerticalSize(horizontalSize);
}

void TMaterialDocument::PasteMaterialTexture() {
  // The picture of what the clipboard holds, copied into a block of its
  // own: the clipboard keeps its picture.
  const tb::PicHandle shown = fw::ClipboardManager().PictureOfContents();
  if (!shown) return;
  const tb::Size size = tb::GetHandleSize(shown);
  tb::PicHandle picture = tb::NewHandle(size);
  if (!picture) tb::Failure(tb::kMemFullErr);
  std::memcpy(tb::Bytes(picture).data(), tb::Bytes(shown).data(), static_cast<std::size_t>(size));
  if (!BuildMaterialPictures(picture)) {
    tb::KillPicture(picture);
    tb::Str255 message;
    tb::GetIndString(message, kMessageListId, kTinyTextureMessage);
    AlertOk(message);
    return;
  }
  if (auto* view = dynamic_cast<TMaterialDocDialView*>(
          editorWindow_ ? editorWindow_->FindSubviewById(fw::MakeID("VW04")) : nullptr)) {
    view->ShowMaterialValues();
    // The size field is taken again: the vertical size follows the new
    // aspect ratio.
    record_.horizontalSize = 0;
    view->CheckMaterialSize();
  } else {
    record_.verticalSize = MaterialVerticalSize(record_.horizontalSize);
  }
  AnnounceChange(kMaterialChangeCode);
}

void TMaterialDocument::CopyMaterialTexture() {
  if (!texture_) return;
  // A new clipboard view holding the texture takes the place of the
  // clipboard's; it reaches the desk scrap when the clipboard is exported.
  fw::ClipboardManager().ClaimPicture(texture_);
}

// ---- Menus and commands ------------------------------------------------------------------

void TMaterialDocument::PrepareMenus() {
  TFileBasedDocument::PrepareMenus();
  // What another program put on the system clipboard is taken in first.
  fw::RunGuarded([] { fw::ClipboardManager().ImportClipboard(); });
  const fw::ClipViewRef& clip = fw::ClipboardManager().GetClipView();
  fw::Enable(fw::cPaste, clip && clip->CanAcceptScrapType(tb::kScrapPicture));
  if (HasTexture()) fw::Enable(fw::cCopy, true);
}

void TMaterialDocument::RunMenuCommand(fw::CommandNumber command) {
  switch (command) {
    case fw::cSave:
    case fw::cClose:
    case fw::cSaveAs:
    case fw::cSaveCopy:
      if (auto* view = dynamic_cast<TMaterialDocDialView*>(
              editorWindow_ ? editorWindow_->FindSubviewById(fw::MakeID("VW04")) : nullptr)) {
        view->TakeMaterialValues();
        view->ShowMaterialValues();
      }
      TFileBasedDocument::RunMenuCommand(command);
      return;
    case fw::cPaste:
      PasteMaterialTexture();
      return;
    case fw::cCopy:
      TFileBasedDocument::RunMenuCommand(command);
      CopyMaterialTexture();
      return;
    default:
      TFileBasedDocument::RunMenuCommand(command);
  }
}

// ---- Opening and closing -----------------------------------------------------------------

void TMaterialDocument::BuildWindows(bool) {
  if (RunMaterialEditor(*this)) {
    InvalidateMaterialTextures(CurrentMaterialDrawing());
  } else {
    SetChangeCount(0);
  }
}

void TMaterialDocument::ShowWindowsAfterOpening(bool) {
  CloseAllWindows();
  Close();
}

std::int16_t TMaterialDocument::AskToSaveChanges(bool) { return 1; }

void TMaterialDocument::SaveForClose() { Save(fw::cClose); }

void TMaterialDocument::Save(fw::CommandNumber) {
  if (savePlace_ == kMaterialNoSpecialSave) return;
  if (!GetFile()) SetFile(CreateFileObject());
  if (!FileOnDisk()) {
    std::string name = "TempName.OBM";
    if (editorWindow_ && !editorWindow_->GetTitle().empty()) {
      name = WithMaterialExtension(editorWindow_->GetTitle());
    } else if (!pendingName_.empty()) {
      name = WithMaterialExtension(pendingName_);
    }
    if (!IsSafeMaterialName(name)) {
      tb::Failure(tb::kBdNamErr, 0, "a material's name may not name another folder: " + name);
    }
    const MaterialTargetSpec target = MakeMaterialTargetSpec(savePlace_ == kMaterialBesideDrawing,
                                                             CurrentMaterialDrawing(), true, name);
    if (target.result == -1) return;  // the user keeps the existing file
    if (target.result != 0 && target.result != tb::kFnfErr) tb::Failure(target.result);
    // An existing target is replaced only once the new file is complete:
    // the file handler writes beside it and renames over it.
    GetFile()->Specify(target.path);
  }
  SaveDocument(fw::cSave);
  if (TMainDocument* drawing = CurrentMaterialDrawing()) {
    if (TAttributeTables* tables = DocumentAttributeTables(*drawing)) {
      TMaterialsHandler& materials = tables->Materials();
      materials.SetDrawingFile(DrawingFileOnDisk(drawing));
      const fs::path path = GetFile()->GetPath();
      const std::int16_t before = materials.CountEntries();
      materials.MaterialsAddLibraryFile(new TMaterialFile(path.filename().string(), path), true);
      // The new entry is a change of the drawing, saved with it.
      if (materials.CountEntries() > before) drawing->SetChangeCount(drawing->GetChangeCount() + 1);
    }
  }
}
