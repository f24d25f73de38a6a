// Files read through the stream stack: a block whose first field is its
// body size, holding a name, a counted run of reals and a nested sub-block
// with its own size, as the native formats lay their blocks out. The seeds
// are written by the stream stack's own counting and write passes.
#include <cstdio>

#include "core/stream_stack.h"
#include "fuzz/fuzz_support.h"
#include "platform/failures/failures.h"
#include "platform/files/file_io.h"
#include "platform/files/file_ops.h"
#include "platform/files/file_spec.h"

namespace {

using namespace tb;

// Reads the read context's bytes from the file into its buffer as the reads
// reach them, the way the undo file's reader takes its records.
void ReadContextFromFile(std::int16_t file) {
  const StreamContext context = StreamCurrentContext();
  if (context.buffer) (void)StreamReadFileInBlocks(file, context.length, context.buffer);
}

void Put(std::int16_t file, std::int32_t n, const void* data) { StreamWriteBytes(file, n, data); }
template <class T>
void PutValue(std::int16_t file, T v) {
  Put(file, sizeof v, &v);
}
template <class T>
T GetValue(std::int16_t file) {
  T v{};
  std::int32_t n = sizeof v;
  StreamReadBytes(file, n, &v);
  return v;
}

void WriteSubBlock(std::int16_t f, std::int16_t tag) {
  PutValue<std::int16_t>(f, tag);
  Put(f, 5, "abcde");
  Put(f, 3, nullptr);
}

// The body: name, reals, then the sub-block preceded by its measured size.
void WriteBody(std::int16_t file, int reals) {
  Str31 name("Layer one");
  Put(file, sizeof name, &name);
  PutValue<std::int16_t>(file, static_cast<std::int16_t>(reals));
  for (int i = 0; i < reals; ++i) PutValue(file, 1.5 * i - 2.25);
  std::int32_t subSize;
  {
    StreamScope count(0, 0, kStreamCount);
    WriteSubBlock(0, 7);
    subSize = StreamGetPosition(0);
  }
  PutValue(file, subSize);
  WriteSubBlock(file, 7);
}

std::int16_t OpenFile(const std::filesystem::path& path, bool create) {
  FSSpec spec;
  PathToFSSpec(path, &spec);
  if (create) {
    FSpDelete(spec);
    FSpCreate(spec, FourCC("test"), FourCC("BINA"), 0);
  }
  std::int16_t ref = 0;
  if (FSpOpenDF(spec, fsRdWrPerm, &ref) != 0) return 0;
  return ref;
}

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  const auto path = orbfuzz::Scratch() / "seed.bin";
  for (int reals : {0, 3, 40}) {
    std::int32_t bodySize;
    {
      StreamScope count(0, 0, kStreamCount);
      WriteBody(0, reals);
      bodySize = StreamGetPosition(0);
    }
    const std::int16_t file = OpenFile(path, true);
    std::int32_t four = 4;
    FSWrite(file, &four, &bodySize);
    {
      StreamScope write(file, bodySize, kStreamWrite);
      WriteBody(file, reals);
      StreamFlushToFile(file);
    }
    FSClose(file);
    seeds.push_back(orbfuzz::ReadFile(path));
  }
  return seeds;
}

// Reads the block the way the program's readers do.
void ReadBlock(std::int16_t file) {
  std::int32_t bodySize = 0, four = 4;
  StreamCheckResult(FSRead(file, &four, &bodySize));
  StreamScope read(file, bodySize, kStreamRead);
  ReadContextFromFile(file);
  Str31 name;
  std::int32_t n = sizeof name;
  StreamReadBytes(file, n, &name);
  const auto reals = GetValue<std::int16_t>(file);
  if (reals < 0) Failure(kParamErr, 0, "negative count");
  for (std::int16_t i = 0; i < reals; ++i) GetValue<double>(file);
  const auto subSize = GetValue<std::int32_t>(file);
  // The sub-block is read from a block of its own.
  Handle sub = NewHandle(0);
  OwnedHandle owned(sub);
  if (subSize < 0 || subSize > bodySize) Failure(kParamErr, 0, "sub-block size");
  SetHandleSize(sub, subSize);
  if (MemError() != kNoErr) Failure(kMemFullErr);
  n = subSize;
  StreamReadBytes(file, n, Deref(sub));
  // The context frees the block it holds when it closes.
  StreamScope inner(1, 0, kStreamRead);
  OwnedHandle none(StreamAttachHandle(owned.release()));
  GetValue<std::int16_t>(1);
  char five[5];
  n = 5;
  StreamReadBytes(1, n, five);
}

}  // namespace

ORB_FUZZ_SETUP(
    "stream_stack", [] {}, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = orbfuzz::Scratch() / "input.bin";
  orbfuzz::WriteFile(path, {data, size});
  const std::int16_t file = OpenFile(path, false);
  if (!file) return 0;
  try {
    ReadBlock(file);
  } catch (const FailureError&) {
    // Refused with its code; the stack is balanced again.
  }
  FSClose(file);
  if (StreamDepth() != 0) {
    std::fprintf(stderr, "stream stack left unbalanced\n");
    std::abort();
  }
  return 0;
}
