#include "archive/archive_reads.h"

#include "archive/buffered_io.h"
#include "platform/kernel.h"
#include "startup/self_check.h"

namespace sfx {

void ReadArchive(void* buffer, win::UINT count) {
    if (win::_lread(selfFile, buffer, count) != count) ReportReadError();
}

// Forward only: a length of 2^63 or more would be a negative offset, which would send the walk
// back to a header it has already read, and round again for ever. No 32-bit length comes near,
// and the walk takes a 64-bit one only when ArchiveLeft says the file holds it.
void SkipArchive(uint64_t length) {
    if (length != 0) win::_llseeki64(selfFile, static_cast<int64_t>(length), 1);
}

uint64_t ArchiveLeft() {
    int64_t here = win::_llseeki64(selfFile, 0, 1);
    int64_t end = win::_llseeki64(selfFile, 0, 2);
    win::_llseeki64(selfFile, here, 0);
    return here < 0 || end < here ? 0 : static_cast<uint64_t>(end - here);
}

} // namespace sfx
