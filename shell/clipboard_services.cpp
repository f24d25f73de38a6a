#include "shell/clipboard_services.h"

#include "core/layout.h"
#include "document/clipboard_document.h"
#include "document/element_kind.h"
#include "document/main_document.h"
#include "exchange/pict_document.h"
#include "platform/framework/clipboard_manager.h"
#include "platform/framework/failure_handling.h"
#include "platform/host/host.h"
#include "platform/quickdraw/picture_recording.h"
#include "render3d/display/display_copy.h"
#include "tools2d/picture_element.h"

namespace {

constexpr std::int16_t kPictureToolCommand = 940;

TPictureTool* PictureToolOf(TToolHandler& tools) {
  return dynamic_cast<TPictureTool*>(tools.FindToolById(kPictureToolCommand));
}

TPictureTool* PictureToolOfElement(tb::Handle element) {
  return dynamic_cast<TPictureTool*>(ToolOfElement(element));
}

tb::Handle NewPicture(TToolHandler& tools, tb::PicHandle picture) {
  TPictureTool* tool = PictureToolOf(tools);
  return tool ? NewPictureElement(*tool, picture, true) : tb::kNoHandle;
}

tb::PicHandle ElementPicture(tb::Handle element) {
  TPictureTool* tool = PictureToolOfElement(element);
  return tool ? GetPictureElementPicture(*tool, element) : tb::kNoHandle;
}

void ReplacePicture(tb::Handle element, tb::PicHandle picture) {
  if (!PictureToolOfElement(element)) {
    tb::KillPicture(picture);
    return;
  }
  auto* record = reinterpret_cast<PictureElement*>(tb::Deref(element));
  const tb::Handle old(record->picture);
  record->picture = picture.id;
  if (old) tb::KillPicture(old);
}

void FrameAtBaseZoom(tb::Handle element) {
  TPictureTool* tool = PictureToolOfElement(element);
  if (!tool) return;
  TLayOut* layout = tool->layout;
  // The picture is framed at the drawing's base zoom (one world unit at its
  // drawing scale), whatever the window shows now.
  const double saved = layout ? layout->viewScale : 1.0;
  if (layout) layout->LayOutSetZoomScale(layout->drawingScale, false);
  try {
    SetPictureElementFrame(*tool, element, true);
  } catch (...) {
    if (layout) layout->LayOutSetZoomScale(saved, false);
    throw;
  }
  if (layout) layout->LayOutSetZoomScale(saved, false);
}

tb::Handle Copy3DDisplay(TMainDocument& document) {
  if (!document.show3D) return tb::kNoHandle;
  std::uint32_t type = 0;
  return CopyShow3DContents(*document.show3D, type);
}

bool Show3DShown(TMainDocument& document) {
  return document.show3D && document.displayState.documentMode == 3;
}

}  // namespace

void InstallClipboard() {
  ClipboardServices services;
  services.newPictureElement = NewPicture;
  services.elementPicture = ElementPicture;
  services.replaceElementPicture = ReplacePicture;
  services.framePictureAtOrigin = FrameAtBaseZoom;
  services.reRecordPicture = ImportPictureForClipboard;
  services.copy3DDisplay = Copy3DDisplay;
  services.show3DShown = Show3DShown;
  // Stand-in until the linked member kind keeps its link state: no member
  // answers one (linkState stays none), so pasting never finds a taken name.
  SetClipboardServices(services);
  MakeClipboardDocument();
  fw::ClipboardManager().SetViewCreator(
      []() -> fw::TClipboardView* { return CreateClipboardViewFromScrap(); });
  // On a desktop the copy is on the system clipboard from the copy on, as
  // other programs there expect; leaving the program exports it again only
  // when it changed since.
  fw::ClipboardManager().SetClaimHook([] {
    if (host::HasCurrent() && host::Current().Name() == "sdl") ExportClipboardNow();
  });
  // What another program left on the system clipboard is there to paste.
  ImportClipboardNow();
}

void ReleaseClipboard() {
  fw::ClipboardManager().Reset();
  if (gClipboardDocument) gClipboardDocument->Free();
  SetClipboardServices({});
}

void ExportClipboardNow() {
  fw::RunGuarded([] { fw::ClipboardManager().ExportClipboard(); });
}

void ImportClipboardNow() {
  fw::RunGuarded([] { fw::ClipboardManager().ImportClipboard(); });
}
