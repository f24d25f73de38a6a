// The colours an element is drawn in: the display options in their order of
// precedence, the background fill, and the contrast against the background
// with and without each output state.
#include <ostream>

#include "context/output_state.h"
#include "core/layout.h"
#include "core/picture_helpers.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/object_draw_colours.h"
#include "document_test_support.h"
#include "tests/common/rgb_colours.h"

namespace tb {
// Colours print as their three components in failure messages.
static void PrintTo(const RGBColor& c, std::ostream* os) {
  *os << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}
}  // namespace tb

namespace {

using namespace doc_test;

// The bits are combined into Case::settings and tested one by one in the loop, where a bit that is
// not given switches its state off explicitly. The enum is unscoped so that two values joined with
// | become a plain unsigned without a cast.
enum Setting : unsigned {
  kGreyOption = 1u << 0,
  kLayerLocked = 1u << 1,
  kListReadOnly = 1u << 2,
  kSingleOption = 1u << 3,
  kSinglePreference = 1u << 4,
  kLayerColours = 1u << 5,
  kByWeight = 1u << 6,
  kList3D = 1u << 7,
  kPictureExport = 1u << 8,
  kOffscreen = 1u << 9,
  kClipboard = 1u << 10,
  kContrast = 1u << 11,
};

// White against the white background, with the contrast switch on.
constexpr tb::RGBColor kWhiteContrasted{0xBFFF, 0xBFFF, 0xBFFF};
// The colours an element, its layer and the caller supply all differ, so a wanted value shows
// which source won.
constexpr tb::RGBColor kOwnPen{100, 200, 300};
constexpr tb::RGBColor kOwnFill{400, 500, 600};
constexpr tb::RGBColor kLayerColour{7000, 8000, 9000};
// Both colour outputs start with this value. A row that wants kPassedIn back therefore says that
// the function left the colour alone, as it does for weight 22.
constexpr tb::RGBColor kPassedIn{11, 22, 33};
constexpr std::int16_t kLayer = 3;

// The fields up to weight, apart from name, are input: settings goes into the document, the list
// and the globals, the rest into the element. The others are what must come back. In these rows
// result is true where a display option took over the colours and false where the element's own
// attributes were the starting point.
struct Case {
  const char* name;
  unsigned settings;
  std::int16_t fill;
  tb::RGBColor pen;
  tb::RGBColor fillColour;
  std::int16_t weight;
  bool result;
  std::int16_t wantFill;
  tb::RGBColor wantPen;
  tb::RGBColor wantFillColour;
};

// Rows with several options set pin the order of the rules. The first row turns on grey and the
// single colour together and must come out grey; "single colour 2D" also has layer colours on and
// must come out red. The fill follows the rule as well: under a replacing option an ordinary fill
// such as 5 or 7 becomes 0, while the hatch 255 + 7 = 262 stays 262, except by weight.
const Case kCases[] = {
    // Rule 1: grey for locked layers and read-only lists, before every other rule.
    {"locked layer, grey on", kGreyOption | kLayerLocked | kSingleOption | kSinglePreference, 5,
     kOwnPen, kOwnFill, 1, true, 0, kLockedLayerGrey, kLockedLayerGrey},
    {"read-only list, grey on", kGreyOption | kListReadOnly, 5, kOwnPen, kOwnFill, 1, true, 0,
     kLockedLayerGrey, kLockedLayerGrey},
    {"locked layer, grey off", kLayerLocked, 5, kOwnPen, kOwnFill, 1, false, 5, kOwnPen, kOwnFill},
    {"grey on, layer open", kGreyOption, 5, kOwnPen, kOwnFill, 1, false, 5, kOwnPen, kOwnFill},
    // Rule 2: the single colour of the list's kind, only with the preference.
    {"single colour 2D", kSingleOption | kSinglePreference | kLayerColours, 7, kOwnPen, kOwnFill, 1,
     true, 0, kRed, kRed},
    {"single colour 3D", kSingleOption | kSinglePreference | kList3D, 7, kOwnPen, kOwnFill, 1, true,
     0, kBlue, kBlue},
    {"single colour without preference", kSingleOption, 7, kOwnPen, kOwnFill, 1, false, 7, kOwnPen,
     kOwnFill},
    // Rule 3: the layer's colour, before colours by weight.
    {"layer colours", kLayerColours | kByWeight, 7, kOwnPen, kOwnFill, 1, true, 0, kLayerColour,
     kLayerColour},
    // Rule 4: 2D lists only; the weight index taken modulo 22.
    {"by weight 3",
     kByWeight,
     7,
     kOwnPen,
     kOwnFill,
     3,
     true,
     0,
     {6000, 65535, 6000},
     {6000, 65535, 6000}},
    {"by weight 25",
     kByWeight,
     7,
     kOwnPen,
     kOwnFill,
     25,
     true,
     0,
     {6000, 65535, 6000},
     {6000, 65535, 6000}},
    {"by weight 22 keeps the colour", kByWeight, 7, kOwnPen, kOwnFill, 22, true, 0, kPassedIn,
     kPassedIn},
    {"by weight on the 3D list", kByWeight | kList3D, 7, kOwnPen, kOwnFill, 3, false, 7, kOwnPen,
     kOwnFill},
    // Rule 5 with the background fill.
    {"fill 2 on screen", 0, 2, kOwnPen, kOwnFill, 1, false, 1, kOwnPen, kWhite},
    {"fill 2 in a picture export", kPictureExport, 2, kOwnPen, kOwnFill, 1, false, 0, kOwnPen,
     kOwnFill},
    {"fill 2 off screen", kOffscreen, 2, kOwnPen, kOwnFill, 1, false, 2, kOwnPen, kOwnFill},
    {"fill 2 for the clipboard", kClipboard, 2, kOwnPen, kOwnFill, 1, false, 1, kOwnPen, kWhite},
    {"fill 2 only under rule 5", kLayerColours, 2, kOwnPen, kOwnFill, 1, true, 0, kLayerColour,
     kLayerColour},
    // A hatch (fill values 255 to 512) stays under the options that replace
    // the colours, drawn in the replaced colour; under colours by weight
    // fills are not drawn.
    {"hatch, layer colours", kLayerColours, 255 + 7, kOwnPen, kOwnFill, 1, true, 255 + 7,
     kLayerColour, kLayerColour},
    {"last hatch, layer colours", kLayerColours, 512, kOwnPen, kOwnFill, 1, true, 512, kLayerColour,
     kLayerColour},
    {"past the hatches, layer colours", kLayerColours, 513, kOwnPen, kOwnFill, 1, true, 0,
     kLayerColour, kLayerColour},
    {"hatch, locked layer grey", kGreyOption | kLayerLocked, 256, kOwnPen, kOwnFill, 1, true, 256,
     kLockedLayerGrey, kLockedLayerGrey},
    {"hatch, single colour", kSingleOption | kSinglePreference, 300, kOwnPen, kOwnFill, 1, true,
     300, kRed, kRed},
    {"hatch, by weight",
     kByWeight,
     300,
     kOwnPen,
     kOwnFill,
     3,
     true,
     0,
     {6000, 65535, 6000},
     {6000, 65535, 6000}},
    // Contrast against the (white) background.
    {"white on white, contrast", kContrast, 5, kWhite, kWhite, 1, false, 5, kWhiteContrasted,
     kWhiteContrasted},
    {"white on white, no contrast", 0, 5, kWhite, kWhite, 1, false, 5, kWhite, kWhite},
    {"contrast in a picture export", kContrast | kPictureExport, 5, kWhite, kWhite, 1, false, 5,
     kWhite, kWhite},
    {"contrast off screen", kContrast | kOffscreen, 5, kWhite, kWhite, 1, false, 5, kWhite, kWhite},
    {"contrast for the clipboard", kContrast | kClipboard, 5, kWhite, kWhite, 1, false, 5, kWhite,
     kWhite},
    {"background fill is exempt", kContrast, 2, kWhite, kOwnFill, 1, false, 1, kWhiteContrasted,
     kWhite},
    {"contrast under a display option", kContrast | kLayerColours, 5, kOwnPen, kOwnFill, 1, true, 0,
     kWhiteContrasted, kWhiteContrasted},
};

// Contrast needs two consents: this preference and the last argument of GetObjectDrawColours. With
// the callback installed for the whole fixture, the table can switch contrast through the argument
// alone.
LayOutPreferences ContrastOn() {
  LayOutPreferences p;
  p.useWindowColours = true;
  return p;
}

// The preferences callback, the background colour, the document and list being drawn and the
// output flags live outside the document, so the fixture has to put them back itself or they would
// carry over into later tests.
class ObjectDrawColoursTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    // The setter returns the callback it replaces, and that is kept for TearDown.
    previousProc_ = SetLayOutPreferencesProc(&ContrastOn);
    previousBackground_ = DrawingBackgroundColour();
    // White makes a kWhite pen clash with the background, which the contrast rows depend on.
    SetDrawingBackgroundColour(kWhite);
  }
  // The two drawing pointers are cleared before the base class tears down, so no later test starts
  // with a document or list of this one. The test without a document relies on that null pointer.
  void TearDown() override {
    SetLayOutPreferencesProc(previousProc_);
    SetDrawingBackgroundColour(previousBackground_);
    gDocumentBeingDrawn = nullptr;
    gListBeingDrawn = nullptr;
    gSingleColourDisplayEnabled = false;
    ResetOutputState();
    DocumentTest::TearDown();
  }
  LayOutPreferencesProc previousProc_ = nullptr;
  tb::RGBColor previousBackground_{};
};

