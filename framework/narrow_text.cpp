/*
 * Keeps one process-wide encoding choice, UTF-8 until set, without any locking.
 */
#include "framework/narrow_text.h"

namespace {

NarrowText g_narrowText = NarrowText::utf8;

} // namespace

void AfxSetNarrowText(NarrowText text)
{
    g_narrowText = text;
}

NarrowText AfxGetNarrowText()
{
    return g_narrowText;
}
