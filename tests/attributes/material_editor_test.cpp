// The material editor on a headless screen: the values it shows and takes,
// the tile size in either unit, importing a texture, and the name-and-place
// step of a new material with its refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "attributes/material_document.h"
#include "attributes/material_editor.h"
#include "material_dialogs_fixture.h"
#include "material_test_support.h"
#include "platform/framework/application.h"
#include "platform/framework/clipboard_manager.h"
#include "platform/framework/control_slider.h"
#include "platform/framework/stream.h"
#include "platform/host/keys.h"
#include "platform/images/image_picture.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/png_writer.h"
#include "platform/quickdraw/ports.h"
#include "platform/scrap/scrap.h"

namespace attrtest {
namespace {

class MaterialEditor : public MaterialDialogsTest {
 protected:
  void SetUp() override {
    MaterialDialogsTest::SetUp();
    SetMaterialImageChooser([this](fs::path* file) {
      *file = imageToImport_;
      return !imageToImport_.empty();
    });
  }
  void TearDown() override {
    SetMaterialImageChooser(nullptr);
    MaterialDialogsTest::TearDown();
  }

  // A PNG of w x h pixels in the test's folder.
  fs::path WritePng(const std::string& name, int w, int h) {
    img::DecodedImage image;
    image.width = w;
    image.height = h;
    image.rgb.resize(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        auto* p = const_cast<std::uint8_t*>(image.Pixel(x, y));
        p[0] = static_cast<std::uint8_t>(x * 255 / w);
        p[1] = static_cast<std::uint8_t>(((x / 10 + y / 10) % 2) * 160);
        p[2] = static_cast<std::uint8_t>(y * 255 / h);
      }
    tb::PixMapHandle pm = img::ImageToPixMap(image);
    const fs::path path = dir_ / name;
    EXPECT_EQ(tb::WritePixMapPNG(pm, path.string()), 0);
    tb::DisposePixMapAndPixels(pm);
    return path;
  }

  static TMaterialDocDialView* Dial(fw::TWindow& w) {
    return dynamic_cast<TMaterialDocDialView*>(w.FindSubviewById(Id("VW04")));
  }
  static fw::AGASliderMA* Slider(fw::TWindow& w, const char* id) {
    return dynamic_cast<fw::AGASliderMA*>(w.FindSubviewById(Id(id)));
  }

