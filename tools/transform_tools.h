// The transform tools (kinds 60 to 69): move, copy, copies n times,
// replicate, rotate, rotated copies, scale, mirror and mirrored copy of the
// selection. Each collects one to three points, may ask for numbers, and
// then runs one transform record over the selection with undo; none of
// them makes an element of its own kind.
#pragma once

#include <cstdint>

#include "core/geometry_records.h"
#include "document/element_kind.h"
#include "document/update_area.h"
#include "platform/framework/window.h"
#include "ui/look/windows.h"

struct TransformRecord;

class TProcesTool : public TTool {
  ORB_FW_DECLARE_CLASS(TProcesTool)
 public:
  TProcesTool();
  // Always true; at the first click it notes the selection's bounds and
  // whether anything is selected.
  bool CanStart(tb::Point viewPoint) override;

  RealRect selectionBounds;
  std::uint8_t selectionPresent = 0;

 protected:
  // The bounds of the selection and whether there is one, as they stand.
  void NoteSelection();
  // The defaults every member shares, with its point capacity and minimum.
  void InitMember(std::int16_t pointCapacity, std::int16_t minimum);
  // Alert 162/97 when nothing was selected at the first click.
  bool RequireSelection();
  UpdateArea ApplyToSelection(TransformRecord& record, bool redraw);
  // The move family's band: the selection bounds following the mouse.
  void DrawMovingBounds(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                        std::uint8_t& drawn);
};

class TProcesMove : public TProcesTool {
  ORB_FW_DECLARE_CLASS(TProcesMove)
 public:
  void InitDefaults() override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  tb::Handle BuildResult() override;
};

class TProcesCopy : public TProcesMove {
  ORB_FW_DECLARE_CLASS(TProcesCopy)
 public:
  void InitDefaults() override;
  tb::Handle BuildResult() override;

  std::int16_t copyCount = 1;
  double offset[3] = {0, 0, 0};  // v, h, z
  std::uint8_t accepted = 0;
};

class TProcesCopyN : public TProcesCopy {
  ORB_FW_DECLARE_CLASS(TProcesCopyN)
 public:
  TProcesCopyN() { divide = 0; }
  void InitDefaults() override;
  // With the run flag and two points: the copies dialog (view 2007).
  void SetUpOptions(bool run) override;
  tb::Handle BuildResult() override;

  std::uint8_t divide = 0;  // the offset is the whole span of the copies
};

class TReplicate : public TProcesCopyN {
  ORB_FW_DECLARE_CLASS(TReplicate)
 public:
  TReplicate() { divide = 1; }
  void InitDefaults() override;
};

class TProcesFlip : public TProcesMove {
  ORB_FW_DECLARE_CLASS(TProcesFlip)
 public:
  TProcesFlip() { copy = 0; }
  void InitDefaults() override;
  // Coincident points mirror across the v axis line through the point.
  bool AcceptsRepeatedPoint(std::int16_t) const override { return true; }
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  tb::Handle BuildResult() override;

  std::uint8_t copy = 0;
};

class TProcesCopyFlip : public TProcesFlip {
  ORB_FW_DECLARE_CLASS(TProcesCopyFlip)
 public:
  TProcesCopyFlip() { copy = 1; }
  void InitDefaults() override;
};

class TProcesRotate : public TProcesTool {
  ORB_FW_DECLARE_CLASS(TProcesRotate)
 public:
  void InitDefaults() override;
  // With the run flag: the angle dialog (view 2005).
  void SetUpOptions(bool run) override;
  void GetReferencePoint(ToolPoint& out, std::int16_t which) const override;
  void DrawFeedbackSegment(tb::Point, tb::Point, std::int16_t, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t) override {
    shown = 0;
    drawn = 0;
  }
  tb::Handle BuildResult() override;

  double angle = 0;  // degrees
  std::uint8_t accepted = 1;

 protected:
  // The measured angle of three clicked points, in (-360, 0].
  double MeasuredAngleOfClicks() const;
  bool AxisSignsDiffer() const;
};

class TProportionTool : public TProcesRotate {
  ORB_FW_DECLARE_CLASS(TProportionTool)
 public:
  void InitDefaults() override;
  // With the run flag: the percentages dialog (view 2030).
  void SetUpOptions(bool run) override;
  tb::Handle BuildResult() override;

  double horizontalPercentage = 100.0;
  double verticalPercentage = 100.0;
};

class TProcesCopyTransf : public TProcesRotate {
  ORB_FW_DECLARE_CLASS(TProcesCopyTransf)
 public:
  void InitDefaults() override;
};

class TProcesCopyTransfN : public TProcesCopyTransf {
  ORB_FW_DECLARE_CLASS(TProcesCopyTransfN)
 public:
  void InitDefaults() override;
  // With the run flag: the rotated copies dialog (view 2006).
  void SetUpOptions(bool run) override;
  tb::Handle BuildResult() override;

  std::int16_t copyCount = 1;
  double zStep = 0;
};

// The measured angle of the rotate tools: the turn from p1 - p0 to p2 - p0,
// negated, in (-360, 0]; 0 when either direction has no length.
double MeasuredRotationAngle(const ToolPoint& p0, const ToolPoint& p1, const ToolPoint& p2);
// The mirror's linear part for an axis through p0 and p1 (the v axis line
// when they coincide).
void MirrorLinearPart(const ToolPoint& p0, const ToolPoint& p1, TransformRecord& record);

// The copies dialog's floating window. It refills the offset fields when
// the unit pop-up 'UsCM' changes.
class TLayOut;
class TProcesCopyNWidow : public T3DFloatWindow {
  ORB_FW_DECLARE_CLASS(TProcesCopyNWidow)
 public:
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  // Shows the tool's offset in the unit the pop-up selects.
  void FillFields();
  // The offset component i (0 v, 1 h, 2 z) shown in field 'ETDv', 'ETDh',
  // 'ETDw' in the current unit.
  double UnitFactor() const;

  TLayOut* layout = nullptr;
  TProcesCopyN* tool = nullptr;
  void* unitSettings = nullptr;
  std::string shown[3];  // the texts put into the fields
};
