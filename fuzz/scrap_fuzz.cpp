// The scrap from outside: a damaged flavour block read by GetScrap and the
// edit code, and text that another program put on the system clipboard
// brought in by LoadScrap.
#include <cstring>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "platform/host/headless/headless_host.h"
#include "platform/memory/memory.h"
#include "platform/scrap/scrap.h"
#include "platform/textedit/textedit.h"

namespace {

using namespace tb;

host::HeadlessHost* gHost = nullptr;

void HostSetup() {
  gHost = static_cast<host::HeadlessHost*>(
      &host::Install(std::make_unique<host::HeadlessHost>(320, 240)));
}

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  ZeroScrap();
  PutScrap(11, kScrapText, "Hello plan\r");
  const std::uint8_t picture[12] = {0, 12, 0, 0, 0, 0, 0, 10, 0, 10, 0, 0xFF};
  PutScrap(sizeof picture, kScrapPicture, picture);
  PutScrap(3, MakeResType("ObDr"), "abc");
  const ScrapStuff* s = InfoScrap();
  auto bytes = tb::Bytes(s->scrapHandle);
  seeds.emplace_back(bytes.begin(), bytes.begin() + s->scrapSize);
  ZeroScrap();
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP("scrap", HostSetup, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The block as it stands, whatever it holds.
  ZeroScrap();
  ScrapStuff* s = InfoScrap();
  SetHandleSize(s->scrapHandle, static_cast<Size>(size));
  if (MemError() == kNoErr) {
    if (size) std::memcpy(Deref(s->scrapHandle), data, size);
    s->scrapSize = static_cast<std::int32_t>(size);
  }
  Handle h = NewHandle(0);
  for (ResType t : {kScrapText, kScrapPicture, kScrapStyle, MakeResType("ObDr")}) {
    std::int32_t offset = 0;
    GetScrap(h, t, &offset);
    GetScrap(kNoHandle, t, nullptr);
  }
  DisposeHandle(h);
  TEFromScrap();
  // The same bytes as text on the system clipboard.
  gHost->SetClipboardText(std::string(reinterpret_cast<const char*>(data), size));
  LoadScrap();
  h = NewHandle(0);
  GetScrap(h, kScrapText, nullptr);
  DisposeHandle(h);
  UnloadScrap();
  return 0;
}
