// Text exchanged with the host clipboard in the Windows character set
// (code page 1252). The ellipsis (0xC9) and the trademark sign (0xAA) widen
// to "..." and "(TM)", three and four characters; clipboard writers size their
// blocks with MacRomanToWindowsExtraBytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tb {

// Characters the Windows set lacks become `replacement`.
std::string MacRomanToWindows(std::string_view macRoman, char replacement = '?');
// Bytes undefined in the Windows set, and characters Mac Roman lacks, become
// `replacement`.
std::string WindowsToMacRoman(std::string_view windows, char replacement = '?');
// How many more bytes MacRomanToWindows writes than it reads.
std::size_t MacRomanToWindowsExtraBytes(std::string_view macRoman);

}  // namespace tb
