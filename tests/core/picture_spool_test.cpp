// The picture spool: the file it writes against the same picture recorded in
// memory, name collisions, abandoning, a second begin, and reading picture
// file bodies.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/offscreen.h"
#include "platform/files/file_ops.h"
#include "platform/files/special_folders.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"

namespace {

// Gives the raw content, white space included. A file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> FileBytes(const FileSpecRecord& spec) {
  std::filesystem::path path;
  EXPECT_EQ(tb::FSpGetFullPath(tb::ToFSSpec(spec), &path), 0);
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool Exists(const FileSpecRecord& spec) { return tb::FSpExists(tb::ToFSSpec(spec)); }

// Names a file in the temporary folder without creating it; the folder itself is made if it is
// missing.
FileSpecRecord TempSpec(const std::string& name) {
  std::int16_t volume = 0;
  std::int32_t folder = 0;
  EXPECT_EQ(tb::FindFolder(tb::kOnSystemDisk, tb::kTemporaryFolderType, true, &volume, &folder), 0);
  FileSpecRecord spec;
  spec.vRefNum = 0;
  spec.parID = folder;
  spec.name.Assign(name);
  return spec;
}

// A drawing of many shapes and a text: the same calls go to the spool and to
// a picture in memory.
void DrawScene(int lines) {
  // The scene is drawn into two different ports, so the pen has to start from the same state in
  // both.
  tb::PenNormal();
  for (int i = 0; i < lines; ++i) {
    tb::MoveTo(static_cast<std::int16_t>(i % 200), 0);
    tb::LineTo(static_cast<std::int16_t>(199 - i % 200), 149);
  }
  const tb::Rect r{20, 20, 60, 90};
  tb::PaintOval(&r);
  tb::MoveTo(10, 120);
  tb::DrawString(tb::Str255("Spooled"));
}

class SpoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tb::Rect r{0, 0, 150, 200};
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &r, tb::kNoHandle, nullptr, 0), 0);
    tb::GetGWorld(&savedPort_, &savedDevice_);
    tb::SetGWorld(world_, nullptr);
  }
  void TearDown() override {
    // A test that stopped halfway may have left a spool open. It is ended before its file is
    // deleted; with none open the call just returns kSpoolNotBegun.
    EndPictureSpool();
    for (const auto& spec : made_) tb::FSpDelete(tb::ToFSSpec(spec));
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(world_);
  }
  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
  // Every file a test makes is noted here as soon as it exists, so that TearDown removes it even
  // when a later check fails.
  std::vector<FileSpecRecord> made_;
};

TEST_F(SpoolTest, FileHoldsTheSamePictureAsMemory) {
  const tb::Rect frame{0, 0, 150, 200};
  for (int lines : {0, 3, 5000}) {  // 5000 lines: a picture past 64 KB
    FileSpecRecord spec;
    tb::CGrafPtr port = nullptr;
    ASSERT_EQ(OpenSwapFile(&spec, &port, frame), 0);
    made_.push_back(spec);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(spec.name.View().substr(0, 12), "VRELTempBuff");
    // The caller's port is current again; drawing goes to the spool port.
    tb::GrafPtr current = nullptr;
    tb::GetPort(&current);
    EXPECT_EQ(current, world_);
    tb::SetPort(port);
    DrawScene(lines);
    // The world is made current again before the spool ends, so that the port being closed is not
    // the current one.
    tb::SetPort(world_);
    EXPECT_EQ(PictureSpoolMode(), 0);
    EXPECT_EQ(EndPictureSpool(), 0);

    tb::PicHandle memory = tb::OpenPicture(&frame);
    // The comparison below is byte for byte, so this clip has to be recorded in the memory picture
    // just as it stands in the spool file.
    tb::ClipRect(&frame);
    DrawScene(lines);
    tb::ClosePicture();
    // The spool file holds the picture in file order, so the one in memory is converted before the
    // two are compared.
    tb::PictureToFileOrder(memory);
    const auto expected = tb::Bytes(memory);

    const auto file = FileBytes(spec);
    // The file is a 512-byte header of zeros and then the picture. The size check must stop the
    // test on a mismatch, because std::equal below would read past the end of a shorter file.
    ASSERT_EQ(file.size(), 512 + expected.size()) << lines;
    EXPECT_TRUE(std::all_of(file.begin(), file.begin() + 512, [](auto b) { return b == 0; }));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + 512)) << lines;
    EXPECT_NE(file[512] | file[513], 0);  // the final size word, not the first 0
    tb::KillPicture(memory);
  }
}

TEST_F(SpoolTest, NameCollisionIsRetriedForTheSpoolsOwnNames) {
  // Static, since a lambda passed as a plain function cannot capture a local variable. The reset
  // on the next line matters when the test is repeated in one process.
  static int calls = 0;
  calls = 0;
  // The first two names collide with an existing file.
  SpoolNameProc old =
      SetSpoolNameProc([](tb::Str255& name) { name.Assign(++calls <= 2 ? "Taken" : "Free"); });
  FileSpecRecord taken = TempSpec("VRELTempBuffTaken");
  // Files an interrupted earlier run may have left.
  tb::FSpDelete(tb::ToFSSpec(taken));
  tb::FSpDelete(tb::ToFSSpec(TempSpec("VRELTempBuffFree")));
  ASSERT_EQ(tb::FSpCreate(tb::ToFSSpec(taken), 0, 0, 0), 0);
  made_.push_back(taken);
  FileSpecRecord spec;
  tb::CGrafPtr port = nullptr;
  const tb::Rect frame{0, 0, 10, 10};
  ASSERT_EQ(OpenSwapFile(&spec, &port, frame), 0);
  made_.push_back(spec);
  // Two refused names and the one that was accepted.
  EXPECT_EQ(calls, 3);
  // The procedure supplies the ending alone; the spool puts its fixed prefix in front.
  EXPECT_EQ(spec.name.View(), "VRELTempBuffFree");
  EXPECT_EQ(std::int32_t{spec.parID}, std::int32_t{taken.parID});
  EXPECT_EQ(EndPictureSpool(), 0);
  EXPECT_TRUE(Exists(spec));
  // The name procedure outlives the test, so the previous one is put back.
  SetSpoolNameProc(old);
}

