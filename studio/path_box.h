// What the window asks of a path field's drop-down beyond its text.
#pragma once

#include "framework/gui/controls.h"

#include <string>

// The text (UTF-8) of the drop-down's item `index`, "" when there is none.
std::string PathBoxItem(const CComboBox& box, int index);
// A long path shown from its end, where the file's name is, rather than from its drive;
// nothing while the field is being edited.
void ShowPathBoxEnd(const CComboBox& box);
