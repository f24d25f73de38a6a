#include "platform/scrap/clipboard.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/scrap/scrap_bridge.h"
#include "platform/text/mac_roman.h"
#include "platform/text/windows_text.h"

namespace w32 {
namespace {

struct ClipboardState {
  std::map<UINT, HGLOBAL> formats;
  std::vector<std::string> registered;  // index = format - kFirstRegisteredFormat
  bool open = false;
  bool changedWhileOpen = false;
  HWND opener = nullptr;
  HWND owner = nullptr;
  HWND viewer = nullptr;
  DWORD sequence = 0;
  ClipboardMessageSink sink = nullptr;
  bool hostKnown = false;
  std::string hostSeen;  // the host text last written or taken in
};

ClipboardState& State() {
  static ClipboardState s;
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void DropFormats() {
  for (auto& [format, block] : State().formats) GlobalFree(block);
  State().formats.clear();
}

void Notify(HWND to, UINT message, WPARAM w, LPARAM l) {
  if (to != nullptr && State().sink != nullptr) State().sink(to, message, w, l);
}

// Text that another program put on the host clipboard replaces the contents.
void TakeHostText() {
  ClipboardState& s = State();
  if (!host::HasCurrent()) return;
  std::string now = host::Current().ClipboardText();
  if (s.hostKnown && now == s.hostSeen) return;
  s.hostKnown = true;
  s.hostSeen = now;
  if (now.empty() || now.size() > tb::kMaxHostClipboardText) return;
  const std::string text = HostTextToClipboard(now);
  HGLOBAL block = GlobalAlloc(GHND, text.size() + 1);
  if (block == nullptr) return;
  std::memcpy(GlobalLock(block), text.data(), text.size());
  GlobalUnlock(block);
  DropFormats();
  s.formats[CF_TEXT] = block;
  s.owner = nullptr;
  ++s.sequence;
  Notify(s.viewer, WM_DRAWCLIPBOARD, 0, 0);
}

void PutHostText() {
  ClipboardState& s = State();
  if (!host::HasCurrent()) return;
  auto it = s.formats.find(CF_TEXT);
  if (it != s.formats.end()) {
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(it->second));
    host::Current().SetClipboardText(ClipboardTextToHost(bytes, GlobalSize(it->second)));
    GlobalUnlock(it->second);
  }
  s.hostKnown = true;
  s.hostSeen = host::Current().ClipboardText();
}

HGLOBAL Lookup(UINT format) {
  auto& f = State().formats;
  auto it = f.find(format);
  if (it == f.end() && (format == CF_OEMTEXT || format == CF_DSPTEXT)) it = f.find(CF_TEXT);
  return it == f.end() ? nullptr : it->second;
}

}  // namespace

UINT RegisterClipboardFormatA(LPCSTR name) {
  if (name == nullptr) return 0;
  const std::size_t len = strnlen(name, 256);
  if (len == 0 || len > 255) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& reg = State().registered;
  const std::string key = Lower({name, len});
  for (std::size_t i = 0; i < reg.size(); ++i)
    if (Lower(reg[i]) == key) return kFirstRegisteredFormat + static_cast<UINT>(i);
  if (reg.size() >= 0x3FFF) return 0;
  reg.emplace_back(name, len);
  return kFirstRegisteredFormat + static_cast<UINT>(reg.size() - 1);
}

int GetClipboardFormatNameA(UINT format, LPSTR buffer, int maxCount) {
  auto& reg = State().registered;
  if (format < kFirstRegisteredFormat || format - kFirstRegisteredFormat >= reg.size() ||
      buffer == nullptr || maxCount <= 0)
    return 0;
  const std::string& name = reg[format - kFirstRegisteredFormat];
  const std::size_t n = std::min(name.size(), static_cast<std::size_t>(maxCount - 1));
  std::memcpy(buffer, name.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

BOOL OpenClipboard(HWND owner) {
  ClipboardState& s = State();
  if (s.open) return FALSE;
  TakeHostText();
  s.open = true;
  s.changedWhileOpen = false;
  s.opener = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  ClipboardState& s = State();
  if (!s.open) return FALSE;
  s.open = false;
  if (s.changedWhileOpen) {
    s.changedWhileOpen = false;
    PutHostText();
    Notify(s.viewer, WM_DRAWCLIPBOARD, 0, 0);
  }
  return TRUE;
}

BOOL EmptyClipboard() {
  ClipboardState& s = State();
  if (!s.open) return FALSE;
  DropFormats();
  s.owner = s.opener;
  s.changedWhileOpen = true;
  ++s.sequence;
  return TRUE;
}

HGLOBAL SetClipboardData(UINT format, HGLOBAL data) {
  ClipboardState& s = State();
  if (!s.open || data == nullptr || !IsGlobalBlock(data) || format == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto it = s.formats.find(format);
  if (it != s.formats.end() && it->second != data) GlobalFree(it->second);
  s.formats[format] = data;
  s.changedWhileOpen = true;
  ++s.sequence;
  return data;
}

HGLOBAL GetClipboardData(UINT format) {
  if (!State().open) return nullptr;
  return Lookup(format);
}

BOOL IsClipboardFormatAvailable(UINT format) {
  if (!State().open) TakeHostText();
  return Lookup(format) != nullptr ? TRUE : FALSE;
}

HWND GetClipboardOwner() { return State().owner; }
DWORD GetClipboardSequenceNumber() { return State().sequence; }

void SetClipboardMessageSink(ClipboardMessageSink sink) { State().sink = sink; }

HWND SetClipboardViewer(HWND viewer) {
  ClipboardState& s = State();
  HWND next = s.viewer;
  s.viewer = viewer;
  // A new viewer is told at once, so that it shows the present contents.
  Notify(viewer, WM_DRAWCLIPBOARD, 0, 0);
  return next;
}

BOOL ChangeClipboardChain(HWND remove, HWND next) {
  ClipboardState& s = State();
  if (s.viewer == remove) {
    s.viewer = next;
  } else {
    Notify(s.viewer, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(remove),
           reinterpret_cast<LPARAM>(next));
  }
  return TRUE;
}

HWND GetClipboardViewer() { return State().viewer; }

void ResetClipboard() {
  DropFormats();
  ClipboardState& s = State();
  s = ClipboardState{};
}

std::string ClipboardTextToHost(const std::uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr) return {};
  // The text ends at its zero byte, or at the end of the block.
  const void* zero = std::memchr(bytes, 0, size);
  const std::size_t len = zero ? static_cast<const std::uint8_t*>(zero) - bytes : size;
  std::string lf;
  lf.reserve(len);
  for (std::size_t i = 0; i < len; ++i) {
    const char c = static_cast<char>(bytes[i]);
    if (c == '\r') {
      lf.push_back('\n');
      if (i + 1 < len && bytes[i + 1] == '\n') ++i;
    } else {
      lf.push_back(c);
    }
  }
  return tb::MacRomanToUtf8(tb::WindowsToMacRoman(lf));
}

std::string HostTextToClipboard(std::string_view utf8) {
  std::string crlf;
  crlf.reserve(utf8.size() + utf8.size() / 8);
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;  // CR LF: one break
    if (c == '\n' || c == '\r') {
      crlf += "\r\n";
    } else {
      crlf.push_back(c);
    }
  }
  return tb::MacRomanToWindows(tb::Utf8ToMacRoman(crlf));
}

}  // namespace w32
