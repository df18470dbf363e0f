#include "framework/gui/failure_report.h"

#include "framework/exceptions.h"
#include "framework/gui/app_name.h"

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
    ::MessageBoxA(owner, text, AfxGetAppName(), type);
}
