// Shows the Wine end-to-end test what it cannot see from X: Wine draws a window's controls into
// one X window, and a program's version resource is inside the program.
//   wininspect.exe TITLE
// For every visible top-level window whose title starts with TITLE, one line
//   window<TAB>title<TAB>left<TAB>top<TAB>width<TAB>height
// then one line per visible control in it
//   control<TAB>class<TAB>text<TAB>left<TAB>top<TAB>width<TAB>height<TAB>enabled<TAB>checked
// in screen coordinates, UTF-8, with the text's backslashes written as \\ and its line breaks
// as \n. Exits 1 when no window matches.
//   wininspect.exe --version FILE
// One line per value of FILE's version resource: name<TAB>value, the fixed part's file version
// as FixedFileVersion. Exits 1 when FILE has none.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring &w)
{
    if (w.empty())
        return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    std::string out;
    for (char c : s) {
        if (c == '\r')
            continue;
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += (c == '\t') ? ' ' : c;
    }
    return out;
}

// A control's text lives in the other process: GetWindowText would not ask it, WM_GETTEXT does.
std::wstring TextOf(HWND w)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
        return {};
    std::vector<wchar_t> buf(length + 1, L'\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(w, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()),
                             SMTO_ABORTIFHUNG, 5000, &got))
        return {};
    return std::wstring(buf.data(), got);
}

std::wstring ClassOf(HWND w)
{
    wchar_t name[256] = {};
    GetClassNameW(w, name, 256);
    return name;
}

void PrintRect(HWND w)
{
    RECT r{};
    GetWindowRect(w, &r);
    std::printf("\t%ld\t%ld\t%ld\t%ld", r.left, r.top, r.right - r.left, r.bottom - r.top);
}

BOOL CALLBACK Control(HWND w, LPARAM)
{
    if (!IsWindowVisible(w))
        return TRUE;
    const std::wstring cls = ClassOf(w);
    std::printf("control\t%s\t%s", Utf8(cls).c_str(), Utf8(TextOf(w)).c_str());
    PrintRect(w);
    DWORD_PTR checked = 0;
    if (cls == L"Button")
        SendMessageTimeoutW(w, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &checked);
    std::printf("\t%d\t%d\n", IsWindowEnabled(w) ? 1 : 0, checked == BST_CHECKED ? 1 : 0);
    return TRUE;
}

struct Search {
    std::wstring prefix;
    int found = 0;
};

BOOL CALLBACK TopLevel(HWND w, LPARAM param)
{
    auto *search = reinterpret_cast<Search *>(param);
    if (!IsWindowVisible(w))
        return TRUE;
    const std::wstring title = TextOf(w);
    if (title.compare(0, search->prefix.size(), search->prefix) != 0)
        return TRUE;
    ++search->found;
    std::printf("window\t%s", Utf8(title).c_str());
    PrintRect(w);
    std::printf("\n");
    EnumChildWindows(w, Control, 0);
    return TRUE;
}

int PrintVersion(const wchar_t *file)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &handle);
    if (size == 0)
        return 1;
    std::vector<char> data(size);
    if (!GetFileVersionInfoW(file, 0, size, data.data()))
        return 1;
    void *value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(data.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
        std::printf("FixedFileVersion\t%u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS),
                    LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                    LOWORD(fixed->dwFileVersionLS));
    }
    for (const wchar_t *name : {L"ProductName", L"ProductVersion", L"FileVersion",
                                L"FileDescription", L"LegalCopyright", L"CompanyName"}) {
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (VerQueryValueW(data.data(), path.c_str(), &value, &length) && length > 0)
            std::printf("%s\t%s\n", Utf8(name).c_str(),
                        Utf8(static_cast<const wchar_t *>(value)).c_str());
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc == 3 && std::wstring(argv[1]) == L"--version") {
        const int rc = PrintVersion(argv[2]);
        std::fflush(stdout);
        return rc;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: wininspect TITLE | wininspect --version FILE\n");
        return 2;
    }
    Search search{argv[1]};
    EnumWindows(TopLevel, reinterpret_cast<LPARAM>(&search));
    std::fflush(stdout);
    return search.found > 0 ? 0 : 1;
}
