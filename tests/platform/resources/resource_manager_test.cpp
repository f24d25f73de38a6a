/*
 * Drives the resource manager against real files in a temporary folder. The fixture opens two
 * resource files on top of each other, and the tests look resources up through that chain, load,
 * release, detach and change them, and finally write them back and reopen the file. The current
 * file, the last error, the loading switch and the installed flippers are state that the calls
 * share, so a ResError() check speaks of the manager call before it, and the order of the
 * statements within a test matters. Every test of the fixture starts with "high" as the current
 * file.
 */
#include "platform/resources/resource_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/resources/res_file_spec.h"
#include "platform/resources/resource_flippers.h"
#include "tests/platform/resources/test_files.h"

namespace tb {
namespace {

using testing::Res;

// The string is a copy, so it stays usable after the block is released.
std::string Text(Handle h) {
  auto b = Bytes(h);
  return std::string(b.begin(), b.end());
}

// Two resource files: "low" is opened first, "high" on top of it.
class ResourceManagerTest : public ::testing::Test {
 protected:
  // The order of the two opens builds the chain: a newly opened file becomes the current one, with
  // the earlier file below it. STR 1 is in both files with different text, so a test can tell
  // which file answered; STR 2 and DATA 7 are only in low, STR 3 and BHVR 1 only in high.
  void SetUp() override {
    low_ = Open("low.rsrc", {Res("STR ", 1, "low one"), Res("STR ", 2, "low two", "Second"),
                             Res("DATA", 7, "seven", "", kResPurgeable)});
    high_ = Open("high.rsrc", {Res("STR ", 1, "high one"), Res("STR ", 3, "high three", "Third"),
                               Res("BHVR", 1, "b")});
  }
  // A test may have closed a file without taking it out of opened_; closing such a reference again
  // only sets kResFNotFound. Loading is switched back on because the switch is not part of the
  // fixture and would carry over into the next test.
  void TearDown() override {
    for (ResFileRef ref : opened_) CloseResFile(ref);
    SetResLoad(true);
  }
  // Records every reference for TearDown. The checks here do not stop the test, so a failed open
  // is reported and the test goes on with kNoResFile.
  ResFileRef Open(const std::string& name, std::vector<ResourceRecord> records) {
    ResFileRef ref = OpenResFile(folder_.Write(name, BuildResourceFile(records)));
    EXPECT_EQ(ResError(), kNoErr);
    EXPECT_NE(ref, kNoResFile);
    opened_.push_back(ref);
    return ref;
  }

