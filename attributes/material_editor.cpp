#include "attributes/material_editor.h"

#include <algorithm>
#include <cmath>

#include "attributes/material_pictures.h"
#include "attributes/materials_folder.h"
#include "core/alerts.h"
#include "core/layout.h"
#include "core/picture_helpers.h"
#include "document/main_document.h"
#include "platform/failures/failures.h"
#include "platform/files/file_types.h"
#include "platform/framework/application.h"
#include "platform/framework/control.h"
#include "platform/framework/control_slider.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/menu_command_state.h"
#include "platform/framework/window.h"
#include "platform/images/image_picture.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_strings.h"
#include "platform/scrap/scrap.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/draw_state.h"

ORB_FW_DEFINE_CLASS(TMaterialDocDialView, TMyDialView)
ORB_FW_DEFINE_CLASS(TMaterialPictView, TView)
ORB_FW_DEFINE_CLASS(TMaterialSizeEditText, T3DEditText)
ORB_FW_DEFINE_CLASS(TMaterialDocDialogTEView, TMassage2SuperTEView)
ORB_FW_DEFINE_CLASS(TUpdateVSizeViewComm, TCommand)

namespace fs = std::filesystem;

namespace {

constexpr fw::IDType kSliders[4] = {fw::MakeID("Bri1"), fw::MakeID("Bri2"), fw::MakeID("Refl"),
                                    fw::MakeID("Tran")};
constexpr fw::IDType kNumbers[4] = {fw::MakeID("NT01"), fw::MakeID("NT02"), fw::MakeID("NT03"),
                                    fw::MakeID("NT04")};
constexpr fw::IDType kSizeH = fw::MakeID("SizH");
constexpr fw::IDType kSizeV = fw::MakeID("SizV");
constexpr fw::IDType kImport = fw::MakeID("Impo");
constexpr fw::IDType kPictureView = fw::MakeID("VW02");
constexpr fw::IDType kDialogView = fw::MakeID("VW04");
constexpr fw::IDType kNameField = fw::MakeID("EdTe");
constexpr fw::IDType kPlaceCluster = fw::MakeID("Plac");

MaterialImageChooser& Chooser() {
  static MaterialImageChooser chooser;
  return chooser;
}

MaterialEditorHook& EditorHook() {
  static MaterialEditorHook hook;
  return hook;
}

std::int16_t* RecordValue(MaterialRecord& r, int i) {
  switch (i) {
    case 0:
      return &r.brightness1;
    case 1:
      return &r.brightness2;
    case 2:
      return &r.reflection;
    default:
      return &r.transparency;
  }
}

std::string StripExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// A name a new material's file may take: not empty, no folder part, not
// starting with a dot, with or without its extension.
bool IsValidMaterialName(const std::string& typed) {
  const std::string base = StripExtension(typed);
  return !base.empty() && base.front() != '.' && IsSafeMaterialFileName(base) &&
         IsSafeMaterialFileName(base + ".OBM");
}

void ShowMessage(std::int16_t item, const std::string& p1 = {}, const std::string& p2 = {}) {
  tb::Str255 message;
  tb::GetIndString(message, kMessageListId, item);
  SetAlertParams(tb::Str255(p1.substr(0, 255)), tb::Str255(p2.substr(0, 255)), tb::Str255());
  AlertOk(message);
}

TMaterialDocDialView* DialViewOf(TMaterialDocument* document) {
  fw::TWindow* window = document ? document->EditorWindow() : nullptr;
  return window ? dynamic_cast<TMaterialDocDialView*>(window->FindSubviewById(kDialogView))
                : nullptr;
}

}  // namespace

TMaterialDocument* MaterialDocumentOf(const fw::TView* view) {
  fw::TWindow* window = view ? view->GetWindow() : nullptr;
  return window ? dynamic_cast<TMaterialDocument*>(window->GetDocument()) : nullptr;
}

void CheckMaterialSizeOf(TMaterialDocument* document) {
  if (TMaterialDocDialView* view = DialViewOf(document)) view->CheckMaterialSize();
}

// ---- The dialog view ------------------------------------------------------------------------

TMaterialDocDialView::TMaterialDocDialView() { TakeUnitSetting(); }

