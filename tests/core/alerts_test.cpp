/*
 * Checks the texts, titles and answers of the alert forms without opening a window. The fixture
 * replaces the alert presenter with one that stores each request in shown and answers with press,
 * so a test sets press or the parameters, calls a form and looks at the last request. The resource
 * file has to be open throughout, since button titles and error messages are read from its string
 * lists. Presenter, failure reporter and validation alert are shared by the whole program, and
 * whoever replaces one puts it back or clears it.
 */
#include "core/alerts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/framework/control_text.h"
#include "platform/framework/failure_handling.h"
#include "platform/resources/resource_manager.h"
#include "platform/resources/resource_strings.h"

namespace {

class AlertsTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string folder =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    ref = tb::OpenResFile(folder + "/" + tb::kApplicationResFileName);
    ASSERT_NE(ref, tb::kNoResFile);
    // The presenter captures this, so TearDown has to put the old one back before the fixture is
    // destroyed.
    old = SetAlertPresenter([this](const AlertRequest& r) {
      shown.push_back(r);
      return press;
    });
  }
  void TearDown() override {
    SetAlertPresenter(old);
    tb::CloseResFile(ref);
  }
  std::vector<AlertRequest> shown;
  // The button number the next alert will claim was pressed; tests change it before calling a
  // form.
  std::int16_t press = 1;
  AlertPresenter old;
  tb::ResFileRef ref = tb::kNoResFile;
};

TEST_F(AlertsTest, ParametersAreSubstitutedOnceAndEmptiedAfterwards) {
  struct Case {
    const char* p1;
    const char* p2;
    const char* p3;
    const char* message;
    const char* shown;
  };
  // Only the first occurrence of a marker is replaced, and an empty parameter leaves its marker
  // standing: with "x", "" and "z", the ^2 stays in the text. The last row shows that the markers
  // may come in any order.
  const Case cases[] = {
      {"A", "", "", "^1 and ^1", "A and ^1"},
      {"x", "", "z", "^1 ^2 ^3", "x ^2 z"},
      {"", "", "", "nothing ^1 here", "nothing ^1 here"},
      {"one", "two", "three", "^3^2^1", "threetwoone"},
  };
  for (const Case& c : cases) {
    SetAlertParams(tb::Str255(c.p1), tb::Str255(c.p2), tb::Str255(c.p3));
    tb::Str255 message(c.message);
    AlertOk(message);
    EXPECT_EQ(shown.back().message, c.shown) << c.message;
    EXPECT_EQ(message.Str(), c.shown) << "changed in place";
  }
  // A second alert without new parameters shows none.
  tb::Str255 again("^1");
  AlertOk(again);
  EXPECT_EQ(shown.back().message, "^1");
}

// A substitution that would pass 255 characters cuts the inserted text, so
// the rest of the message stays.
TEST_F(AlertsTest, ASubstitutionPastTwoHundredFiftyFiveCharactersCutsTheInsertion) {
  struct Case {
    std::string p1, p2, message, shown;
  };
  // In the first row 100 m's and "tail" take 104 characters, leaving 255 - 104 = 151 for the p's.
  // In the second, " and ^2." keeps 8, so 247 a's fit; taking out ^2 then frees 2 places, enough
  // for "bc" but not the "d".
  const Case cases[] = {
      {std::string(200, 'p'), "", std::string(100, 'm') + "^1tail",
       std::string(100, 'm') + std::string(151, 'p') + "tail"},
      // The second parameter gets the room the first left.
      {std::string(255, 'a'), "bcd", "^1 and ^2.", std::string(247, 'a') + " and bc."},
      {"", std::string(255, 'q'), std::string(253, 'm') + "^2", std::string(253, 'm') + "qq"},
  };
  for (const Case& c : cases) {
    SetAlertParams(tb::Str255(c.p1), tb::Str255(c.p2), tb::Str255());
    tb::Str255 message(c.message);
    AlertOk(message);
    // The length is compared separately, so a wrong cut shows up as a plain number beside the long
    // strings.
    EXPECT_EQ(shown.back().message.size(), c.shown.size());
    EXPECT_EQ(shown.back().message, c.shown);
  }
}