  // Removed with the fixture object, which is after TearDown has closed the files in it.
  testing::TempFolder folder_;
  std::vector<ResFileRef> opened_;
  ResFileRef low_ = kNoResFile, high_ = kNoResFile;
};

// GetResource starts at the current file and goes on to files opened before it; Get1Resource looks
// in the current file alone.
TEST_F(ResourceManagerTest, ChainSearchesFromTheCurrentFileDown) {
  ASSERT_EQ(CurResFile(), high_);
  EXPECT_EQ(Text(GetResource(MakeResType("STR "), 1)), "high one");  // the top file wins
  EXPECT_EQ(Text(GetResource(MakeResType("STR "), 2)), "low two");   // found further down
  EXPECT_FALSE(Get1Resource(MakeResType("STR "), 2));                // not in the current file
  EXPECT_EQ(ResError(), kResNotFound);

  UseResFile(low_);
  EXPECT_EQ(Text(GetResource(MakeResType("STR "), 1)), "low one");
  EXPECT_FALSE(GetResource(MakeResType("STR "), 3));  // files opened later are not searched
  EXPECT_EQ(ResError(), kResNotFound);
}

TEST_F(ResourceManagerTest, MissingResourceGivesNoneAndResNotFound) {
  EXPECT_FALSE(GetResource(MakeResType("STR "), 99));
  EXPECT_EQ(ResError(), kResNotFound);
  EXPECT_FALSE(GetResource(MakeResType("NONE"), 1));
  EXPECT_EQ(ResError(), kResNotFound);
  EXPECT_FALSE(GetNamedResource(MakeResType("STR "), "Nobody"));
  EXPECT_EQ(ResError(), kResNotFound);
  // A lookup that succeeds also resets the error, so an earlier kResNotFound does not linger.
  EXPECT_TRUE(GetResource(MakeResType("STR "), 1));
  EXPECT_EQ(ResError(), kNoErr);
}

TEST_F(ResourceManagerTest, CurrentFileSwitchingAndScope) {
  {
    ResFileScope scope(low_);
    EXPECT_EQ(CurResFile(), low_);
    {
      ResFileScope inner;  // only remembers
      // The switch happens inside the inner scope, so its end puts low_ back, and the end of the
      // outer scope puts high_ back.
      UseResFile(high_);
      EXPECT_EQ(CurResFile(), high_);
    }
    EXPECT_EQ(CurResFile(), low_);
  }
  EXPECT_EQ(CurResFile(), high_);

  UseResFile(12345);  // not open: refused, nothing changes
  EXPECT_EQ(ResError(), kResFNotFound);
  EXPECT_EQ(CurResFile(), high_);

  // A scope whose saved file was closed meanwhile leaves the current file.
  const ResFileRef extra = Open("extra.rsrc", {Res("STR ", 9, "x")});
  {
    // Opening extra made it current, so extra is what this scope saves before it switches to low_.
    ResFileScope scope(low_);
    CloseResFile(extra);
  }
  EXPECT_EQ(CurResFile(), low_);
}

TEST_F(ResourceManagerTest, ClosingTheCurrentFileMakesTheOneBelowCurrent) {
  const ResFileRef extra = Open("extra.rsrc", {Res("STR ", 9, "nine")});
  Handle nine = GetResource(MakeResType("STR "), 9);
  ASSERT_TRUE(nine);
  CloseResFile(extra);
  EXPECT_EQ(ResError(), kNoErr);
  EXPECT_EQ(CurResFile(), high_);
  EXPECT_FALSE(IsValidHandle(nine));  // the file's loaded resources are freed with it
  // The reference is dead after the first close: a second one is answered with an error and
  // changes nothing.
  CloseResFile(extra);
  EXPECT_EQ(ResError(), kResFNotFound);
}

TEST_F(ResourceManagerTest, SameHandleUntilReleased) {
  Handle a = GetResource(MakeResType("STR "), 1);
  Handle b = GetResource(MakeResType("STR "), 1);
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  // This bit is how a block is known to belong to the manager; DetachResource clears it.
  EXPECT_TRUE(HGetState(a) & kHandleResourceBit);
  ReleaseResource(a);
  EXPECT_EQ(ResError(), kNoErr);
  EXPECT_FALSE(IsValidHandle(a));
  Handle c = GetResource(MakeResType("STR "), 1);
  EXPECT_TRUE(c);
  // The reload must give a different handle value, or a stale copy of a could pass for the new
  // block.
  EXPECT_NE(c, a);
  EXPECT_EQ(Text(c), "high one");

  // A block freed behind the manager's back is loaded afresh.
  DisposeHandle(c);
  // The manager still remembers c here, so it has to notice that the block is gone instead of
  // handing out the dead handle.
  Handle d = GetResource(MakeResType("STR "), 1);
  EXPECT_TRUE(IsValidHandle(d));
  EXPECT_EQ(Text(d), "high one");
}

TEST_F(ResourceManagerTest, DetachedBlockBelongsToTheCaller) {
  Handle h = GetResource(MakeResType("STR "), 2);
  ASSERT_TRUE(h);
  // Detaching makes the manager forget the block without freeing it: the next get loads a second
  // copy from the file, and the caller has to dispose of this one.
  DetachResource(h);
  EXPECT_EQ(ResError(), kNoErr);
  EXPECT_FALSE(HGetState(h) & kHandleResourceBit);
  EXPECT_EQ(HomeResFile(h), kNoResFile);
  EXPECT_EQ(ResError(), kResNotFound);

  // The caller may change it; the resource itself is unchanged.
  SetHandleSize(h, 3);
  Handle again = GetResource(MakeResType("STR "), 2);
  EXPECT_NE(again, h);
  EXPECT_EQ(Text(again), "low two");

  // Closing the file leaves the detached block alone.
  CloseResFile(low_);
  // low_ was opened first, so it is the first entry; TearDown then no longer closes it.
  opened_.erase(opened_.begin());
  EXPECT_TRUE(IsValidHandle(h));
  // The three bytes that SetHandleSize left of "low two".
  EXPECT_EQ(Text(h), "low");
  DisposeHandle(h);
}

TEST_F(ResourceManagerTest, ExistenceTestWithoutLoading) {
  Handle h;
  {
    // With loading off, a get answers with an empty handle when the resource exists and with none
    // when it does not, so existence can be tested without reading the data.
    ResLoadScope noLoad(false);
    h = GetResource(MakeResType("STR "), 3);
    ASSERT_TRUE(h);
    EXPECT_TRUE(IsEmptyHandle(h));
    EXPECT_EQ(GetHandleSize(h), 0);
    EXPECT_FALSE(GetResource(MakeResType("STR "), 4));  // missing is still missing
  }
  EXPECT_TRUE(GetResLoad());
  LoadResource(h);
  EXPECT_EQ(ResError(), kNoErr);
  EXPECT_EQ(Text(h), "high three");
  // An empty handle is also filled by the next get once loading is on.
  Handle one;
  {
    ResLoadScope noLoad(false);
    one = GetResource(MakeResType("STR "), 1);
  }
  EXPECT_TRUE(IsEmptyHandle(one));
  // The handle already given out is filled in place, so whoever holds it sees the data too.
  EXPECT_EQ(GetResource(MakeResType("STR "), 1), one);
  EXPECT_EQ(Text(one), "high one");
}

TEST_F(ResourceManagerTest, InfoHomeFileAndAttributes) {
  Handle third = GetNamedResource(MakeResType("STR "), "third");  // letters compared without case
  ASSERT_TRUE(third);
  ResID id = 0;
  ResType type = 0;
  Str255 name;
  GetResInfo(third, &id, &type, &name);
  EXPECT_EQ(ResError(), kNoErr);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(type, MakeResType("STR "));
  EXPECT_EQ(name.Str(), "Third");
  EXPECT_EQ(HomeResFile(third), high_);
  // The home file is the one the resource was found in, not the current one: STR 2 comes from low_
  // while high_ is current.
  EXPECT_EQ(HomeResFile(GetResource(MakeResType("STR "), 2)), low_);
  EXPECT_EQ(GetResAttrs(GetResource(MakeResType("DATA"), 7)), kResPurgeable);
  // "Second" is in low_, which a one-file lookup does not reach.
  EXPECT_FALSE(Get1NamedResource(MakeResType("STR "), "Second"));

  Handle plain = NewHandle(4);
  GetResInfo(plain, &id, &type, &name);
  EXPECT_EQ(ResError(), kResNotFound);
  ReleaseResource(plain);
  EXPECT_EQ(ResError(), kResNotFound);
  EXPECT_TRUE(IsValidHandle(plain));  // not a resource: left alone
  DisposeHandle(plain);
}

TEST_F(ResourceManagerTest, CountingAndIndexing) {
  const ResType str = MakeResType("STR ");
  // Both resources with id 1 count, although a lookup by id reaches only the upper one: 2 in high
  // plus 2 in low makes 4.
  EXPECT_EQ(CountResources(str), 4);  // high 1, 3 and low 1, 2
  EXPECT_EQ(Count1Resources(str), 2);
  EXPECT_EQ(Count1Resources(MakeResType("DATA")), 0);
  std::vector<std::string> all;
  // Indexes start at 1 and run through the current file before the one below it, so 0 and 5 are
  // both out of range.
  for (std::int16_t i = 1; i <= CountResources(str); ++i)
    all.push_back(Text(GetIndResource(str, i)));
  EXPECT_EQ(all, (std::vector<std::string>{"high one", "high three", "low one", "low two"}));
  EXPECT_FALSE(GetIndResource(str, 0));
  EXPECT_FALSE(GetIndResource(str, 5));
  EXPECT_EQ(ResError(), kResNotFound);
  EXPECT_EQ(Text(Get1IndResource(str, 2)), "high three");

  // Types are counted once however many files hold them: STR, BHVR and DATA over the chain, STR
  // and BHVR in high.
  EXPECT_EQ(CountTypes(), 3);
  EXPECT_EQ(Count1Types(), 2);
  ResType t = 0;
  Get1IndType(&t, 1);
  // BHVR comes first although SetUp lists it last, so the index does not follow the order in which
  // the records were given.
  EXPECT_EQ(t, MakeResType("BHVR"));
  // An index past the last type sets the type to 0 as well as the error.
  GetIndType(&t, 4);
  EXPECT_EQ(t, 0u);
  EXPECT_EQ(ResError(), kResNotFound);
}

TEST_F(ResourceManagerTest, OpeningFailsWithACodeAndKeepsTheChain) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    OSErr code;
  };
  std::vector<std::uint8_t> truncated =
      BuildResourceFile(std::vector<ResourceRecord>{Res("STR ", 1, "text")});
  // Takes bytes off the end, so the file no longer holds all that it was written with.
  truncated.resize(truncated.size() - 3);
  const Case cases[] = {
      {"empty file", {}, kMapReadErr},
      {"not a resource file", {'h', 'e', 'l', 'l', 'o'}, kMapReadErr},
      {"truncated map", truncated, kMapReadErr},
  };
  for (const Case& c : cases) {
    // The same name can be written again for each case because no failed open keeps the file in
    // the chain.
    EXPECT_EQ(OpenResFile(folder_.Write("bad.rsrc", c.bytes)), kNoResFile) << c.what;
    EXPECT_EQ(ResError(), c.code) << c.what;
    EXPECT_EQ(CurResFile(), high_) << c.what;
  }
  EXPECT_EQ(OpenResFile((folder_.path() / "missing.rsrc").string()), kNoResFile);
  EXPECT_EQ(ResError(), kFnfErr);
  EXPECT_EQ(OpenResFile(folder_.path().string()), kNoResFile);  // a folder
  EXPECT_EQ(ResError(), kFnfErr);
  // The files below the current one must still be reachable after all the failed opens.
  EXPECT_EQ(Text(GetResource(MakeResType("STR "), 2)), "low two");
}