void TMaterialDocDialView::TakeUnitSetting() {
  const TMainDocument* drawing = CurrentMaterialDrawing();
  if (drawing && drawing->layout) {
    metric_ = drawing->layout->unitSystem >= 0 && drawing->layout->unitSystem <= 3;
  } else {
    metric_ = DefaultUnitsAreMetric();
  }
  unitFactor_ = metric_ ? 1.0 : kInchesPerMetre;
  unitLabel_ = metric_ ? "Mts" : "\"";
}

void TMaterialDocDialView::ChangeActivation(bool entering) {
  TMyDialView::ChangeActivation(entering);
  if (!Document()) return;
  if (entering) {
    ShowMaterialValues();
  } else {
    TakeMaterialValues();
  }
}

void TMaterialDocDialView::ShowHorizontalSize(float metres) {
  SetRealTextById(kSizeH, metres / unitFactor_, tb::Str255(metric_ ? " " + unitLabel_ : unitLabel_),
                  2);
}

void TMaterialDocDialView::ShowVerticalSize(float metres) {
  SetRealTextById(kSizeV, metres / unitFactor_, tb::Str255(metric_ ? " " + unitLabel_ : unitLabel_),
                  2);
}

void TMaterialDocDialView::ShowMaterialValues() {
  TMaterialDocument* doc = Document();
  if (!doc) return;
  MaterialRecord& r = doc->Record();
  for (int i = 0; i < 4; ++i) {
    const std::int16_t value = *RecordValue(r, i);
    if (auto* slider = ItemAs<fw::AGASliderMA>(kSliders[i]))
      slider->SetValue(static_cast<std::int32_t>(value / 2.56), true);
    shownPercentages_[i] = static_cast<std::int32_t>(std::lround(value / 2.56));
    SetNumberById(kNumbers[i], shownPercentages_[i]);
  }
  ShowHorizontalSize(r.horizontalSize);
  ShowVerticalSize(r.verticalSize);
  if (fw::TView* picture = FindSubviewById(kPictureView)) {
    picture->ForceRedraw();
  } else if (fw::TView* other = doc->PictureView()) {
    other->ForceRedraw();
  }
  SetMaterialWindowTitle();
}

void TMaterialDocDialView::TakeMaterialValues() {
  TMaterialDocument* doc = Document();
  if (!doc) return;
  std::int16_t values[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i)
    if (auto* slider = ItemAs<fw::AGASliderMA>(kSliders[i]))
      values[i] = static_cast<std::int16_t>(std::lround(slider->GetValue() * 2.56));
  const float size = static_cast<float>(GetRealTextById(kSizeH) * unitFactor_);
  doc->SetMaterialParameters(values[0], values[1], values[2], values[3], size);
}

void TMaterialDocDialView::TakeTypedPercentages() {
  bool typed = false;
  for (int i = 0; i < 4; ++i) {
    auto* slider = ItemAs<fw::AGASliderMA>(kSliders[i]);
    if (!slider || !FindSubviewById(kNumbers[i])) continue;
    const std::int32_t number = std::clamp<std::int32_t>(GetNumberById(kNumbers[i]), 0, 100);
    if (number == shownPercentages_[i]) continue;
    shownPercentages_[i] = number;
    slider->SetValue(number, true);
    typed = true;
  }
  if (typed) TakeMaterialValues();
}

void TMaterialDocDialView::CheckMaterialSize() {
  TMaterialDocument* doc = Document();
  if (!doc) return;
  const float size = static_cast<float>(GetRealTextById(kSizeH) * unitFactor_);
  if (size == doc->Record().horizontalSize) return;
  TakeMaterialValues();
  ShowVerticalSize(doc->Record().verticalSize);
}

void TMaterialDocDialView::SetMaterialWindowTitle() {
  TMaterialDocument* doc = Document();
  if (!doc) return;
  std::string name = doc->MaterialFileName();
  if (name.empty()) name = doc->MakeUntitledName();
  name = StripExtension(name.substr(0, 63));
  if (fw::TWindow* window = GetWindow()) window->SetTitle(name);
  doc->SetTitle(name);
}

