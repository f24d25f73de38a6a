/*
 * Lists the materials in the drawing's folder and the program's folder as sorted upper-case names,
 * and lets the user preview, pick and import them. A listed name is not a path: when a row is
 * selected, the name is resolved back to a file, whose preview goes to the picture view. Adding
 * moves names from the shown list to the chosen list, while finding elsewhere copies a file into
 * one of the two folders and puts its name straight into the chosen list. Listing and resolving
 * must reduce file names in the same way, or a listed row would lose its file.
 */
#include "attributes/material_library_dialogs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "attributes/attribute_stream.h"
#include "attributes/material_document.h"
#include "attributes/material_editor.h"
#include "attributes/materials_folder.h"
#include "core/alerts.h"
#include "document/main_document.h"
#include "platform/failures/failures.h"
#include "platform/framework/application.h"
#include "platform/framework/control.h"
#include "platform/framework/control_text.h"
#include "platform/framework/failure_handling.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/text/mac_roman_case.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"
#include "ui/draw_state.h"
#include "ui/look/controls.h"

ORB_FW_DEFINE_CLASS(TNames63SortedList, TSortedDynamicArray)
ORB_FW_DEFINE_CLASS(TAddMaterialShowView, TView)
ORB_FW_DEFINE_CLASS(TSDinamArrTextListView, T3DTextListView)
ORB_FW_DEFINE_CLASS(TAddMaterialsWindow, T3DWindow)
ORB_FW_DEFINE_CLASS(TSaveMaterialWindow, T3DWindow)

namespace fs = std::filesystem;

namespace {

constexpr fw::IDType kDrawItem = fw::MakeID("Draw");
constexpr fw::IDType kFindField = fw::MakeID("Find");
constexpr fw::IDType kAddButton = fw::MakeID("add ");
// Differs from the text field's 'Find' by case alone; the two IDs are not interchangeable.
constexpr fw::IDType kFindButton = fw::MakeID("find");
constexpr fw::IDType kListItem = fw::MakeID("TeLi");
constexpr fw::IDType kNameField = fw::MakeID("EdTe");
constexpr fw::IDType kPlaceCluster = fw::MakeID("Plac");
constexpr std::int16_t kFindReportPause = 30;

// An empty function means that no chooser is installed, and ChooseMaterialFile then asks through
// the application.
MaterialFileChooser& FileChooser() {
  static MaterialFileChooser chooser;
  return chooser;
}

std::string Upper(const std::string& s) { return tb::UppercaseText(s); }

// Accepts the three versions in either byte order, since a file may come from a machine of the
// other order. A file shorter than four bytes is refused.
bool StartsWithVersion(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::uint32_t v = 0;
  if (!in.read(reinterpret_cast<char*>(&v), 4)) return false;
  for (std::uint32_t version : {kMaterialVersion10, kMaterialVersion11, kMaterialVersion12}) {
    const std::uint32_t swapped =
        static_cast<std::uint32_t>(SwapI32(static_cast<std::int32_t>(version)));
    if (v == version || v == swapped) return true;
  }
  return false;
}

// A leading dot does not start an extension: ".OBM" has none, while "Oak." has one, though it is
// empty.
bool HasExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && dot > 0;
}

