// The task start-up: the process entry point hands over to WinMain.
#include "platform/kernel.h"
#include "platform/task.h"

int main() {
    char noCommandLine[] = "";
    return WinMain(win::kProgramInstance, 0, noCommandLine, win::SW_SHOWNORMAL);
}
