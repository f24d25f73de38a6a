// The DWF export module "EMDWF2.FLT" fed metafile records through its
// output driver "dd_entry", as the engine feeds it during an export: the
// input is a run of records (the 16-byte header whose second word is the
// length of what follows, then that many bytes), each handed over whole
// between the output's open and its committed close; a last record the
// input cuts short is left out. The module must take or refuse each record
// and write its file, in time and memory bounded by what the records hold.
// Seeds: the records of calls of every kind the module draws, written by
// the record writer the engine uses.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "filters/cgi_calls.h"
#include "filters/filter_abi.h"
#include "fuzz/fuzz_support.h"

namespace {

FilterDriverProc gEntry = nullptr;

void LoadModule() {
  const std::string path = (std::filesystem::path(ORB_FILTER_DIR) / "EMDWF2.FLT").string();
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module) gEntry = reinterpret_cast<FilterDriverProc>(dlsym(module, "dd_entry"));
  if (!gEntry) {
    std::fprintf(stderr, "dwf_export: cannot load %s: %s\n", path.c_str(), dlerror());
    std::abort();
  }
}

CgiCall Call(int index, std::vector<std::int64_t> ints, std::vector<double> reals = {},
             std::vector<std::string> texts = {}, std::vector<std::uint8_t> bytes = {}) {
  CgiCall c;
  c.index = index;
  c.ints = std::move(ints);
  c.reals = std::move(reals);
  c.texts = std::move(texts);
  c.bytes = std::move(bytes);
  return c;
}

orbfuzz::Seeds MakeSeeds() {
  const std::vector<CgiCall> calls = {
      Call(58, {}, {0, 0, 100, 100}),
      Call(168, {1}),
      Call(169, {0, 0, 255}),
      Call(150, {255, 0, 0}),
      Call(110, {}, {50, 40, 20}),
      Call(116, {}, {50, 50, 60, 55, 47, 55}),
      Call(96, {3}, {0, 0, 10, 10, 20, 0}),
      Call(97, {2}, {0, 0, 10, 10, 20, 0, 30, 10}),
      Call(105, {3}, {0, 0, 10, 0, 5, 5}),
      Call(106, {5, 1, 1, 1, 1, 3}, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0}),
      Call(109, {}, {1, 1, 9, 9}),
      Call(208, {}, {}, {"Times New Roman"}),
      Call(161, {}, {5}),
      Call(162, {}, {0, 1, -1, 0}),
      Call(100, {1}, {40, 30}, {"Text ( ) \" \\"}),
      Call(107, {3, 2, -24, 0}, {10, 60, 40, 40, 10, 40}, {},
           {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}),
  };
  orbfuzz::Seeds seeds;
  orbfuzz::Bytes all;
  for (const CgiCall& call : calls) {
    orbfuzz::Bytes one;
    AppendCgiRecord(call, one);
    all.insert(all.end(), one.begin(), one.end());
    seeds.push_back(std::move(one));
  }
  seeds.push_back(std::move(all));
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP("dwf_export", LoadModule, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string target = (orbfuzz::Scratch() / "records.dwf").string();
  CgiOutputOpen open{target.c_str()};
  if (gEntry(0, kFilterDriverOpen, &open, 0) != 0) return 0;
  std::vector<std::uint8_t> record;
  for (std::size_t at = 0; size - at >= 16;) {
    std::uint32_t length = 0;
    std::memcpy(&length, data + at + 4, 4);
    if (length > size - at - 16) break;
    // A copy of exactly the record's bytes, as the engine hands one over.
    record.assign(data + at, data + at + 16 + length);
    if (gEntry(0, kFilterDriverElement, record.data(), 0) != 0) break;
    at += 16 + length;
  }
  std::int32_t commit = 1;
  gEntry(0, kFilterDriverClose, &commit, 0);
  return 0;
}
