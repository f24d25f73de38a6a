// The number, real and length fields: what each text reads as, which code
// it reports, and what the field keeps.
#include <gtest/gtest.h>

#include <string>

#include "core/layout.h"
#include "dialogs_fixture.h"
#include "platform/framework/control_slider.h"
#include "platform/framework/window.h"
#include "ui/dialogs/entry_fields.h"

namespace ui_test {
namespace {

class EntryFieldsTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    tb::SetNumberSeparators({'.', ','});
    view_ = MakeDialog();
    number_ = Add<TFormatNumberText>(view_, "Numb", 10, 10);
    real_ = Add<TFormatRealNumberText>(view_, "Real", 40, 10);
    length_ = Add<TUUEditText>(view_, "Leng", 70, 10);
    other_ = Add<T3DEditText>(view_, "Othr", 100, 10);
    window_->FinishTemplateSetup();
    window_->Open();
  }
  // The user's text, typed while the field is being edited.
  static void Type(fw::TEditText& field, const std::string& text) {
    ASSERT_TRUE(field.StartEditing());
    field.GetFloatingTextView()->SetText(text);
  }
  // Another field takes the target: editing of the first ends.
  void Leave() { other_->SelectAll(); }

  TMyDialView* view_ = nullptr;
  TFormatNumberText* number_ = nullptr;
  TFormatRealNumberText* real_ = nullptr;
  TUUEditText* length_ = nullptr;
  T3DEditText* other_ = nullptr;
};

TEST_F(EntryFieldsTest, IntegerTextsGiveTheirCodesAndOnlyValidNumbersAreKept) {
  struct Case {
    const char* text;
    bool drop;
    std::int16_t code;
    std::int32_t value;  // the stored value afterwards (50 before)
  };
  const Case cases[] = {
      {"", false, 1, 50},       {"0", false, 2, 50},
      {"100001", false, 3, 50}, {"-5", false, 2, 50},
      {"77", false, 0, 77},     {"12,345", false, 0, 12345},  // thousands separators are dropped
      {"5 cm", false, 4, 50},  // a suffix is invalid without the drop flag
      {"5 cm", true, 0, 5},    // and dropped with it
      {" cm", true, 1, 50},    // only dropped characters: no number
      {",,", false, 1, 50},    // only separators: no number
      {"12a3", false, 4, 50},   {"99999999999", false, 4, 50},  // no 32-bit integer
  };
  number_->SetLimits(1, 100000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    number_->SetValue(50, false);
    number_->SetDropOtherChars(c.drop);
    Type(*number_, c.text);
    EXPECT_EQ(number_->Validate(), c.code);
    EXPECT_EQ(number_->GetValue(), c.value);
  }
}

TEST_F(EntryFieldsTest, IntegersAreGroupedExceptWhileEdited) {
  number_->SetLimits(0, 1000000);
  Leave();  // the dialog began by editing its first field
  number_->SetValue(12345, false);
  EXPECT_EQ(number_->GetText(), "12,345");
  ASSERT_TRUE(number_->StartEditing());
  EXPECT_EQ(number_->GetText(), "12345");
  Leave();
  EXPECT_EQ(number_->GetText(), "12,345");
  // Values outside the limits are clamped.
  number_->SetValue(-3, false);
  EXPECT_EQ(number_->GetValue(), 0);
}

TEST_F(EntryFieldsTest, RealTextsKeepTheExactValueWithinTheShownDecimals) {
  real_->SetLimits(-1000, 1000);
  real_->SetFormat(1, 2);
  SetFormatTextSuffix(*real_, tb::Str31(" mm"));
  struct Case {
    const char* text;  // null: the text the field shows
    std::int16_t code;
    double value;  // 1.004 before
  };
  const Case cases[] = {
      {nullptr, 0, 1.004},                         // the shown "1.00 mm" left alone
      {"1.01", 0, 1.004},                          // within one unit of the last decimal
      {"1.02", 0, 1.02},   {"2.5 mm", 0, 2.5},     // the suffix is dropped
      {" mm", 1, 1.004},                           // a lone suffix is no number
      {"", 1, 1.004},      {"1,000.5", 3, 1.004},  // grouped, above the maximum
      {"-1000", 0, -1000}, {"1.2.3", 4, 1.004},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(shown)");
    real_->SetReal(1.004, false);
    if (!c.text) {
      EXPECT_EQ(real_->GetText(), "1.00 mm");
    } else {
      Type(*real_, c.text);
    }
    EXPECT_EQ(real_->Validate(), c.code);
    EXPECT_DOUBLE_EQ(real_->GetReal(), c.value);
    Leave();
  }
  // Out of the limits the nearest limit is stored; an empty suffix keeps the old.
  real_->SetReal(5000, false);
  EXPECT_DOUBLE_EQ(real_->GetReal(), 1000);
  SetFormatTextSuffix(*real_, tb::Str31());
  EXPECT_EQ(real_->GetSuffix().Str(), " mm");
  EXPECT_EQ(real_->GetText(), "1,000.00 mm");
}