TEST_F(AlertsTest, TheFixedFormsTakeTheirTitlesAndAnswerOnlyShownButtons) {
  tb::Str255 b1, b2, b3, b4;
  tb::GetIndString(b1, kButtonTitleListId, 1);
  tb::GetIndString(b2, kButtonTitleListId, 2);
  tb::GetIndString(b3, kButtonTitleListId, 3);
  tb::GetIndString(b4, kButtonTitleListId, 4);
  // An empty fourth title would hide its button, and the rows below that press or show it would
  // prove nothing.
  ASSERT_FALSE(b4.Empty());
  using Form = std::int16_t (*)(tb::Str255&);
  struct Case {
    Form form;
    std::int16_t press;
    std::vector<std::string> titles;
    std::int16_t defaultButton, cancelButton, answer;
  };
  // Each row presses a button and names the answer expected. The swapped form exchanges the titles
  // only: the default stays button 1 and cancel stays button 2.
  const Case cases[] = {
      {AlertOk, 1, {b1.Str(), "", ""}, 1, 0, 1},
      {AlertOk, 2, {b1.Str(), "", ""}, 1, 0, 1},  // a hidden button cannot answer
      {AlertTwoButtons, 2, {b2.Str(), b3.Str(), ""}, 1, 2, 2},
      {AlertTwoButtonsSwapped, 1, {b3.Str(), b2.Str(), ""}, 1, 2, 1},
      {AlertButtonsOneFour, 2, {b1.Str(), b4.Str(), ""}, 1, 2, 2},
      {AlertThreeButtons, 3, {b2.Str(), b3.Str(), b4.Str()}, 1, 3, 3},
  };
  for (const Case& c : cases) {
    press = c.press;
    tb::Str255 message("m");
    EXPECT_EQ(c.form(message), c.answer);
    const AlertRequest& r = shown.back();
    EXPECT_EQ(std::vector<std::string>(r.titles, r.titles + 3), c.titles);
    EXPECT_EQ(r.defaultButton, c.defaultButton);
    EXPECT_EQ(r.cancelButton, c.cancelButton);
  }
}

TEST_F(AlertsTest, ErrorFormsTakeTheirTextsFromTheMessageList) {
  tb::Str255 m153, m40, m41;
  tb::GetIndString(m153, kMessageListId, 153);
  tb::GetIndString(m40, kMessageListId, 40);
  tb::GetIndString(m41, kMessageListId, 41);
  EXPECT_EQ(AlertErrorFromList(153), 1);
  EXPECT_EQ(shown.back().message, m153.Str());
  // The byte count is shown in units of 1024, rounded down: 1048575 is one byte short of 1024 *
  // 1024 and gives 1023. The number stands between entries 40 and 41, after the message itself.
  AlertNotEnoughMemory(38, 1048575);
  tb::Str255 m38;
  tb::GetIndString(m38, kMessageListId, 38);
  EXPECT_EQ(shown.back().message, m38.Str() + m40.Str() + "1023" + m41.Str());
}

TEST_F(AlertsTest, InstalledAlertsShowFailuresAndValidationMessages) {
  InstallAlerts();
  tb::Str255 ok, m153;
  tb::GetIndString(ok, kButtonTitleListId, 1);
  tb::GetIndString(m153, kMessageListId, 153);
  struct Case {
    tb::OSErr code;
    std::int32_t message;
    const char* detail;
    std::string start;  // what the alert's text begins with
  };
  // A message of 0 gives the general sentence followed by the detail. Otherwise the upper 16 bits
  // name the string list and the lower 16 the entry, here 153. The error code closes the text in
  // both.
  const Case cases[] = {
      {-43, 0, "a.obx", "The operation could not be completed. a.obx (error -43)"},
      {-108, (std::int32_t{kMessageListId} << 16) | 153, "", m153.Str() + " (error -108)"},
  };
  for (const Case& c : cases) {
    fw::ReportFailure(tb::FailureError(c.code, c.message, c.detail));
    ASSERT_FALSE(shown.empty());
    // The whole text is compared, so nothing may follow the error code.
    EXPECT_EQ(shown.back().message, c.start);
    EXPECT_EQ(shown.back().titles[0], ok.Str());
  }
  // The user's own cancel shows nothing.
  const std::size_t before = shown.size();
  fw::ReportFailure(tb::FailureError(tb::kUserCanceledErr, 0, ""));
  EXPECT_EQ(shown.size(), before);

  auto* field = new fw::TEditText();
  fw::ShowValidationAlert(*field, fw::kValueEmpty);
  EXPECT_EQ(shown.back().message, field->ValidationMessage(fw::kValueEmpty));
  field->Free();

  // InstallAlerts set both hooks for the whole program; they are cleared so that later tests do
  // not raise alerts through them.
  fw::SetFailureReporter(nullptr);
  fw::SetValidationAlert(nullptr);
}

TEST(AlertHelpers, ReportErrorIfAnyAndCheckPointerValid) {
  fw::RecordingFailureReporter recorder;
  // The recorder lives on this function's stack, so the old reporter must be back in place before
  // the test returns.
  fw::FailureReporter* old = fw::SetFailureReporter(&recorder);
  ReportErrorIfAny(0, tb::Str255("x"));
  EXPECT_TRUE(recorder.reports.empty());
  ReportErrorIfAny(-43, tb::Str255("a.obx"));
  ASSERT_EQ(recorder.reports.size(), 1u);
  EXPECT_EQ(recorder.reports[0].code, -43);
  EXPECT_EQ(recorder.reports[0].detail, "a.obx");
  fw::SetFailureReporter(old);

  // Aligning the array makes the test certain: bytes is a multiple of 4, so bytes + 1 is always
  // odd. A misaligned pointer and a null one give the same error.
  alignas(4) char bytes[4];
  EXPECT_EQ(CheckPointerValid(bytes), 0);
  EXPECT_EQ(CheckPointerValid(bytes + 1), -32768);
  EXPECT_EQ(CheckPointerValid(nullptr), -32768);
}

}  // namespace
