// The materials table of a drawing. Entry 1 stands for no material; every
// other entry names a material library file (a file object of type 'VLML')
// and keeps that file's preview picture. The record, texture and levels
// picture are read from the file whenever they are needed.
//
// Stream form (writer's byte order): u32 'V0.2', i16 user count, then per
// entry i32 L and L characters of the file's name, i32 P and P bytes of
// the preview in stored picture form (0: none).
#pragma once

#include <filesystem>
#include <string>

#include "attributes/attributes_handler.h"
#include "attributes/material_library.h"

inline constexpr tb::OSType kMaterialFileType = tb::FourCC("VLML");
inline constexpr std::int16_t kNoMaterialNameItem = 9;      // of 'STR#' 149
inline constexpr std::int16_t kMissingMaterialBefore = 33;  // of 'STR#' 162
inline constexpr std::int16_t kMissingMaterialAfter = 34;
inline constexpr std::int16_t kMaterialsDialogView = 1011;

// A material library file: its name (as the drawing stores it) and the
// place it was found, empty while it is missing.
class TMaterialFile : public fw::TObject {
  ORB_FW_DECLARE_CLASS(TMaterialFile)
 public:
  TMaterialFile() = default;
  TMaterialFile(const std::string& name, const std::filesystem::path& path)
      : name_(name), path_(path) {}
  const std::string& Name() const { return name_; }
  const std::filesystem::path& Path() const { return path_; }
  void SetName(const std::string& name) { name_ = name; }
  void SetPath(const std::filesystem::path& path) { path_ = path; }
  tb::OSType FileType() const { return kMaterialFileType; }

 private:
  std::string name_;
  std::filesystem::path path_;
};

// An entry as GetEntry and SetEntry pass it: the file object's id and the
// preview's handle (0: none).
struct MaterialEntry {
  std::uint32_t file = 0;
  std::uint32_t preview = 0;
};
static_assert(sizeof(MaterialEntry) == 8);

class TMaterialsHandler : public TAttributesHandler {
  ORB_FW_DECLARE_CLASS(TMaterialsHandler)
 public:
  TMaterialsHandler();
  ~TMaterialsHandler() override;

  void AddEntry(const void* entry) override;
  void GetEntry(std::int16_t n, void* buffer) override;
  void SetEntry(std::int16_t n, const void* buffer) override;
  // The file's name in upper case without its extension; 'STR#' 149 item 9
  // for an entry without a file.
  void GetEntryName(std::int16_t n, tb::Str255& name) override;
  bool Read(const AttributeDocument* doc) override;
  void Write(const AttributeDocument* doc) override;
  // Releases the file object and frees the preview.
  void DisposeEntry(std::int16_t n) override;
  // Files compared by name, upper case, without extension.
  bool EntriesEqual(const void* a, const void* b) override;
  // A new file object for the same file and an own copy of the preview.
  void PrepareTransferredEntry(void* entry) override;
  void EntriesTransferred(const AttributeDocument* receiving) override;
  // Opens a new material (command 729); answers the count.
  std::int16_t NewEntry() override;
  // Finds entry n's file again (asking the user when it is missing), edits
  // it (command 778) and reads its preview again.
  void EditEntry(std::int16_t n) override;
  bool ElementUsesEntry(TAttributeSpace& space, tb::Handle element, std::int16_t n,
                        const void* entry) override;
  void ReplaceInElement(TAttributeSpace& space, tb::Handle element, std::int16_t oldIndex,
                        std::int16_t newIndex) override;

  TMaterialFile* File(std::int16_t n);
  tb::PicHandle Preview(std::int16_t n);

  // Builds the table of a new or opened drawing: entry 1, then the standard
  // library files of 'STR#' 150 items 2..27 that can be found.
  void MaterialsScanLibraryFolder(const AttributeDocument* doc);
  // Adds a library file unless an entry of the same name exists; -1 for no
  // file. With `readPreview`, a file whose preview read fails is not added.
  std::int16_t MaterialsAddLibraryFile(TMaterialFile* file, bool readPreview);
  std::int16_t MaterialsReadPreview(std::int16_t n);
  // For 1 < n <= the count: the record (zeros when none could be read) and
  // the texture and levels pictures as stored; ok once the file is open.
  bool MaterialsGetRecord(std::int16_t n, MaterialRecord* record, tb::PicHandle* texture,
                          tb::PicHandle* levels);
  bool MaterialsGetRecordByIndex(std::int16_t n, MaterialRecord* record);
  // The file's catalog stamp for the renderer's texture cache; 0 when none.
  std::int32_t MaterialsGetIdByIndex(std::int16_t n);
  // The first entry whose name equals the given one without regard to case.
  std::int16_t MaterialsFindByName(const std::string& name);
  // After a hand-over: each user entry's file is looked for again in the
  // receiving drawing's folders (the user is asked when it is missing),
  // its preview read again, and a found file renamed to end in ".OBM".
  void MaterialsRelinkEntries(const AttributeDocument* receiving);
  // Adds materials chosen from the library folders in dialog 1011.
  void MaterialsAddFromLibrary(const AttributeDocument* doc);

  // The drawing whose folders names resolve in (set by scan and read).
  void SetDrawingFile(const std::filesystem::path& file) { drawingFile_ = file; }

 protected:
  void InitEntries() override;

 private:
  MaterialEntry* Slot(std::int16_t n);
  void Reresolve(TMaterialFile* file);
  tb::Handle entries_;
  std::filesystem::path drawingFile_;
};

// The upper-case name without extension by which entries are compared.
std::string MaterialKey(const std::string& fileName);
// Mends names of older drawings: "Shinny" loses its fifth letter, or, when
// there is none, " w/border" is removed.
std::string MendOldMaterialName(const std::string& name);
// Asks the user to look for a missing library file (messages 162/33 and
// 34); with the first button a library file chosen anywhere is brought into
// a materials folder, which counts as found.
bool MaterialsAskToLocate(const std::string& name, const AttributeDocument* doc);
