#include "shell/clipboard_services.h"

#include <cstring>

#include "context/output_state.h"
#include "core/layout.h"
#include "document/clipboard_document.h"
#include "document/element_kind.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/update_area.h"
#include "exchange/pict_document.h"
#include "platform/framework/clipboard_manager.h"
#include "platform/framework/failure_handling.h"
#include "platform/host/host.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "render3d/display/display_copy.h"
#include "render3d/display/wireframe.h"
#include "render3d/show3d.h"
#include "shell/window_utilities.h"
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

// What the 3D display shows, recorded as a picture of its window's size
// (centred on the projection centre, as the display draws): the rendered
// picture in mode 3, the wireframe or hidden-line drawing otherwise.
tb::PicHandle Picture3DDisplay(TMainDocument& document) {
  TShow3D* display = document.show3D;
  if (!display) return tb::kNoHandle;
  if (display->renderMode == 3) {
    if (!display->renderedPicture) return tb::kNoHandle;
    const tb::Size n = tb::GetHandleSize(display->renderedPicture);
    tb::PicHandle copy = tb::NewHandle(n);
    if (!copy) tb::Failure(tb::kMemFullErr);
    std::memcpy(tb::Bytes(copy).data(), tb::Bytes(display->renderedPicture).data(),
                static_cast<std::size_t>(n));
    return copy;
  }
  tb::Rect rect = display->windowRect;
  if (display->view) {
    const fw::VRect r = display->view->GetExtent();
    const std::int16_t h = std::int16_t(r.bottom - r.top), w = std::int16_t(r.right - r.left);
    rect = tb::Rect{std::int16_t(-h / 2), std::int16_t(-w / 2), std::int16_t(h / 2),
                    std::int16_t(w / 2)};
  }
  if (rect.bottom <= rect.top || rect.right <= rect.left) return tb::kNoHandle;
  // Drawn as for output: dark lines on white, as the picture of a drawing
  // is. The screen's colours (light lines on the dark background the
  // preferences may give) would leave other programs a picture of one
  // colour once the lines are recorded in their pen's own colour.
  OutputStateScope output(OutputModeFlag, true);
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &rect, tb::kNoHandle, nullptr, 0) != 0 || !world)
    tb::Failure(tb::kMemFullErr);
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::SetGWorld(world, nullptr);
  tb::PicHandle picture;
  try {
    tb::ClipRect(&rect);
    picture = tb::OpenPicture(&rect);
    if (picture) {
      tb::ClipRect(&rect);
      RenderShow3D(*display, rect);
      tb::ClosePicture();
    }
  } catch (...) {
    if (picture) {
      tb::ClosePicture();
      tb::KillPicture(picture);
    }
    tb::SetGWorld(savedPort, savedDevice);
    tb::DisposeGWorld(world);
    throw;
  }
  tb::SetGWorld(savedPort, savedDevice);
  tb::DisposeGWorld(world);
  return picture;
}

// What the clipboard bridge draws for the picture it offers: the current
// clipboard view's contents, through the layout of the drawing they came
// from (the clipboard document's when none).
class ClipboardViewSource final : public ClipboardDrawingSource {
 public:
  tb::Rect StoredPictureRect() const override {
    TMyClipBoardView* view = View();
    if (!view || !view->picture) return tb::Rect{0, 0, 0, 0};
    return tb::GetPictureFrame(view->picture);
  }
  bool HoldsElementLists() const override {
    // A copy of the 3D display is shown by its picture, as the display
    // showed it; other contents are drawn anew.
    TMyClipBoardView* view = View();
    return view && !view->rendered && (view->content2D || view->content3D) && Layout();
  }
  void AddListBoundsToRunningBounds() override {
    TMyClipBoardView* view = View();
    if (!view) return;
    for (tb::Handle h : {view->content2D, view->content3D}) {
      if (const ElementRecord* e = h ? ElementHeader(h) : nullptr)
        AddToRunningBounds(RealRect{e->minV, e->minH, e->maxV, e->maxH});
    }
  }
  double PixelsToWorld(double pixels) const override {
    const TLayOut* layout = Layout();
    return layout ? pixels * layout->pixelLengthFirst : 0;
  }
  void SetWorldClip(const RealRect& clip) override {
    clip_ = clip;
    hasClip_ = true;
  }
  tb::Rect WorldToScreenRect(const RealRect& rect) const override {
    TLayOut* layout = Layout();
    return layout ? layout->LayOutWorldToScreenRect(rect) : tb::Rect{0, 0, 0, 0};
  }
  bool ViewExists() const override { return View() != nullptr; }
  void Draw2DList() override {
    TMyClipBoardView* view = View();
    if (!view) return;
    if (!HoldsElementLists()) {
      // The kept picture in its own frame.
      if (tb::PicHandle picture = view->MakePictureOfContents()) {
        const tb::Rect frame = tb::GetPictureFrame(picture);
        tb::DrawPicture(picture, &frame);
      }
      return;
    }
    Draw(view->content2D);
  }
  void Draw3DList() override {
    TMyClipBoardView* view = View();
    if (view && HoldsElementLists()) Draw(view->content3D);
  }

