// What the page area of a drawing asks of the printer a view prints with.
#pragma once

#include "platform/quickdraw/qd_types.h"

class PrintPageSource {
 public:
  virtual ~PrintPageSource() = default;
  // The printer's page resolution pair, dots per inch: v vertical,
  // h horizontal.
  virtual tb::Point PageResolution() const = 0;
  // The printable area of one page in printer dots: v height, h width.
  virtual tb::Point PrintableArea() const = 0;
};