TEST_F(ResourceManagerTest, OutOfMemoryGivesNoneAndMemFull) {
  Handle h;
  {
    // One byte above what is in use leaves no room for the ten bytes of "high three".
    ScopedMemoryLimit limit(BytesInUse() + 1);  // (0 would mean no limit)
    const std::int64_t handles = LiveHandleCount();
    h = GetResource(MakeResType("STR "), 3);
    EXPECT_EQ(ResError(), kMemFullErr);
    // The count was taken under the limit just before the get, so a handle made before the data
    // failed to fit would show here.
    EXPECT_EQ(LiveHandleCount(), handles);  // nothing left behind
  }
  EXPECT_FALSE(h);
  // The failure is not remembered: with the limit gone, the same get loads the resource.
  EXPECT_EQ(Text(GetResource(MakeResType("STR "), 3)), "high three");
}

TEST_F(ResourceManagerTest, OpeningAnOpenFileAgainAnswersItsReference) {
  // Makes low_ current first, so the test also shows that opening an open file again switches to
  // it.
  UseResFile(low_);
  EXPECT_EQ(OpenResFile((folder_.path() / "high.rsrc").string()), high_);
  EXPECT_EQ(CurResFile(), high_);
}

TEST_F(ResourceManagerTest, OpensByFileSpecification) {
  // Folder ids are kept in the configuration folder: keep this test's own.
  const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
  // The value is copied because the pointer from getenv may not survive setenv; afterwards
  // savedConfig only tells whether the variable was set.
  const std::string keep = savedConfig ? savedConfig : "";
  setenv("XDG_CONFIG_HOME", (folder_.path() / "config").c_str(), 1);
  // Runs on every way out, including the early return of a failed ASSERT.
  ScopeExit restore([&] {
    if (savedConfig)
      setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  });
  FSSpec spec;
  ASSERT_EQ(PathToFSSpec(folder_.path() / "low.rsrc", &spec), kNoErr);
  UseResFile(high_);
  EXPECT_EQ(FSpOpenResFile(spec, kFsRdPerm), low_);
  EXPECT_EQ(CurResFile(), low_);

  // The specification is used in spite of the error: it must now name the absent file, or the open
  // below would answer low_.
  ASSERT_EQ(PathToFSSpec(folder_.path() / "absent.rsrc", &spec), kFnfErr);
  EXPECT_EQ(FSpOpenResFile(spec, kFsRdPerm), kNoResFile);
  EXPECT_EQ(ResError(), kFnfErr);
}

