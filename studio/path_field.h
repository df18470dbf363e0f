// The path a path field holds, cleaned of what typing and pasting leave around it. Portable.
#pragma once

#include <string>

// The field's text without blanks around it, and without the double quotes around it that
// a path copied from Explorer has.
std::string PathFromField(const std::string& text);
