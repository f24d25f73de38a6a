/*
 * Keeps a table of materials: entry 1 stands for no material, and the later entries hold the id of
 * a library file object and the id of a preview picture. Entries come from the folder scan, a
 * stream or the library dialog, and their files are found by name in the materials folders. The
 * table owns the file objects and previews; textures and levels stay on disk and are read when
 * asked for. Reresolve looks beside drawingFile_, so that has to be set before names are resolved.
 */
#include "attributes/materials_handler.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "attributes/attribute_stream.h"
#include "attributes/entry_dialogs.h"
#include "attributes/material_document.h"
#include "attributes/material_library_dialogs.h"
#include "attributes/materials_folder.h"
#include "core/alerts.h"
#include "core/progress.h"
#include "platform/files/file_spec.h"
#include "platform/framework/application.h"
#include "platform/framework/control.h"
#include "platform/framework/dialog.h"
#include "platform/framework/failure_handling.h"
#include "platform/framework/grid.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/mac_roman_case.h"

ORB_FW_DEFINE_CLASS(TMaterialFile, TObject)
ORB_FW_DEFINE_CLASS(TMaterialsHandler, TAttributesHandler)

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kEntrySize = sizeof(MaterialEntry);

MaterialEntry EntryIn(const void* p) {
  MaterialEntry e;
  std::memcpy(&e, p, sizeof e);
  return e;
}

TMaterialFile* FileOf(std::uint32_t id) { return fw::ResolveObjectId<TMaterialFile>(id); }

std::string FileNameOf(const TMaterialFile* file) {
  if (!file) return {};
  return file->Path().empty() ? file->Name() : file->Path().filename().string();
}

std::uint32_t NewFileObject(const std::string& name, const fs::path& path) {
  auto* file = new TMaterialFile(name, path);
  return file->GetObjectId();
}

}  // namespace

std::string MaterialKey(const std::string& fileName) {
  std::string upper = tb::UppercaseText(fileName);
  const std::size_t dot = upper.rfind('.');
  // Only the last extension goes, and a leading dot is kept: "Oak.v2.obm" gives "OAK.V2" and
  // ".obm" gives ".OBM".
  if (dot != std::string::npos && dot > 0) upper.erase(dot);
  return upper;
}

std::string MendOldMaterialName(const std::string& name) {
  std::string out = name;
  if (const std::size_t at = out.find("Shinny"); at != std::string::npos) {
    // Index 4 is the second n, so "Shinny" becomes "Shiny".
    out.erase(at + 4, 1);
  } else if (const std::size_t border = out.find(" w/border"); border != std::string::npos) {
    // The nine characters of " w/border" go, since its slash would be read as a folder separator.
    out.erase(border, 9);
  }
  return out;
}

bool MaterialsAskToLocate(const std::string& name, const AttributeDocument*) {
  tb::Str255 before, after;
  tb::GetIndString(before, kMessageListId, kMissingMaterialBefore);
  tb::GetIndString(after, kMessageListId, kMissingMaterialAfter);
  tb::Str255 message(before.Str() + name + after.Str());
  if (AlertTwoButtons(message) != 1) return false;
  fs::path file;
  if (!ChooseMaterialFile(&file)) return false;
  std::int16_t place = 0;
  // The guard turns a failed copy into an error code, which counts as not located. True says only
  // that a file was brought in, not that it has the wanted name, so callers resolve the name
  // again.
  const tb::OSErr err =
      fw::RunGuarded([&] { place = ImportMaterialFile(CurrentMaterialDrawing(), file); });
  return err == 0 && place != 0;
}

// ---- The table -----------------------------------------------------------------

TMaterialsHandler::TMaterialsHandler() {
  kind_ = 8;
  builtInCount_ = 0;
  entrySize_ = kEntrySize;
  versionTag_ = kAttributeTagV02;
  elementCode_ = 8;
}

TMaterialsHandler::~TMaterialsHandler() {
  const std::int16_t count = CountEntries();
  for (std::int16_t n = 2; n <= count; ++n) DisposeEntry(n);
  tb::DisposeHandle(entries_);
}

