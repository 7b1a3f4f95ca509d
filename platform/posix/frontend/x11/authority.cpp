// Reading the authority file. Each entry is five fields: the address family (16 bits, big-endian),
// then the address, the display number (as decimal text), the authorisation name and its data,
// each as a 16-bit big-endian length and that many bytes.
#include "platform/posix/frontend/x11/authority.h"

#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace win::frontend::x11 {
namespace {

constexpr unsigned kFamilyInternet = 0;
constexpr unsigned kFamilyInternet6 = 6;
constexpr unsigned kFamilyLocal = 256;
constexpr unsigned kFamilyWild = 65535;

struct Field {
    const uint8_t* bytes;
    unsigned length;
};

bool Equals(const Field& field, const void* bytes, size_t length) {
    return field.length == length && memcmp(field.bytes, bytes, length) == 0;
}

// The address as the file records it, for a TCP display on another host; returns its family.
unsigned RemoteAddress(const char* host, uint8_t* bytes, size_t* length) {
    char inner[64];
    size_t hostLength = strlen(host);
    bool bracketed = hostLength >= 2 && host[0] == '[';
    if (hostLength - 2 * bracketed >= sizeof inner) return kFamilyWild;
    memcpy(inner, host + bracketed, hostLength - 2 * bracketed);
    inner[hostLength - 2 * bracketed] = 0;
    if (inet_pton(AF_INET, inner, bytes) == 1) {
        *length = 4;
        return bytes[0] == 127 ? kFamilyLocal : kFamilyInternet;
    }
    if (inet_pton(AF_INET6, inner, bytes) == 1) {
        static const uint8_t kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        *length = 16;
        return memcmp(bytes, kLoopback, 16) == 0 ? kFamilyLocal : kFamilyInternet6;
    }
    return kFamilyLocal; // localhost
}

} // namespace

Cookie FindCookie(const char* path, const DisplayAddress& address, const char* hostname) {
    Cookie cookie = {};
    if (path == nullptr) return cookie;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return cookie;
    // Authority files hold a few entries; one that does not fit here is not read.
    static uint8_t file[16384];
    ssize_t size = read(fd, file, sizeof file);
    close(fd);
    if (size <= 0) return cookie;

    uint8_t remote[16];
    size_t remoteLength = 0;
    unsigned family =
        address.tcp ? RemoteAddress(address.host, remote, &remoteLength) : kFamilyLocal;
    char number[8];
    int numberLength = 0;
    for (int n = address.display, divisor = 10000; divisor > 0; divisor /= 10) {
        if (n >= divisor || numberLength > 0 || divisor == 1) {
            number[numberLength++] = static_cast<char>('0' + n / divisor % 10);
        }
    }

    const uint8_t* at = file;
    const uint8_t* end = file + size;
    for (;;) {
        if (end - at < 2) return cookie;
        unsigned entryFamily = at[0] << 8 | at[1];
        at += 2;
        Field fields[4];
        for (Field& field : fields) {
            if (end - at < 2) return cookie;
            field.length = at[0] << 8 | at[1];
            field.bytes = at + 2;
            if (static_cast<size_t>(end - field.bytes) < field.length) return cookie;
            at = field.bytes + field.length;
        }
        const Field& entryAddress = fields[0];
        bool addressMatches = entryFamily == kFamilyWild ||
                              (entryFamily == kFamilyLocal && family == kFamilyLocal &&
                               Equals(entryAddress, hostname, strlen(hostname))) ||
                              (entryFamily == family && family != kFamilyLocal &&
                               Equals(entryAddress, remote, remoteLength));
        if (addressMatches && Equals(fields[1], number, numberLength) &&
            Equals(fields[2], kCookieName, sizeof kCookieName - 1) &&
            fields[3].length <= sizeof cookie.data) {
            memcpy(cookie.data, fields[3].bytes, fields[3].length);
            cookie.length = static_cast<int>(fields[3].length);
            return cookie;
        }
    }
}

} // namespace win::frontend::x11
