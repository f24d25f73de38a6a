// Texts of DXF files in the character sets of every script: the input's
// first byte picks the drawing's code page, the rest is the value of a TEXT
// and of an MTEXT, which the toolkit writes into a DXF file and the import
// reads into a drawing (decoding the code page, the escapes and the
// formatting codes into the program's script sets, and cutting what an
// element cannot hold where a character begins). Seeds: texts of each
// script turned into their code page by the toolkit, short and longer than
// a text block holds.
#include <array>
#include <string>
#include <string_view>

#include "fuzz/dwg_import_support.h"
#include "fuzz/fuzz_support.h"
#include "platform/cadkit/toolkit.h"

namespace {

struct Page {
  const char* name;
  const char* sample;  // UTF-8
};
// The code pages of the scripts the program holds texts in.
constexpr std::array kPages = {
    Page{"ANSI_1252", "Caf\xC3\xA9 \xC2\xB0 \\U+65E5 {\\Lunder}\\P%%c"},
    Page{"ANSI_932", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD"},
    Page{"ANSI_949", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xED\x85\x8D\xEC\x8A\xA4\xED\x8A\xB8"},
    Page{"ANSI_936", "\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE5\xAD\x97"},
    Page{"ANSI_950", "\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE5\xAD\x97"},
    Page{"ANSI_1251", "\xD0\xA2\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82"},
    Page{"ANSI_1253", "\xCE\x9A\xCE\xB5\xCE\xAF\xCE\xBC\xCE\xB5\xCE\xBD\xCE\xBF"},
    Page{"ANSI_1255", "\xD7\x98\xD7\xA7\xD7\xA1\xD7\x98"},
    Page{"ANSI_1256", "\xD9\x86\xD8\xB5"},
    Page{"ANSI_874",
         "\xE0\xB8\x82\xE0\xB9\x89\xE0\xB8\xAD\xE0\xB8\x84\xE0\xB8\xA7\xE0\xB8\xB2\xE0\xB8\xA1"},
    Page{"ANSI_1250", "\xC5\xBE\xC4\x8D\xC5\x99"},
};

// A DXF file written by the toolkit: the code page, a TEXT and an MTEXT.
// The toolkit runs for the writing only: the import starts its own run.
std::string DxfOf(const Page& page, std::string_view text) {
  if (!cad::DwgKitInit(ORB_CADKIT_INIT)) std::abort();
  auto d = cad::DwgNewDrawing(cad::kVersionAC1015);
  if (!d) std::abort();
  cad::DwgHeaderVars(*d).SetString("$DWGCODEPAGE", page.name, 3);
  cad::EntityList ms;
  cad::DwgBlockEntityList(*d, cad::DwgSpaceBlockHandle(*d, 1), ms);
  for (const std::int16_t type : {cad::kEntText, cad::kEntMText}) {
    cad::EntityHeader h;
    h.type = type;
    cad::EntityBody body;
    cad::DwgEntityDefaults(*d, h, body);
    if (auto* t = std::get_if<cad::TextData>(&body)) {
      t->text = text;
      t->height = 2.5;
    } else if (auto* m = std::get_if<cad::MTextData>(&body)) {
      m->text = text;
      m->height = 2.5;
    }
    h.handle = cad::DwgNextHandle(*d);
    cad::DwgEntityListAppend(*d, ms, h, body);
  }
  std::string bytes;
  cad::DwgSaveMemory(*d, cad::kSaveDxf, cad::kVersionAC1015, bytes);
  cad::DwgFreeDrawing(d);
  cad::DwgKitShutdown();
  return bytes;
}

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  if (!cad::DwgKitInit(ORB_CADKIT_INIT)) std::abort();
  for (std::size_t i = 0; i < kPages.size(); ++i) {
    const std::int16_t page = cad::DwgCodePageIndex(kPages[i].name);
    const std::string text = cad::DwgUtf8ToCodePage(page, kPages[i].sample);
    orbfuzz::Bytes seed = {std::uint8_t(i)};
    seed.insert(seed.end(), text.begin(), text.end());
    seeds.push_back(seed);
    // Longer than a text block holds: the MTEXT is cut where a character
    // begins.
    while (seed.size() < 33000) seed.insert(seed.end(), text.begin(), text.end());
    seeds.push_back(std::move(seed));
  }
  cad::DwgKitShutdown();
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP("dxf_texts", orbfuzz::SetUpDwgImport, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The file holds the text as its value: line ends and zero bytes, which
  // a value cannot hold, are blanks.
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (char& c : text)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  const std::string dxf = DxfOf(kPages[data[0] % kPages.size()], text);
  const auto path = orbfuzz::Scratch() / "texts.dxf";
  orbfuzz::WriteFile(path, {reinterpret_cast<const std::uint8_t*>(dxf.data()), dxf.size()});
  orbfuzz::ImportIntoNewDrawing(path);
  return 0;
}
