/*
 * Prepares the process a fuzz target runs in and supplies the file, resource and drawing helpers
 * that targets share. Setup has to run first: it makes the folder that Scratch answers and that
 * the resource compiler is given. The seed helpers gather byte vectors, which are written out only
 * on request.
 */
#include "fuzz/fuzz_support.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/memory/memory.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/res_file_format.h"
#include "platform/resources/rescomp/compiler.h"

namespace orbfuzz {
namespace {

std::filesystem::path gScratch;

// No reader needs more than this in blocks for inputs of fuzzing size.
constexpr std::int64_t kBlockCeiling = 256ll << 20;

}  // namespace

void Setup() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orbfuzz-XXXXXX").string();
  // mkdtemp replaces the X's in place, so afterwards the pattern holds the real folder name.
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  gScratch = pattern;
  std::filesystem::create_directories(gScratch / "config");
  std::filesystem::create_directories(gScratch / "tmp");
  setenv("XDG_CONFIG_HOME", (gScratch / "config").c_str(), 1);
  // Changed only after temp_directory_path was asked above: the scratch folder lies in the
  // system's temporary folder, and later temporary files land inside the scratch folder.
  setenv("TMPDIR", (gScratch / "tmp").c_str(), 1);
  tb::SetMemoryLimit(kBlockCeiling);
  tb::InitGraf(320, 240);
}

const std::filesystem::path& Scratch() { return gScratch; }

void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as empty, which ProgramPayloads takes as having no
  // resources.
  return {std::istreambuf_iterator<char>(in), {}};
}

namespace {
tb::ResType TypeOf(const char* t) {
  // Packs four characters, first one highest: "PICT" becomes 0x50494354. The casts through uint8_t
  // stop a negative char from spreading its sign over the higher bytes. The string needs at least
  // four characters.
  return (tb::ResType(std::uint8_t(t[0])) << 24) | (tb::ResType(std::uint8_t(t[1])) << 16) |
         (tb::ResType(std::uint8_t(t[2])) << 8) | tb::ResType(std::uint8_t(t[3]));
}
}  // namespace

Seeds CompiledPayloads(const std::string& rdef, const char* type) {
  rescomp::Compiler compiler;
  compiler.AddSource(rdef, "seeds.rdef", gScratch);
  Seeds out;
  for (const auto& r : compiler.resources())
    if (r.type == TypeOf(type)) out.push_back(r.data);
  return out;
}

Seeds ProgramPayloads(const char* type) {
  Seeds out;
  const char* dir = std::getenv("ORB_RESOURCE_DIR");
  if (!dir || !*dir) return out;
  const Bytes file = ReadFile(std::filesystem::path(dir) / "Orbidraft.rsrc");
  if (file.empty()) return out;
  for (const auto& e : tb::ParseResourceFile(file))
    if (e.type == TypeOf(type))
      out.emplace_back(file.begin() + e.offset, file.begin() + e.offset + e.length);
  return out;
}

void WriteSeedsIfAsked(const char* target, const std::function<Seeds()>& make) {
  const char* dir = std::getenv("ORB_FUZZ_SEEDS");
  if (!dir || !*dir) return;
  const Seeds seeds = make();
  std::filesystem::create_directories(dir);
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s-seed-%03zu", target, i);
    WriteFile(std::filesystem::path(dir) / name, seeds[i]);
  }
}

SmallWorld::SmallWorld() {
  tb::Rect r{0, 0, 96, 128};
  tb::NewGWorld(&world_, 32, &r, tb::kNoHandle, nullptr, 0);
  // The current world is saved before the switch. If no world could be made, the old one stays
  // current and ok() answers false.
  tb::GetGWorld(&saved_, &savedDevice_);
  if (world_) tb::SetGWorld(world_, nullptr);
}

SmallWorld::~SmallWorld() {
  // Restored before disposal, so the world being freed is no longer the current one.
  tb::SetGWorld(saved_, savedDevice_);
  if (world_) tb::DisposeGWorld(world_);
}

}  // namespace orbfuzz
