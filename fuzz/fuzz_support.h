// What every fuzz target shares: a private configuration and temporary
// folder, a ceiling on memory blocks, and the writing of seed inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/quickdraw/gworld.h"

namespace orbfuzz {

using Bytes = std::vector<std::uint8_t>;
using Seeds = std::vector<Bytes>;

// Points the configuration and temporary folders at a fresh private folder,
// caps the memory layer's blocks (a reader asking for more gets -108) and
// starts the drawing layer on a small screen.
void Setup();
// The private folder made by Setup.
const std::filesystem::path& Scratch();
// Writes the seeds that `make` answers as files into $ORB_FUZZ_SEEDS when it
// is set; without it the seeds are not made (a replay of given files, or a
// fuzzer's start, pays nothing for them).
void WriteSeedsIfAsked(const char* target, const std::function<Seeds()>& make);
// Writes bytes to a file (replacing it).
void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
Bytes ReadFile(const std::filesystem::path& path);
// The payloads of every resource of `type` that the resource compiler makes
// from the source text `rdef`, and that the program's own resource file
// (under $ORB_RESOURCE_DIR) holds.
Seeds CompiledPayloads(const std::string& rdef, const char* type);
Seeds ProgramPayloads(const char* type);

// A current 32-bit offscreen world of 128 by 96 pixels for one input; the
// previous world is current again afterwards.
class SmallWorld {
 public:
  SmallWorld();
  ~SmallWorld();
  SmallWorld(const SmallWorld&) = delete;
  SmallWorld& operator=(const SmallWorld&) = delete;
  bool ok() const { return world_ != nullptr; }

 private:
  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr saved_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};

}  // namespace orbfuzz

// Defines the target's set-up: the shared set-up, then `extra` (a function
// or lambda), then the seeds from `seeds` (a function answering Seeds).
#define ORB_FUZZ_SETUP(name, extra, seeds)             \
  extern "C" int LLVMFuzzerInitialize(int*, char***) { \
    orbfuzz::Setup();                                  \
    extra();                                           \
    orbfuzz::WriteSeedsIfAsked(name, seeds);           \
    return 0;                                          \
  }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
