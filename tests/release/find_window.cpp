// Waits for a visible top-level window with a given title: run under Wine beside a program
// that should show one, on the same display. Usage: find_window.exe TITLE SECONDS
// Exit code 0 when such a window shows within SECONDS, 1 when none does, 2 on wrong usage.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Search {
    const char* title;
    bool found;
};

BOOL CALLBACK CheckWindow(HWND window, LPARAM param)
{
    Search& search = *reinterpret_cast<Search*>(param);
    char text[256];
    if (IsWindowVisible(window) && GetWindowTextA(window, text, sizeof text) > 0
        && std::strcmp(text, search.title) == 0) {
        search.found = true;
        return FALSE;
    }
    return TRUE;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: find_window TITLE SECONDS\n", stderr);
        return 2;
    }
    Search search { argv[1], false };
    const ULONGLONG deadline = GetTickCount64() + std::strtoull(argv[2], nullptr, 10) * 1000;
    for (;;) {
        EnumWindows(CheckWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            std::printf("window '%s' shown\n", search.title);
            return 0;
        }
        if (GetTickCount64() >= deadline)
            break;
        Sleep(250);
    }
    std::fprintf(stderr, "no visible top-level window titled '%s' within %s s\n", argv[1], argv[2]);
    return 1;
}