// Copies `from` into `target` through a temporary file in the target's
// folder, renamed over the target only once complete. Raises on failure;
// the old target is then unchanged and the temporary file gone.
void CopyReplacing(const fs::path& from, const fs::path& target) {
  // The temporary file sits in the target's own folder so that the rename stays within one file
  // system and can replace the target in a single step.
  std::string pattern = (target.parent_path() / ".orb-material-XXXXXX").string();
  // mkstemp writes the final name over the X's, so it needs a writable buffer that ends in a null.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    const tb::OSErr code = errno == EACCES || errno == EROFS ? tb::kWrPermErr : tb::kIoErr;
    tb::FileFailure(code, target.string(), tb::FileAction::kSave);
  }
  const fs::path temp(name.data());
  bool ok = true;
  {
    std::ifstream in(from, std::ios::binary);
    ok = static_cast<bool>(in);
    std::vector<char> buffer(1 << 16);
    // The last, short read sets the end-of-file state, but gcount still reports its bytes, and
    // they are written before the loop condition is tested again.
    while (ok && in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      const std::streamsize n = in.gcount();
      std::streamsize done = 0;
      // write may take fewer bytes than asked. If it takes 40000 of 65536, the next round
      // continues at offset 40000 with the remaining 25536.
      while (ok && done < n) {
        const ssize_t w = ::write(fd, buffer.data() + done, static_cast<std::size_t>(n - done));
        if (w <= 0) ok = false;
        done += w > 0 ? w : 0;
      }
    }
    // Reaching the end of the file also stops the loop, so only the bad state counts as a read
    // error.
    if (in.bad()) ok = false;
  }
  // Flushed and closed before the rename, so that a late write error shows up while the old target
  // is still in place. Both calls run even after an earlier failure, which keeps the descriptor
  // from leaking.
  if (::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  std::error_code ec;
  if (ok) {
    fs::rename(temp, target, ec);
    if (ec) ok = false;
  }
  if (!ok) {
    // The temporary file has to go first, because FileFailure raises and nothing after it would
    // run.
    fs::remove(temp, ec);
    tb::FileFailure(tb::kIoErr, target.string(), tb::FileAction::kSave);
  }
}

}  // namespace

// ---- The sorted name list ---------------------------------------------------------------------

TNames63SortedList::TNames63SortedList() {
  IDynamicArray(8, static_cast<std::int32_t>(sizeof(tb::Str63)));
}

// Case is ignored but accents count. Names that differ just in case are therefore equal, both for
// the order and for the duplicate checks built on Contains.
std::int32_t TNames63SortedList::CompareElements(const void* a, const void* b) const {
  const auto* x = static_cast<const tb::Str63*>(a);
  const auto* y = static_cast<const tb::Str63*>(b);
  const int order = tb::RelString(x->View(), y->View(), false, true);
  return order > 0 ? 1 : order < 0 ? -1 : 0;
}

// Does not look for duplicates; the callers here test Contains first. The cut to 63 bytes matches
// the one in FindNameIndex, so a long name is still found under its shortened form.
void TNames63SortedList::AddName(const std::string& name) {
  tb::Str63 element(name.substr(0, 63));
  InsertInOrder(&element);
}

// Indexes start at 1; one outside the list gives an empty string, so callers need no range check
// of their own.
std::string TNames63SortedList::NameAt(fw::ArrayIndex index) const {
  if (index < 1 || index > GetSize()) return {};
  return static_cast<const tb::Str63*>(At(index))->Str();
}

bool TNames63SortedList::Contains(const std::string& name) const {
  fw::ArrayIndex at = 0;
  return FindNameIndex(*this, name, &at);
}

// When the name is absent, the index is the place where it would be inserted. The find field
// relies on this to jump to the nearest name while the user is still typing.
bool FindNameIndex(const TNames63SortedList& list, const std::string& name, fw::ArrayIndex* index) {
  const tb::Str63 key(name.substr(0, 63));
  fw::ArrayIndex insertAt = 1;
  const fw::ArrayIndex found = list.Search(&key, &insertAt);
  *index = found ? found : insertAt;
  return found != 0;
}

// ---- Listing ---------------------------------------------------------------------------------

bool IsMaterialLibraryFile(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  const std::string name = file.filename().string();
  // The name decides first, and the file is opened just when it has no extension. "Oak.jpg" is
  // refused unread, while a plain "Oak" is accepted if it begins with a known version.
  if (Upper(name).ends_with(".OBM")) return true;
  return !HasExtension(name) && StartsWithVersion(file);
}

// Gives the key shared by listing and resolving. "Oak.v2.obm" becomes "OAK.V2" and then "OAK",
// because an extension left after ".OBM" is removed as well. ".obm" gives an empty name.
std::string LibraryMaterialName(const std::string& fileName) {
  std::string upper = Upper(fileName);
  if (const std::size_t at = upper.find(".OBM"); at != std::string::npos) upper.erase(at, 4);
  if (HasExtension(upper)) upper.erase(upper.rfind('.'));
  return upper;
}