TEST_F(ResourceManagerTest, FlipperRunsOnEveryLoad) {
  const ResType data = MakeResType("DATA");
  // Reversing the bytes is its own inverse, so a block flipped twice would read "seven" again and
  // one flipped once reads "neves".
  InstallResourceFlipper(data, [](ResType, std::span<std::uint8_t> bytes, FlipDirection d) {
    EXPECT_EQ(d, FlipDirection::kToHost);
    std::reverse(bytes.begin(), bytes.end());
  });
  Handle h = GetResource(data, 7);
  EXPECT_EQ(Text(h), "neves");
  ReleaseResource(h);
  EXPECT_EQ(Text(GetResource(data, 7)), "neves");  // from the file's bytes, flipped once
  // A block emptied and loaded again is flipped once more, from the file.
  Handle again = GetResource(data, 7);
  EmptyHandle(again);
  LoadResource(again);
  EXPECT_EQ(Text(again), "neves");
  RemoveResourceFlipper(data);
  // The loaded block keeps its flipped bytes after the flipper is removed; only releasing it makes
  // the next get read the file again.
  ReleaseResource(again);
  EXPECT_EQ(Text(GetResource(data, 7)), "seven");  // no flip: taken unchanged
}

// Global because the hook is a plain function and cannot carry state of its own; the test clears
// it before use.
std::vector<std::int16_t> gHookIndexes;
std::int32_t RecordingHook(std::uint8_t direction, std::int16_t index, std::int32_t length,
                           std::uint8_t* data) {
  EXPECT_EQ(direction, 0);
  gHookIndexes.push_back(index);
  // An empty resource has no first byte to mark.
  if (length > 0) data[0] = '*';
  return 1;
}