  fs::path imageToImport_;
};

TEST_F(MaterialEditor, ParametersShowAsPercentagesAndSlidersStoreTheirValue) {
  struct Case {
    std::int16_t stored;  // record value shown
    std::int32_t shown;   // number field
    std::int32_t slider;  // moved to
    std::int16_t taken;   // record value after the move
  };
  const Case cases[] = {{128, 50, 50, 128}, {256, 100, 100, 256}, {0, 0, 33, 84}, {100, 39, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TMaterialDocument doc;
    ASSERT_TRUE(doc.BuildMaterialPictures(MakeTexture(4, 4, [](int, int) {
      return Rgb{9, 9, 9};
    })));
    doc.Record().reflection = c.stored;
    Then([&](fw::TWindow& w) {
      ASSERT_NE(Slider(w, "Refl"), nullptr);
      EXPECT_EQ(Slider(w, "Refl")->GetValue(), static_cast<std::int32_t>(c.stored / 2.56));
      EXPECT_EQ(Text(w, "NT03"), std::to_string(c.shown));
      Slider(w, "Refl")->SetValue(c.slider, false);
      Dial(w)->RespondToEvent(fw::mControlHit, Slider(w, "Refl"), nullptr);
      Press(w, "cncl");
    });
    EXPECT_FALSE(RunMaterialEditor(doc));
    EXPECT_EQ(doc.Record().reflection, c.taken);
  }
}

// A percentage typed into a parameter's number field is the parameter: the
// slider beside it follows when the field is left, and OK takes it also
// when the field was not left first.
TEST_F(MaterialEditor, APercentageTypedInItsFieldIsTaken) {
  struct Case {
    const char* name;
    bool leaveField;  // the field reports the end of its editing
  };
  for (const Case& c : {Case{"field left, then OK", true}, Case{"OK at once", false}}) {
    TMaterialDocument doc;
    ASSERT_TRUE(doc.BuildMaterialPictures(MakeTexture(4, 4, [](int, int) {
      return Rgb{9, 9, 9};
    })));
    doc.Record().reflection = 128;
    std::int32_t slider = -1;
    Then([&](fw::TWindow& w) {
      Type(w, "NT03", "75");
      if (c.leaveField) {
        Dial(w)->RespondToEvent(777, w.FindSubviewById(Id("NT03")), nullptr);
        slider = Slider(w, "Refl")->GetValue();
      }
      Press(w, "ok  ");
    });
    RunMaterialEditor(doc);
    EXPECT_EQ(doc.Record().reflection, 192) << c.name;  // 75 % of 256
    if (c.leaveField) {
      EXPECT_EQ(slider, 75) << c.name << ": the slider follows the field";
    }
  }
}

TEST_F(MaterialEditor, TileSizeShowsInTheDrawingUnit) {
  struct Case {
    std::int32_t system;
    float size;
    std::string shown;
  };
  const Case cases[] = {{4, 0.3048f, "12.00\""}, {1, 1.0f, "1.00 Mts"}, {0, 2.5f, "2.50 Mts"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    TestUnitSystem() = c.system;
    TMaterialDocument doc;
    doc.Record().horizontalSize = c.size;
    doc.Record().verticalSize = c.size;
    Then([&](fw::TWindow& w) {
      EXPECT_EQ(Text(w, "SizH"), c.shown);
      EXPECT_EQ(Text(w, "SizV"), c.shown);
      Press(w, "cncl");
    });
    RunMaterialEditor(doc);
  }
  // A new material starts at 1 m or at one foot.
  TestUnitSystem() = 1;
  EXPECT_FLOAT_EQ(TMaterialDocument().Record().horizontalSize, 1.0f);
  TestUnitSystem() = 5;
  EXPECT_FLOAT_EQ(TMaterialDocument().Record().horizontalSize, 0.3048f);
}

TEST_F(MaterialEditor, ImportingATextureSetsTheHeightFromItsAspect) {
  TestUnitSystem() = 1;
  imageToImport_ = WritePng("Terracotta.png", 200, 100);
  TMaterialDocument doc;
  doc.SetTitle(doc.MakeUntitledName());
  Then([&](fw::TWindow& w) {
    EXPECT_EQ(Text(w, "SizH"), "1.00 Mts");
    Press(w, "Impo");
    EXPECT_EQ(Text(w, "SizV"), "0.50 Mts");
    EXPECT_EQ(w.GetTitle(), "Terracotta");
    Shoot("attributes_material_editor.png");
    Press(w, "cncl");
  });
  RunMaterialEditor(doc);
  EXPECT_FLOAT_EQ(doc.Record().horizontalSize, 1.0f);
  EXPECT_FLOAT_EQ(doc.Record().verticalSize, 0.5f);
  EXPECT_EQ(doc.Record().textureFrame, (tb::Rect{0, 0, 100, 200}));
  EXPECT_EQ(doc.PendingFileName(), "Terracotta.OBM");
  EXPECT_TRUE(doc.UnsavedChanges());
}

TEST_F(MaterialEditor, ImportRefusalsKeepTheTexture) {
  const fs::path tiny = WritePng("tiny.png", 1, 1);
  const fs::path junk = dir_ / "junk.png";
  std::ofstream(junk) << "not a picture";
  TMaterialDocument doc;
  ASSERT_TRUE(doc.BuildMaterialPictures(MakeTexture(6, 4, [](int, int) { return Rgb{1, 2, 3}; })));
  const tb::PicHandle texture = doc.Texture();
  for (const fs::path& file : {tiny, junk}) {
    SCOPED_TRACE(file.filename().string());
    imageToImport_ = file;
    alerts_.clear();
    Then([&](fw::TWindow& w) {
      Press(w, "Impo");
      Press(w, "cncl");
    });
    RunMaterialEditor(doc);
    EXPECT_EQ(doc.Texture(), texture);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_NE(alerts_[0].find(file == tiny ? "too small" : "junk.png"), std::string::npos)
        << alerts_[0];
  }
}

// An application whose choose-document dialog answers a fixed file.
class MaterialChoosingApplication : public fw::TApplication {
 public:
  bool ChooseDocuments(fw::CommandNumber command,
                       std::vector<std::filesystem::path>* files) override {
    commands.push_back(command);
    if (chosen.empty()) return false;
    files->assign(1, chosen);
    return true;
  }
  std::filesystem::path chosen;
  std::vector<fw::CommandNumber> commands;
};

// Without a chooser of its own the editor imports through the program's
// picture import, and the material takes the picture file's name.
TEST_F(MaterialEditor, TheProgramsPictureImportGivesTheTexture) {
  SetMaterialImageChooser(nullptr);
  MaterialChoosingApplication app;
  ASSERT_EQ(fw::GetApplication(), &app);
  app.chosen = dir_ / "Slate.PICT";
  tb::PicHandle texture = MakeTexture(8, 4, [](int, int) { return Rgb{9, 8, 7}; });
  ASSERT_EQ(tb::WritePictureFile(app.chosen.string(), texture), 0);
  tb::KillPicture(texture);
  TMaterialDocument doc;
  doc.SetTitle(doc.MakeUntitledName());
  Then([&](fw::TWindow& w) {
    Press(w, "Impo");
    EXPECT_EQ(w.GetTitle(), "Slate");
    Press(w, "cncl");
  });
  RunMaterialEditor(doc);
  EXPECT_EQ(app.commands, std::vector<fw::CommandNumber>{779});
  EXPECT_EQ(doc.Record().textureFrame, (tb::Rect{0, 0, 4, 8}));
  EXPECT_EQ(doc.PendingFileName(), "Slate.OBM");
}

TEST_F(MaterialEditor, OkOnANewUnchangedMaterialAsksNothing) {
  TMaterialDocument doc;
  const std::uint32_t before = ModalDialogCount();
  Then([&](fw::TWindow& w) { Press(w, "ok  "); });
  EXPECT_TRUE(RunMaterialEditor(doc));
  EXPECT_EQ(ModalDialogCount(), before + 1);  // the editor only
  EXPECT_FALSE(doc.UnsavedChanges());
}

TEST_F(MaterialEditor, NameAndPlaceCancelKeepsTheEditorAndUnsafeNamesAreRefused) {
  imageToImport_ = WritePng("Basalt.png", 40, 30);
  TMaterialDocument doc;
  bool editorStillOpen = false;
  Then([&](fw::TWindow& w) {
    Press(w, "Impo");
    Press(w, "ok  ");  // asks for the name: cancelled below
    editorStillOpen = !fw::FindDialogBehavior(&w)->IsDismissed();
    Press(w, "ok  ");  // asks again
  });
  Then([&](fw::TWindow& w) {
    EXPECT_EQ(Text(w, "EdTe"), "Basalt");
    Press(w, "cncl");
  });
  // Each refused name leaves the dialog open for the next round.
  const std::vector<std::string> unsafe = {"../x", "a/b", "..", "x\\y"};
  for (const std::string& name : unsafe) {
    Then([name](fw::TWindow& w) {
      Type(w, "EdTe", name);
      Press(w, "ok  ");
    });
  }
  Then([&](fw::TWindow& w) { Press(w, "cncl"); });  // the name dialog
  Then([&](fw::TWindow& w) { Press(w, "cncl"); });  // the editor
  EXPECT_FALSE(RunMaterialEditor(doc));
  ASSERT_EQ(alerts_.size(), unsafe.size());
  for (const std::string& alert : alerts_)
    EXPECT_NE(alert.find("cannot be the name of a material"), std::string::npos) << alert;
  EXPECT_EQ(doc.SavePlace(), kMaterialProgramFolder);
  EXPECT_TRUE(doc.PendingFileName() == "Basalt.OBM");
  EXPECT_TRUE(editorStillOpen);
}

TEST_F(MaterialEditor, ANamedMaterialIsSavedInTheProgramsFolderAskingBeforeReplacing) {
  imageToImport_ = WritePng("Basalt.png", 40, 30);
  auto makeAndSave = [&](const std::string& name) {
    auto* doc = static_cast<TMaterialDocument*>(NewMaterialDocument(nullptr));
    Then([&](fw::TWindow& w) {
      Press(w, "Impo");
      Press(w, "ok  ");
    });
    Then([&, name](fw::TWindow& w) {
      Type(w, "EdTe", name);
      Press(w, "ok  ");
    });
    EXPECT_TRUE(RunMaterialEditor(*doc));
    EXPECT_EQ(doc->SavePlace(), kMaterialProgramFolder);
    doc->Save(fw::cClose);
    const bool saved = doc->FileOnDisk();
    doc->Free();
    return saved;
  };
  EXPECT_TRUE(makeAndSave("Slate"));
  const fs::path file = MaterialsDir() / "Slate.OBM";
  ASSERT_TRUE(fs::is_regular_file(file));
  const auto size = fs::file_size(file);
  EXPECT_TRUE(alerts_.empty());

  // The same name again: "Cancel" keeps the old file, "Replace" writes.
  std::ofstream(file, std::ios::app) << "old";
  alertAnswers_ = {2};
  EXPECT_FALSE(makeAndSave("Slate"));
  EXPECT_EQ(fs::file_size(file), size + 3);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_NE(alerts_[0].find("Slate"), std::string::npos);
  alertAnswers_ = {1};
  EXPECT_TRUE(makeAndSave("Slate"));
  EXPECT_EQ(fs::file_size(file), size);
  EXPECT_EQ(ReadMaterialLibraryFile(file).result, 0);
}

// A clipboard view holding a copy of a picture, as the program's clipboard
// view holds a copied texture.
class PictureClipView : public fw::TClipboardView {
 public:
  explicit PictureClipView(tb::PicHandle p) {
    const tb::Size n = tb::GetHandleSize(p);
    picture_ = tb::NewHandle(n);
    std::memcpy(tb::Bytes(picture_).data(), tb::Bytes(p).data(), std::size_t(n));
  }
  ~PictureClipView() override { tb::KillPicture(picture_); }
  bool CanAcceptScrapType(tb::ResType type) const override { return type == tb::kScrapPicture; }
  tb::PicHandle MakePictureOfContents() override { return picture_; }

 private:
  tb::PicHandle picture_;
};

TEST_F(MaterialEditor, CopyAndPasteCarryTheTextureThroughTheClipboard) {
  fw::ClipboardManager().SetPictureViewMaker(
      [](tb::PicHandle p) -> fw::TClipboardView* { return new PictureClipView(p); });
  struct ResetClipboard {
    ~ResetClipboard() { fw::ClipboardManager().Reset(); }
  } reset;
  TMaterialDocument from, to, empty;
  // Nothing on the clipboard: paste changes nothing.
  to.PasteMaterialTexture();
  EXPECT_FALSE(to.Texture());
  EXPECT_FALSE(to.UnsavedChanges());
  // Without a texture copy leaves the clipboard alone.
  empty.CopyMaterialTexture();
  EXPECT_FALSE(fw::ClipboardManager().GetClipView());

  ASSERT_TRUE(from.BuildMaterialPictures(MakeTexture(12, 6, [](int, int) {
    return Rgb{7, 8, 9};
  })));
  from.CopyMaterialTexture();
  const fw::ClipViewRef clip = fw::ClipboardManager().GetClipView();
  ASSERT_TRUE(clip);
  EXPECT_TRUE(clip->CanAcceptScrapType(tb::kScrapPicture));
  to.PasteMaterialTexture();
  ASSERT_TRUE(to.Texture());
  EXPECT_EQ(to.Record().textureFrame, (tb::Rect{0, 0, 6, 12}));
  EXPECT_FLOAT_EQ(to.Record().verticalSize, to.Record().horizontalSize / 2);
  EXPECT_TRUE(to.UnsavedChanges());
  // The clipboard keeps its own picture: the paste took a copy.
  EXPECT_NE(to.Texture(), clip->MakePictureOfContents());
  EXPECT_EQ(fw::ClipboardManager().GetClipView(), clip);
}

}  // namespace
}  // namespace attrtest
namespace attrtest {
namespace {

// The import's file dialog over the editor takes the target from the
// field being edited; the editor goes on working afterwards.
TEST_F(MaterialEditor, AFileDialogOverTheEditorLeavesItWorking) {
  SetModalDialogLoop(nullptr);
  SetMaterialImageChooser([this](fs::path*) {
    host_->Key(host::kVK_Escape);
    RunDialogByResourceId(1045);
    return false;
  });
  SetMaterialEditorHook([this](fw::TWindow* w) {
    w->Open();
    Settle();
    const tb::Rect r = GlobalExtent(w->FindSubviewById(Id("Impo")));
    host_->Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    host_->Key(host::kVK_Escape);
  });
  TMaterialDocument doc;
  const std::uint32_t before = ModalDialogCount();
  EXPECT_FALSE(RunMaterialEditor(doc));
  EXPECT_EQ(ModalDialogCount(), before + 2);  // the editor and the dialog over it
  SetMaterialEditorHook(nullptr);
}
}  // namespace
}  // namespace attrtest