TEST_F(SpoolTest, CallersExistingNameGives48AndKeepsTheFile) {
  FileSpecRecord spec = TempSpec("spool-caller-name.pct");
  tb::FSpDelete(tb::ToFSSpec(spec));
  ASSERT_EQ(tb::FSpCreate(tb::ToFSSpec(spec), 0, 0, 0), 0);
  made_.push_back(spec);
  {
    std::filesystem::path path;
    tb::FSpGetFullPath(tb::ToFSSpec(spec), &path);
    std::ofstream(path) << "keep";
  }
  // Starts out non-null, so the null expected below must have been set by the failed call.
  tb::CGrafPtr port = world_;
  // A name filled in by the caller is taken as it stands. A collision is reported and not retried,
  // unlike in the test above, where the spool chose the names.
  EXPECT_EQ(OpenSwapFile(&spec, &port, tb::Rect{0, 0, 10, 10}), kSpoolNameExists);
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(EndPictureSpool(), kSpoolNotBegun);  // nothing stays active
  const auto bytes = FileBytes(spec);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "keep");
  tb::GrafPtr current = nullptr;
  tb::GetPort(&current);
  EXPECT_EQ(current, world_);
}

TEST_F(SpoolTest, AbandonedSpoolDeletesItsFile) {
  FileSpecRecord spec;
  tb::CGrafPtr port = nullptr;
  ASSERT_EQ(OpenSwapFile(&spec, &port, tb::Rect{0, 0, 50, 50}), 0);
  made_.push_back(spec);
  tb::SetPort(port);
  DrawScene(10);
  tb::SetPort(world_);
  AbandonPictureSpool();
  // Abandoning changes the mode from 0 to 1 but does not finish the spool: EndPictureSpool still
  // has to be called, and its result is that of deleting the file.
  EXPECT_EQ(PictureSpoolMode(), 1);
  EXPECT_EQ(EndPictureSpool(), 0);  // the delete's result
  EXPECT_FALSE(Exists(spec));
}

TEST_F(SpoolTest, SecondBeginIsRefusedAndTheFirstGoesOn) {
  FileSpecRecord first, second;
  tb::CGrafPtr port1 = nullptr, port2 = nullptr;
  const tb::Rect frame{0, 0, 20, 20};
  ASSERT_EQ(OpenSwapFile(&first, &port1, frame), 0);
  made_.push_back(first);
  // Beginning while a spool is open gives the same code as ending when none is. The second record
  // keeps its empty name, so no file has been chosen for it.
  EXPECT_EQ(OpenSwapFile(&second, &port2, frame), kSpoolNotBegun);
  EXPECT_TRUE(second.name.Empty());
  tb::SetPort(port1);
  tb::PaintRect(&frame);
  tb::SetPort(world_);
  EXPECT_EQ(EndPictureSpool(), 0);
  // The header, size word and frame take 512 + 10 = 522 bytes, so a longer file shows that the
  // first spool still recorded the drawing after the refusal.
  EXPECT_GT(FileBytes(first).size(), 522u);
  EXPECT_EQ(EndPictureSpool(), kSpoolNotBegun);
}

TEST_F(SpoolTest, ReadPictureFileBody) {
  FileSpecRecord whole = TempSpec("spool-body.pct");
  FileSpecRecord shortFile = TempSpec("spool-short.pct");
  FileSpecRecord headerOnly = TempSpec("spool-header.pct");
  // Bytes after the header count up from 0, so the 530-byte file has a body of 18 bytes with the
  // values 0 to 17.
  for (auto [spec, size] :
       {std::pair{whole, 530}, std::pair{shortFile, 511}, std::pair{headerOnly, 512}}) {
    std::filesystem::path path;
    tb::FSpGetFullPath(tb::ToFSSpec(spec), &path);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (int i = 512; i < size; ++i)
      bytes[static_cast<std::size_t>(i)] = static_cast<char>(i - 512);
    std::ofstream(path, std::ios::binary) << bytes;
    made_.push_back(spec);
  }
  tb::Handle block(0x5555);
  EXPECT_EQ(ReadPictureFileBody(whole, &block), 0);
  ASSERT_TRUE(block);
  ASSERT_EQ(tb::GetHandleSize(block), 18);
  EXPECT_EQ(tb::Deref(block)[17], 17);
  tb::DisposeHandle(block);

  // The variable still holds the handle disposed above, so the check after this call shows that a
  // failure clears it.
  EXPECT_EQ(ReadPictureFileBody(shortFile, &block), -39);
  EXPECT_FALSE(block);
  // A header with nothing after it is a success with an empty block here, whereas ReadPictureFile
  // refuses the same size with -39. The empty block still has to be disposed.
  EXPECT_EQ(ReadPictureFileBody(headerOnly, &block), 0);
  EXPECT_EQ(tb::GetHandleSize(block), 0);
  tb::DisposeHandle(block);
  EXPECT_EQ(ReadPictureFileBody(TempSpec("spool-missing.pct"), &block), -43);
  EXPECT_FALSE(block);
}

}  // namespace
