// The program's own resource types and their byte order. Resources are
// stored big-endian; the resource manager converts its standard types
// itself and asks the program, through the hook installed here, for the
// types listed in kProgramResourceTypes. Every swap reverses whole 16-bit or
// 32-bit values, so flipping twice gives the bytes back.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/resources/res_types.h"

// The program's resource types in the order the hook's index refers to,
// ended by a zero entry.
extern const std::array<tb::ResType, 31> kProgramResourceTypes;

// Called by the resource manager with the index of a listed type whenever a
// resource of that type changes byte order. Always answers 1.
std::int32_t HandleResourceType(std::uint8_t direction, std::int16_t index, std::int32_t length,
                                std::uint8_t* data);
using ResourceTypeHookProc = std::int32_t (*)(std::uint8_t, std::int16_t, std::int32_t,
                                              std::uint8_t*);
ResourceTypeHookProc ResourceTypeHookAddress();

// The swaps done here ('CMNU', 'TxSt', 'mem!', 'errs', 'aedt'; 'View' is
// taken unchanged). False for any other type.
bool FlipProgramResource(std::uint8_t direction, tb::ResType type, std::span<std::uint8_t> data);
// A menu whose items carry 32-bit command numbers.
void FlipCommandMenu(std::span<std::uint8_t> data);

// Hands the list and the hook to the resource manager.
void InstallProgramResourceTypes();
