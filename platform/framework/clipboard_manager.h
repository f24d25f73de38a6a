// The framework's clipboard manager: it keeps the current clipboard view,
// the view that holds what the user cut or copied last, and keeps the desk
// scrap (and through it the system clipboard) in step with it.
//
// Views are shared: a cut or copy command claims the clipboard with its new
// view and keeps the previous one so that undo can put it back; a paste
// command keeps the view it pasted from so that redo pastes the same
// content. A view lives as long as the manager or any command holds it.
//
// Export runs when the program is left for another one and when it quits:
// the scrap is emptied, the current view puts its representations on it
// (PutOnScrap) and the scrap is unloaded to the system clipboard. Import runs
// when the program is activated again: the scrap is loaded from the system
// clipboard and, when its count changed (another program put something
// there), the application's view creator makes a new clipboard view from it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/framework/view.h"
#include "platform/memory/memory.h"
#include "platform/resources/res_types.h"

namespace fw {

// A view that can be the clipboard's.
class TClipboardView : public TView {
  ORB_FW_DECLARE_CLASS(TClipboardView)
 public:
  TClipboardView() = default;
  // Whether the view can hold data of the scrap type.
  virtual bool CanAcceptScrapType(tb::ResType type) const {
    (void)type;
    return false;
  }
  // Puts the view's representations on the (already emptied) desk scrap.
  virtual void PutOnScrap() {}
  // A picture of the view's contents, kept by the view; none when it holds
  // nothing that draws.
  virtual tb::PicHandle MakePictureOfContents() { return tb::kNoHandle; }
};

using ClipViewRef = std::shared_ptr<TClipboardView>;

// Takes a newly made view into shared ownership (freed through Free when the
// last holder lets go). Null gives an empty reference.
ClipViewRef AdoptClipboardView(TClipboardView* view);

class TClipboardManager {
 public:
  // The current clipboard view (may be empty).
  const ClipViewRef& GetClipView() const { return current_; }
  // Makes the view current and answers the one it replaces. The desk scrap
  // no longer matches the program's clipboard until the next export.
  ClipViewRef ClaimClipboard(ClipViewRef view);

  // Makes a clipboard view holding a copy of a picture; installed by the
  // application. ClaimPicture makes one and claims the clipboard with it
  // (false when no view could be made: the clipboard stays as it was).
  using PictureViewMaker = std::function<TClipboardView*(tb::PicHandle)>;
  void SetPictureViewMaker(PictureViewMaker maker) { pictureMaker_ = std::move(maker); }
  bool ClaimPicture(tb::PicHandle picture);
  // The picture of the current view's contents (kept by the view); none
  // without a view or when it has none.
  tb::PicHandle PictureOfContents();

  // Runs after every claim: a desktop where the clipboard is owned from the
  // copy on (X11) exports at once, not only when the program is left.
  void SetClaimHook(std::function<void()> hook) { claimHook_ = std::move(hook); }

  // Makes the view from the desk scrap; installed by the application.
  using ViewCreator = std::function<TClipboardView*()>;
  void SetViewCreator(ViewCreator creator) { creator_ = std::move(creator); }

  // Empties the scrap, lets the current view put its data on it and hands
  // the scrap to the system clipboard. Nothing without a view, when the
  // scrap already holds the view's data, or when it was written since the
  // view was claimed. A failure of the view is passed on.
  void ExportClipboard();
  // Loads the scrap from the system clipboard; when it changed since the
  // last export or import, the view creator makes the new current view (or
  // none, for data no view takes; the old one is let go). True when a new
  // view was made.
  bool ImportClipboard();

  // Data of the scrap type on the desk scrap (appended to what is there);
  // a failure of the scrap is raised with its code.
  void PutDeskScrapData(tb::ResType type, const void* data, std::int32_t length);
  // The length of the scrap's data of the type, copied into `into` when it
  // is not null; a missing type answers -102 (no failure is raised).
  std::int32_t GetDeskScrapData(tb::Handle into, tb::ResType type) const;
  bool DeskScrapHas(tb::ResType type) const;

  // Forgets the view and the creator (tests; shut-down).
  void Reset();

 private:
  ClipViewRef current_;
  ViewCreator creator_;
  PictureViewMaker pictureMaker_;
  std::function<void()> claimHook_;
  bool exported_ = false;
  std::int16_t knownCount_ = 0;
  bool countKnown_ = false;
  std::int16_t claimedCount_ = 0;  // the scrap count when the view was claimed
};

TClipboardManager& ClipboardManager();

}  // namespace fw
