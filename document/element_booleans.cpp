#include "document/element_booleans.h"

// Stand-in until the boolean engine is bound to elements: nothing changes.
void BooleanOperation(TMainDocument& /*document*/, std::int16_t /*operation*/,
                      std::int16_t /*dimension*/, bool /*retainOperands*/, tb::Handle* outBoolean,
                      std::int16_t /*command*/, UpdateArea& /*area*/) {
  if (outBoolean) *outBoolean = tb::Handle();
}

// Stand-in until the curve cut exists: nothing changes.
void CutSelectionAlongCurve(TMainDocument& /*document*/, tb::Handle /*curve*/) {}