// Tries the direct lookup first and scans the folders only if that answers -43 (file not found).
// The scan is needed because a listed name is upper case and stripped of extensions, so it may not
// spell the real file name.
MaterialResolution ResolveLibraryMaterial(const std::string& listedName,
                                          const fs::path& drawingFile) {
  MaterialResolution out = ResolveMaterialFile(listedName, drawingFile);
  if (out.result != -43) return out;
  const std::string wanted = LibraryMaterialName(listedName);
  // The drawing's folder comes first, as in ListLibraryMaterials, so its file wins when both
  // folders hold a material of the same name.
  for (const fs::path& folder : {DrawingMaterialsFolder(drawingFile), MaterialsFolder()}) {
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) continue;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (!IsMaterialLibraryFile(it->path())) continue;
      // Several files may reduce to one name; the first that the directory iterator delivers is
      // taken, and that order is unspecified.
      if (LibraryMaterialName(it->path().filename().string()) != wanted) continue;
      out.result = 0;
      out.path = it->path();
      return out;
    }
  }
  return out;
}

// The list is allocated here and no pointer to it is kept, so freeing it falls to the caller.
// Names in `exclude`, which may be null, are left out.
TNames63SortedList* ListLibraryMaterials(const TMainDocument* drawing,
                                         const TNames63SortedList* exclude) {
  auto* list = new TNames63SortedList();
  const fs::path folders[2] = {DrawingMaterialsFolder(DrawingFileOnDisk(drawing)),
                               MaterialsFolder()};
  for (const fs::path& folder : folders) {
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) continue;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (!IsMaterialLibraryFile(it->path())) continue;
      const std::string name = LibraryMaterialName(it->path().filename().string());
      // A longer name would be cut by AddName, and the scan in ResolveLibraryMaterial, which
      // compares whole names, could not match it to its file.
      if (name.empty() || name.size() > 63) continue;
      if (exclude && exclude->Contains(name)) continue;
      // A material present in both folders appears once.
      if (list->Contains(name)) continue;
      list->AddName(name);
    }
  }
  return list;
}

// ---- Import from elsewhere ---------------------------------------------------------------------

MaterialFileChooser SetMaterialFileChooser(MaterialFileChooser chooser) {
  // The previous chooser is handed back so that a caller can restore it later.
  MaterialFileChooser old = std::move(FileChooser());
  FileChooser() = std::move(chooser);
  return old;
}

bool ChooseMaterialFile(fs::path* file) {
  // An installed chooser replaces the application's dialog entirely. Its answer counts only if it
  // also filled in a path.
  if (FileChooser()) return FileChooser()(file) && !file->empty();
  fw::TApplication* app = fw::GetApplication();
  std::vector<fs::path> files;
  if (!app || !app->ChooseDocuments(kFindMaterialCommand, &files) || files.empty()) return false;
  *file = files.front();
  return true;
}

