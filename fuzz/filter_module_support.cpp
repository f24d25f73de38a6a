/*
 * Loads a filter module and its engine at run time, feeds inputs to the module's import entry and
 * aborts when an answer, an element record or the memory use breaks the rules. Set-up fills one
 * shared record with the handles and four entry points, and must come before the first import,
 * which calls them unchecked. Each import writes its input to a file, restarts the memory count,
 * creates a setup, passes it the engine, imports, and destroys the setup before peak and status
 * are judged. The module calls back into the driver entry here for each message of its stream.
 */
#include "fuzz/filter_module_support.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "filters/filter_abi.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with this macro, Clang through __has_feature. The test below is
// nested because a compiler without __has_feature could not parse the call in a joint condition.
#define ORB_FUZZ_WATCH_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORB_FUZZ_WATCH_MEMORY 1
#endif
#endif

#ifdef ORB_FUZZ_WATCH_MEMORY
// The sanitizer runtime's allocator hooks (declared here: not every
// compiler ships their header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            std::size_t),
                                                         void (*freeHook)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace orbfuzz {
namespace {

namespace fs = std::filesystem;

using CreateSetupProc = std::uintptr_t (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t);
using EscapeSetupProc = std::int32_t (*)(std::uintptr_t, std::int32_t, std::int32_t, void*,
                                         std::int32_t, std::int32_t);
using DestroySetupProc = std::int32_t (*)(std::uintptr_t);
using ImportFileProc = std::int32_t (*)(std::int32_t, const char*, const char*, const char*,
                                        FilterImportParams*);

struct Loaded {
  std::string name;
  void* engine = nullptr;
  void* module = nullptr;
  CreateSetupProc create = nullptr;
  EscapeSetupProc escape = nullptr;
  DestroySetupProc destroy = nullptr;
  ImportFileProc import = nullptr;
};
Loaded gLoaded;

// Aborting, rather than returning an error, is what makes libFuzzer report the input as a crash
// and keep it.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "filter fuzz target (%s): %s\n", gLoaded.name.c_str(), what);
  std::abort();
}

void* Load(const fs::path& path) {
  // RTLD_NOW resolves the functions a module needs here, so a missing one stops set-up instead of
  // a later input. RTLD_LOCAL keeps its symbols out of the lookup of libraries loaded afterwards.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "%s\n", dlerror());
    Fail("a module did not load");
  }
  return handle;
}

// The driver side of the stream: every element record must frame exactly
// the bytes its header counts, which are all read here.
extern "C" std::int32_t FuzzDriverEntry(std::uint32_t, std::int32_t message, void* data,
                                        std::uint32_t) {
  // Static because the module gets this address and may use it after the call has returned.
  static std::uint8_t reply[256];
  if (message == kFilterDriverOpen && data) {
    auto* open = static_cast<FilterDriverOpenRecord*>(data);
    open->replyBuffer = reply;
    return 0;
  }
  if (message == kFilterDriverElement) {
    if (!data) Fail("an element without its record");
    FilterElementHeader header;
    std::memcpy(&header, data, sizeof header);
    const auto* params = static_cast<const std::uint8_t*>(data) + sizeof header;
    // The sum itself is not used; volatile keeps the compiler from dropping the reads. A length
    // that runs past the record's heap block then makes AddressSanitizer stop at the first byte
    // outside.
    volatile std::uint8_t sum = 0;
    for (std::uint32_t i = 0; i < header.length; ++i) sum = std::uint8_t(sum + params[i]);
  }
  return 0;
}

fs::path InputFile() {
  // The process id keeps parallel fuzzers apart. The path is fixed at the first call, so Setup
  // must have made the scratch folder by then.
  static const fs::path p = Scratch() / ("filter-input-" + std::to_string(::getpid()));
  return p;
}

#ifdef ORB_FUZZ_WATCH_MEMORY
std::atomic<std::size_t> gLive{0}, gPeak{0};
std::atomic<bool> gWatching{false};

void OnMalloc(const volatile void*, std::size_t size) {
  if (!gWatching.load(std::memory_order_relaxed)) return;
  // fetch_add answers the old count, so the size is added again: 100 live and a block of 50 give
  // 150. A failed exchange reloads the peak, and the loop ends once this thread or another has
  // stored at least that much.
  const std::size_t now = gLive.fetch_add(size, std::memory_order_relaxed) + size;
  std::size_t peak = gPeak.load(std::memory_order_relaxed);
  while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}
