// The plain Windows program that the Windows self-extractor's per-file cost is measured against:
// it copies a tree file by file with the ordinary Win32 calls (make the folder, create the file,
// write it, close it), as any simple installer would, and nothing more.
//
//     copy_tree.exe FROM TO
#include <windows.h>

#include <cwchar>

namespace {

char buffer[1 << 16];

bool CopyOne(const wchar_t* from, const wchar_t* to) {
    HANDLE in =
        CreateFileW(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) return false;
    HANDLE out =
        CreateFileW(to, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = out != INVALID_HANDLE_VALUE;
    DWORD got = 0, put = 0;
    while (ok && ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0)
        ok = WriteFile(out, buffer, got, &put, nullptr) && put == got;
    CloseHandle(in);
    return out != INVALID_HANDLE_VALUE && CloseHandle(out) && ok;
}

bool CopyTree(const wchar_t* from, const wchar_t* to) {
    CreateDirectoryW(to, nullptr);
    wchar_t pattern[MAX_PATH];
    swprintf(pattern, MAX_PATH, L"%ls\\*", from);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    do {
        if (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0) continue;
        wchar_t source[MAX_PATH], target[MAX_PATH];
        swprintf(source, MAX_PATH, L"%ls\\%ls", from, found.cFileName);
        swprintf(target, MAX_PATH, L"%ls\\%ls", to, found.cFileName);
        ok = ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? CopyTree(source, target)
                                                                       : CopyOne(source, target)) &&
             ok;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return ok;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    return CopyTree(argv[1], argv[2]) ? 0 : 1;
}
