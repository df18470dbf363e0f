#include "file_request.h"

#include "code_page_name.h"

#include <cstddef>

namespace {

// The record's older, shorter layout: everything up to the template name.
constexpr DWORD kRecordSize = offsetof(OPENFILENAMEA, pvReserved);
static_assert(kRecordSize == 76);

constexpr char kFilter[] = "OBJ Format(.obj)\0*.obj\0";
// A pointer to an empty string, not a null pointer: the platform may then append the
// selected pattern's extension to a name typed without one.
constexpr char kNoDefaultExtension[] = "";

constexpr DWORD kImportFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
// A new file name must be accepted, and an existing file is replaced only after asking.
constexpr DWORD kExportFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
static_assert(kImportFlags == 0x1804);

constexpr char kNotHeldCaption[] = "Error";
constexpr char kNotHeldText[]
    = "The chosen name holds characters this system's code page cannot hold, so it may "
      "name another file. Nothing was opened or written.\n\nRename the file or its folder "
      "with letters of the code page, or use Veltrano Studio or veltrano-cli, which take "
      "any name.";

} // namespace

std::optional<std::string> AskObjPath(HWND owner, FileRequest request)
{
    const bool import = request == FileRequest::kImportObj;
    char fileName[512] = "";

    OPENFILENAMEA ofn = {};
    ofn.lStructSize = kRecordSize;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = kFilter;
    ofn.lpstrFile = fileName;
    ofn.nMaxFile = sizeof fileName;
    ofn.lpstrTitle = import ? "Import Obj" : "Export Obj";
    ofn.Flags = import ? kImportFlags : kExportFlags;
    ofn.lpstrDefExt = kNoDefaultExtension;

    // The request gives the name in the code page; what the user typed or picked is read
    // off its name box in wide characters meanwhile.
    bool held = false;
    {
        CNameBoxWatch watch;
        const BOOL chosen = import ? ::GetOpenFileNameA(&ofn) : ::GetSaveFileNameA(&ofn);
        if (!chosen)
            return std::nullopt;
        held = IsHeldByCodePage(fileName, watch.LastName());
    }
    if (!held) {
        ::MessageBoxA(owner, kNotHeldText, kNotHeldCaption, MB_ICONERROR);
        return std::nullopt;
    }
    return std::string(fileName);
}