 private:
  static TMyClipBoardView* View() {
    return dynamic_cast<TMyClipBoardView*>(fw::ClipboardManager().GetClipView().get());
  }
  static TMainDocument* Drawing() {
    TMyClipBoardView* view = View();
    TMainDocument* d = view && view->document ? view->document : gClipboardDocument;
    return d && d->layout ? d : nullptr;
  }
  // The tools the contents are bound to: once copied, they belong to the
  // clipboard document, not to the drawing they came from.
  static TTool* ContentTool() {
    TMyClipBoardView* view = View();
    if (!view) return nullptr;
    for (tb::Handle h : {view->content2D, view->content3D})
      if (TTool* tool = h ? ToolOfElement(h) : nullptr) return tool;
    return nullptr;
  }
  // The layout the contents draw through, so that the rectangle and the
  // drawing agree: their tools' layout, else the drawing's.
  static TLayOut* Layout() {
    if (TTool* tool = ContentTool(); tool && tool->layout) return tool->layout;
    TMainDocument* d = Drawing();
    return d ? d->layout : nullptr;
  }
  // Draws the element with the clip the rectangle asked for set on its
  // tools' element store, and the store's own clip back after.
  void Draw(tb::Handle element) {
    TTool* tool = element ? ToolOfElement(element) : nullptr;
    if (!tool) return;
    TLayerHandler* space = tool->layerHandler;
    RealRect previous{};
    if (space && hasClip_) space->SetWorldClip(previous, clip_, 0);
    struct Restore {
      TLayerHandler* space;
      RealRect clip, previous;
      bool on;
      ~Restore() {
        if (space && on) space->SetWorldClip(clip, previous, 0);
      }
    } restore{space, clip_, previous, hasClip_};
    tool->DrawElement(element);
  }

  RealRect clip_{};
  bool hasClip_ = false;
};

ClipboardViewSource gViewSource;

}  // namespace

void InstallClipboard() {
  SetClipboardDrawingSource(&gViewSource);
  ClipboardServices services;
  services.newPictureElement = NewPicture;
  services.elementPicture = ElementPicture;
  services.replaceElementPicture = ReplacePicture;
  services.framePictureAtOrigin = FrameAtBaseZoom;
  services.reRecordPicture = ImportPictureForClipboard;
  services.copy3DDisplay = Copy3DDisplay;
  services.show3DShown = Show3DShown;
  services.picture3DDisplay = Picture3DDisplay;
  // No element kind of the program keeps a link state, so none is
  // installed: every pasted member answers none, and a paste never finds a
  // taken link name (alert 162/74 is not shown).
  SetClipboardServices(services);
  MakeClipboardDocument();
  fw::ClipboardManager().SetViewCreator(
      []() -> fw::TClipboardView* { return CreateClipboardViewFromScrap(); });
  // A picture copied outside a drawing (a material's texture) becomes a
  // clipboard view of its own.
  fw::ClipboardManager().SetPictureViewMaker([](tb::PicHandle picture) -> fw::TClipboardView* {
    auto* view = new TMyClipBoardView();
    if (!AttachClipboardView(*view, picture)) {
      view->Free();
      return nullptr;
    }
    return view;
  });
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
  SetClipboardDrawingSource(nullptr);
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
