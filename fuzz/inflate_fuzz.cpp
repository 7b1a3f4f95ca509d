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

constexpr size_t kInputCapacity = 0xFFFF;
uint8_t* inputArea; // an input of n bytes is placed at its last n bytes, against the guard page
uint8_t* outputArea;
std::vector<uint8_t> zlibOutput(kOutputCapacity + 1);
z_stream zlibStream;

// zlib's verdict: the number of bytes it produced when the input holds a complete raw stream
// whose output fits the area, else -1.
long ZlibDecode(const uint8_t* data, size_t size) {
    inflateReset(&zlibStream);
    zlibStream.next_in = const_cast<Bytef*>(data);
    zlibStream.avail_in = static_cast<uInt>(size);
    zlibStream.next_out = zlibOutput.data();
    zlibStream.avail_out = static_cast<uInt>(zlibOutput.size());
    int status = inflate(&zlibStream, Z_FINISH);
    if (status != Z_STREAM_END || zlibStream.total_out > kOutputCapacity) return -1;
    return static_cast<long>(zlibStream.total_out);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sfx::BuildCrc32Table();
    sfx::slidingWindow = GuardedArea(sfx::kWindowSize); // the decoder must keep to 32768 bytes
    sfx::inputBlock = GuardedArea(sfx::kIoBlockSize);
    sfx::outputBlock = GuardedArea(sfx::kIoBlockSize);
    inputArea = GuardedArea(kInputCapacity);
    outputArea = GuardedArea(kOutputCapacity);
    inflateInit2(&zlibStream, -15);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kInputCapacity) return -1;
    uint8_t* input = inputArea + kInputCapacity - size;
    if (size != 0) std::memcpy(input, data, size);
    uint8_t* output = outputArea;

    sfx::MemoryInflation inflated{};
    int code = sfx::WithAbortFrame([&] {
        inflated =
            sfx::InflateInMemory(input, static_cast<uint16_t>(size), output, kOutputCapacity);
    });
    if (code != sfx::kNoAbort) abort(); // nothing in memory mode may abort: no file, small tables
    sfx::InflateResult result = inflated.result;
    size_t produced = inflated.produced;

    long expected = ZlibDecode(input, size);
    if (expected >= 0) {
        if (result != sfx::kInflateOk) abort();
        if (produced != static_cast<size_t>(expected) ||
            std::memcmp(output, zlibOutput.data(), produced) != 0)
            abort();
    }
    return 0;
}
