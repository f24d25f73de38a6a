// What the fuzz targets of the graphics-filter modules share. Each target
// loads one module and the engine "ISGDI32.DLL" from the built filter
// folder and hands every input, written to a file, to the module's
// "ImportFile" (the program's import entry), with a driver entry here that
// takes the element stream and checks each record's framing. A module must
// answer 0 or kFilterFileUnreadable; any other answer, a record whose
// length is not the bytes it frames, or more than kFilterFuzzMemory bytes
// live at once (under AddressSanitizer) is a finding and aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "fuzz/fuzz_support.h"

namespace orbfuzz {

inline constexpr std::size_t kFilterFuzzMemory = std::size_t(256) << 20;

// Loads the engine and the module named (its file name in the folder).
void SetUpFilterModule(const char* moduleFile);
// Runs the module's import over the bytes; answers the module's status.
std::int32_t ImportThroughFilterModule(const std::uint8_t* data, std::size_t size);
// The named files of the tests' filter fixtures (other programs' files).
Seeds FilterFixtureSeeds(std::initializer_list<const char*> names);
// Every file of the tests' filter fixtures.
Seeds AllFilterFixtureSeeds();

// Watches the bytes live in the process (under AddressSanitizer): the peak
// since Reset, to compare with kFilterFuzzMemory.
void ResetMemoryPeak();
std::size_t MemoryPeak();
// Aborts with a message naming `what` when the peak passed the ceiling.
void CheckMemoryPeak(const char* what);

}  // namespace orbfuzz

// A target of one filter module: its set-up, seeds and input entry.
#define ORB_FILTER_FUZZ_TARGET(name, moduleFile, seeds)                               \
  ORB_FUZZ_SETUP(                                                                     \
      name, [] { orbfuzz::SetUpFilterModule(moduleFile); }, seeds)                    \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
    orbfuzz::ImportThroughFilterModule(data, size);                                   \
    return 0;                                                                         \
  }
