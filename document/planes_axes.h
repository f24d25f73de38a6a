// The dialogs the element stores use to save and delete plane pairs and
// axes: the document's text-entry dialog and list picker (text_dialogs.h),
// unless a caller installs its own (the tests do).
#pragma once

#include <functional>
#include <string>
#include <vector>

struct PlanesAxesDialogs {
  // The text-entry dialog: shows the title, the prompt and the proposed name
  // (changed in place to the answer); `check` runs when the user confirms a
  // name and true accepts it. Answers false when cancelled.
  std::function<bool(const std::string& title, const std::string& prompt, std::string& name,
                     const std::function<bool(const std::string&)>& check)>
      askName;
  // The list picker: lets the user remove names from the list (changed in
  // place to the names that remain). Answers whether it was confirmed.
  std::function<bool(std::vector<std::string>& names)> pickNames;
};
// Installs the dialogs (empty members: the document's own); answers the
// previous ones.
PlanesAxesDialogs SetPlanesAxesDialogs(PlanesAxesDialogs dialogs);
