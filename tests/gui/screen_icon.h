// Tells which standard icon a message box shows, from the pixels on the screen: the
// icon handle of another process cannot be compared or read everywhere.
#pragma once

#include "framework/gui/win32.h"

enum class BoxIcon {
    kNone,
    kError,
    kInformation,
    kExclamation,
    kQuestion,
};

const char* BoxIconName(BoxIcon icon);

BoxIcon RecognizeBoxIcon(HWND iconControl);