// The hook gets the position of the type in the list, counted from 0: VREL is 0, BHVR 1 and DATA
// 2. The zero entry ends the list, so STR gets no hook and its text stays unmarked.
TEST_F(ResourceManagerTest, ProgramHookGetsTheIndexOfItsType) {
  const ResType list[] = {MakeResType("VREL"), MakeResType("BHVR"), MakeResType("DATA"), 0,
                          MakeResType("STR ")};
  gHookIndexes.clear();
  InstallResourceTypeHook(list, &RecordingHook);
  EXPECT_EQ(Text(GetResource(MakeResType("BHVR"), 1)), "*");
  EXPECT_EQ(Text(GetResource(MakeResType("DATA"), 7)), "*even");
  EXPECT_EQ(Text(GetResource(MakeResType("STR "), 1)), "high one");  // after the end mark
  EXPECT_EQ(gHookIndexes, (std::vector<std::int16_t>{1, 2}));
  // The hooks are not tied to the fixture and would otherwise run in later tests.
  for (ResType t : list) RemoveResourceFlipper(t);
}

TEST(ResourceDirectory, ComesFromTheEnvironmentWhenSet) {
  const char* saved = std::getenv("ORB_RESOURCE_DIR");
  // Copied before setenv, which may invalidate the pointer. If the variable was not set at the
  // start, the unsetenv below already leaves it as it was.
  const std::string keep = saved ? saved : "";
  setenv("ORB_RESOURCE_DIR", "/some/where", 1);
  EXPECT_EQ(ResourceDirectory(), "/some/where");
  unsetenv("ORB_RESOURCE_DIR");
  EXPECT_TRUE(ResourceDirectory().ends_with("resources"));
  if (saved) setenv("ORB_RESOURCE_DIR", keep.c_str(), 1);
}

}  // namespace
}  // namespace tb

