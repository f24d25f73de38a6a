// Picking material library files: the listing of the two materials folders,
// the sorted list of names it fills, the add-materials dialog's list (with
// its incremental search 'Find', preview 'Draw' and button 'add '), the
// dialogs' windows, and the import of a library file found elsewhere into a
// materials folder.
//
// Names in these lists are library file names in upper case without
// extension. A folder entry is a library file when its name ends in ".OBM"
// (any case) or, without an extension, when it starts with a known version
// ('V1.0', 'V1.1', 'V1.2') in either byte order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "attributes/materials_folder.h"
#include "platform/framework/dynamic_array.h"
#include "platform/framework/view.h"
#include "platform/framework/window.h"
#include "platform/text/pstring.h"
#include "ui/dialogs/lists.h"
#include "ui/look/windows.h"

class TMainDocument;
namespace fw {
class TEditText;
class TControl;
}  // namespace fw

inline constexpr std::int16_t kImportMaterialDialog = 1046;

class TNames63SortedList : public fw::TSortedDynamicArray {
  ORB_FW_DECLARE_CLASS(TNames63SortedList)
 public:
  TNames63SortedList();
  // The names' order without regard to case: 1 after, -1 before, 0 equal.
  std::int32_t CompareElements(const void* a, const void* b) const override;
  // Inserts the name (at most 63 characters) in order.
  void AddName(const std::string& name);
  std::string NameAt(fw::ArrayIndex index) const;
  bool Contains(const std::string& name) const;
};

// Binary search: true with the name's index, or false with the index where
// it would be inserted.
bool FindNameIndex(const TNames63SortedList& list, const std::string& name, fw::ArrayIndex* index);

// True when the folder entry is a material library file.
bool IsMaterialLibraryFile(const std::filesystem::path& file);
// The name a library file is listed under: upper case, ".OBM" and any other
// extension removed; empty for a file that is not listed.
std::string LibraryMaterialName(const std::string& fileName);

// The library file a listed name stands for: the name resolved as a drawing
// names its materials, else the first library file of the two folders
// listed under that name (names are compared in upper case, file names on
// disk are not).
MaterialResolution ResolveLibraryMaterial(const std::string& listedName,
                                          const std::filesystem::path& drawingFile);

// Every library file name of the materials folder beside the drawing (when
// it has one) and of the program's folder, without those in `exclude`.
// A new list, the caller's to free.
TNames63SortedList* ListLibraryMaterials(const TMainDocument* drawing,
                                         const TNames63SortedList* exclude);

// Brings the library file into a materials folder after asking where (view
// 1046): answers the place (1 beside the drawing, 2 the program's folder)
// with `file` naming the copy, or 0 when the user cancelled or kept an
// existing file of that name. The copy is written beside the target and
// renamed over it, so a failed copy keeps the old file; the failure is
// raised.
std::int16_t ImportMaterialFile(const TMainDocument* drawing, std::filesystem::path& file);

// A library file chosen anywhere (the 'find' button, locating a missing
// file): the application's open dialog for command 776 unless one is set.
using MaterialFileChooser = std::function<bool(std::filesystem::path* file)>;
MaterialFileChooser SetMaterialFileChooser(MaterialFileChooser chooser);
bool ChooseMaterialFile(std::filesystem::path* file);

class TAddMaterialShowView : public fw::TView {
  ORB_FW_DECLARE_CLASS(TAddMaterialShowView)
 public:
  ~TAddMaterialShowView() override;
  // Adopts the picture (none: the view is blank) and redraws.
  void SetPicture(tb::PicHandle picture);
  tb::PicHandle GetPicture() const { return picture_; }
  void Draw(const fw::VRect& area) override;

 private:
  tb::PicHandle picture_;
};

class TSDinamArrTextListView : public T3DTextListView {
  ORB_FW_DECLARE_CLASS(TSDinamArrTextListView)
 public:
  TSDinamArrTextListView() = default;
  ~TSDinamArrTextListView() override;

  void DoPostCreate() override;
  // Shows the names (not adopted), one row each, and selects row 1.
  void SetList(TNames63SortedList* names);
  TNames63SortedList* GetList() const { return names_; }
  // The drawing whose folders the names resolve in (none set: the current
  // drawing).
  void SetDrawing(const TMainDocument* drawing) { drawing_ = drawing; }
  // The names chosen for adding (owned by the list view).
  TNames63SortedList* ChosenNames() const { return chosen_; }

  std::string ItemTextAt(std::int32_t item) const override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  void ReplaceSelection(const std::set<fw::GridCell>& cells, bool redraw) override;

 private:
  TNames63SortedList* names_ = nullptr;
  TNames63SortedList* chosen_ = nullptr;
  TAddMaterialShowView* draw_ = nullptr;
  fw::TEditText* find_ = nullptr;
  fw::TControl* add_ = nullptr;
  const TMainDocument* drawing_ = nullptr;
};

class TAddMaterialsWindow : public T3DWindow {
  ORB_FW_DECLARE_CLASS(TAddMaterialsWindow)
 public:
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  // Moves the selected rows to the chosen names.
  void AddSelectedNames();
  // Brings a library file from elsewhere into a materials folder.
  void FindElsewhere();
};

class TSaveMaterialWindow : public T3DWindow {
  ORB_FW_DECLARE_CLASS(TSaveMaterialWindow)
 public:
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
};

// The identifier of the field an event came from: the field itself or the
// field its floating text view edits.
fw::IDType EventFieldId(fw::TEventHandler* source);

// The materials unit at start-up: the classes view templates make by name,
// and the program's materials folder.
void InitMaterialsUnit();
