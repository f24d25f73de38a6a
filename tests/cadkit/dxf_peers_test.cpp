// Other programs read what the toolkit writes: ezdxf audits every form
// without an error and finds the same entities, layers and values; GDAL's
// ogrinfo finds the same features per layer in our file as in ezdxf's copy
// of it. Each check skips when its peer is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "tests/cadkit/drawing_fixture.h"
#include "tests/cadkit/kit_fixture.h"

using namespace cad;

namespace {

const std::string kScript = std::string(ORB_TEST_FIXTURES) + "/../cadkit/peer_summary.py";

std::string RunCommand(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

bool HaveEzdxf() { return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0; }
bool HaveOgrinfo() { return std::system("ogrinfo --version >/dev/null 2>&1") == 0; }

// What ezdxf should print of a drawing we read back from the file.
std::string OurSummary(Drawing& d) {
  std::map<std::string, int> counts;
  for (const auto& e : d.ModelSpace().entities) {
    const std::int16_t t = e.header.type;
    if (t == kEntVertex || t == kEntSeqend || t == kEntAttrib) continue;  // parts of their owner
    ++counts[t == kEntOther ? std::get<OtherData>(e.data).dxfName : d.EntityName(t)];
  }
  // The audit finds nothing to repair either.
  std::string s = "errors 0\nfixes 0\nentities ";
  bool first = true;
  for (const auto& [name, n] : counts) {
    s += (first ? "" : ",") + name + ":" + std::to_string(n);
    first = false;
  }
  // ezdxf sets up the layer "Defpoints" of dimensions itself.
  std::vector<std::string> layers;
  bool defpoints = false;
  for (const auto& l : d.layers) {
    layers.push_back(l.name);
    defpoints = defpoints || l.name == "Defpoints";
  }
  bool hasDimension = false;
  for (const auto& e : d.ModelSpace().entities)
    hasDimension = hasDimension || e.header.type == kEntDimension;
  if (hasDimension && !defpoints) layers.push_back("Defpoints");
  std::sort(layers.begin(), layers.end());
  s += "\nlayers ";
  for (std::size_t i = 0; i < layers.size(); ++i) s += (i ? "," : "") + layers[i];
  s += "\n";
  char buf[160];
  for (const auto& e : d.ModelSpace().entities)
    if (const auto* l = std::get_if<LineData>(&e.data)) {
      std::snprintf(buf, sizeof buf, "line %.4f %.4f %.4f %.4f\n", l->start.x, l->start.y, l->end.x,
                    l->end.y);
      s += buf;
      break;
    }
  for (const auto& e : d.ModelSpace().entities)
    if (const auto* c = std::get_if<CircleData>(&e.data)) {
      std::snprintf(buf, sizeof buf, "circle %.4f %.4f %.4f\n", c->centre.x, c->centre.y,
                    c->radius);
      s += buf;
      break;
    }
  return s;
}

// Features per DXF layer as ogrinfo lists them.
std::map<std::string, int> OgrLayerCounts(const std::string& path) {
  std::map<std::string, int> counts;
  const std::string out = RunCommand("ogrinfo -ro -al -q '" + path + "' 2>/dev/null");
  const std::string key = "  Layer (String) = ";
  for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) {
    const std::size_t end = out.find('\n', at);
    ++counts[out.substr(at + key.size(), end - at - key.size())];
  }
  return counts;
}

class DxfPeers : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("cadkit_peers_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    KitTest::TearDown();
  }
  std::filesystem::path dir_;
};

TEST_F(DxfPeers, EzdxfAuditsAndAgreesOnEveryForm) {
  if (!HaveEzdxf()) GTEST_SKIP() << "ezdxf missing";
  auto d = MakeEveryEntityDrawing();
  for (const DxfForm& form : kDxfForms) {
    SCOPED_TRACE(form.name);
    const std::string path = (dir_ / (std::string(form.name) + ".dxf")).string();
    ASSERT_TRUE(DwgSaveFile(*d, path, form.fileType, form.version));
    auto back = DwgLoadFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(RunCommand("/usr/bin/python3 " + kScript + " " + path + " 2>&1"), OurSummary(*back));
  }
}

// Drawings ezdxf wrote, read by us and written again in the newest and the
// oldest form, pass ezdxf's audit with what they held.
TEST_F(DxfPeers, EzdxfFilesWrittenAgainStayWhole) {
  if (!HaveEzdxf()) GTEST_SKIP() << "ezdxf missing";
  for (const char* file : {"ezdxf_r12.dxf", "ezdxf_r2000.dxf", "ezdxf_r2010_cyrillic.dxf",
                           "ezdxf_r2000_binary.dxf", "ezdxf_r12_binary.dxf"}) {
    auto d = DwgLoadFile(std::string(ORB_TEST_FIXTURES) + "/cadkit/" + file);
    ASSERT_TRUE(d) << file;
    for (std::int16_t version : {kVersionAC1015, kVersionAC1009}) {
      SCOPED_TRACE(std::string(file) + " as " + std::string(VersionName(version)));
      const std::string path = (dir_ / "again.dxf").string();
      ASSERT_TRUE(DwgSaveFile(*d, path, kSaveDxf, version));
      auto back = DwgLoadFile(path);
      ASSERT_TRUE(back);
      EXPECT_EQ(RunCommand("/usr/bin/python3 " + kScript + " " + path + " 2>&1"),
                OurSummary(*back));
    }
  }
}

TEST_F(DxfPeers, OgrinfoCountsTheSameFeaturesPerLayer) {
  if (!HaveEzdxf() || !HaveOgrinfo()) GTEST_SKIP() << "ezdxf or ogrinfo missing";
  auto d = MakeEveryEntityDrawing();
  for (const DxfForm& form : kDxfForms) {
    if (form.fileType == kSaveBinaryDxf) continue;  // GDAL reads ASCII DXF only
    SCOPED_TRACE(form.name);
    const std::string ours = (dir_ / (std::string(form.name) + ".dxf")).string();
    const std::string theirs = (dir_ / (std::string(form.name) + "-ezdxf.dxf")).string();
    ASSERT_TRUE(DwgSaveFile(*d, ours, form.fileType, form.version));
    RunCommand("/usr/bin/python3 " + kScript + " " + ours + " " + theirs + " >/dev/null 2>&1");
    const auto counts = OgrLayerCounts(ours);
    EXPECT_FALSE(counts.empty());
    EXPECT_EQ(counts, OgrLayerCounts(theirs));
  }
}

}  // namespace

namespace {

TEST_F(DxfPeers, LibreCadLoadsTheNewestForm) {
  if (std::system("command -v librecad >/dev/null && command -v xvfb-run >/dev/null") != 0)
    GTEST_SKIP() << "librecad or xvfb-run missing";
  auto d = MakeEveryEntityDrawing();
  const std::string path = (dir_ / "AC1015.dxf").string();
  ASSERT_TRUE(DwgSaveFile(*d, path, kSaveDxf, kVersionAC1015));
  RunCommand("cd '" + dir_.string() + "' && timeout 1200 xvfb-run -a librecad dxf2pdf -o '" +
             dir_.string() + "' AC1015.dxf 2>&1");
  const auto pdf = dir_ / "AC1015.pdf";
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
}

}  // namespace