namespace tb {
namespace {

TEST_F(ResourceManagerTest, ChangesAreKeptUntilWrittenAndRefusedWhenTheyClash) {
  const ResType str = MakeResType("STR ");
  ASSERT_EQ(CurResFile(), high_);
  // Adding a taken id, or a block that already is a resource, fails.
  Handle fresh = NewHandle(3);
  std::memcpy(Deref(fresh), "new", 3);
  // high_ already has a STR 1. The refused block stays the caller's, so it can be added under
  // another id further down.
  AddResource(fresh, str, 1, "");
  EXPECT_EQ(ResError(), kAddResFailed);
  AddResource(GetResource(str, 3), str, 9, "");
  EXPECT_EQ(ResError(), kAddResFailed);
  // From here on the block belongs to the file, so the test does not dispose of it.
  AddResource(fresh, str, 5, "Fifth");
  ASSERT_EQ(ResError(), kNoErr);
  EXPECT_EQ(HomeResFile(fresh), high_);
  EXPECT_EQ(Get1Resource(str, 5), fresh);
  // Renaming onto a taken id fails; another id moves the resource.
  SetResInfo(fresh, 3, "x");
  EXPECT_EQ(ResError(), kAddResFailed);
  SetResInfo(fresh, 4, "Fourth");
  EXPECT_EQ(ResError(), kNoErr);
  EXPECT_FALSE(Get1Resource(str, 5));
  EXPECT_EQ(Text(Get1Resource(str, 4)), "new");
  // A block that is no resource cannot be removed.
  Handle loose = NewHandle(1);
  RemoveResource(loose);
  EXPECT_EQ(ResError(), kRmvResFailed);
  DisposeHandle(loose);
  Handle three = Get1Resource(str, 3);
  // Takes the resource out of the file but leaves its block to the caller, who disposes of it.
  RemoveResource(three);
  EXPECT_EQ(ResError(), kNoErr);
  DisposeHandle(three);
  // Nothing is on disk before the write; after it, the reopened file has
  // the changes and keeps what was not touched.
  const std::string path = (folder_.path() / "high.rsrc").string();
  // The refused file stays in the folder and is the third one in the count at the end.
  ResFileRef other = OpenResFile(folder_.Write("copy.rsrc", {}));  // not a resource file
  EXPECT_EQ(other, kNoResFile);
  // Closing comes only after the write and its error check, so the reopened file shows what
  // UpdateResFile stored.
  UpdateResFile(high_);
  ASSERT_EQ(ResError(), kNoErr);
  CloseResFile(high_);
  // Must come before high_ is assigned again, since the search needs the old reference.
  opened_.erase(std::find(opened_.begin(), opened_.end(), high_));
  high_ = OpenResFile(path);
  ASSERT_NE(high_, kNoResFile);
  opened_.push_back(high_);
  EXPECT_EQ(Text(Get1Resource(str, 4)), "new");
  Str255 name;
  // Null is passed for the values that are not wanted.
  GetResInfo(Get1Resource(str, 4), nullptr, nullptr, &name);
  EXPECT_EQ(name.Str(), "Fourth");
  EXPECT_FALSE(Get1Resource(str, 3));
  EXPECT_EQ(Text(Get1Resource(str, 1)), "high one");
  EXPECT_EQ(Text(Get1Resource(MakeResType("BHVR"), 1)), "b");
  // No temporary file is left beside it.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder_.path()))
    ++files;
  EXPECT_EQ(files, 3);  // low, high and the refused copy
}

}  // namespace
}  // namespace tb
