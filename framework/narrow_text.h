// What the 8-bit strings a program hands the framework's Windows calls are in: paths,
// window texts, messages. UTF-8, which holds any name, unless the program asks for the
// system's code page (the dialog, whose file requests give names in it). POSIX calls take
// the bytes as they are either way.
#pragma once

enum class NarrowText {
    utf8,
    codePage,
};

// Set once at start, before any other thread runs and any file or window is named.
void AfxSetNarrowText(NarrowText text);
NarrowText AfxGetNarrowText();
