// The exchange document: its file object, its binding to a drawing, no
// windows, and the framework's write and read running its converter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "document/main_document.h"
#include "exchange/exchange_text_document.h"
#include "exchange/threedmf/threedmf_document.h"
#include "platform/failures/failures.h"
#include "platform/framework/file.h"

namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own and a factory helper. Tests that never touch the disk
// still get the folder, since the fixture makes it before every body.
class ExchangeTextDocumentTest : public testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keeps parallel runs and sibling tests apart. An id can come round
    // again, so whatever an earlier run left under the same name is removed before the folder is
    // made.
    folder_ =
        fs::temp_directory_path() / ("orb-ptfdoc-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // The error_code overload reports a failed removal here instead of throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  // Goes through the factory function, then casts down so tests can reach the fields. The check is
  // EXPECT because ASSERT cannot be used in a function that returns a value; a failed cast is
  // recorded and null still reaches the caller.
  static TExportParamTextDoc* Make(fw::TFile* file) {
    auto* d = dynamic_cast<TExportParamTextDoc*>(NewExportParamTextDoc(file));
    EXPECT_NE(d, nullptr);
    return d;
  }
  fs::path folder_;
};

TEST_F(ExchangeTextDocumentTest, ExportDocumentIsATextFileWithoutWindowsOrChanges) {
  TExportParamTextDoc* d = Make(nullptr);
  // Registered straight after creation, so Free runs on every way out of the test, including an
  // exception.
  tb::ScopeExit release([d] { d->Free(); });
  EXPECT_EQ(d->GetFileType(), kParamTextFileType);
  EXPECT_EQ(d->GetScrapType(), kParamTextFileType);
  EXPECT_FALSE(d->UnsavedChanges());
  EXPECT_EQ(d->boundDocument, nullptr);
  // Asked for explicitly, so the zero count below covers the build call and not just a fresh
  // document.
  d->BuildWindows(false);
  EXPECT_EQ(d->GetWindowCount(), 0);

  // This file is never handed to the document, so the test frees it itself.
  fw::TFile* f = d->CreateFileObject();
  tb::ScopeExit freeFile([f] { f->Free(); });
  EXPECT_EQ(f->GetFileType(), kParamTextFileType);
  EXPECT_EQ(f->GetCreator(), kParamTextCreator);
  EXPECT_TRUE(f->UsesDataFork());
  EXPECT_EQ(f->GetResourceForkUsage(), fw::ResourceForkUsage::kNotUsed);
  EXPECT_FALSE(f->KeepsDataOpen());
}

TEST_F(ExchangeTextDocumentTest, ImportDocumentAdoptsItsFile) {
  auto* file = new fw::TFile();
  file->IFile(kParamTextFileType, kParamTextCreator, true, fw::ResourceForkUsage::kNotUsed, false);
  file->Specify(folder_ / "in.PTF");
  TExportParamTextDoc* d = Make(file);
  tb::ScopeExit release([d] { d->Free(); });
  // The same pointer, not an equal copy; the test has no Free of its own for the file.
  EXPECT_EQ(d->GetFile(), file);
}

TEST_F(ExchangeTextDocumentTest, BindingStoresTheDrawingAndClearsLengthAndResult) {
  auto* drawingObject = new TMainDocument();
  tb::ScopeExit freeDrawing([drawingObject] { drawingObject->Free(); });
  TMainDocument& drawing = *drawingObject;
  TExportParamTextDoc* d = Make(nullptr);
  tb::ScopeExit release([d] { d->Free(); });
  // Nonzero starting values, so the zeros checked below can only come from the binding.
  d->textLength = 1234;
  d->result = -7;
  d->BindToDocument(&drawing);
  EXPECT_EQ(d->boundDocument, &drawing);
  EXPECT_EQ(d->textLength, 0);
  EXPECT_EQ(d->result, 0);
}

// The 3DMF exchange document keeps the base's binding and its absence of
// windows, with a file of its own kind.
TEST_F(ExchangeTextDocumentTest, ThreeDMFDocumentInheritsTheBinding) {
  auto* drawingObject = new TMainDocument();
  tb::ScopeExit freeDrawing([drawingObject] { drawingObject->Free(); });
  TMainDocument& drawing = *drawingObject;
  auto* d = new TExpImp3DMF(drawing);
  // Guards run in reverse order: the document goes first, while the drawing it points to still
  // exists.
  tb::ScopeExit release([d] { d->Free(); });
  TExportParamTextDoc* base = d;
  EXPECT_EQ(base->boundDocument, &drawing);
  base->BuildWindows(false);
  EXPECT_EQ(d->GetWindowCount(), 0);
  fw::TFile* f = d->CreateFileObject();
  tb::ScopeExit freeFile([f] { f->Free(); });
  EXPECT_EQ(f->GetFileType(), kThreeDMFFileType);
}

// A save or read that fails (here: a drawing without any space to write
// or read) raises its failure; an existing file is left as it was.
TEST_F(ExchangeTextDocumentTest, AFailedConversionLeavesTheFile) {
  const fs::path target = folder_ / "out.PTF";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // save starts.
  std::ofstream(target) << "before";
  auto* drawingObject = new TMainDocument();
  tb::ScopeExit freeDrawing([drawingObject] { drawingObject->Free(); });
  TMainDocument& drawing = *drawingObject;
  TExportParamTextDoc* d = Make(nullptr);
  tb::ScopeExit release([d] { d->Free(); });
  d->BindToDocument(&drawing);
  d->SetFile(d->CreateFileObject());
  d->GetFile()->Specify(target);
  try {
    d->SaveDocument(fw::cSave);
    FAIL() << "the save went through";
  } catch (const tb::FailureError& f) {
    EXPECT_EQ(f.code(), tb::kParamErr);
  }
  std::ifstream in(target);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "before");
  EXPECT_EQ(fs::directory_iterator(folder_)->path(), target);  // no temporary left

  try {
    // Same document, file and drawing as the failed save, so the read starts from the state that
    // failure left.
    d->ReadFromFile(false);
    FAIL() << "the read went through";
  } catch (const tb::FailureError& f) {
    EXPECT_EQ(f.code(), tb::kParamErr);
  }
}

}  // namespace
