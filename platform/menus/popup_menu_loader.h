// Gives the framework's pop-up controls the items of the menus they name.
#pragma once

namespace tb {

// Installs the loader: a pop-up template that names only a menu id takes
// its item texts from the menu in the menu list, or from its resource.
void InstallPopupMenuLoader();
// Installs the presenter of pop-up lists that their window would cut off:
// such a list opens as a menu of its own.
void InstallPopupListPresenter();

}  // namespace tb