// Answers 0 when the user cancels or keeps an existing file, otherwise the place chosen. `file` is
// changed to the copy's path when a copy is made. Failures to make the folder or to copy are
// raised, so callers need a handler.
std::int16_t ImportMaterialFile(const TMainDocument* drawing, fs::path& file) {
  const fs::path drawingFile = DrawingFileOnDisk(drawing);
  // The two paths answer different questions: besidePath decides whether the place beside the
  // drawing can be offered, and beside whether it is preselected.
  const fs::path besidePath = DrawingMaterialsFolderPath(drawingFile);
  const fs::path beside = DrawingMaterialsFolder(drawingFile);
  fw::TWindow* window = fw::MakeDialogWindow(kImportMaterialDialog);
  fw::DialogScope scope{window, fw::GetApplication() ? fw::GetApplication()->GetTarget() : nullptr};
  auto* dial = dynamic_cast<TMyDialView*>(window->FindSubviewById(fw::MakeID("dlog")));
  if (dial) {
    dial->SelectRadioIndexById(kPlaceCluster, beside.empty() ? 2 : 1);
    dial->SetDimmedById(fw::MakeID("Pla1"), besidePath.empty());
    if (auto* text = dynamic_cast<fw::TStaticText*>(window->FindSubviewById(fw::MakeID("text")))) {
      std::string words = text->GetText();
      if (const std::size_t at = words.find("^1"); at != std::string::npos)
        words.replace(at, 2, file.filename().string());
      text->SetText(words, false);
    }
  }
  if (RunModalDialogView(window) != fw::kOkItem) return 0;
  std::int16_t place = kMaterialProgramFolder;
  if (dial && dial->GetRadioIndexById(kPlaceCluster) == 1 && !besidePath.empty()) {
    // The folder is made only after OK, so cancelling the dialog leaves nothing behind.
    if (MakeDrawingMaterialsFolder(drawingFile).empty())
      tb::FileFailure(tb::kDirNFErr, besidePath.string(), tb::FileAction::kSave);
    place = kMaterialBesideDrawing;
  }
  const std::string name = file.filename().string().substr(0, 63);
  const MaterialTargetSpec target = MakeMaterialTargetSpec(
      place == kMaterialBesideDrawing, const_cast<TMainDocument*>(drawing), true, name);
  if (target.result == -1) return 0;  // an existing file of that name is kept
  // Two results let the import go on: 0, an existing file to be replaced, and kFnfErr, a free
  // name.
  if (target.result != 0 && target.result != tb::kFnfErr)
    tb::FileFailure(target.result, name, tb::FileAction::kSave);
  std::error_code ec;
  // A file already in the chosen folder is not copied, and `file` keeps its path. If the
  // comparison itself fails it answers false, and the copy goes ahead.
  if (fs::equivalent(file.parent_path(), target.path.parent_path(), ec)) return place;
  fs::path copy = target.path;
  if (!Upper(copy.filename().string()).ends_with(".OBM"))
    copy = copy.parent_path() / WithMaterialExtension(copy.filename().string());
  CopyReplacing(file, copy);
  // The caller derives the material's name from this path, so it must name the stored copy rather
  // than the source.
  file = copy;
  return place;
}

// ---- The preview view ------------------------------------------------------------------------

TAddMaterialShowView::~TAddMaterialShowView() { tb::KillPicture(picture_); }

// Takes over the picture: it is freed when another replaces it or when the view is destroyed. The
// comparison keeps a repeated call with the same handle from freeing the picture still in use.
void TAddMaterialShowView::SetPicture(tb::PicHandle picture) {
  if (picture_ != picture) tb::KillPicture(picture_);
  picture_ = picture;
  ForceRedraw();
}

void TAddMaterialShowView::Draw(const fw::VRect& area) {
  fw::TView::Draw(area);
  SaveDrawState guard;
  const tb::Rect extent = ViewToQDRect(GetExtent());
  // Erased even without a picture, so that an earlier preview disappears.
  tb::EraseRect(&extent);
  if (!picture_) return;
  tb::ForeColor(tb::blackColor);
  tb::BackColor(tb::whiteColor);
  tb::DrawPicture(picture_, &extent);
}

// ---- The list --------------------------------------------------------------------------------

TSDinamArrTextListView::~TSDinamArrTextListView() { fw::FreeIfObject(chosen_); }

// The neighbouring views are found by ID and may be missing from the template; each stays null
// then, and the other methods check before using it.
void TSDinamArrTextListView::DoPostCreate() {
  T3DTextListView::DoPostCreate();
  if (fw::TWindow* window = GetWindow()) {
    draw_ = dynamic_cast<TAddMaterialShowView*>(window->FindSubviewById(kDrawItem));
    find_ = dynamic_cast<fw::TEditText*>(window->FindSubviewById(kFindField));
    add_ = dynamic_cast<fw::TControl*>(window->FindSubviewById(kAddButton));
  }
  if (auto* field = dynamic_cast<T3DEditText*>(find_)) {
    // Makes the field report to this list, whose RespondToEvent moves the selection as the user
    // types.
    field->SetNotifyTarget(this);
    field->SetMaxLines(kFindReportPause);
  }
  if (!chosen_) chosen_ = new TNames63SortedList();
}