void TMaterialsHandler::InitEntries() {
  // Entry 1, no material, until the folder scan fills the rest.
  const std::int16_t count = CountEntries();
  // The entries go first, because DisposeEntry reaches the file and preview ids through the block
  // disposed next. Entry 1 holds neither.
  for (std::int16_t n = 2; n <= count; ++n) DisposeEntry(n);
  tb::DisposeHandle(entries_);
  entries_ = tb::NewHandleClear(kEntrySize);
  if (!entries_) tb::Failure(tb::kMemFullErr, 0);
  builtInCount_ = 1;
  userCount_ = 0;
}

// The pointer leads into a relocatable block and holds only until memory is allocated or the block
// is resized; fetch it again after that. An index out of range or past the end of the block gives
// null.
MaterialEntry* TMaterialsHandler::Slot(std::int16_t n) {
  if (n < 1 || n > CountEntries() || !entries_) return nullptr;
  if (tb::GetHandleSize(entries_) < n * kEntrySize) return nullptr;
  return tb::DerefAs<MaterialEntry>(entries_) + (n - 1);
}

TMaterialFile* TMaterialsHandler::File(std::int16_t n) {
  const MaterialEntry* e = Slot(n);
  return e ? FileOf(e->file) : nullptr;
}

tb::PicHandle TMaterialsHandler::Preview(std::int16_t n) {
  const MaterialEntry* e = Slot(n);
  return e ? tb::PicHandle(e->preview) : tb::kNoHandle;
}

void TMaterialsHandler::AddEntry(const void* entry) {
  if (!entries_ || IsFull()) return;
  // The block grows before the count, so a resize that raises leaves the two in agreement. With
  // one built-in and two user entries, the block becomes four entries long, userCount_ becomes 3
  // and the new entry lands in slot 4.
  ResizeAttributeBlock(entries_, std::int64_t(CountEntries() + 1) * kEntrySize);
  ++userCount_;
  SetEntry(CountEntries(), entry);
}

// The ids are copied, not what they stand for, so the table still owns the file object and
// preview. A bad index gives an empty entry, so the buffer is filled either way.
void TMaterialsHandler::GetEntry(std::int16_t n, void* buffer) {
  const MaterialEntry* e = Slot(n);
  const MaterialEntry empty;
  std::memcpy(buffer, e ? e : &empty, kEntrySize);
}

void TMaterialsHandler::SetEntry(std::int16_t n, const void* buffer) {
  if (MaterialEntry* e = Slot(n)) std::memcpy(e, buffer, kEntrySize);
}

std::int16_t TMaterialsHandler::NewEntry() {
  if (fw::TApplication* app = fw::GetApplication())
    fw::RunGuarded([&] { app->OpenNew(kNewMaterialCommand); });
  return CountEntries();
}

void TMaterialsHandler::EditEntry(std::int16_t n) {
  TMaterialFile* file = n > 1 ? File(n) : nullptr;
  if (!file) return;
  Reresolve(file);
  if (file->Path().empty()) {
    if (!MaterialsAskToLocate(file->Name(), nullptr)) return;
    // The dialog may have brought the file in since the first lookup. One brought in under another
    // name still leaves the path empty.
    Reresolve(file);
    if (file->Path().empty()) return;
  }
  fw::TApplication* app = fw::GetApplication();
  if (!app) return;
  const fs::path path = file->Path();
  fw::RunGuarded([&] { app->OpenOld(kEditMaterialCommand, path); });
  MaterialsReadPreview(n);
}

// Entry 1, a bad index and an entry without a file object get the "no material" name. An entry
// whose file is merely missing keeps its stored name.
void TMaterialsHandler::GetEntryName(std::int16_t n, tb::Str255& name) {
  const TMaterialFile* file = File(n);
  if (!file) {
    tb::GetIndString(name, kAttributeKindNameList, kNoMaterialNameItem);
    return;
  }
  name.Assign(MaterialKey(FileNameOf(file)));
}

// The slot is emptied but stays in the table, so the count and the later indices do not change and
// a second call finds nothing to free.
void TMaterialsHandler::DisposeEntry(std::int16_t n) {
  MaterialEntry* e = Slot(n);
  if (!e) return;
  if (TMaterialFile* file = FileOf(e->file)) file->Free();
  tb::DisposeHandle(tb::PicHandle(e->preview));
  *e = MaterialEntry{};
}

