// TExpImpAD: the transfer object of one DWG or DXF import or export. It
// carries the toolkit drawing being read or written and the four name lists
// that tie the file's table entries to the drawing's own layers, line types,
// fonts and symbols; the block list knows it as its owner. One object serves
// one file and is released when the exchange is over.
#pragma once

#include <memory>

#include "exchange/dwg_name_lists.h"
#include "platform/cadkit/drawing.h"
#include "platform/framework/object.h"

class TExpImpAD : public fw::TObject {
  ORB_FW_DECLARE_CLASS(TExpImpAD)
 public:
  // Creates the four lists empty.
  TExpImpAD();
  // Releases the lists and every block entry's reference list.
  ~TExpImpAD() override;
  TExpImpAD(const TExpImpAD&) = delete;
  TExpImpAD& operator=(const TExpImpAD&) = delete;

  // The toolkit drawing: null until a file is loaded or a drawing created.
  std::unique_ptr<cad::Drawing> drawing;
  TADLayerList* layerList = nullptr;
  TADLineTypeList* lineTypeList = nullptr;
  TADShapeFileList* shapeFileList = nullptr;
  TADBlockHdrList* blockList = nullptr;
};
