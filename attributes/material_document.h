// TMaterialDocument: one material library file (".OBM") open for editing.
//
// The document holds the MaterialRecord, the trailing value and three owned
// pictures in host picture form (preview 40 x 40, texture, levels strip).
// It never stays open: building its windows runs the material editor
// modally (view 2861), and showing them closes the document again, which
// saves it without asking when the editor left changes. A new material is
// saved under the name the user gave, in the materials folder beside the
// current drawing or in the program's materials folder, and is added to the
// current drawing's materials table.
//
// File layout (all numbers in the writer's byte order; a first byte 'V'
// marks the other order): u32 version 'V1.2' ('V1.0' and 'V1.1' are read),
// u32 record size 344, the record, then preview, texture and levels, each a
// u32 length and that many bytes of picture in file order (0: none), then
// the u32 trailing value ('V1.1' on). Reading never allocates more than the
// file holds: an unknown version, a record size other than 344 or a level
// count outside 0..16 ends reading with the construction values kept, and a
// picture length past the end of the file ends reading there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "attributes/material_library.h"
#include "document/file_handler.h"
#include "platform/framework/document.h"
#include "platform/framework/stream.h"

class TMainDocument;
namespace fw {
class TWindow;
class TView;
}  // namespace fw

inline constexpr fw::CommandNumber kNewMaterialCommand = 729;
inline constexpr fw::CommandNumber kEditMaterialCommand = 778;
inline constexpr fw::CommandNumber kFindMaterialCommand = 776;
inline constexpr fw::CommandNumber kImportPictureCommand = 779;
inline constexpr std::int16_t kMaterialEditorView = 2861;
inline constexpr std::int32_t kMaterialChangeCode = 105;
// Written as 368 bytes of fixed data plus the pictures; 2472 for resources.
inline constexpr std::int64_t kMaterialFixedBytes = 368;
inline constexpr std::int64_t kMaterialResourceBytes = 2472;

// Where a new material is saved.
enum MaterialSavePlace : std::int16_t {
  kMaterialNoSpecialSave = 0,
  kMaterialBesideDrawing = 1,
  kMaterialProgramFolder = 2,
};

// Messages of 'STR#' 162 about materials.
inline constexpr std::int16_t kReplaceMaterialMessage = 147;  // "^1" the name
inline constexpr std::int16_t kReplaceMaterialCancel = 148;
inline constexpr std::int16_t kReplaceMaterialReplace = 149;
inline constexpr std::int16_t kUnsafeMaterialNameMessage = 240;
inline constexpr std::int16_t kTinyTextureMessage = 241;
inline constexpr std::int16_t kUnreadablePictureMessage = 242;  // "^1" file, "^2" why

class TMaterialDocument : public fw::TFileBasedDocument {
  ORB_FW_DECLARE_CLASS(TMaterialDocument)
 public:
  TMaterialDocument();
  TMaterialDocument(const TMaterialDocument&) = delete;
  ~TMaterialDocument() override;

  // ---- The framework's document --------------------------------------------------
  void RunMenuCommand(fw::CommandNumber command) override;
  void PrepareMenus() override;
  // Runs the material editor modally (view 2861).
  void BuildWindows(bool forPrinting) override;
  // Closes the windows and the document: it never stays open.
  void ShowWindowsAfterOpening(bool forPrinting) override;
  // The title when there is one, else "Material-" and the running number.
  std::string MakeUntitledName();
  std::string NewUntitledTitle() override { return MakeUntitledName(); }
  // A material is saved without asking when it is closed.
  std::int16_t AskToSaveChanges(bool quitting) override;
  void SaveForClose() override;
  fw::TFile* CreateFileObject() override;
  std::int64_t DoNeedDiskSpace(const fw::TFile& file) override;
  void DoRead(fw::TFile& file, bool forPrinting) override;
  void DoWrite(fw::TFile& file, bool makingCopy) override;