void TMaterialDocDialView::ImportTexture() {
  TMaterialDocument* doc = Document();
  if (!doc) return;
  tb::PicHandle picture;
  std::string fileName;
  if (!Chooser()) {
    // The program's picture import: its open dialog, picture files read
    // directly, other images through the graphics filters (which report
    // their own failures).
    tb::Str63 name;
    ImportImageAsPicture(&picture, &name);
    if (!picture) return;
    fileName = name.Str();
  } else {
    fs::path file;
    if (!Chooser()(&file) || file.empty()) return;
    try {
      picture = ReadTextureFile(file);
    } catch (const tb::FailureError& e) {
      ShowMessage(kUnreadablePictureMessage, file.filename().string(), e.detail());
      return;
    }
    fileName = file.filename().string();
  }
  if (!doc->BuildMaterialPictures(picture)) {
    tb::KillPicture(picture);
    ShowMessage(kTinyTextureMessage);
    return;
  }
  ShowMaterialValues();
  // The size field is taken again, so the vertical size follows the new
  // texture's aspect ratio.
  doc->Record().horizontalSize = 0;
  CheckMaterialSize();
  doc->AnnounceChange(0);
  if (fw::TView* picture = FindSubviewById(kPictureView)) picture->ForceRedraw();
  if (doc->PictureView()) doc->PictureView()->ForceRedraw();
  if (!doc->FileOnDisk()) {
    doc->SetPendingFileName(WithMaterialExtension(fileName));
    SetMaterialWindowTitle();
  }
}

void TMaterialDocDialView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                          const tb::EventRecord* event) {
  if (eventNumber >= 24 && eventNumber <= 27) {
    TMyDialView::RespondToEvent(eventNumber, source, event);
    return;
  }
  TMaterialDocument* doc = Document();
  auto* view = dynamic_cast<fw::TView*>(source);
  const fw::IDType id = view ? view->GetIdentifier() : fw::kNoIdentifier;
  if (eventNumber == kTextEditedEvent) {
    if (doc) ShowHorizontalSize(static_cast<float>(GetRealTextById(kSizeH) * unitFactor_));
  }
  // A percentage typed into a number field counts when the field is left,
  // and at OK also when it was not left first.
  if (doc && (eventNumber == kTextEditedEvent || id == fw::kOkItem ||
              std::find(std::begin(kNumbers), std::end(kNumbers), id) != std::end(kNumbers)))
    TakeTypedPercentages();
  if (id == fw::kOkItem && doc && doc->UnsavedChanges() && !doc->FileOnDisk()) {
    std::string name = GetWindow() ? GetWindow()->GetTitle() : std::string();
    const std::int16_t place = AskMaterialNameAndPlace(CurrentMaterialDrawing(), name);
    if (place == 0) return;  // the editor stays open
    doc->SetSavePlace(place);
    if (GetWindow()) GetWindow()->SetTitle(StripExtension(name));
    doc->SetPendingFileName(WithMaterialExtension(name));
  }
  TMyDialView::RespondToEvent(eventNumber, source, event);
  if (!doc) return;
  if (id == kImport && eventNumber == fw::mButtonHit) {
    ImportTexture();
    return;
  }
  for (fw::IDType slider : kSliders)
    if (id == slider) TakeMaterialValues();
}

// ---- The picture view ------------------------------------------------------------------------

tb::Rect TMaterialPictView::TextureRect(const tb::Rect& frame, const tb::Rect& inside) {
  const double w = frame.right - frame.left, h = frame.bottom - frame.top;
  const double roomW = inside.right - inside.left, roomH = inside.bottom - inside.top;
  if (w <= 0 || h <= 0 || roomW <= 0 || roomH <= 0) return tb::Rect{};
  const double scale = std::min({1.0, roomW / w, roomH / h});
  const auto sw = static_cast<std::int32_t>(std::lround(w * scale));
  const auto sh = static_cast<std::int32_t>(std::lround(h * scale));
  const std::int32_t left = inside.left + (static_cast<std::int32_t>(roomW) - sw) / 2;
  const std::int32_t top = inside.top + (static_cast<std::int32_t>(roomH) - sh) / 2;
  return tb::Rect{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                  static_cast<std::int16_t>(top + sh), static_cast<std::int16_t>(left + sw)};
}

void TMaterialPictView::DrawTargetFrame(bool shown) {
  SaveDrawState guard;
  const tb::Rect extent = ViewToQDRect(GetExtent());
  tb::PenSize(3, 3);
  tb::PenMode(shown ? tb::patCopy : tb::patBic);
  tb::FrameRect(&extent);
  tb::PenNormal();
}