// Entries match by file name without case or extension, whatever their previews. Two entries
// without a file match each other, but not one that has a file.
bool TMaterialsHandler::EntriesEqual(const void* a, const void* b) {
  const TMaterialFile* x = FileOf(EntryIn(a).file);
  const TMaterialFile* y = FileOf(EntryIn(b).file);
  if (!x || !y) return !x && !y;
  return MaterialKey(FileNameOf(x)) == MaterialKey(FileNameOf(y));
}

// Gives the copied entry a file object and a preview of its own. Both tables would otherwise free
// the same ones in DisposeEntry.
void TMaterialsHandler::PrepareTransferredEntry(void* entry) {
  MaterialEntry e = EntryIn(entry);
  if (const TMaterialFile* file = FileOf(e.file))
    e.file = NewFileObject(file->Name(), file->Path());
  tb::Handle preview(e.preview);
  if (preview) {
    if (tb::HandToHand(&preview) != 0) tb::Failure(tb::kMemFullErr, 0);
    e.preview = preview.id;
  }
  std::memcpy(entry, &e, sizeof e);
}

void TMaterialsHandler::EntriesTransferred(const AttributeDocument* receiving) {
  MaterialsRelinkEntries(receiving);
}

bool TMaterialsHandler::ElementUsesEntry(TAttributeSpace& space, tb::Handle element, std::int16_t n,
                                         const void*) {
  return space.RemapAttributeIndex(element, 8, n, nullptr, 0);
}

void TMaterialsHandler::ReplaceInElement(TAttributeSpace& space, tb::Handle element,
                                         std::int16_t oldIndex, std::int16_t newIndex) {
  space.RemapAttributeIndex(element, 8, oldIndex, nullptr, newIndex);
}

// A file that is not found loses its path, so an empty path means missing. The stored name is
// kept, which lets a later call find the file once it is back.
void TMaterialsHandler::Reresolve(TMaterialFile* file) {
  if (!file) return;
  const MaterialResolution found = ResolveMaterialFile(file->Name(), drawingFile_);
  file->SetPath(found.result == 0 ? found.path : fs::path());
}

// ---- Folder scan and library files -------------------------------------------------

void TMaterialsHandler::MaterialsScanLibraryFolder(const AttributeDocument* doc) {
  SetDrawingFile(doc ? doc->drawingFile : fs::path());
  InitEntries();
  // Item 1 is the folder's name, so the 26 material names start at item 2.
  for (std::int16_t item = 2; item <= 27; ++item) {
    tb::Str255 name;
    tb::GetIndString(name, kMaterialNamesList, item);
    if (name.Empty()) continue;
    const MaterialResolution found = ResolveMaterialFile(name.Str(), drawingFile_);
    if (found.result != 0) continue;
    auto* file = new TMaterialFile(found.path.filename().string(), found.path);
    MaterialsAddLibraryFile(file, true);
  }
}

// Takes over the file object: it ends up in the new entry or is freed. 0 means the material is in
// the table, also when it was there before; -1 means no file object or a full table; other values
// come from reading the library file.
std::int16_t TMaterialsHandler::MaterialsAddLibraryFile(TMaterialFile* file, bool readPreview) {
  if (!file) return -1;
  const std::string key = MaterialKey(FileNameOf(file));
  const std::int16_t count = CountEntries();
  for (std::int16_t n = 2; n <= count; ++n) {
    TMaterialFile* existing = File(n);
    if (existing && MaterialKey(FileNameOf(existing)) == key) {
      file->Free();
      Reresolve(existing);
      return 0;
    }
  }
  MaterialEntry e;
  if (readPreview) {
    const MaterialPreviewResult read = ReadMaterialLibraryFile(file->Path());
    if (read.result != 0) {
      tb::DisposeHandle(read.preview);
      file->Free();
      return read.result;
    }
    e.preview = read.preview.id;
  }
  // Checked here because AddEntry would drop the entry silently and leave the preview and file
  // object without an owner.
  if (IsFull()) {
    tb::DisposeHandle(tb::PicHandle(e.preview));
    file->Free();
    return -1;
  }
  e.file = file->GetObjectId();
  AddEntry(&e);
  return 0;
}

