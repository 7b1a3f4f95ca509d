#include "archive/archive_reads.h"

#include "archive/buffered_io.h"
#include "platform/kernel.h"
#include "startup/self_check.h"

namespace sfx {

void ReadArchive(void* buffer, win::UINT count) {
    if (win::_lread(selfFile, buffer, count) != count) ReportReadError();
}

// Forward only: a size of 2 GB or more is taken in two steps, never as a negative offset, which
// would send the walk back to a header it has already read, and round again for ever.
void SkipArchive(uint32_t length) {
    constexpr uint32_t kLongestStep = 0x7FFFFFFF;
    if (length > kLongestStep) {
        win::_llseek(selfFile, static_cast<win::LONG>(kLongestStep), 1);
        length -= kLongestStep;
    }
    if (length != 0) win::_llseek(selfFile, static_cast<win::LONG>(length), 1);
}

} // namespace sfx
