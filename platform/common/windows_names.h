// The names that Windows cannot hold, and the names they are written under instead. Windows reads
// a name whose part before its first dot (trailing blanks left out) is a device (CON, PRN, AUX,
// NUL, COM0 to COM9, LPT0 to LPT9, with the superscript digits ¹²³ too, CONIN$, CONOUT$, in any
// case) as that device, whatever its extension; it takes none of <>:"|?* (a colon would name a
// stream of the file before it), and it drops the dots and blanks at a name's end, so that "a."
// and "a" would be one file. Such a name is mended: each character it cannot take, and each dot
// or blank at the end, becomes '_', and a device name gets a '_' in front ("aux.c" is written as
// "_aux.c"). The Windows program writes the mended names; the builder warns about them.
#pragma once

namespace win::common {

// Mends, in place, the name (one path component, length bytes of UTF-8, not terminated) held in
// a buffer with room for one byte more. Returns its length, which a '_' in front makes one more.
// "." names the folder it stands in and stays.
unsigned MendWindowsName(char* name, unsigned length);

} // namespace win::common
