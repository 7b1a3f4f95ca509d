// Decodes arbitrary bytes in memory output mode, with guard pages around the input, the output
// area and the window, and compares with zlib wherever zlib takes the input as a complete raw
// stream.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "archive/buffered_io.h"
#include "archive/local_header.h"
#include "inflate/inflate.h"
#include "startup/abort.h"
#include "startup/crc32.h"
#include "startup/message_table.h"
#include "ui/abort_poll.h"

namespace {

constexpr size_t kOutputCapacity = 1 << 20;

size_t PageSize() {
    static size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// size usable bytes that end exactly where an inaccessible page begins, and start just after
// another one.
uint8_t* GuardedArea(size_t size) {
    size_t page = PageSize();
    size_t span = (size + page - 1) / page * page;
    auto* base = static_cast<uint8_t*>(
        mmap(nullptr, span + 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (base == MAP_FAILED) abort();
    mprotect(base, page, PROT_NONE);
    mprotect(base + page + span, page, PROT_NONE);
    return base + page + span - size;
}

void ReleaseArea(uint8_t* area, size_t size) {
    size_t page = PageSize();
    size_t span = (size + page - 1) / page * page;
    munmap(area + size - span - page, span + 2 * page);
}

// zlib's verdict: the bytes it produced when the input holds a complete raw stream.
bool ZlibDecode(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    out.resize(kOutputCapacity + 1);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int status = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return status == Z_STREAM_END;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sfx::BuildCrc32Table();
    sfx::slidingWindow = GuardedArea(sfx::kWindowSize); // the decoder must keep to 32768 bytes
    sfx::inputBlock = GuardedArea(sfx::kIoBlockSize);
    sfx::outputBlock = GuardedArea(sfx::kIoBlockSize);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFF) return -1;
    uint8_t* input = GuardedArea(size);
    std::memcpy(input, data, size);
    uint8_t* output = GuardedArea(kOutputCapacity);

    sfx::localHeader.compressedSize = 0;
    sfx::inputPos = input;
    sfx::inputLeft = static_cast<uint16_t>(size);
    sfx::outputPos = output;
    sfx::outputEnd = output + kOutputCapacity;
    sfx::MemoryOutputMode = 1;
    int result = sfx::kInflateDataError;
    try {
        result = sfx::Inflate();
    } catch (const sfx::AbortSignal&) {
        abort(); // nothing in memory mode may abort: no file, and tables are small
    }
    sfx::MemoryOutputMode = 0;
    size_t produced = static_cast<size_t>(sfx::outputPos - output);

    std::vector<uint8_t> expected;
    if (ZlibDecode(input, size, expected) && expected.size() <= kOutputCapacity) {
        if (result != sfx::kInflateOk) abort();
        if (produced != expected.size() || std::memcmp(output, expected.data(), produced) != 0) abort();
    }
    ReleaseArea(output, kOutputCapacity);
    ReleaseArea(input, size);
    return 0;
}

// The decoder never reaches these in memory output mode. Weak, so that the real ones take over
// wherever the core links them in.
namespace sfx {
[[gnu::weak]] const char* LookupMessage(unsigned) {
    abort();
}
[[gnu::weak]] int PollForAbort() {
    abort();
}
} // namespace sfx
