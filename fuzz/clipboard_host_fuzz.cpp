// What another program put on the system clipboard, as the program takes
// it in: the host's targets read by the clipboard calls (TakeHostData) and
// turned by the program's clipboard bridge into the scrap's elements,
// picture (from PNG or BMP) and text (UTF-8 into the Mac character set).
// The first byte of an input picks the targets offered; the rest is their
// data. Seeds: a PNG and a BMP of a small bitmap, UTF-8 text, element bytes.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/host/headless/headless_host.h"
#include "platform/memory/memory.h"
#include "platform/scrap/clipboard.h"
#include "platform/scrap/clipboard_images.h"
#include "platform/scrap/scrap.h"
#include "platform/windows/window_manager.h"
#include "shell/clipboard_bridge.h"

namespace {

host::HeadlessHost* gHost = nullptr;

void HostSetup() {
  gHost = static_cast<host::HeadlessHost*>(
      &host::Install(std::make_unique<host::HeadlessHost>(320, 240)));
  tb::InitWindows();
  w32::ResetClipboard();
  ResetClipboardScrapBridge();
  tb::SetScrapBridge(&ClipboardScrapBridge());
}

// The targets an input's first byte offers, one bit each.
constexpr std::string_view kTargets[] = {w32::kElementsTarget, w32::kPngTarget, w32::kBmpTarget,
                                         host::kTextTarget};

orbfuzz::Bytes Input(std::uint8_t targets, const std::vector<std::uint8_t>& data) {
  orbfuzz::Bytes out{targets};
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

orbfuzz::Seeds MakeSeeds() {
  // A packed bitmap of 3 by 2 pixels at 32 bits.
  std::vector<std::uint8_t> dib(40 + 3 * 2 * 4, 0x7F);
  const std::int32_t header = 40, width = 3, height = 2;
  const std::uint16_t planes = 1, bits = 32;
  std::memcpy(dib.data(), &header, 4);
  std::memcpy(dib.data() + 4, &width, 4);
  std::memcpy(dib.data() + 8, &height, 4);
  std::memcpy(dib.data() + 12, &planes, 2);
  std::memcpy(dib.data() + 14, &bits, 2);
  std::memset(dib.data() + 16, 0, 24);
  std::vector<std::uint8_t> bmp = {'B', 'M'};
  const std::uint32_t fileSize = std::uint32_t(14 + dib.size()), offset = 54;
  bmp.resize(14, 0);
  std::memcpy(bmp.data() + 2, &fileSize, 4);
  std::memcpy(bmp.data() + 10, &offset, 4);
  bmp.insert(bmp.end(), dib.begin(), dib.end());
  const std::string text = "Plan r\xC3\xA9vis\xC3\xA9\nline 2\n";
  orbfuzz::Seeds seeds;
  seeds.push_back(Input(2, w32::PackedDibToPng(dib.data(), dib.size())));
  seeds.push_back(Input(4, bmp));
  seeds.push_back(Input(8, std::vector<std::uint8_t>(text.begin(), text.end())));
  seeds.push_back(Input(1, {'O', 'b', 'D', 'r', 0, 0, 0, 0}));
  seeds.push_back(Input(15, {0x89, 'P', 'N', 'G'}));
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP("clipboard_host", HostSetup, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<std::uint8_t> payload(data + 1, data + size);
  std::vector<host::ClipboardItem> items;
  for (std::size_t i = 0; i < std::size(kTargets); ++i)
    if (data[0] & (1u << i)) items.push_back({std::string(kTargets[i]), payload});
  gHost->SetClipboardItems(items);
  tb::LoadScrap();
  tb::Handle h = tb::NewHandle(0);
  for (tb::ResType t : {tb::kScrapText, tb::kScrapPicture, tb::MakeResType("ObDr")}) {
    std::int32_t offset = 0;
    tb::GetScrap(h, t, &offset);
  }
  tb::DisposeHandle(h);
  // The clipboard calls asked directly, as the bridge asks them.
  if (w32::OpenClipboard(nullptr)) {
    for (w32::UINT format : {w32::CF_TEXT, w32::CF_DIB, NativeElementsFormat()})
      (void)w32::GetClipboardData(format);
    w32::CloseClipboard();
  }
  return 0;
}
