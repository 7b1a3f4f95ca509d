/*
 * Turns the settings into one compressed run of zero-terminated strings and back. Both directions
 * put the values through the same checks, so a block that packs also passes them when it is read.
 * Faults come back as sentences, an empty one meaning success, and the caller's output is assigned
 * only after the last check has passed. The order of the strings is the format: folder, command,
 * reserved, message.
 */
#include "tools/common/config_block.h"

#include <cstring>

#include <libdeflate.h>

#include "startup/config_block.h"

namespace tarvel {

namespace {

// The highest level libdeflate offers: slow, but the input is only a few short strings.
constexpr int kBestLevel = 12;

// Every string at its limit, with the four terminators, still fits the unpacked block, so only
// the single strings need a test.
static_assert(sfx::kFolderLimit + sfx::kCommandLimit + sfx::kStartupMessageLimit +
                  sfx::kConfigStringCount <=
              sfx::kConfigBlockLimit);

// Borrows the name and the value, so it must not outlive the settings it points into.
struct Limited {
    const char* name;
    const std::string* value;
    size_t limit;
};

// Call it only with size above limit, since the unsigned difference would wrap otherwise. Size 300
// and limit 255 give "is 300 bytes long, 45 more than the 255 allowed".
std::string TooLong(const char* name, size_t size, size_t limit, const char* unit) {
    return std::string(name) + " is " + std::to_string(size) + " " + unit + " long, " +
           std::to_string(size - limit) + " more than the " + std::to_string(limit) + " allowed";
}

// Reports the first fault only, in the order of the table; a value exactly at its limit passes.
std::string CheckValues(const ConfigSettings& settings) {
    const Limited values[] = {
        {"the Unzip To folder", &settings.unzipToFolder, sfx::kFolderLimit},
        {"the command to run after unzipping", &settings.afterUnzipCommand, sfx::kCommandLimit},
        {"the start-up message", &settings.startupMessage, sfx::kStartupMessageLimit},
    };
    for (const Limited& value : values) {
        if (value.value->find('\0') != std::string::npos)
            return std::string(value.name) + " holds a zero byte, which would end it early";
        if (value.value->size() > value.limit)
            return TooLong(value.name, value.value->size(), value.limit, "bytes");
    }
    return {};
}

} // namespace

std::string PackConfigBlock(const ConfigSettings& settings, std::vector<uint8_t>& block) {
    std::string fault = CheckValues(settings);
    if (!fault.empty()) return fault;

    std::string strings;
    for (const std::string* value : {&settings.unzipToFolder, &settings.afterUnzipCommand})
        strings.append(*value).push_back('\0');
    // Keeps the message in fourth place, where the reader takes it from found[3].
    strings.push_back('\0'); // the reserved string, empty
    strings.append(settings.startupMessage).push_back('\0');

    libdeflate_compressor* compressor = libdeflate_alloc_compressor(kBestLevel);
    if (compressor == nullptr) return "no memory to pack the configuration block";
    // The bound is the worst case for this input size, so the compressor cannot run out of room.
    std::vector<uint8_t> packed(libdeflate_deflate_compress_bound(compressor, strings.size()));
    size_t size = libdeflate_deflate_compress(compressor, strings.data(), strings.size(),
                                              packed.data(), packed.size());
    libdeflate_free_compressor(compressor);
    if (size == 0) return "the configuration block could not be packed";
    // libdeflate falls back to stored blocks, so strings within their limits always fit.
    if (size > sfx::kConfigBlockLimit)
        return TooLong("the packed configuration block", size, sfx::kConfigBlockLimit, "bytes");
    packed.resize(size);
    block = std::move(packed);
    return {};
}

std::string ReadConfigBlock(const std::vector<uint8_t>& block, ConfigSettings& settings) {
    if (block.size() > sfx::kConfigBlockLimit)
        return TooLong("the packed configuration block", block.size(), sfx::kConfigBlockLimit,
                       "bytes");
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    if (decompressor == nullptr) return "no memory to read the configuration block";
    // One byte more than the limit tells a block that is too long from one that fills it.
    std::vector<char> strings(sfx::kConfigBlockLimit + 1);
    size_t size = 0;
    libdeflate_result result = libdeflate_deflate_decompress(
        decompressor, block.data(), block.size(), strings.data(), strings.size(), &size);
    libdeflate_free_decompressor(decompressor);
    // The spare byte makes two cases: one byte too many still succeeds with size above the limit,
    // anything longer runs out of space.
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE ||
        (result == LIBDEFLATE_SUCCESS && size > sfx::kConfigBlockLimit))
        return "the configuration block unpacks to more than " +
               std::to_string(sfx::kConfigBlockLimit) + " bytes";
    if (result != LIBDEFLATE_SUCCESS) return "the configuration block is not a DEFLATE stream";

    std::string found[sfx::kConfigStringCount];
    size_t at = 0;
    for (std::string& value : found) {
        const char* start = strings.data() + at;
        // The search stops at the unpacked size, not at the end of the buffer, whose unused rest
        // is zeros and would pass for terminators. With "a\0\0\0b\0" at moves through 2, 3, 4 and
        // 6; it can reach size but not pass it, and a search of zero bytes then finds nothing.
        const void* end = memchr(start, '\0', size - at);
        if (end == nullptr) return "the configuration block lacks one of its four strings";
        value.assign(start, static_cast<const char*>(end));
        at += value.size() + 1;
    }
    // found[2], the reserved string, has to be present but its content is ignored.
    ConfigSettings read{found[0], found[1], found[3]};
    std::string fault = CheckValues(read);
    if (!fault.empty()) return fault;
    settings = std::move(read);
    return {};
}

} // namespace tarvel
