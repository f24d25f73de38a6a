// The external-reference fixture: a source drawing S at scale 50 with the
// publication "Kitchen" (20 lines, a text and a line in a user colour) and
// a named view in space 2, saved in the test's folder; a receiving drawing
// R at scale 100; the reference tools of both; alerts and the name dialog
// scripted.
#pragma once

#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "document/document_blocks.h"
#include "document/file_handler.h"
#include "document/symbol_library.h"
#include "document/text_dialogs.h"
#include "platform/framework/view.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools/xref_tools.h"
#include "tools2d/one_line_text.h"

namespace xref_test {

namespace fs = std::filesystem;

inline constexpr tb::RGBColor kUserColour{0x1234, 0xABCD, 0x4321};

class XRefTest : public tools2d_test::Tools2DTest {
 protected:
  void SetUp() override {
    Tools2DTest::SetUp();
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(800, 600)));
    tb::ResetEvents();
    tb::InitWindows();
    tb::Rect bounds{20, 0, 300, 400};
    window_ = tb::NewCWindow(nullptr, &bounds, "Drawing", true, 2, tb::kInFront, false, 0xFFFFFF);
    tb::SetPort(tb::GetWindowPort(window_));
    folder_ = fs::path(::testing::TempDir()) /
              (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "_xref_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    previousAlerts_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      if (answers_.empty()) return std::int16_t(1);
      const std::int16_t a = answers_.front();
      answers_.erase(answers_.begin());
      return a;
    });
    previousText_ = SetTextDialogPresenter([this](const TextDialogRequest& r, std::string& text) {
      // Each scripted name is proposed in turn until the check takes one.
      while (!names_.empty()) {
        const std::string proposed = names_.front();
        names_.pop_front();
        if (!r.validate || r.validate(proposed)) {
          text = proposed;
          return true;
        }
      }
      return false;
    });
    XRefListUpdateState() = 0;
  }
  void TearDown() override {
    SetTextDialogPresenter(std::move(previousText_));
    XRefListUpdateState() = 0;
    SetAlertPresenter(previousAlerts_);
    Tools2DTest::TearDown();
    tb::DisposeWindow(window_);
    fw::ResetFocus();
    tb::ShutDownWindows();
    tb::ResetEvents();
    host::Uninstall();
    fs::remove_all(folder_);
  }

  static TXRefPublishTool& Publisher(TMainDocument& d) {
    return *dynamic_cast<TXRefPublishTool*>(d.toolHandler->ToolOfKind(58));
  }
  static TXRefSubscriTool& Subscriber(TMainDocument& d) { return *XRefToolOf(d); }

  static tb::Handle Line(TMainDocument& d, double v1, double h1, double v2, double h2) {
    TTool& tool = *d.toolHandler->ToolOfKind(4);
    tb::Handle h = tb::NewHandleClear(tool.ElementHandleSize(2));
    tool.InitElementStyle(h);
    ElementHeader(h)->pointCount = 2;
    *ElementVertex(h, 1) = Point2DRecord{v1, h1, 0};
    *ElementVertex(h, 2) = Point2DRecord{v2, h2, 0};
    tool.ComputeElementBounds(h);
    return h;
  }
  static tb::Handle Text(TMainDocument& d, double v, double h) {
    auto* tool = dynamic_cast<TOneLineTextTool*>(d.toolHandler->ToolOfKind(35));
    tb::Handle t = tb::NewHandleClear(510);
    tool->InitElementStyle(t);
    TextElement& r = *TextRecord(t);
    r.header.pointCount = 2;
    r.start = Point2DRecord{v, h, 0};
    r.direction = Point2DRecord{v, h + 1, 0};
    r.pointSize = 12;
    r.font = 1;
    r.verticalAlignment = 1;
    SetOneLineTextString(*tool, t, tb::Str255("Sink"));
    return t;
  }

  // A publication frame over the two corners, named through the dialog.
  tb::Handle Publish(TMainDocument& d, ToolPoint a, ToolPoint b, const std::string& name) {
    if (!name.empty()) names_.push_back(name);
    Point2DRecord corners[2] = {{a.v, a.h, 0}, {b.v, b.h, 0}};
    return BuildElementWithTool(*d.currentSpace, Publisher(d), 2, corners, true, false, false);
  }

  // S: twenty lines, a text and a coloured line inside "Kitchen" (0..10 x
  // 0..20), a line outside it, three lines in space 2 (the named view 2).
  fs::path SaveSource(const std::string& file = "S.OBX", const std::string& publication = "Kitchen",
                      double scale = 50) {
    TMainDocument& s = NewDocument();
    s.layout->drawingScale = scale;
    TLayerHandler& space = *s.Space(1);
    for (int i = 0; i < 20; ++i)
      space.AddElement(Line(s, 0.5 * i, 1, 0.5 * i, 9), false, false, false);
    space.AddElement(Text(s, 5, 12), false, false, false);
    tb::Handle coloured = Line(s, 1, 15, 9, 15);
    ElementHeader(coloured)->penColour = kUserColour;
    space.AddElement(coloured, false, false, false);
    space.AddElement(Line(s, 50, 50, 60, 60), false, false, false);
    EXPECT_TRUE(Publish(s, {0, 0}, {10, 20}, publication));
    for (int i = 0; i < 3; ++i) s.Space(2)->AddElement(Line(s, i, 0, i, 4), false, false, false);
    return SaveAs(s, file);
  }

  // Saves `d` as `file` in the test folder; gives its path.
  fs::path SaveAs(TMainDocument& d, const std::string& file) {
    const fs::path path = folder_ / file;
    d.GetFile()->Specify(path);
    d.SaveDrawingFile(kSaveCommand);
    return path;
  }

  TMainDocument& Receiver(double scale = 100) {
    TMainDocument& r = NewDocument();
    r.layout->drawingScale = scale;
    return r;
  }

  // A reference to the publication, placed at R's scale and added to R's
  // current space.
  tb::Handle Subscribe(TMainDocument& r, const fs::path& source,
                       const std::string& name = "Kitchen") {
    tb::Handle ref = ReadDocumentAsSource(r, source, kBlockXR2D, 0, name);
    if (!ref) return ref;
    PlaceXRefInstance(Subscriber(r), ref, r.layout->drawingScale / XRefRecord(ref)->sourceScale);
    r.currentSpace->AddElement(ref, false, false, false);
    return ref;
  }

  static std::vector<tb::Handle> References(TMainDocument& d) {
    std::vector<tb::Handle> out;
    TLayerG& list = *d.currentSpace->list2D;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
      const tb::Handle h = list.ElementAt(i);
      if (h && ToolOfElement(h) && ToolOfElement(h)->IsXRefSubscriber(h)) out.push_back(h);
    }
    return out;
  }

  std::deque<std::string> names_;
  TextDialogPresenter previousText_;
  host::HeadlessHost* host_ = nullptr;
  tb::WindowPtr window_ = nullptr;
  fs::path folder_;
  std::vector<std::string> alerts_;
  std::vector<std::int16_t> answers_;  // of the alerts, in turn; 1 when none is left
  AlertPresenter previousAlerts_;
};

}  // namespace xref_test