TEST_F(EntryFieldsTest, LengthsKeepTheExactValueUntilTheTextChanges) {
  TLayOut* layout = new TLayOut();
  layout->unitSystem = 3;
  layout->decimals = 2;
  length_->SetLength(0.1234567, layout);
  tb::Str255 shown;
  layout->FormatLength(0.1234567, shown);
  EXPECT_EQ(length_->GetText(), shown.Str());
  EXPECT_EQ(length_->GetLength(), 0.1234567);
  EXPECT_EQ(length_->Validate(), 0);
  // The user types a number: it reads in millimetres, and the end of the
  // editing writes it in the layout's notation.
  Type(*length_, "200");
  EXPECT_EQ(length_->Validate(), 0);
  EXPECT_DOUBLE_EQ(length_->GetLength(), 0.2);
  Leave();
  tb::Str255 rewritten;
  layout->FormatLength(0.2, rewritten);
  EXPECT_EQ(length_->GetText(), rewritten.Str());
  struct Case {
    const char* text;
    std::int16_t code;
  };
  const Case bad[] = {{"", 1}, {"   ", 1}, {"abc", 4}};
  for (const Case& c : bad) {
    SCOPED_TRACE(c.text);
    Type(*length_, c.text);
    EXPECT_EQ(length_->Validate(), c.code);
  }
  // Without a layout a changed text reads as 0.
  length_->SetLength(0.5, nullptr);
  Type(*length_, "3");
  EXPECT_EQ(length_->GetLength(), 0.0);
  layout->Free();
}

TEST_F(EntryFieldsTest, TabMovesFromFieldToFieldAndEachRewritesItsText) {
  // The keys go through the window as the modal loop hands them on; the
  // field's editing view is gone once Tab has moved the target.
  window_->Select();
  number_->SetLimits(0, 100000);
  number_->SetValue(1000, false);
  real_->SetFormat(1, 2);
  ASSERT_TRUE(number_->StartEditing());
  tb::EventRecord key{};
  key.what = tb::keyDown;
  for (char c : std::string("2500")) {
    key.message = std::uint8_t(c);
    window_->HandleKeyEvent(key);
  }
  key.message = 9;
  window_->HandleKeyEvent(key);
  EXPECT_FALSE(number_->IsEditing());
  EXPECT_TRUE(real_->IsEditing());
  EXPECT_EQ(number_->GetValue(), 2500);
  EXPECT_EQ(number_->GetText(), "2,500") << "grouped again once left";
  window_->HandleKeyEvent(key);
  EXPECT_TRUE(length_->IsEditing());
}

TEST_F(EntryFieldsTest, ANumberFieldFindsTheSliderBesideItAndBothShareTheLimits) {
  auto* group = Add<fw::TView>(view_, "Grup", 150, 10, 60, 300);
  auto* slider = Add<TScrollBarNT>(group, "Slid", 0, 0, 20, 200, fw::MakeID("GASL"));
  auto* field = Add<TSBNumberText>(group, "SBNT", 30, 0);
  field->SetLimits(0, 40);
  group->FinishTemplateSetup();
  ASSERT_EQ(field->GetSlider(), slider);
  EXPECT_EQ(slider->GetNumberField(), field);
  EXPECT_EQ(slider->GetMinimum(), 0);
  EXPECT_EQ(slider->GetMaximum(), 40);
  SetScrollBarNTValue(*slider, 25, false);
  EXPECT_EQ(slider->GetValue(), 25);
  // A field without a slider beside it stays uncoupled.
  auto* alone = Add<TSBNumberText>(view_, "Alon", 220, 10);
  alone->FinishTemplateSetup();
  EXPECT_EQ(alone->GetSlider(), nullptr);
}

TEST_F(EntryFieldsTest, AKeyFieldForwardsItsLastKeyOnEveryIdleStepButThePause) {
  auto* group = Add<fw::TView>(view_, "Grup", 150, 10, 60, 300);
  auto* field = Add<TEventNumberText>(group, "Evnt", 0, 0);
  group->FinishTemplateSetup();
  ASSERT_TRUE(field->StartEditing());
  auto* editor = dynamic_cast<TEventDialogTEView*>(field->GetFloatingTextView());
  ASSERT_NE(editor, nullptr);
  view_->DialogEventNumber = 0;
  editor->TypingPaused(0);
  EXPECT_EQ(view_->DialogEventNumber, 0) << "no key yet";
  tb::EventRecord key{};
  key.what = tb::keyDown;
  key.message = '7';
  editor->RespondToKeyDown(key);
  editor->TypingPaused(0);
  EXPECT_EQ(view_->DialogEventNumber, fw::mNumberKey);
  EXPECT_EQ(view_->DialogEventSource, editor);
  view_->DialogEventNumber = 0;
  editor->TypingPaused(31);
  EXPECT_EQ(view_->DialogEventNumber, 0) << "the pause step sends nothing";
  editor->TypingPaused(0);
  EXPECT_EQ(view_->DialogEventNumber, fw::mNumberKey) << "again on the next step";
}

}  // namespace
}  // namespace ui_test
