// A Windows program for the tests that tells which file was started: it writes its own full path
// to ran.txt in the current folder.
#include <cstdio>
#include <windows.h>

int main() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    FILE* out = fopen("ran.txt", "wb");
    if (length == 0 || length >= sizeof path || out == nullptr) return 1;
    fwrite(path, 1, length, out);
    return fclose(out) == 0 ? 0 : 1;
}
