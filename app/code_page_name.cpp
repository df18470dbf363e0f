#include "code_page_name.h"

#include <vector>

namespace {

// The file name box of the common file dialog: a combo box on newer systems, an edit
// control on older ones and in some implementations.
constexpr int kFileNameCombo = 0x47C;
constexpr int kFileNameEdit = 0x480;

CNameBoxWatch* g_watch = nullptr;

std::wstring TextOf(HWND hwnd)
{
    const int length = ::GetWindowTextLengthW(hwnd);
    if (length <= 0)
        return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return text;
}

BOOL CALLBACK FindEdit(HWND child, LPARAM found)
{
    wchar_t name[16] = L"";
    ::GetClassNameW(child, name, 16);
    if (::lstrcmpiW(name, L"Edit") != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

BOOL CALLBACK FindNameBox(HWND child, LPARAM found)
{
    const int id = ::GetDlgCtrlID(child);
    if (id != kFileNameCombo && id != kFileNameEdit)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

// The wide text of a request's file name box, or "" when `root` is no file request. The
// box may sit deeper than the request's own children (it does in newer systems' request).
std::wstring NameBoxText(HWND root)
{
    HWND box = nullptr;
    ::EnumChildWindows(root, FindNameBox, reinterpret_cast<LPARAM>(&box));
    if (box == nullptr)
        return {};
    HWND edit = nullptr;
    ::EnumChildWindows(box, FindEdit, reinterpret_cast<LPARAM>(&edit));
    return TextOf(edit != nullptr ? edit : box);
}

bool IsUtf8CodePage()
{
    return ::GetACP() == CP_UTF8;
}

// `wide` in the code page as the request converts it, look-alikes and all.
std::string AsRequestGives(const std::wstring& wide)
{
    const int length = static_cast<int>(wide.size());
    const int size
        = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), length, text.data(), size, nullptr, nullptr);
    return text;
}

bool HoldsAll(const std::wstring& wide)
{
    if (wide.empty() || IsUtf8CodePage())
        return true;
    BOOL lacked = FALSE;
    const int length = static_cast<int>(wide.size());
    const int size = ::WideCharToMultiByte(
        CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr, 0, nullptr, &lacked);
    return size > 0 && !lacked;
}

std::wstring Wide(const std::string& text)
{
    const int length = static_cast<int>(text.size());
    const int size = ::MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), size);
    return wide;
}

bool SameName(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringOrdinal(
               a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE)
        == CSTR_EQUAL;
}

// Whether `folder` holds an entry other than `name` whose name the request would give as
// `name` too.
bool HasLookAlike(const std::wstring& folder, const std::wstring& name)
{
    WIN32_FIND_DATAW found {};
    const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    const std::wstring given = Wide(AsRequestGives(name));
    bool lookAlike = false;
    do {
        const std::wstring entry = found.cFileName;
        lookAlike = !SameName(entry, name) && SameName(Wide(AsRequestGives(entry)), given);
    } while (!lookAlike && ::FindNextFileW(search, &found));
    ::FindClose(search);
    return lookAlike;
}

} // namespace

CNameBoxWatch::CNameBoxWatch()
{
    g_watch = this;
    m_hHook = ::SetWindowsHookExW(
        WH_CALLWNDPROC, &CNameBoxWatch::OnMessage, nullptr, ::GetCurrentThreadId());
}

CNameBoxWatch::~CNameBoxWatch()
{
    if (m_hHook != nullptr)
        ::UnhookWindowsHookEx(m_hHook);
    g_watch = nullptr;
}

LRESULT CALLBACK CNameBoxWatch::OnMessage(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && g_watch != nullptr) {
        // The name box as it stands when the request is confirmed or closes.
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (message->message == WM_COMMAND || message->message == WM_DESTROY) {
            const HWND root = ::GetAncestor(message->hwnd, GA_ROOT);
            std::wstring text = root != nullptr ? NameBoxText(root) : std::wstring();
            if (!text.empty())
                g_watch->m_name = std::move(text);
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

bool IsHeldByCodePage(const std::string& chosen, const std::wstring& typed)
{
    // No file name holds a wildcard: it stands for a character the code page lacks.
    if (chosen.find_first_of("?*") != std::string::npos || !HoldsAll(typed))
        return false;
    if (IsUtf8CodePage())
        return true;
    // Every part of the path that exists, against its neighbours.
    const std::wstring path = Wide(chosen);
    std::size_t start = path.rfind(L"\\\\", 0) == 0 ? path.find(L'\\', path.find(L'\\', 2) + 1)
                                                    : path.find(L'\\');
    while (start != std::wstring::npos && start + 1 < path.size()) {
        const std::size_t end = path.find_first_of(L"\\/", start + 1);
        const std::wstring folder = path.substr(0, start);
        const std::wstring name = path.substr(
            start + 1, end == std::wstring::npos ? std::wstring::npos : end - start - 1);
        if (!name.empty() && HasLookAlike(folder, name))
            return false;
        start = end;
    }
    return true;
}