std::int16_t TMaterialsHandler::MaterialsReadPreview(std::int16_t n) {
  MaterialEntry* e = Slot(n);
  const TMaterialFile* file = e ? FileOf(e->file) : nullptr;
  if (!file) return -1;
  const MaterialPreviewResult read = ReadMaterialLibraryFile(file->Path());
  if (read.result == 0 && read.preview) {
    // Reading allocates memory and may have moved the block, so the slot is fetched again. The old
    // preview goes only once a new one has been read; a failed read keeps it.
    e = Slot(n);
    tb::DisposeHandle(tb::PicHandle(e->preview));
    e->preview = read.preview.id;
  } else {
    tb::DisposeHandle(read.preview);
  }
  return read.result;
}

bool TMaterialsHandler::MaterialsGetRecord(std::int16_t n, MaterialRecord* record,
                                           tb::PicHandle* texture, tb::PicHandle* levels) {
  *record = MaterialRecord{};
  *texture = tb::kNoHandle;
  *levels = tb::kNoHandle;
  if (n <= 1 || n > CountEntries()) return false;
  TMaterialFile* file = File(n);
  Reresolve(file);
  if (!file || file->Path().empty()) return false;
  MaterialFileReader reader(file->Path());
  if (!reader.IsOpen()) return false;
  bool other = false;
  if (reader.ReadHeaderAndRecord(record, &other) == 1) {
    // The pictures follow each other as preview, texture and levels, so the preview has to be read
    // to get to the texture.
    tb::DisposeHandle(reader.ReadPicture(other));  // the preview is not wanted
    *texture = reader.ReadPicture(other);
    *levels = reader.ReadPicture(other);
  } else {
    *record = MaterialRecord{};
  }
  const std::int16_t closed = reader.Close();
  if (closed != 0) {
    tb::DisposeHandle(*texture);
    tb::DisposeHandle(*levels);
    *texture = *levels = tb::kNoHandle;
    tb::Failure(closed, 0);
  }
  // True says that the file was opened; one whose header was not accepted gives an empty record
  // and no pictures.
  return true;
}

// Goes by the path found last and does not look the name up again, unlike MaterialsGetRecord. A
// file that opens without a usable header still answers true, with an empty record.
bool TMaterialsHandler::MaterialsGetRecordByIndex(std::int16_t n, MaterialRecord* record) {
  *record = MaterialRecord{};
  const TMaterialFile* file = n > 1 ? File(n) : nullptr;
  if (!file || file->Path().empty()) return false;
  MaterialFileReader reader(file->Path());
  if (!reader.IsOpen()) return false;
  bool other = false;
  if (reader.ReadHeaderAndRecord(record, &other) != 1) *record = MaterialRecord{};
  reader.Close();
  return true;
}

std::int32_t TMaterialsHandler::MaterialsGetIdByIndex(std::int16_t n) {
  const TMaterialFile* file = File(n);
  struct stat st {};
  if (!file || file->Path().empty() || ::stat(file->Path().c_str(), &st) != 0) return 0;
  // The inode number, cut to 32 bits, belongs to the file on disk, so a new file renamed over it
  // has another.
  return static_cast<std::int32_t>(st.st_ino);
}

std::int16_t TMaterialsHandler::MaterialsFindByName(const std::string& name) {
  const std::string wanted = tb::UppercaseText(name);
  const std::int16_t count = CountEntries();
  // The search starts at entry 1, so the "no material" name answers 1, and 0 means not found.
  // Entry names have no extension: "oak" finds OAK, "oak.obm" does not.
  for (std::int16_t n = 1; n <= count; ++n) {
    tb::Str255 entryName;
    GetEntryName(n, entryName);
    if (tb::UppercaseText(entryName.View()) == wanted) return n;
  }
  return 0;
}

