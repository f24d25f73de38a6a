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
  return old;
}

void TClipboardManager::ExportClipboard() {
  if (exported_) return;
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
  if (!creator_) return false;
  // The scrap now holds another program's data: the view made from it is
  // the clipboard, and exporting it again would only put back the same.
  ClipViewRef made = AdoptClipboardView(creator_());
  if (!made) return false;
  current_ = std::move(made);
  exported_ = true;
  return true;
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
  exported_ = false;
  countKnown_ = false;
  knownCount_ = 0;
}

TClipboardManager& ClipboardManager() {
  static TClipboardManager manager;
  return manager;
}

}  // namespace fw
