// The one conversion between the UTF-8 the program's strings hold and the UTF-16 of the
// Windows wide-character calls. Portable, so that its rules are tested everywhere.
#pragma once

#include <string>
#include <string_view>

// `text` in UTF-16. False, `wide` then holding nothing to rely on, when `text` is not well-formed
// UTF-8: a stray or missing continuation byte, an overlong form, an encoded surrogate or a value
// past U+10FFFF. Nothing is ever replaced or guessed, so a name never turns into another.
bool AfxUtf8ToUtf16(std::string_view text, std::u16string& wide);

// `text` in UTF-16 for the eye, never for a name: AfxUtf16ToUtf8Kept's form of an unpaired
// surrogate gives it back (so a window shows and returns what it was given), and each
// other byte of what is not well-formed shows as U+FFFD.
std::u16string AfxUtf8ToUtf16Shown(std::string_view text);

// `wide` in UTF-8. False, `text` then holding nothing to rely on, when `wide` holds a surrogate
// that is not part of a pair (Windows file names may: such a name has no UTF-8 form).
bool AfxUtf16ToUtf8(std::u16string_view wide, std::string& text);

// As AfxUtf16ToUtf8, except that an unpaired surrogate is written in the three-byte form
// UTF-8 forbids, which AfxUtf8ToUtf16 refuses: text read back from the system (a window,
// a dropped name) then keeps what it was, and a file call made with it fails instead of
// reaching a file of another name.
std::string AfxUtf16ToUtf8Kept(std::u16string_view wide);
