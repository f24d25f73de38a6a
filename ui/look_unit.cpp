#include "ui/look_unit.h"

#include <string>

#include "platform/framework/control_look.h"
#include "platform/framework/object.h"
#include "platform/framework/screen_scale.h"
#include "ui/draw_state.h"
#include "ui/feedback_views.h"
#include "ui/look/adorners.h"
#include "ui/look/controls.h"
#include "ui/look/icon_controls.h"
#include "ui/look/pictures.h"
#include "ui/look/windows.h"
#include "ui/look_colors.h"

namespace {

template <class T>
fw::TObject* Create() {
  return new T();
}

// Registers a class of the unit with its creator, so that view templates
// can name it. The full record is written, because some names are the
// framework's too (the program's class then answers to the name).
template <class T>
void Register(const char* name, const char* parent) {
  fw::RegisterClass(fw::ClassDesc{name, static_cast<std::int32_t>(sizeof(T)), parent, &Create<T>});
}

}  // namespace

void ThreeDLookUnitInit() {
  InstallLookColoursForViewHelpers();
  // The adorners.
  Register<TWhiteBackgroundAdorner>("TWhiteBackgroundAdorner", "TAdorner");
  Register<TRRectAdornerOBDR>("TRRectAdornerOBDR", "TRRectAdorner");
  Register<TGrayBackgroundAdorner>("TGrayBackgroundAdorner", "TAdorner");
  Register<T3DGrayBackgroundAdorner>("T3DGrayBackgroundAdorner", "TGrayBackgroundAdorner");
  Register<T3DLineTopAdorner>("T3DLineTopAdorner", "TAdorner");
  Register<T3DLineBottomAdorner>("T3DLineBottomAdorner", "TAdorner");
  Register<T3DLineLeftAdorner>("T3DLineLeftAdorner", "TAdorner");
  Register<T3DLineRightAdorner>("T3DLineRightAdorner", "TAdorner");
  Register<T3DFrameAdorner>("T3DFrameAdorner", "TAdorner");
  Register<T3DLightFrameAdorner>("T3DLightFrameAdorner", "T3DFrameAdorner");
  Register<TWTargetFrameAdorner>("TWTargetFrameAdorner", "TAdorner");
  Register<T3DTABFrameAdorner>("T3DTABFrameAdorner", "T3DFrameAdorner");
  Register<T3DTABFrameAdorner2>("T3DTABFrameAdorner2", "TAdorner");
  Register<T3DTABFrameAdorner3>("T3DTABFrameAdorner3", "TAdorner");
  // The windows and basic controls (the floating text view and the
  // delivery command are made by code only, so they get no creator).
  Register<T3DCheckBox>("T3DCheckBox", "TCheckBox");
  Register<T3DWindow>("T3DWindow", "TWindow");
  Register<T3DFloatWindow>("T3DFloatWindow", "TFloatWindow");
  (void)T3DEdTDialogTEView::ClassRecord();
  Register<T3DEditText>("T3DEditText", "TEditText");
  Register<T3DStaticText>("T3DStaticText", "TStaticText");
  Register<TDeltaStaticText>("TDeltaStaticText", "TStaticText");
  Register<T3DNumberText>("T3DNumberText", "TNumberText");
  Register<T3DPopup>("T3DPopup", "TPopup");
  Register<T3DRadio>("T3DRadio", "TRadio");
  Register<T3DButton>("T3DButton", "TButton");
  // The icon, tab, picture, line and scroll-bar classes; the picture
  // buttons of palettes (TMenuCommPicture, TActionPicture) get their
  // creators from the palette unit, and the dialog text view base is made
  // by code only.
  Register<T3DIconAdorner>("T3DIconAdorner", "TAdorner");
  Register<TIconSuite>("TIconSuite", "TControl");
  Register<T3DIconButton>("T3DIconButton", "TIconSuite");
  Register<TTABPicture>("TTABPicture", "TPicture");
  Register<TTABPicture3>("TTABPicture3", "TTABPicture");
  Register<TScrollerScrollBarOBDR>("TScrollerScrollBarOBDR", "TScrollerScrollBar");
  (void)TMenuCommPicture::ClassRecord();
  (void)TActionPicture::ClassRecord();
  Register<TColorPicture>("TColorPicture", "TPicture");
  Register<TColorResizePicture>("TColorResizePicture", "TColorPicture");
  Register<TStandardPicture>("TStandardPicture", "TPicture");
  Register<TEmptyPicture>("TEmptyPicture", "TPicture");
  // The feedback control and view the attribute bar and the previews use.
  InitFeedBackViewClasses();
  Register<T3DVerticalLine>("T3DVerticalLine", "TPicture");
  Register<T3DHorizontalLine>("T3DHorizontalLine", "TPicture");
  Register<T3DHorHiliteLine>("T3DHorHiliteLine", "TPicture");
  Register<TColorFramedPicture>("TColorFramedPicture", "TColorPicture");
  Register<TRadioPicture>("TRadioPicture", "TMenuCommPicture");
  (void)TMassage2SuperTEView::ClassRecord();
  fw::look::SetDeviceLoop(&DrawFrameworkControlPerDevice);
  gScreenScale = 0.0f;
  fw::SetScreenScale(0.0f);
  Init3DLookColors();
}
