#include "platform/framework/clipboard_manager.h"

#include <utility>

#include "platform/failures/failures.h"
#include "platform/scrap/scrap.h"

namespace fw {

ORB_FW_DEFINE_CLASS(TClipboardView, TView)

ClipViewRef AdoptClipboardView(TClipboardView* view) {
  if (!view) return {};
  return ClipViewRef(view, [](TClipboardView* v) { v->Free(); });
}

ClipViewRef TClipboardManager::ClaimClipboard(ClipViewRef view) {
  ClipViewRef old = std::exchange(current_, std::move(view));
  exported_ = false;
  claimedCount_ = tb::InfoScrap()->scrapCount;
  // The scrap as it is now is no news to the next import.
  knownCount_ = claimedCount_;
  countKnown_ = true;
  if (claimHook_) claimHook_();
  return old;
}

bool TClipboardManager::ClaimPicture(tb::PicHandle picture) {
  if (!picture || !pictureMaker_) return false;
  ClipViewRef view = AdoptClipboardView(pictureMaker_(picture));
  if (!view) return false;
  ClaimClipboard(std::move(view));
  return true;
}

tb::PicHandle TClipboardManager::PictureOfContents() {
  return current_ ? current_->MakePictureOfContents() : tb::kNoHandle;
}

void TClipboardManager::ExportClipboard() {
  // Nothing of ours to give: the system clipboard keeps what it holds. A
  // scrap written since the view was claimed (text cut in a dialog) is newer
  // than the view and stays.
  if (exported_ || !current_ || tb::InfoScrap()->scrapCount != claimedCount_) return;
  tb::ZeroScrap();
  if (current_) current_->PutOnScrap();
  exported_ = true;
  const std::int32_t err = tb::UnloadScrap();
  knownCount_ = tb::InfoScrap()->scrapCount;
  countKnown_ = true;
  if (err != 0) tb::Failure(static_cast<tb::OSErr>(err));
}

bool TClipboardManager::ImportClipboard() {
  const std::int32_t err = tb::LoadScrap();
  const std::int16_t count = tb::InfoScrap()->scrapCount;
  if (countKnown_ && count == knownCount_) return false;
  countKnown_ = true;
  knownCount_ = count;
  if (err != 0) return false;
  // The scrap now holds newer data than the view: the view made from it is
  // the clipboard (none when the scrap holds nothing a view takes), and
  // exporting it again would only put back the same.
  current_ = AdoptClipboardView(creator_ ? creator_() : nullptr);
  exported_ = true;
  return current_ != nullptr;
}

void TClipboardManager::PutDeskScrapData(tb::ResType type, const void* data, std::int32_t length) {
  const std::int32_t err = tb::PutScrap(length, type, data);
  if (err != 0) tb::Failure(static_cast<tb::OSErr>(err));
}

std::int32_t TClipboardManager::GetDeskScrapData(tb::Handle into, tb::ResType type) const {
  return tb::GetScrap(into, type, nullptr);
}

bool TClipboardManager::DeskScrapHas(tb::ResType type) const {
  return tb::GetScrap(tb::kNoHandle, type, nullptr) >= 0;
}

void TClipboardManager::Reset() {
  current_.reset();
  creator_ = nullptr;
  pictureMaker_ = nullptr;
  claimHook_ = nullptr;
  exported_ = false;
  countKnown_ = false;
  knownCount_ = 0;
  claimedCount_ = 0;
}

TClipboardManager& ClipboardManager() {
  static TClipboardManager manager;
  return manager;
}

}  // namespace fw