void TMaterialsHandler::MaterialsRelinkEntries(const AttributeDocument* receiving) {
  const fs::path drawing = receiving ? receiving->drawingFile : fs::path();
  const std::int16_t count = CountEntries();
  for (std::int16_t n = 2; n <= count; ++n) {
    TMaterialFile* file = File(n);
    if (!file) continue;
    const std::string name = MendOldMaterialName(file->Name());
    MaterialResolution found = ResolveMaterialFile(name, drawing);
    if (found.result != 0) {
      // When the user declines, the entry keeps its old name and path.
      if (!MaterialsAskToLocate(name, receiving)) continue;
      found = ResolveMaterialFile(name, drawing);
      if (found.result != 0) continue;
    }
    fs::path path = found.path;
    const std::string fileName = path.filename().string();
    if (tb::UppercaseText(fileName).ends_with(".OBM") == false) {
      // Only a file found inside its folder is renamed.
      const fs::path renamed = path.parent_path() / WithMaterialExtension(fileName);
      std::error_code ec;
      // rename would replace an existing file on POSIX systems, so "Oak" becomes "Oak.OBM" only
      // when that name is free. If renaming fails, the old path is used.
      if (!fs::exists(renamed, ec)) {
        fs::rename(path, renamed, ec);
        if (!ec) path = renamed;
      }
    }
    file->SetPath(path);
    file->SetName(path.filename().string());
    MaterialsReadPreview(n);
  }
}

// ---- Stream -------------------------------------------------------------------------

void TMaterialsHandler::Write(const AttributeDocument* doc) {
  PutAttributeI32(doc, static_cast<std::int32_t>(versionTag_));
  PutAttributeI16(doc, userCount_);
  for (std::int16_t i = 1; i <= userCount_; ++i) {
    const std::int16_t n = static_cast<std::int16_t>(builtInCount_ + i);
    const TMaterialFile* file = File(n);
    // An entry without a file is still written, with length 0, so that the entries after it keep
    // their numbers.
    const std::string name = file ? file->Name() : std::string();
    PutAttributeI32(doc, static_cast<std::int32_t>(name.size()));
    if (!name.empty()) PutAttributeBytes(doc, name.data(), static_cast<std::int32_t>(name.size()));
    tb::PicHandle preview = Preview(n);
    const tb::Size size = tb::GetHandleSize(preview);
    PutAttributeI32(doc, size);
    if (size > 0) {
      // Written in stored form; the picture in memory stays as it is.
      std::vector<std::uint8_t> stored(tb::Bytes(preview).begin(), tb::Bytes(preview).end());
      tb::FlipPictureHeader(stored);
      PutAttributeBytes(doc, stored.data(), size);
    }
  }
}

bool TMaterialsHandler::Read(const AttributeDocument* doc) {
  std::uint32_t tag = 0;
  GetAttributeBytes(doc, &tag, 4);
  // A tag 0x01020304 from a machine of the other byte order arrives as 0x04030201, and swapping it
  // back shows that the numbers after it need swapping too.
  const std::uint32_t reversed =
      static_cast<std::uint32_t>(SwapI32(static_cast<std::int32_t>(tag)));
  bool other = false;
  if (tag == versionTag_) {
    other = false;
  } else if (reversed == versionTag_) {
    other = true;
  } else {
    return false;
  }
  const auto swap32 = [&](std::int32_t v) { return other ? SwapI32(v) : v; };
  std::int16_t count = 0;
  GetAttributeBytes(doc, &count, 2);
  if (other) count = SwapI16(count);
  // Each entry takes at least 8 bytes, its two 32-bit lengths, and entry 1 needs a place too. A
  // stream refused up to here leaves the user entries alone; one refused further on leaves those
  // read so far.
  if (!AttributeCountFits(count, 8) || 1 + count > maximum_) return false;
  if (!entries_) InitEntries();
  if (doc) SetDrawingFile(doc->drawingFile);
  RemoveUserEntries();
  for (std::int16_t i = 0; i < count; ++i) {
    std::int32_t length = 0;
    GetAttributeBytes(doc, &length, 4);
    length = swap32(length);
    if (!AttributeCountFits(length, 1)) return false;
    std::vector<char> bytes(static_cast<std::size_t>(length));
    if (length > 0) GetAttributeBytes(doc, bytes.data(), length);
    std::string name;
    if (doc && doc->oldFormat) {
      // A whole file specification record; taken only when it has its size.
      if (length == static_cast<std::int32_t>(sizeof(tb::FileSpecRecord))) {
        tb::FileSpecRecord spec;
        std::memcpy(&spec, bytes.data(), sizeof spec);
        name = MendOldMaterialName(spec.name.Str());
      }
    } else {
      name.assign(bytes.begin(), bytes.end());
      if (other) {
        // Colons separate folders in these names: ":Sub:Oak" becomes "/Sub/Oak", then "Sub/Oak",
        // since IsSafeMaterialName refuses a leading slash. The extension is added below.
        std::replace(name.begin(), name.end(), ':', '/');
        if (!name.empty() && name.front() == '/') name.erase(name.begin());
      }
      if (!name.empty()) name = WithMaterialExtension(name);
    }
    std::int32_t previewLength = 0;
    GetAttributeBytes(doc, &previewLength, 4);
    previewLength = swap32(previewLength);
    if (!AttributeCountFits(previewLength, 1)) return false;
    tb::PicHandle preview;
    if (previewLength > 0) {
      preview = tb::NewHandle(previewLength);
      if (!preview) tb::Failure(tb::kMemFullErr, 0);
      GetAttributeBytes(doc, tb::Deref(preview), previewLength);
      tb::PictureToHostOrder(preview);
    }
    const MaterialResolution found = ResolveMaterialFile(name, drawingFile_);
    MaterialEntry e;
    // A name that could not be taken leaves an entry without a file.
    if (!name.empty()) e.file = NewFileObject(name, found.result == 0 ? found.path : fs::path());
    e.preview = preview.id;
    AddEntry(&e);
  }
  return true;
}

