// Tells which standard icon a message box shows, from the pixels on the screen: the
// icon handle of another process cannot be compared or read everywhere.
#pragma once

#include "app_driver.h"

BoxIcon RecognizeBoxIcon(HWND iconControl);
