// The program's 8-bit text (see narrow_text.h) to and from the wide characters of the
// Win32 calls: the one place the two meet. Included by the Win32 back ends, the GUI
// layer and the Windows programs' own window code only.
#pragma once

#include <string>
#include <string_view>

// `text` in wide characters. False, with `wide` empty, when `text` does not convert: not
// UTF-8, or not of the code page; it is then no name of any file.
bool AfxToWide(std::string_view text, std::wstring& wide);
// As AfxToWide, empty when `text` does not convert; for texts shown, not for names.
std::wstring AfxWide(std::string_view text);
// What the system gave, in the program's text. In UTF-8 an unpaired surrogate keeps a
// form AfxToWide refuses; in the code page a character it lacks becomes '?', which no
// file name holds, never a look-alike.
std::string AfxFromWide(std::wstring_view wide);
