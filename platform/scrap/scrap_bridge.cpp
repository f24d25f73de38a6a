/*
 * Moves text between the desk scrap and the host clipboard and keeps the pointer that picks the
 * bridge in use. Export and Import share a remembered copy of the host text, so Import replaces
 * the scrap only when the clipboard text differs from it. Both pass the text through the two
 * conversion functions at the end, which change its line ends and character set.
 */
#include "platform/scrap/scrap_bridge.h"

#include <string_view>

#include "platform/host/host.h"
#include "platform/memory/memory.h"
#include "platform/scrap/scrap.h"
#include "platform/scrap/scrap_text_script.h"
#include "platform/text/script_text.h"

namespace tb {
namespace {

class HostText final : public ScrapBridge {
 public:
  std::int32_t Export() override {
    if (!host::HasCurrent()) return kNoErr;
    host::Host& h = host::Current();
    OwnedHandle text(NewHandle(0));
    if (!text) return kMemFullErr;
    const std::int32_t len = GetScrap(text.get(), kScrapText, nullptr);
    if (len >= 0) {
      auto bytes = Bytes(text.get());
      h.SetClipboardText(
          ScrapTextToHost({reinterpret_cast<const char*>(bytes.data()), bytes.size()}));
    } else if (len != noTypeErr) {
      return len;
    }
    // What the host holds now is ours (or old), never news to import.
    lastSeen_ = h.ClipboardText();
    known_ = true;
    return kNoErr;
  }

  std::int32_t Import() override {
    if (!host::HasCurrent()) return kNoErr;
    std::string now = host::Current().ClipboardText();
    if (known_ && now == lastSeen_) return kNoErr;
    known_ = true;
    // Remembered before the checks below, so an oversized text is refused once; later Imports of
    // the same text answer kNoErr and leave the scrap alone.
    lastSeen_ = now;
    if (now.empty()) return kNoErr;
    if (now.size() > kMaxHostClipboardText) return kParamErr;
    const std::string text = HostTextToScrap(now);
    ZeroScrap();
    // Has to follow ZeroScrap, which sets the script back to Roman.
    SetScrapTextScript(KeyboardScript());
    return PutScrap(static_cast<std::int32_t>(text.size()), kScrapText, text.data());
  }

  void Reset() {
    known_ = false;
    lastSeen_.clear();
  }

 private:
  bool known_ = false;
  std::string lastSeen_;
};

HostText gHostText;
ScrapBridge* gBridge = nullptr;

}  // namespace

void SetScrapBridge(ScrapBridge* bridge) { gBridge = bridge; }
ScrapBridge& CurrentScrapBridge() { return gBridge ? *gBridge : gHostText; }
ScrapBridge& HostTextBridge() { return gHostText; }
void ResetHostTextBridge() { gHostText.Reset(); }

std::string ScrapTextToHost(std::string_view macRoman) {
  std::string lf;
  lf.reserve(macRoman.size());
  for (char c : macRoman) lf.push_back(c == '\r' ? '\n' : c);
  return ScriptToUtf8(lf, ScrapTextScript());
}

std::string HostTextToScrap(std::string_view utf8) {
  std::string cr;
  cr.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '\r') {
      cr.push_back('\r');
      // A CR LF pair is one line end: "a\r\nb" becomes "a\rb", where taking the LF on its own
      // would add a second CR.
      if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      cr.push_back('\r');
    } else {
      cr.push_back(c);
    }
  }
  return Utf8ToScript(cr, KeyboardScript());
}

}  // namespace tb