TEST_F(ObjectDrawColoursTest, RulesFillAdjustmentAndContrast) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ResetOutputState();
    // A new document for each row keeps display options and layer states of one row out of the
    // next. The globals have no such fresh start and are written again in every pass.
    TMainDocument& d = NewDocument();
    // The line below always comes from the 2D tool; the list alone decides between 2D and 3D. That
    // is what separates red from blue in the single colour rows, and what turns colours by weight
    // off for the 3D list.
    TLayerG& list = (c.settings & kList3D) ? *d.Space(1)->list3D : *d.Space(1)->list2D;
    list.LayerSetLocked(kLayer, (c.settings & kLayerLocked) != 0);
    list.readOnly = (c.settings & kListReadOnly) ? 1 : 0;
    // With layer colours and contrast both on, the layer is white instead of kLayerColour, so that
    // the replaced colour clashes with the background too. The row then wants 0xBFFF components,
    // which shows that contrast is applied after the display options.
    list.LayerSetColour(
        kLayer, (c.settings & kLayerColours) && (c.settings & kContrast) ? kWhite : kLayerColour);
    d.displayState.greyLockedLayers = (c.settings & kGreyOption) ? 1 : 0;
    // The single colour takes effect when the document's option and the global preference are both
    // on. They are set from separate bits so that a row can leave the preference out.
    SetDocumentShowsSingleColour(d, (c.settings & kSingleOption) != 0);
    d.displayState.thirdDisplayFlag = (c.settings & kLayerColours) ? 1 : 0;
    gSingleColourDisplayEnabled = (c.settings & kSinglePreference) != 0;
    d.drawingContext->colourByWeight = (c.settings & kByWeight) != 0;
    PictureExportRecordedFlag = (c.settings & kPictureExport) != 0;
    RenderedOffscreenFlag = (c.settings & kOffscreen) != 0;
    RenderedForClipboardFlag = (c.settings & kClipboard) != 0;

    // The line is not added to the list. It is tied to the lock and colour set above by its layer
    // number, together with gListBeingDrawn.
    tb::Handle h = MakeLine(Tool2D(d), 0, 0, 1, 1, kLayer);
    ElementRecord* e = ElementHeader(h);
    e->fillPattern = c.fill;
    e->penColour = c.pen;
    e->fillColour = c.fillColour;
    e->pen.lineWeight = c.weight;

    // GetObjectDrawColours has no parameter for the document or the list and takes them from these
    // globals, so they must be set before the call.
    gDocumentBeingDrawn = &d;
    gListBeingDrawn = &list;
    // No row wants -1, so an output that was never written fails the comparison.
    std::int16_t fill = -1;
    tb::RGBColor pen = kPassedIn;
    tb::RGBColor fillColour = kPassedIn;
    const bool result =
        GetObjectDrawColours(h, &fill, &pen, &fillColour, (c.settings & kContrast) != 0);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(fill, c.wantFill);
    EXPECT_EQ(pen, c.wantPen);
    EXPECT_EQ(fillColour, c.wantFillColour);
    // The element itself is never changed.
    EXPECT_EQ(e->fillPattern, c.fill);
    EXPECT_EQ(e->penColour, c.pen);
    tb::DisposeHandle(h);
    list.readOnly = 0;
  }
}

