// A Windows program for the tests that starts the program it names as Explorer starts one: with
// no console and no standard handles. Its exit status is the started program's, or 126 when the
// program could not be started.
#include <windows.h>

int main(int argc, char** argv) {
    if (argc < 2) return 126;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(argv[1], nullptr, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                        nullptr, &startup, &process))
        return 126;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 126;
    GetExitCodeProcess(process.hProcess, &code);
    return static_cast<int>(code);
}
