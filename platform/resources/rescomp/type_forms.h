// The convenience forms of the resource types the program uses. Each turns
// the statements of a resource's block into the type's payload layout.
//
//   'STR#'   [n] "text"...            item n (or the next one); gaps stay empty
//   'STR '   "text"...
//   'MENU', 'CMNU'
//            title "text"   id n   width n   height n   mdef n   enable n
//            item "text" [key "K"|n] [mark "c"|n] [icon n] [style n|bold italic ...]
//                        [submenu n] [disabled] [cmd n]          (cmd: 'CMNU' only)
//            Without `enable`, the menu and every item are enabled except
//            the items marked `disabled` and the separators ("-").
//   'MBAR'   menu ids
//   'CURS'   art { 16 rows of 16 }  hotspot v h     . clear  X black  o white  * inverted
//   'ICN#', 'ics#'   art { 32 or 16 rows }              (the same characters)
//   'PAT '   art { 8 rows of 8 }                        . 0  X 1
//   'icl4', 'ics4', 'icl8', 'ics8'   pixels { rows of hexadecimal digits per pixel }
//   'ppat'   colors { r g b rows }  pixels { rows of colour indexes }  [pattern { 8 rows }]
//   'pltt'   color r g b [usage n] [tolerance n]
//   'HLS#'   hint id flag "name" "kind 1" "kind 2" "kind 3" "kind 4"
//   'NMtd'   count n  columns n  first-item n  first-command n  height n  width n
//            show-current n  spare n  class "name"
//   'View'   view "Class" { ... }    (the root view; see EmitView)
// Any other type, and any type marked `data`, takes generic fields.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/resources/res_types.h"
#include "platform/resources/rescomp/emitter.h"

namespace rescomp {

// The payload of one resource; `id` is the default menu id of 'MENU' and 'CMNU'.
std::vector<std::uint8_t> CompileBody(tb::ResType type, tb::ResID id, const Statement& resource,
                                      bool generic, CompileContext& ctx);

}  // namespace rescomp