void TMaterialPictView::Draw(const fw::VRect& area) {
  fw::TView::Draw(area);
  SaveDrawState guard;
  const tb::Rect extent = ViewToQDRect(GetExtent());
  tb::EraseRect(&extent);
  fw::TWindow* window = GetWindow();
  if (window && window->GetTargetView() == this) DrawTargetFrame(true);
  TMaterialDocument* doc = MaterialDocumentOf(this);
  tb::PicHandle texture = doc ? doc->Texture() : tb::kNoHandle;
  if (!texture) return;
  tb::Rect inside = extent;
  tb::InsetRect(&inside, 3, 3);
  const tb::Rect r = TextureRect(tb::GetPictureFrame(texture), inside);
  tb::ForeColor(tb::blackColor);
  tb::ClipRect(&inside);
  tb::DrawPicture(texture, &r);
}

void TMaterialPictView::BecameTarget() {
  fw::TView::BecameTarget();
  if (Focus()) DrawTargetFrame(true);
}

void TMaterialPictView::ResignedTarget() {
  fw::TView::ResignedTarget();
  if (Focus()) DrawTargetFrame(false);
}

void TMaterialPictView::PrepareMenus() {
  fw::TView::PrepareMenus();
  TMaterialDocument* doc = MaterialDocumentOf(this);
  fw::Enable(fw::cPaste, tb::GetScrap(tb::kNoHandle, tb::kScrapPicture, nullptr) > 0);
  if (doc && doc->HasTexture()) fw::Enable(fw::cCopy, true);
}

// ---- The size field -----------------------------------------------------------------------------

fw::TDialogTEView* TMaterialSizeEditText::MakeFloatingTextView() {
  auto* view = new TMaterialDocDialogTEView();
  view->IDialogTEView(this);
  return view;
}

void TMaterialDocDialogTEView::TypingPaused(std::int32_t) {
  fw::TEditText* field = GetOwner();
  CheckMaterialSizeOf(MaterialDocumentOf(field ? static_cast<fw::TView*>(field) : this));
}

void TMaterialDocDialogTEView::OnDeactivated() {
  fw::TEditText* field = GetOwner();
  if (!field) return;
  // The text goes back to the field first, so the view hears the new text.
  field->SetText(GetText(), false);
  for (fw::TView* v = field->GetSuperView(); v; v = v->GetSuperView()) {
    if (auto* dial = dynamic_cast<TMaterialDocDialView*>(v)) {
      dial->RespondToEvent(kTextEditedEvent, field, nullptr);
      return;
    }
  }
}

void TUpdateVSizeViewComm::PerformAction() {
  if (document_) CheckMaterialSizeOf(document_);
}

// ---- Running the editor ------------------------------------------------------------------------

MaterialImageChooser SetMaterialImageChooser(MaterialImageChooser chooser) {
  MaterialImageChooser old = std::move(Chooser());
  Chooser() = std::move(chooser);
  return old;
}

void SetMaterialEditorHook(MaterialEditorHook hook) { EditorHook() = std::move(hook); }

tb::PicHandle ReadTextureFile(const fs::path& file) {
  if (tb::FileTypeForName(file.filename().string()) == tb::FourCC("PICT")) {
    tb::PicHandle picture;
    const std::int16_t err = tb::ReadPictureFile(file.string(), &picture);
    if (err != 0) tb::FileFailure(err, file.string(), tb::FileAction::kOpen);
    return picture;
  }
  return img::ReadImageFileAsPicture(file.string());
}

bool RunMaterialEditor(TMaterialDocument& document) {
  fw::TWindow* window = fw::MakeDialogWindow(kMaterialEditorView);
  if (!window) tb::Failure(tb::kMemFullErr, 0, "no material editor window");
  document.AddWindow(window);
  window->SetDocument(&document);
  struct Release {
    TMaterialDocument& document;
    fw::TWindow* window;
    ~Release() {
      document.SetEditor(nullptr, nullptr);
      document.RemoveWindow(window);
      window->CloseAndRelease();
    }
  } release{document, window};
  fw::TView* picture = window->FindSubviewById(kPictureView);
  if (!picture) tb::Failure(tb::kMemFullErr, 0, "the material editor has no picture view");
  document.SetEditor(window, picture);
  if (auto* dial = dynamic_cast<TMaterialDocDialView*>(window->FindSubviewById(kDialogView)))
    dial->ShowMaterialValues();
  if (EditorHook()) EditorHook()(window);
  const bool ok = RunModalDialogView(window) == fw::kOkItem;
  if (ok) {
    if (auto* dial = dynamic_cast<TMaterialDocDialView*>(window->FindSubviewById(kDialogView)))
      dial->TakeMaterialValues();
  }
  return ok;
}

