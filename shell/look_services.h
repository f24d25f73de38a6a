// What the 3D-look controls need from the application: the hint texts of
// tooltips, the start-up state and the drawing document that floating
// windows hand the keyboard back to.
#pragma once

// Installs them into ui/ (once per start-up; later calls replace them).
void InstallLookServices();
