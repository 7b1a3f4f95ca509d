// The MS-DOS services that entry extraction uses, each over one interrupt 21h function.
#include "archive/entry.h"
#include "platform/dos.h"

namespace sfx {

win::WORD DosFindFirst(const char* path, win::WORD attributes, void* findArea) {
    win::Int21SetDta(findArea);
    return win::Int21FindFirst(path, attributes);
}

win::WORD DosMakeDir(const char* path) {
    return win::Int21MakeDir(path);
}

void DosSetFileTime(win::HFILE file, win::WORD date, win::WORD time) {
    win::Int21SetFileDateTime(file, date, time);
}

} // namespace sfx
