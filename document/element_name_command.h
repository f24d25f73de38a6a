// The "Name..." command (7135) of the drawing document: names the last
// selected element of the current list, a group as well as a single
// element, through the text-entry dialog. The element's kind takes the
// name (a kind may refuse it, as a sweep section does for a name already in
// use); the document counts the change and the properties window shows the
// new name.
#pragma once

class TMainDocument;

inline constexpr short kNameElementCommand = 7135;
// Titles and prompts of 'STR#' 161.
inline constexpr short kNameElementTitle = 25;
inline constexpr short kNameElementPrompt = 26;

// True when an element took a new name; false without a selected element,
// when cancelled or when the kind refused the name.
bool NameSelectedElement(TMainDocument& document);
