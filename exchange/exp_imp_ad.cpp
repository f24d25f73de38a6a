#include "exchange/exp_imp_ad.h"

ORB_FW_DEFINE_CLASS(TExpImpAD, fw::TObject)

TExpImpAD::TExpImpAD() {
  layerList = new TADLayerList();
  layerList->IADLayerList();
  lineTypeList = new TADLineTypeList();
  lineTypeList->IADLineTypeList();
  shapeFileList = new TADShapeFileList();
  shapeFileList->IADShapeFileList();
  blockList = new TADBlockHdrList();
  blockList->IADBlockHdrList(this);
}

TExpImpAD::~TExpImpAD() {
  fw::FreeIfObject(layerList);
  fw::FreeIfObject(lineTypeList);
  fw::FreeIfObject(shapeFileList);
  if (blockList) {
    blockList->ReleaseReferenceLists();
    blockList->Free();
  }
}