  // Saves into the place chosen (nothing with place 0): a file not yet on
  // disk gets the editor's title (or the name given, or "TempName.OBM") with
  // ".OBM" in the chosen folder, asking before an existing file is replaced;
  // the file is written beside the target and renamed over it, so a failed
  // write keeps the old file. Then the file joins the current drawing's
  // materials table.
  virtual void Save(fw::CommandNumber command);

  // ---- The file ------------------------------------------------------------------------
  void ReadMaterial(fw::TStream& stream);
  void WriteMaterial(fw::TStream& stream);

  // ---- The material ------------------------------------------------------------------------
  // Takes the picture as the texture (adopted) and derives the frames, the
  // level tables, the preview and the levels picture. A texture under 2 x 2
  // pixels is refused: false, and nothing changes (the caller keeps it).
  bool BuildMaterialPictures(tb::PicHandle texture);
  // Stores the four parameters and the horizontal size (the vertical size
  // follows the texture's aspect); nothing without a texture or a change.
  void SetMaterialParameters(std::int16_t bri1, std::int16_t bri2, std::int16_t refl,
                             std::int16_t tran, float horizontalSize);
  float MaterialVerticalSize(float horizontalSize) const;
  // Makes the clipboard's picture the texture.
  void PasteMaterialTexture();
  // Puts the texture on the clipboard in place of what was there.
  void CopyMaterialTexture();
  // Counts a change and tells the document's dependents.
  void AnnounceChange(std::int32_t code);

  MaterialRecord& Record() { return record_; }
  const MaterialRecord& Record() const { return record_; }
  tb::PicHandle Preview() const { return preview_; }
  tb::PicHandle Texture() const { return texture_; }
  tb::PicHandle Levels() const { return levels_; }
  bool HasTexture() const { return texture_ && record_.levelCount >= 1; }
  std::int32_t TrailingValue() const { return trailing_; }
  void SetTrailingValue(std::int32_t value) { trailing_ = value; }
  std::int16_t SavePlace() const { return savePlace_; }
  void SetSavePlace(std::int16_t place) { savePlace_ = place; }

  // The name the material's file will get while it is not on disk.
  const std::string& PendingFileName() const { return pendingName_; }
  void SetPendingFileName(const std::string& name);
  // The file's name on disk, else the pending name (may be empty).
  std::string MaterialFileName() const;
  // True when the document's file exists on disk.
  bool FileOnDisk() const;

  // The editor while it runs (not owned).
  fw::TWindow* EditorWindow() const { return editorWindow_; }
  fw::TView* PictureView() const { return pictureView_; }
  void SetEditor(fw::TWindow* window, fw::TView* pictureView) {
    editorWindow_ = window;
    pictureView_ = pictureView;
  }

 private:
  void DisposePictures();
  MaterialRecord record_{};
  std::int32_t trailing_ = 1;
  tb::PicHandle preview_;
  tb::PicHandle texture_;
  tb::PicHandle levels_;
  fw::TWindow* editorWindow_ = nullptr;
  fw::TView* pictureView_ = nullptr;
  std::int16_t savePlace_ = kMaterialProgramFolder;
  std::string pendingName_;
};

// Writes u32 length and the picture in file order (the picture itself is
// left in host order); length 0 for none.
void WriteMaterialPicture(fw::TStream& stream, tb::PicHandle picture);

// The drawing the material commands work for: the drawing the user works
// in (the one whose window was activated last) while it is open; without
// one, the drawing opened last; null when no drawing is open.
TMainDocument* CurrentMaterialDrawing();
// The drawing's file when it exists on disk; else empty.
std::filesystem::path DrawingFileOnDisk(const TMainDocument* drawing);
// True when new drawings use a metric unit system (systems 0 to 3).
bool DefaultUnitsAreMetric();

// Drops the renderer's cached textures after a material changed.
using MaterialTextureInvalidator = std::function<void(TMainDocument* drawing)>;
void SetMaterialTextureInvalidator(MaterialTextureInvalidator invalidator);
void InvalidateMaterialTextures(TMainDocument* drawing);

// Makes a new material document for kind 729 (and 778), with the file when
// one is given (adopted).
fw::TDocument* NewMaterialDocument(fw::TFile* file);
