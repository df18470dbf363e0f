// A push button bound to a dialog control (see DDX_Control).
#pragma once

#include "framework/gui/wnd.h"

class CButton : public CWnd { };
