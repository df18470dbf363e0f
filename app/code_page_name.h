// Whether a name the 8-bit file request gave is the name the user chose. The request
// hands back a name in the code page; a character the code page lacks comes back as '?'
// or, worse, as a look-alike ("Omega.obj" for "Ωmega.obj"), which may name another file.
#pragma once

#include "framework/gui/win32.h"

#include <string>

// For its life, watches the file requests this thread shows and keeps the last wide text
// of their file name box (what the user typed or picked). One at a time.
class CNameBoxWatch {
public:
    CNameBoxWatch();
    ~CNameBoxWatch();
    CNameBoxWatch(const CNameBoxWatch&) = delete;
    CNameBoxWatch& operator=(const CNameBoxWatch&) = delete;

    // Empty when no request showed a name.
    const std::wstring& LastName() const { return m_name; }

private:
    static LRESULT CALLBACK OnMessage(int code, WPARAM wParam, LPARAM lParam);

    HHOOK m_hHook = nullptr;
    std::wstring m_name;
};

// True when `chosen` (the request's 8-bit path) can only be the file the user chose: it
// holds no '?' or '*', the name box's `typed` text holds no character the code page
// lacks, and no existing folder or file along the path has a name that only looks the
// same in the code page.
bool IsHeldByCodePage(const std::string& chosen, const std::wstring& typed);