void TSDinamArrTextListView::SetList(TNames63SortedList* names) {
  // Set before the rows change, because ItemTextAt reads the row texts through it.
  names_ = names;
  const std::int32_t wanted = names ? names->GetSize() : 0;
  const std::int32_t rows = GetNumberOfRows();
  // Just the difference is inserted or deleted: going from 5 rows to 8 names adds 3 before row 6,
  // and going from 5 to 2 deletes 3 from row 3 on.
  if (wanted > rows) InsertRowsBefore(rows + 1, wanted - rows);
  if (wanted < rows) DelRowsAt(wanted + 1, rows - wanted);
  if (wanted > 0) {
    SelectCell(fw::GridCell{1, 1}, false, true);
  } else {
    SelectNone(true);
  }
  ForceRedraw();
}

std::string TSDinamArrTextListView::ItemTextAt(std::int32_t item) const {
  return names_ ? names_->NameAt(item) : std::string();
}

void TSDinamArrTextListView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                            const tb::EventRecord* event) {
  T3DTextListView::RespondToEvent(eventNumber, source, event);
  if (eventNumber != kTextMayHaveChangedEvent || EventFieldId(source) != kFindField || !names_)
    return;
  // The floating text view holds the text being typed; the field has it
  // once editing ended.
  std::string text = find_ ? find_->GetText() : std::string();
  if (auto* te = dynamic_cast<fw::TDialogTEView*>(source)) text = te->GetText();
  fw::ArrayIndex at = 1;
  // The listed names are upper case, hence the conversion. With ASH, OAK and PINE listed, typing
  // "o" gives place 2 and selects OAK; "z" gives place 4, which the clamp brings back to 3.
  FindNameIndex(*names_, Upper(text), &at);
  // The inner max keeps the upper bound from falling below 1 for an empty list, where clamp would
  // be undefined.
  const std::int32_t row = std::clamp<std::int32_t>(at, 1, std::max(1, GetNumberOfRows()));
  if (GetNumberOfRows() == 0) return;
  SelectCell(fw::GridCell{row, 1}, false, true);
  ScrollSelectionIntoView(true);
}

// Keeps the add button, the preview and the find field in step with the selection. It reads the
// selection back after the inherited call instead of relying on `cells`.
void TSDinamArrTextListView::ReplaceSelection(const std::set<fw::GridCell>& cells, bool redraw) {
  T3DTextListView::ReplaceSelection(cells, redraw);
  const bool selected = !GetSelection().empty();
  if (add_) add_->ViewEnable(selected, redraw);
  if (!selected) {
    if (draw_) draw_->SetPicture(tb::kNoHandle);
    if (find_) find_->SetText(std::string(), redraw);
    return;
  }
  // With several rows selected, the preview and the find field follow the first one.
  const std::string name = ItemTextAt(FirstSelectedCell().v);
  const MaterialResolution found = ResolveLibraryMaterial(
      name, DrawingFileOnDisk(drawing_ ? drawing_ : CurrentMaterialDrawing()));
  // A file that cannot be found any more shows no preview.
  MaterialPreviewResult read;
  if (found.result == 0) read = ReadMaterialLibraryFile(found.path);
  if (draw_) {
    draw_->SetPicture(read.preview);
  } else {
    // Without a view to take the picture over, it has to be freed here.
    tb::KillPicture(read.preview);
  }
  if (find_) {
    find_->SetText(name, redraw);
    // The whole name is selected so that further typing replaces it.
    if (find_->IsEditing()) find_->SelectAll();
  }
}

// ---- The windows ----------------------------------------------------------------------------

fw::IDType EventFieldId(fw::TEventHandler* source) {
  if (auto* te = dynamic_cast<fw::TDialogTEView*>(source))
    return te->GetOwner() ? te->GetOwner()->GetIdentifier() : fw::kNoIdentifier;
  if (auto* view = dynamic_cast<fw::TView*>(source)) return view->GetIdentifier();
  return fw::kNoIdentifier;
}

void TAddMaterialsWindow::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                         const tb::EventRecord* event) {
  T3DWindow::RespondToEvent(eventNumber, source, event);
  if (eventNumber >= 24 && eventNumber <= 27) return;
  if (eventNumber != fw::mButtonHit) return;
  const fw::IDType id = EventFieldId(source);
  if (id == kFindButton) FindElsewhere();
  if (id == kAddButton) AddSelectedNames();
}

