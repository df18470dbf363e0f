#include "framework/gui/failure_report.h"

#include "framework/exceptions.h"
#include "framework/gui/app_name.h"
#include "framework/narrow_text.h"
#include "framework/utf16.h"

#include <string>

void AfxReportCurrentFailure(HWND owner) noexcept
{
    // Describing the failure builds strings; when memory is what ran out, that can fail
    // too, and the report must still reach the user.
    const char* text = "Out of memory.";
    bool outOfMemory = true;
    FailureReport report;
    try {
        report = DescribeCurrentFailure();
        text = report.text.c_str();
        outOfMemory = report.outOfMemory;
    } catch (...) {
    }
    const UINT type
        = outOfMemory ? MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL : MB_OK | MB_ICONERROR;
    if (AfxGetNarrowText() == NarrowText::codePage) {
        ::MessageBoxA(owner, text, AfxGetAppName(), type);
        return;
    }
    try {
        const std::u16string wideText = AfxUtf8ToUtf16Shown(text);
        const std::u16string wideCaption = AfxUtf8ToUtf16Shown(AfxGetAppName());
        ::MessageBoxW(owner, reinterpret_cast<const wchar_t*>(wideText.c_str()),
            reinterpret_cast<const wchar_t*>(wideCaption.c_str()), type);
    } catch (...) {
        ::MessageBoxW(owner, L"Out of memory.", nullptr, type);
    }
}