// The list is set but gDocumentBeingDrawn stays null. The answer is true although nothing was
// replaced: fill stays 9 and the pen does not even take the line's own colour. A caller must
// therefore fill the outputs before calling and cannot read true as "colours written".
TEST_F(ObjectDrawColoursTest, WithoutADocumentTheOutputsStayAsTheyWere) {
  TMainDocument& d = NewDocument();
  tb::Handle h = MakeLine(Tool2D(d), 0, 0, 1, 1, kLayer);
  ElementHeader(h)->penColour = kOwnPen;
  std::int16_t fill = 9;
  tb::RGBColor pen = kPassedIn;
  tb::RGBColor fillColour = kPassedIn;
  gListBeingDrawn = d.Space(1)->list2D;
  EXPECT_TRUE(GetObjectDrawColours(h, &fill, &pen, &fillColour, true));
  EXPECT_EQ(fill, 9);
  EXPECT_EQ(pen, kPassedIn);
  EXPECT_EQ(fillColour, kPassedIn);
  tb::DisposeHandle(h);
}

// Fill 2 becomes 1 in the background colour, here a dark grey instead of white, and that fill is
// not contrasted. The pen has the same dark colour and must move away from it; the test leaves
// open which colour it gets.
TEST_F(ObjectDrawColoursTest, AnotherBackgroundIsContrastedAndFillsTheBackgroundFill) {
  TMainDocument& d = NewDocument();
  const tb::RGBColor dark{0x1000, 0x1000, 0x1000};
  SetDrawingBackgroundColour(dark);
  tb::Handle h = MakeLine(Tool2D(d), 0, 0, 1, 1, kLayer);
  ElementRecord* e = ElementHeader(h);
  e->penColour = dark;
  e->fillPattern = 2;
  gDocumentBeingDrawn = &d;
  gListBeingDrawn = d.Space(1)->list2D;
  std::int16_t fill = 0;
  tb::RGBColor pen, fillColour;
  EXPECT_FALSE(GetObjectDrawColours(h, &fill, &pen, &fillColour, true));
  EXPECT_EQ(fill, 1);
  EXPECT_EQ(fillColour, dark);
  EXPECT_NE(pen, dark);
  tb::DisposeHandle(h);
}