void TAddMaterialsWindow::FindElsewhere() {
  auto* list = dynamic_cast<TSDinamArrTextListView*>(FindSubviewById(kListItem));
  fs::path file;
  if (!ChooseMaterialFile(&file)) return;
  // ImportMaterialFile can raise, so it runs guarded. The lambda holds `file` by reference and
  // therefore sees the path of the copy.
  fw::RunGuarded([&] {
    const std::int16_t place = ImportMaterialFile(CurrentMaterialDrawing(), file);
    if ((place == kMaterialBesideDrawing || place == kMaterialProgramFolder) && list &&
        list->ChosenNames()) {
      const std::string name = LibraryMaterialName(file.filename().string());
      // The imported material joins the chosen names directly; the rows on show are not changed.
      if (!name.empty() && !list->ChosenNames()->Contains(name)) list->ChosenNames()->AddName(name);
    }
  });
}

void TAddMaterialsWindow::AddSelectedNames() {
  auto* list = dynamic_cast<TSDinamArrTextListView*>(FindSubviewById(kListItem));
  if (!list || !list->GetList() || list->GetSelection().empty()) return;
  TNames63SortedList* names = list->GetList();
  std::vector<std::int32_t> rows;
  // The rows are copied out first, so the loop below does not walk the selection while rows are
  // being deleted. Sorting and removing repeats makes each row be handled once, even if several of
  // its cells are selected.
  for (const fw::GridCell& cell : list->GetSelection()) rows.push_back(cell.v);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  const std::int32_t first = rows.front();
  std::int32_t removed = 0;
  // Goes from the last row to the first so that the remaining indexes stay valid: with rows 2 and
  // 4 selected, deleting 4 first leaves 2 where it was. The name list and the rows shrink
  // together, which keeps row n showing name n.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const std::string name = names->NameAt(*it);
    if (list->ChosenNames() && !list->ChosenNames()->Contains(name))
      list->ChosenNames()->AddName(name);
    names->AtDelete(*it);
    list->DelRowsAt(*it, 1);
    ++removed;
  }
  const std::int32_t count = list->GetNumberOfRows();
  const std::int32_t row = std::min(first - removed + 1, count);
  if (row >= 1) {
    list->SelectCell(fw::GridCell{row, 1}, false, true);
  } else {
    list->SelectNone(true);
  }
  list->ForceRedraw();
}

// Keeps OK dimmed while the name is empty, updating it at each text event from the name field.
void TSaveMaterialWindow::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                         const tb::EventRecord* event) {
  T3DWindow::RespondToEvent(eventNumber, source, event);
  if (eventNumber != kTextMayHaveChangedEvent || EventFieldId(source) != kNameField) return;
  std::string text;
  // While the user types, the current text is in the floating view, so that is read when it sent
  // the event; otherwise the field itself is asked.
  if (auto* te = dynamic_cast<fw::TDialogTEView*>(source)) {
    text = te->GetText();
  } else if (auto* field = dynamic_cast<fw::TEditText*>(FindSubviewById(kNameField))) {
    text = field->GetText();
  }
  if (auto* ok = dynamic_cast<fw::TControl*>(FindSubviewById(fw::kOkItem)))
    ok->DimState(text.empty(), true);
}

// ---- The unit -----------------------------------------------------------------------------------

void InitMaterialsUnit() {
  // The classes the view templates name, made by name from now on.
  for (const fw::ClassDesc* desc :
       {&TMaterialPictView::ClassRecord(), &TMaterialDocDialView::ClassRecord(),
        &TMaterialSizeEditText::ClassRecord(), &TMaterialDocDialogTEView::ClassRecord(),
        &TUpdateVSizeViewComm::ClassRecord(), &TAddMaterialShowView::ClassRecord(),
        &TSDinamArrTextListView::ClassRecord(), &TSaveMaterialWindow::ClassRecord(),
        &TAddMaterialsWindow::ClassRecord(), &TNames63SortedList::ClassRecord(),
        &TMaterialDocument::ClassRecord()})
    (void)desc;
  MaterialsInitFolder();
}
