// The commands of the subscriber window's pop-up on the references chosen
// in its list (rows counted from 1, the current space's references in the
// order of the list): refresh those whose source changed, bind, remove,
// point at another source, rescale, select in the drawing.
//
// Every command that changes the drawing records what it changes in one
// batch of the space's undo file (one Undo takes it back), redraws what
// changed, marks the document changed and asks the subscriber lists to be
// rebuilt. Without an active document nothing happens.
#pragma once

#include <cstdint>
#include <vector>

class TMainDocument;

inline constexpr std::int16_t kXRefMismatchMessage = 138;  // of 'STR#' 162
inline constexpr std::int16_t kXRefRemoveQuestion = 139;
inline constexpr std::int16_t kXRefBindQuestion = 140;

void UpdateChangedXRefs(TMainDocument* document, const std::vector<std::int32_t>& chosen);
void BindXRefs(TMainDocument* document, const std::vector<std::int32_t>& chosen);
void RemoveXRefs(TMainDocument* document, const std::vector<std::int32_t>& chosen);
void ChangeXRefSource(TMainDocument* document, const std::vector<std::int32_t>& chosen);
void ScaleXRefs(TMainDocument* document, const std::vector<std::int32_t>& chosen);
void SelectXRefsInDrawing(TMainDocument* document, const std::vector<std::int32_t>& chosen);