// ---- Name and place ---------------------------------------------------------------------------

std::int16_t AskMaterialNameAndPlace(TMainDocument* drawing, std::string& name) {
  const fs::path drawingFile = DrawingFileOnDisk(drawing);
  const fs::path besidePath = DrawingMaterialsFolderPath(drawingFile);
  const fs::path beside = DrawingMaterialsFolder(drawingFile);
  fw::TWindow* window = fw::MakeDialogWindow(kMaterialNameDialog);
  fw::DialogScope scope{window, fw::GetApplication() ? fw::GetApplication()->GetTarget() : nullptr};
  auto* dial = dynamic_cast<TMyDialView*>(window->FindSubviewById(fw::MakeID("dlog")));
  auto* field = dynamic_cast<fw::TEditText*>(window->FindSubviewById(kNameField));
  if (field) field->SetText(name.substr(0, 63), false);
  if (dial) {
    dial->SelectRadioIndexById(kPlaceCluster, beside.empty() ? 2 : 1);
    // Choice 1 needs a drawing on disk whose folder is not the program's.
    dial->SetDimmedById(fw::MakeID("Pla1"), besidePath.empty());
  }
  if (auto* ok = dynamic_cast<fw::TControl*>(window->FindSubviewById(fw::kOkItem)))
    ok->DimState(name.empty(), false);
  while (true) {
    if (RunModalDialogView(window) != fw::kOkItem) return 0;
    const std::string typed = field ? field->GetText() : name;
    if (IsValidMaterialName(typed)) {
      const std::int16_t choice = dial ? dial->GetRadioIndexById(kPlaceCluster) : 2;
      if (choice == 1 && !besidePath.empty()) {
        if (MakeDrawingMaterialsFolder(drawingFile).empty()) tb::Failure(tb::kDirNFErr);
        name = typed;
        return kMaterialBesideDrawing;
      }
      name = typed;
      return kMaterialProgramFolder;
    }
    // A name that would leave the folder or is no file name: the dialog
    // stays open for another.
    ShowMessage(kUnsafeMaterialNameMessage, typed);
    if (fw::TDialogBehavior* behavior = fw::FindDialogBehavior(window)) behavior->ResetDismissal();
  }
}

MaterialTargetSpec MakeMaterialTargetSpec(bool besideDrawing, TMainDocument* drawing, bool ask,
                                          const std::string& name) {
  MaterialTargetSpec out;
  const std::string base = StripExtension(name);
  if (!IsValidMaterialName(name)) {
    out.result = tb::kBdNamErr;
    return out;
  }
  fs::path folder;
  if (besideDrawing) folder = DrawingMaterialsFolder(DrawingFileOnDisk(drawing));
  if (folder.empty()) folder = MaterialsFolder();
  if (folder.empty()) {
    out.result = tb::kDirNFErr;
    return out;
  }
  std::error_code ec;
  out.path = folder / base;
  if (fs::is_regular_file(out.path, ec)) {
    out.result = 0;
  } else {
    out.path = folder / (base + ".OBM");
    out.result = fs::exists(out.path, ec) ? (fs::is_regular_file(out.path, ec) ? 0 : tb::kBdNamErr)
                                          : tb::kFnfErr;
  }
  if (out.result == 0 && ask) {
    tb::Str255 message, replace, cancel;
    tb::GetIndString(message, kMessageListId, kReplaceMaterialMessage);
    tb::GetIndString(replace, kMessageListId, kReplaceMaterialReplace);
    tb::GetIndString(cancel, kMessageListId, kReplaceMaterialCancel);
    SetAlertParams(tb::Str255(base), tb::Str255(), tb::Str255());
    if (ShowMessageAlert(replace, cancel, tb::Str255(), message, 1, 2) == 2) out.result = -1;
  }
  return out;
}
