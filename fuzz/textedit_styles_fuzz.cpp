// Styled text from outside: a 'styl' style scrap (clipboard, files) applied
// to text in a styled edit record, inserted with it, pasted, measured and
// drawn. Input: a big-endian u16 text length, the text, the style scrap.
#include "fuzz/fuzz_support.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/gworld.h"
#include "platform/scrap/scrap.h"
#include "platform/textedit/textedit.h"

namespace {

using namespace tb;

// Lays a seed out as LLVMFuzzerTestOneInput splits it: two length bytes, high byte first, then the
// text, then the scrap. The 36-character text below gives 0 and 36. The prefix holds 16 bits, so a
// text must stay under 65536 characters.
orbfuzz::Bytes Input(const std::string& text, std::span<const std::uint8_t> styles) {
  orbfuzz::Bytes out{static_cast<std::uint8_t>(text.size() >> 8),
                     static_cast<std::uint8_t>(text.size())};
  out.insert(out.end(), text.begin(), text.end());
  out.insert(out.end(), styles.begin(), styles.end());
  return out;
}

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  Rect r{0, 0, 200, 300};
  TEHandle te = TEStyleNew(&r, &r);
  const std::string text = "Plan of the ground floor\rScale 1:100";
  TESetText(text.data(), static_cast<std::int32_t>(text.size()), te);
  TextStyle bold{};
  bold.tsFace = 1;
  bold.tsSize = 18;
  TESetSelect(0, 4, te);
  TESetStyle(doFace | doSize, &bold, false, te);
  TextStyle red{};
  red.tsColor = RGBColor{0xFFFF, 0, 0};
  TESetSelect(10, 20, te);
  TESetStyle(doColor, &red, false, te);
  // The whole text is selected so that the scrap covers the plain, bold and coloured runs
  // together.
  TESetSelect(0, static_cast<std::int32_t>(text.size()), te);
  StScrpHandle st = TEGetStyleScrapHandle(te);
  seeds.push_back(Input(text, tb::Bytes(st)));
  DisposeHandle(st);
  TESetSelect(2, 12, te);
  st = TEGetStyleScrapHandle(te);
  // The scrap comes from ten characters, 2 to 12, but goes with a text of six. Its coloured run
  // starts at 10 - 2 = 8, past the end of "ground".
  seeds.push_back(Input("ground", tb::Bytes(st)));
  DisposeHandle(st);
  TEDispose(te);
  return seeds;
}


}  // namespace

ORB_FUZZ_SETUP(
    "textedit_styles", [] {}, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  orbfuzz::SmallWorld world;
  if (!world.ok()) return 0;
  // The stated length is cut to the bytes present. With 5 bytes in all and a prefix of 256, the
  // text gets 3 and the scrap 0. The size check above keeps size - 2 from wrapping.
  const std::size_t textLen = std::min<std::size_t>((data[0] << 8) | data[1], size - 2);
  const std::uint8_t* text = data + 2;
  const std::uint8_t* styles = text + textLen;
  const auto styleLen = static_cast<Size>(size - 2 - textLen);
  Handle st;
  if (PtrToHand(styles, &st, styleLen) != kNoErr) return 0;
  Rect r{0, 0, 120, 200};
  TEHandle te = TEStyleNew(&r, &r);
  const auto n = static_cast<std::int32_t>(textLen);
  TESetText(text, n, te);
  TEUseStyleScrap(0, n, st, false, te);
  // An empty selection in the middle makes the insertion split the text, and the runs just applied
  // to it, instead of replacing anything.
  TESetSelect(n / 2, n / 2, te);
  TEStyleInsert(text, n, st, te);
  // Through the clipboard: the style flavour next to the text.
  ZeroScrap();
  PutScrap(n, kScrapText, text);
  PutScrap(styleLen, kScrapStyle, styles);
  TEStylePaste(te);
  TECalText(te);
  TEUpdate(&r, te);
  TESetSelect(0, 32767, te);
  // The scrap handle belongs to the caller, so it is disposed of here. The end of 32767 stands for
  // the end of the text.
  DisposeHandle(TEGetStyleScrapHandle(te));
  TEDispose(te);
  DisposeHandle(st);
  return 0;
}
