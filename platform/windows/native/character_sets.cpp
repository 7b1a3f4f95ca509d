// The OEM and ANSI code pages, converted by USER's own calls.
#include "platform/windows/native/native.h"
#include "platform/windows/native/win32.h"

namespace native {

// Converts text between the OEM and ANSI code pages and from ANSI to UTF-16. A negative length
// means the source is zero-terminated; otherwise exactly that many bytes are converted and no
// terminator is added.
void OemTextToAnsi(const char* source, char* destination, long length) {
    if (length < 0)
        OemToCharA(source, destination);
    else
        OemToCharBuffA(source, destination, static_cast<DWORD>(length));
}

void AnsiTextToOem(const char* source, char* destination, long length) {
    if (length < 0)
        CharToOemA(source, destination);
    else
        CharToOemBuffA(source, destination, static_cast<DWORD>(length));
}

size_t AnsiToUtf16(const char* text, uint16_t* out, size_t room) {
    static_assert(sizeof(wchar_t) == sizeof(uint16_t), "UTF-16 units");
    int units = MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<wchar_t*>(out),
                                    static_cast<int>(room));
    // The count includes the terminator: "abc" gives 4, and needs room for 4.
    return units > 0 ? static_cast<size_t>(units) : 0;
}

} // namespace native
