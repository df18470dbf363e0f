// Help in the main window: its Help menu (the help page, About), the help key F1, and the
// help page that ships beside VeltranoStudio.exe (help_text.h's kHelpPageName), opened in
// whatever program the system opens text files with.
#pragma once

#include "framework/gui/wnd.h"

// Gives `window` a menu bar holding the Help menu (IDM_HELP_PAGE, IDM_HELP_ABOUT).
void AttachHelpMenu(CWnd& window);
// Whether `message` is F1 pressed in `window` or one of its controls; then IDM_HELP_PAGE
// has been posted to `window`, and the message is taken.
bool TakeHelpKey(HWND window, const MSG& message);
// Opens the help page; a box owned by `owner` says why when it cannot.
void OpenHelpPage(CWnd& owner);
// The About box, owned by `owner`.
void ShowAbout(CWnd& owner);