void OnFree(const volatile void* p) {
  if (!gWatching.load(std::memory_order_relaxed) || !p) return;
  const std::size_t size = __sanitizer_get_allocated_size(p);
  // Blocks made before the watch began were never counted.
  std::size_t live = gLive.load(std::memory_order_relaxed);
  // Stops at zero because the unsigned difference would wrap: with 100 counted, freeing an older
  // block of 300 leaves 0, not a huge count that the next allocation would store as the peak.
  while (!gLive.compare_exchange_weak(live, live > size ? live - size : 0,
                                      std::memory_order_relaxed)) {
  }
}
#endif

}  // namespace

void ResetMemoryPeak() {
#ifdef ORB_FUZZ_WATCH_MEMORY
  // Installed hooks add up in the sanitizer runtime, so a second installation would count each
  // block twice. The static initialiser runs once per process.
  static const bool installed = [] {
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    return true;
  }();
  (void)installed;
  // Counting restarts at zero whatever the process already holds, so the peak measures growth
  // since this call.
  gLive = 0;
  gPeak = 0;
  gWatching = true;
#endif
}

std::size_t MemoryPeak() {
#ifdef ORB_FUZZ_WATCH_MEMORY
  return gPeak.load();
#else
  // Without AddressSanitizer nothing is counted, and CheckMemoryPeak then passes.
  return 0;
#endif
}

void CheckMemoryPeak(const char* what) {
  if (MemoryPeak() > kFilterFuzzMemory) {
    std::fprintf(stderr, "%s: %zu bytes live at once\n", what, MemoryPeak());
    Fail("more memory than the ceiling");
  }
}

void SetUpFilterModule(const char* moduleFile) {
  // Set before loading, so that a failure message can name the module.
  gLoaded.name = moduleFile;
  const fs::path folder = ORB_FILTER_DIR;
  gLoaded.engine = Load(folder / "ISGDI32.DLL");
  gLoaded.module = Load(folder / moduleFile);
  gLoaded.create = reinterpret_cast<CreateSetupProc>(dlsym(gLoaded.module, "CreateSetup"));
  gLoaded.escape = reinterpret_cast<EscapeSetupProc>(dlsym(gLoaded.module, "EscapeSetup"));
  gLoaded.destroy = reinterpret_cast<DestroySetupProc>(dlsym(gLoaded.module, "DestroySetup"));
  gLoaded.import = reinterpret_cast<ImportFileProc>(dlsym(gLoaded.module, "ImportFile"));
  if (!gLoaded.create || !gLoaded.escape || !gLoaded.destroy || !gLoaded.import)
    Fail("the module lacks an import entry");
}

std::int32_t ImportThroughFilterModule(const std::uint8_t* data, std::size_t size) {
  WriteFile(InputFile(), std::span<const std::uint8_t>(data, size));
  // Reset after the file is written, so that the writing does not count towards the module's peak.
  ResetMemoryPeak();
  const std::uintptr_t setup = gLoaded.create(0, 0, 0, 0);
  if (!setup) Fail("no setup");
  void* engine = gLoaded.engine;
  gLoaded.escape(setup, kFilterEscapeEngineModule, 4, &engine, 0, 0);
  FilterDriverRecord driver{};
  driver.kind = 2;
  driver.driverEntry = FuzzDriverEntry;
  static const char kEmpty[] = "";
  FilterImportParams params{};
  params.importSetup = setup;
  params.strings[0] = params.strings[1] = params.strings[2] = kEmpty;
  params.driver = &driver;
  const std::int32_t status = gLoaded.import(0, kEmpty, kEmpty, InputFile().c_str(), &params);
  // Destroyed whatever the status, so setups do not pile up over many inputs; the peak checked
  // next covers this call too.
  gLoaded.destroy(setup);
  CheckMemoryPeak("import");
  if (status != 0 && status != kFilterFileUnreadable) Fail("an answer other than 0 or unreadable");
  return status;
}

Seeds FilterFixtureSeeds(std::initializer_list<const char*> names) {
  Seeds seeds;
  for (const char* n : names) seeds.push_back(ReadFile(fs::path(ORB_FILTER_FIXTURES) / n));
  return seeds;
}

Seeds AllFilterFixtureSeeds() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(ORB_FILTER_FIXTURES))
    if (e.is_regular_file()) files.push_back(e.path());
  // Directory order is unspecified; sorting keeps each seed's number the same from run to run.
  std::sort(files.begin(), files.end());
  Seeds seeds;
  for (const auto& f : files) seeds.push_back(ReadFile(f));
  return seeds;
}

}  // namespace orbfuzz