// ---- Adding from the library folders -------------------------------------------------

void TMaterialsHandler::MaterialsAddFromLibrary(const AttributeDocument* doc) {
  TNames63SortedList present;
  const std::int16_t count = CountEntries();
  for (std::int16_t n = 1; n <= count; ++n) {
    tb::Str255 name;
    GetEntryName(n, name);
    present.AddName(tb::UppercaseText(name.View()));
  }
  const fs::path drawing = doc ? doc->drawingFile : drawingFile_;
  TMainDocument* current = CurrentMaterialDrawing();
  TNames63SortedList* listed = ListLibraryMaterials(current, &present);
  // The list view does not adopt the names, so they are freed here at whichever return is taken,
  // after the window has been closed.
  struct FreeList {
    TNames63SortedList* list;
    ~FreeList() { fw::FreeIfObject(list); }
  } freeList{listed};
  if (!listed) return;

  fw::TWindow* window = fw::NewWindowFromTemplate(kMaterialsDialogView);
  if (!window) return;
  auto* list = dynamic_cast<TSDinamArrTextListView*>(window->FindSubviewById(fw::MakeID("TeLi")));
  if (list) {
    // The drawing is set first, because SetList selects row 1 and names are resolved beside this
    // drawing.
    list->SetDrawing(current);
    list->SetList(listed);
  }
  std::vector<std::string> chosen;
  if (RunEntryDialogWindow(window) && list) {
    // The names moved with 'add ' or brought in with 'find', and the rows
    // still selected when the dialog ended.
    if (TNames63SortedList* names = list->ChosenNames())
      for (fw::ArrayIndex i = 1; i <= names->GetSize(); ++i) chosen.push_back(names->NameAt(i));
    for (const fw::GridCell& cell : list->GetSelection()) {
      const std::string name = list->ItemTextAt(cell.v);
      // A row may be selected and also be among the names moved before, so each name is taken
      // once.
      if (!name.empty() && std::find(chosen.begin(), chosen.end(), name) == chosen.end())
        chosen.push_back(name);
    }
  }
  window->CloseAndRelease();
  if (chosen.empty()) return;
  ProgressBegin(static_cast<std::int32_t>(chosen.size()), 0, 0);
  for (const std::string& name : chosen) {
    // A chosen name whose file cannot be found any more is skipped.
    const MaterialResolution found = ResolveLibraryMaterial(name, drawing);
    if (found.result == 0)
      MaterialsAddLibraryFile(new TMaterialFile(found.path.filename().string(), found.path), true);
    ProgressAdvance(1);
  }
  ProgressEnd(true);
}
