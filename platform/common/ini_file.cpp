// The INI reader.
#include "platform/common/ini_file.h"

#include <cstring>

#include "platform/kernel.h"

namespace win::common {

namespace {

// Works in place: the result points into text, past the leading blanks, and the trailing ones are
// overwritten with zeros. A text of blanks alone becomes "".
char* Trim(char* text) {
    while (*text == ' ' || *text == '\t')
        ++text;
    char* end = text + strlen(text);
    while (end > text && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n'))
        *--end = '\0';
    return text;
}

} // namespace

bool FindIniValue(LineSource& lines, const char* section, const char* key, char* value,
                  size_t bound) {
    char line[1024];
    bool inSection = false, found = false;
    while (!found && lines.NextLine(line, sizeof line)) {
        char* text = Trim(line);
        if (*text == ';' || *text == '\0') continue;
        if (*text == '[') {
            char* close = strchr(text, ']');
            if (close == nullptr) continue;
            *close = '\0';
            // Set afresh at each heading, so a section that appears twice is searched in both
            // places.
            inSection = lstrcmpi(Trim(text + 1), section) == 0;
            continue;
        }
        // The first '=' splits the line: "a=b=c" has key "a" and value "b=c".
        char* equals = strchr(text, '=');
        if (!inSection || equals == nullptr) continue;
        *equals = '\0';
        if (lstrcmpi(Trim(text), key) != 0) continue;
        // The first match wins; without one, value is never written.
        lstrcpyn(value, Trim(equals + 1), bound);
        found = true;
    }
    return found;
}

} // namespace win::common
