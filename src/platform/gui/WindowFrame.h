#pragma once
// How the program's windows sit on the desktop, where the window system and
// its conventions decide: the title-bar buttons of a tool window, centring,
// and the keys that open a menu bar.
class QMenuBar;
class QWidget;

namespace tolvane::platform {

// A tool window: a title bar with a close box and no other button, and a
// fixed size (the current size, or the layout's when the window has one).
// Call after the window's contents are in place.
void makeToolWindow(QWidget* window);

// Centres the window on its screen each time it is shown, so that it opens at
// the same place every time (the window system otherwise keeps where it was
// last, counted once without and once with its frame).
void keepCentredOnScreen(QWidget* window);

// The client width at which the window manager's title bar shows the
// window's title whole, beside its icon and buttons (an estimate from the
// application's fonts: the window manager's own are not known to it).
int clientWidthForTitle(const QWidget* window);

// Where the window manager offers to minimise a modal window (openbox does
// for every window with a title bar, whatever its hints say), minimising it
// would hide it, and with it its owner, with nothing on screen to bring them
// back: a modal window that gets minimised is shown again at once, with its
// owner. Installed once for the application.
void keepModalWindowsOnScreen();

// The menu bar's keys as desktop users expect them: F10, or Alt pressed and
// released alone, highlights the first menu's title without opening it; Left
// and Right move the highlight; Down or Return opens the menu on its first
// enabled entry, which Return starts; Escape steps back one stage. Call once
// the bar's menus are in place.
void enableMenuBarKeys(QMenuBar* bar);

}  // namespace tolvane::platform