// On the default black background a black pen draws white, and with the
// contrast switch off it stays black (and would vanish).
TEST_F(ObjectDrawColoursTest, BlackOnTheBlackBackgroundDrawsWhiteWhileTheSwitchIsOn) {
  TMainDocument& d = NewDocument();
  SetDrawingBackgroundColour(kBlack);
  tb::Handle h = MakeLine(Tool2D(d), 0, 0, 1, 1, kLayer);
  ElementHeader(h)->penColour = kBlack;
  gDocumentBeingDrawn = &d;
  gListBeingDrawn = d.Space(1)->list2D;
  std::int16_t fill = 0;
  tb::RGBColor pen, fillColour;
  GetObjectDrawColours(h, &fill, &pen, &fillColour, true);
  EXPECT_EQ(pen, kWhite);
  // The last argument stays true, so the change from white to black comes from the preference
  // alone. TearDown still puts back the callback that SetUp saved.
  SetLayOutPreferencesProc(nullptr);  // the switch off
  GetObjectDrawColours(h, &fill, &pen, &fillColour, true);
  EXPECT_EQ(pen, kBlack);
  tb::DisposeHandle(h);
}

// Index 23 leaves remainder 1 and gives the same colour as 1. Multiples of 22 leave 0, which has
// no preset, so the colour stays as passed in. A negative index such as -3 is not wrapped round to
// a preset either.
TEST(PresetColours, IndexTakenModulo22) {
  struct {
    std::int32_t index;
    tb::RGBColor want;
  } const cases[] = {
      {1, {6000, 6000, 6000}},
      {23, {6000, 6000, 6000}},
      {11, {6000, 6000, 35000}},
      {21, {6000, 65535, 65535}},
      {0, kPassedIn},
      {22, kPassedIn},
      {44, kPassedIn},
      {-3, kPassedIn},
      {12, {35000, 6000, 35000}},
  };
  for (const auto& c : cases) {
    // The colour is set again for every index; otherwise a preset from an earlier row could hide
    // that this index wrote nothing.
    tb::RGBColor colour = kPassedIn;
    PresetColourByIndex(c.index, colour);
    EXPECT_EQ(colour, c.want) << c.index;
  }
}

}  // namespace
