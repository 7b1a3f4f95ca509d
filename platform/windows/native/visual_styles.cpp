// The 3D look of today's Windows: visual styles, which the common controls' manifest switches
// on. The program carries the manifest as resource 2, which Windows does not apply by itself, and
// activates it only while the look is asked for.
#include "platform/windows/native/native.h"
#include "platform/windows/native/win32.h"

namespace native {

namespace {

HANDLE context = INVALID_HANDLE_VALUE;
ULONG_PTR cookie;
bool active;

} // namespace

bool ActivateVisualStyles() {
    if (active) return true;
    if (context == INVALID_HANDLE_VALUE) {
        ACTCTXW request = {};
        request.cbSize = sizeof request;
        request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID | ACTCTX_FLAG_HMODULE_VALID;
        request.hModule = GetModuleHandleW(nullptr);
        request.lpResourceName = MAKEINTRESOURCEW(2);
        context = CreateActCtxW(&request);
        if (context == INVALID_HANDLE_VALUE) return false;
    }
    active = ActivateActCtx(context, &cookie) != 0;
    return active;
}

void DeactivateVisualStyles() {
    if (!active) return;
    DeactivateActCtx(0, cookie);
    active = false;
}

} // namespace native
