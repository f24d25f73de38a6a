// What a layout hands the drawing context attached to it whenever its zoom
// changes: its horizontal and vertical world units per pixel, the zoom value
// that means 100 % and the current zoom value. The drawing context
// implements it; the layout knows it only through this interface.
#pragma once

class TPixelScaleReceiver {
 public:
  virtual ~TPixelScaleReceiver() = default;
  virtual void SetPixelScale(double wx, double wy, double z100, double z) = 0;
};
