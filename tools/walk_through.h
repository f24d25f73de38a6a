// The walk path element and the records of the walk-through tool: the
// movie settings kept with the drawing's tool settings, the frames a path
// turns into, and the services through which the tool drives the 3D
// display (installed by the display's unit).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"

class TWalkThrough;

// A point or direction of a walk.
struct WalkThroughVector {
  double x = 0;
  double y = 0;
  double z = 0;
};
class TLayerG;

#pragma pack(push, 2)

// The movie settings (44 bytes, a file format in the tool-settings section).
struct WalkMovieSettings {
  std::uint32_t scratch = 0;                  // the movie export sets it to 0 before each run
  std::uint32_t compressorType = 0x63766964;  // 'cvid'
  std::uint32_t compressor = 0;               // 0: any of the type
  std::int32_t spatialQuality = 512;
  std::int32_t reserved16 = 0;  // passed through
  std::int16_t depth = 16;
  std::int32_t frameRate = 24 << 16;  // 16.16 fixed, frames per second
  std::int32_t keyFrameRate = 12;
  std::int32_t reserved30 = 0;
  std::int32_t reserved34 = 0;
  std::int16_t speedChoice = 1;        // 1..4
  std::int32_t customSpeed = 4 << 16;  // 16.16 fixed, used by choice 4
};

// One camera of a walk (40 bytes, in memory only).
struct WalkFrame {
  double eye[3] = {0, 0, 0};
  double azimuth = 0;    // degrees
  double elevation = 0;  // degrees
};

// One vertex of a walk path (26 bytes).
struct WalkVertex {
  double x = 0;
  double y = 0;
  double z = 0;
  std::uint8_t flag = 0;  // marked for the per-vertex operation
  std::uint8_t spare = 0;
};

#pragma pack(pop)

static_assert(sizeof(WalkMovieSettings) == 44);
static_assert(offsetof(WalkMovieSettings, depth) == 20);
static_assert(offsetof(WalkMovieSettings, frameRate) == 22);
static_assert(offsetof(WalkMovieSettings, keyFrameRate) == 26);
static_assert(offsetof(WalkMovieSettings, speedChoice) == 38);
static_assert(offsetof(WalkMovieSettings, customSpeed) == 40);
static_assert(sizeof(WalkFrame) == 40);
static_assert(sizeof(WalkVertex) == 26);

inline constexpr std::int32_t kWalkPathHeader = 230;
inline constexpr std::int16_t kWalkThroughCommand = 1843;
inline constexpr std::int16_t kWalkPathKind = 39;

// Reverses the 32-bit fields at 0, 4, 8, 12, 16, 22, 26, 30, 34 and 40 and
// the 16-bit fields at 20 and 38.
void SwapWalkMovieSettings(WalkMovieSettings& settings);

// The walking speed of a speed choice in drawing units per second (choice
// 4 reads the custom speed); 0 for a choice outside 1..4.
double WalkSpeedOfChoice(const WalkMovieSettings& settings);
// Frames per drawing unit: frame rate / speed (0 when the speed is 0).
double WalkFramesPerUnit(const WalkMovieSettings& settings);

// Vertex k (0-based) of a walk path: eye points 0..n-1, then their look-at
// points n..2n-1. Null outside the block.
WalkVertex* WalkVertexAt(tb::Handle path, std::int32_t k);
// The number of eye points of a path (half its vertex count).
std::int16_t WalkEyeCount(tb::Handle path);

// Converts a 16.16 fixed number.
inline double FixedToReal(std::int32_t f) { return f / 65536.0; }
inline std::int32_t RealToFixed(double r) { return static_cast<std::int32_t>(r * 65536.0); }

// What the walk-through tool asks of the 3D display. The display's unit
// installs it; without it the preview and the render run do nothing.
struct WalkDisplayServices {
  // The movie settings dialog: the display's picture size, the list of
  // paths, the tool (which takes the speed and range) and the title string
  // of string list 320. Answers the chosen path or none.
  tb::Handle (*runMovieSettings)(TWalkThrough& tool, TLayerG* list,
                                 std::int16_t titleIndex) = nullptr;
  // The preview: set up the window and an offscreen image of its extent,
  // draw one frame as wireframe and show it, take everything down.
  void (*beginPreview)(TWalkThrough& tool) = nullptr;
  void (*previewFrame)(TWalkThrough& tool, const WalkFrame& frame) = nullptr;
  void (*endPreview)(TWalkThrough& tool) = nullptr;
  // The shaded render run.
  bool (*beginRenderRun)(TWalkThrough& tool) = nullptr;
  tb::Handle (*renderFrame)(TWalkThrough& tool, const WalkFrame& frame) = nullptr;
  void (*endRenderRun)(TWalkThrough& tool) = nullptr;
  void (*showRenderedPicture)(TWalkThrough& tool) = nullptr;
  // The periodic user-abort poll.
  bool (*userCancelled)() = nullptr;
};
WalkDisplayServices& WalkDisplay();

// Turns the point element the walk tool built from its clicks into a walk
// path (the polyline tool's conversion, installed by the drawing tools);
// none when the user cancels the name or nothing is installed.
using WalkPathConverter = tb::Handle (*)(TWalkThrough& tool, tb::Handle points);
WalkPathConverter& WalkPathConversion();
