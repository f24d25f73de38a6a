// The text editor's scrap and the system clipboard: what the editor cuts or
// copies goes out to other programs as text, and their text comes in for a
// paste.
#pragma once

#include <cstdint>

namespace tb {

// Puts the editor's scrap on the emptied desk scrap as 'TEXT' and hands it
// to the system clipboard. Answers 0 or the scrap's error.
std::int16_t TEScrapToSystem();
// Whether the system clipboard (through the desk scrap, loaded first) holds
// text.
bool SystemScrapHasText();
// Loads the desk scrap from the system clipboard and takes its text into
// the editor's scrap. Answers 0, or -102 without text.
std::int16_t TEScrapFromSystem();

}  // namespace tb
