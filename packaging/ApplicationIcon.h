#pragma once
// The program's own icon, the one the desktop entry names: the window, its dialogs and the
// desktop's task switcher show it.
#include <QIcon>

namespace desktop {

// Every size of the icon theme, from the pictures installed with the program.
QIcon applicationIcon();

// Gives the application its icon and its desktop entry name; call once the application exists.
// Windows and dialogs that set no icon of their own show this one.
void useApplicationIcon();

} // namespace desktop
