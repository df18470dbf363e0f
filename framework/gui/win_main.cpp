// The process entry point. Kept out of the layer's library archive: the C runtime asks
// for WinMain only after the program's own libraries have been searched.
#include "framework/gui/win_app.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int)
{
    return AfxWinMain(hInstance);
}
