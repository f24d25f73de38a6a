// DWG files as the exchange toolkit reads them: a file is read into a
// drawing or refused with its error (a release it does not read, or damage
// named by its byte offset).
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/cadkit/dwg_file_header.h"
#include "platform/cadkit/dwg_writer.h"
#include "platform/cadkit/toolkit.h"

namespace {

void StartKit() {
  if (!cad::DwgKitInit(ORB_CADKIT_INIT)) std::abort();
  cad::DwgKitSetupReaderA();
  cad::DwgKitSetupReaderB();
}

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  // The DWG 2000 fixture drawings, whole, cut short and with a byte changed
  // in each stretch of the file.
  for (const char* name : {"1arc.dwg", "triple_circles.dwg", "six_3dpolylines.dwg"}) {
    std::ifstream in(std::string(ORB_DWG_FIXTURES) + "/" + name, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.empty()) continue;
    seeds.emplace_back(file.begin(), file.end());
    seeds.emplace_back(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2));
    for (std::size_t at = 0x20; at < file.size(); at += file.size() / 7) {
      orbfuzz::Bytes changed(file.begin(), file.end());
      changed[at] ^= 0x5A;
      seeds.push_back(std::move(changed));
    }
  }
  // The annotation kinds (a dimension, a leader, a multiline, a hatch)
  // written by the codec in the 2000, R14, R13 and R12 forms, whole and with a
  // byte changed in each stretch.
  auto d = cad::DwgNewDrawing(cad::kVersionAC1015);
  if (d) {
    cad::EntityList ms;
    cad::DwgBlockEntityList(*d, cad::DwgSpaceBlockHandle(*d, 1), ms);
    auto add = [&](std::int16_t type, auto fill) {
      cad::EntityHeader h;
      h.type = type;
      cad::EntityBody body;
      cad::DwgEntityDefaults(*d, h, body);
      fill(body);
      h.handle = cad::DwgNextHandle(*d);
      cad::DwgEntityListAppend(*d, ms, h, body);
    };
    add(cad::kEntDimension, [](cad::EntityBody& b) {
      auto& dim = std::get<cad::DimensionData>(b);
      dim.p13 = {0, 0, 0};
      dim.p14 = {4, 0, 0};
      dim.definition = {4, 1, 0};
      dim.text = "<>";
    });
    add(cad::kEntLeader, [](cad::EntityBody& b) {
      std::get<cad::LeaderData>(b).vertices = {{0, 0, 0}, {2, 2, 0}, {4, 2, 0}};
    });
    add(cad::kEntMLine, [](cad::EntityBody& b) {
      auto& m = std::get<cad::MLineData>(b);
      for (double x : {0.0, 5.0}) {
        cad::MLineVertex v;
        v.location = {x, 0, 0};
        v.direction = {1, 0, 0};
        v.miter = {0, 1, 0};
        v.elementParams = {{0.5}, {-0.5}};
        v.fillParams = {{}, {}};
        m.vertices.push_back(v);
      }
    });
    add(cad::DwgHatchTypeCode(*d), [](cad::EntityBody& b) {
      auto& hd = std::get<cad::HatchData>(b);
      hd.pathCount = 1;
      cad::ChunkWriter w(hd.boundary);
      w.Write4(cad::kHatchPathPolyline);
      w.Write2(0);
      w.Write2(1);
      w.Write4(3);
      for (cad::Point2 p : {cad::Point2{0, 0}, cad::Point2{1, 0}, cad::Point2{1, 1}}) w.Write16(p);
      w.Write4(0);
    });
    for (cad::DwgRelease release :
         {cad::DwgRelease::k2000, cad::DwgRelease::kR14, cad::DwgRelease::kR13}) {
      const std::string file = cad::DwgWriteDrawing(*d, nullptr, release);
      seeds.emplace_back(file.begin(), file.end());
      for (std::size_t at = 0x20; at < file.size(); at += file.size() / 7) {
        orbfuzz::Bytes changed(file.begin(), file.end());
        changed[at] ^= 0x5A;
        seeds.push_back(std::move(changed));
      }
    }
    // The same drawing as a release 12 file (its own layout), with a line in
    // paper space and a view, a UCS and a viewport, whole, cut short and
    // with a byte changed in each stretch.
    cad::DwgBlockEntityList(*d, cad::DwgSpaceBlockHandle(*d, 0), ms);
    add(cad::kEntLine, [](cad::EntityBody& b) {
      std::get<cad::LineData>(b) = {{0, 0, 0}, {9, 9, 0}};
    });
    d->views.push_back({cad::DwgNextHandle(*d), "FRONT", {{40, "10"}, {50, "30"}}});
    d->ucss.push_back({cad::DwgNextHandle(*d), "TILTED", {{10, "1"}, {21, "1"}}});
    d->viewports.push_back({cad::DwgNextHandle(*d), "*ACTIVE", {{40, "8"}, {41, "1.5"}}});
    std::string r12;
    if (cad::DwgSaveMemory(*d, cad::kSaveDwg, cad::kVersionAC1009, r12)) {
      seeds.emplace_back(r12.begin(), r12.end());
      seeds.emplace_back(r12.begin(), r12.begin() + static_cast<std::ptrdiff_t>(r12.size() / 2));
      for (std::size_t at = 0x20; at < r12.size(); at += r12.size() / 11) {
        orbfuzz::Bytes changed(r12.begin(), r12.end());
        changed[at] ^= 0x5A;
        seeds.push_back(std::move(changed));
      }
    }
    cad::DwgFreeDrawing(d);
  }
  // A bare file header with its locators pointing at nothing.
  cad::DwgFileHeader h;
  h.version = "AC1015";
  h.sections = {{0, 0x61, 0}, {1, 0x61, 0}, {2, 0x61, 0}};
  const std::string bare = cad::DwgWriteFileHeader(h);
  seeds.emplace_back(bare.begin(), bare.end());
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP("dwg_reader", StartKit, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto d = cad::DwgLoadMemory(bytes);
  if (d) {
    std::string out;
    cad::DwgSaveMemory(*d, cad::kSaveDxf, cad::kVersionAC1015, out);
  }
  return 0;
}
