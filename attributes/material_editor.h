// The material editor (view 2861) and the steps of saving a new material.
//
// The editor window shows the texture ('VW02', a TMaterialPictView) and the
// dialog view 'VW04' (TMaterialDocDialView) with four sliders 'Bri1',
// 'Bri2', 'Refl', 'Tran' (0 to 100, the record's 0..256 over 2.56) and their
// number fields 'NT01'..'NT04', the tile size 'SizH' (typed) and 'SizV'
// (shown) in metres ("Mts") or inches ('"'), and 'Impo', which imports a
// texture from an image file. OK on a changed material that is not yet on
// disk asks for its name and place (view 1045); cancelling that keeps the
// editor open, and a name that cannot be a file name is refused there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "attributes/material_document.h"
#include "platform/framework/command.h"
#include "platform/framework/view.h"
#include "ui/dialogs/my_dial_view.h"
#include "ui/look/controls.h"
#include "ui/look/typing_te_view.h"

class TMainDocument;

inline constexpr std::int16_t kMaterialNameDialog = 1045;
inline constexpr double kInchesPerMetre = 0.02540005;  // metres per shown inch unit
inline constexpr fw::EventNumber kTextEditedEvent = 777;

// The document an editor view belongs to: its window's document.
TMaterialDocument* MaterialDocumentOf(const fw::TView* view);

class TMaterialDocDialView : public TMyDialView {
  ORB_FW_DECLARE_CLASS(TMaterialDocDialView)
 public:
  TMaterialDocDialView();

  bool Metric() const { return metric_; }
  double UnitFactor() const { return unitFactor_; }
  const std::string& UnitLabel() const { return unitLabel_; }
  // Takes the unit from the current drawing's layout, or from the default
  // for new drawings without one.
  void TakeUnitSetting();

  void ChangeActivation(bool entering) override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;

  void ShowMaterialValues();
  void TakeMaterialValues();
  void CheckMaterialSize();
  void SetMaterialWindowTitle();
  // 'SizH' shown again from the record.
  void ShowHorizontalSize(float metres);
  void ShowVerticalSize(float metres);
  // Imports a texture from an image file the user chooses.
  void ImportTexture();
  // A percentage typed into a parameter's number field moves its slider and
  // is taken; fields that still show what ShowMaterialValues put there are
  // left alone.
  void TakeTypedPercentages();

 private:
  TMaterialDocument* Document() const { return MaterialDocumentOf(this); }
  // What ShowMaterialValues (or the last typed percentage) put into the
  // four number fields.
  std::int32_t shownPercentages_[4] = {-1, -1, -1, -1};
  bool metric_ = true;
  double unitFactor_ = 1.0;
  std::string unitLabel_ = "Mts";
};

class TMaterialPictView : public fw::TView {
  ORB_FW_DECLARE_CLASS(TMaterialPictView)
 public:
  void Draw(const fw::VRect& area) override;
  void BecameTarget() override;
  void ResignedTarget() override;
  bool WantsToBeTarget() const override { return true; }
  void PrepareMenus() override;
  // Where the texture is drawn inside the extent inset by 3: at its own
  // size when it fits, else scaled down uniformly, centred.
  static tb::Rect TextureRect(const tb::Rect& frame, const tb::Rect& inside);

 private:
  void DrawTargetFrame(bool shown);
};

class TMaterialSizeEditText : public T3DEditText {
  ORB_FW_DECLARE_CLASS(TMaterialSizeEditText)
 public:
  fw::TDialogTEView* MakeFloatingTextView() override;
};

class TMaterialDocDialogTEView : public TMassage2SuperTEView {
  ORB_FW_DECLARE_CLASS(TMaterialDocDialogTEView)
 public:
  // Every idle step while the field is edited: the vertical size follows.
  void TypingPaused(std::int32_t elapsedTicks) override;
  // Editing ended: the dialog view hears event 777 from the field.
  void OnDeactivated() override;
};

class TUpdateVSizeViewComm : public fw::TCommand {
  ORB_FW_DECLARE_CLASS(TUpdateVSizeViewComm)
 public:
  void SetMaterialDocument(TMaterialDocument* document) { document_ = document; }
  void PerformAction() override;

 private:
  TMaterialDocument* document_ = nullptr;
};

// Runs `CheckMaterialSize` of the document's editor, when it runs.
void CheckMaterialSizeOf(TMaterialDocument* document);

// Runs the editor for the document modally; true when OK ended it.
bool RunMaterialEditor(TMaterialDocument& document);

// The name-and-place dialog (view 1045): answers 0 (cancelled), 1 (beside
// the drawing; that folder is made when missing) or 2 (the program's
// materials folder), with the name typed. A name that cannot be a file name
// is refused with an alert and the dialog stays.
std::int16_t AskMaterialNameAndPlace(TMainDocument* drawing, std::string& name);

struct MaterialTargetSpec {
  std::int16_t result = -43;  // 0 exists (replace), -43 free, -1 keep the old one
  std::filesystem::path path;
};
// The target of a material named `name` (its extension replaced by ".OBM"
// when the plain name is not possible) beside the drawing or in the
// program's folder; asks before an existing file is replaced.
MaterialTargetSpec MakeMaterialTargetSpec(bool besideDrawing, TMainDocument* drawing, bool ask,
                                          const std::string& name);

// The image file the 'Impo' button imports, read by ReadTextureFile (tests
// install one; without one the program's picture import asks the user).
using MaterialImageChooser = std::function<bool(std::filesystem::path* file)>;
MaterialImageChooser SetMaterialImageChooser(MaterialImageChooser chooser);
// A picture from a picture file (PICT) or an image file (PNG, JPEG, TIFF,
// GIF). Raises the reader's failure.
tb::PicHandle ReadTextureFile(const std::filesystem::path& file);

// Called with the editor's window once it is shown, before it runs (tests
// look at it and queue their input).
using MaterialEditorHook = std::function<void(fw::TWindow* window)>;
void SetMaterialEditorHook(MaterialEditorHook hook);
