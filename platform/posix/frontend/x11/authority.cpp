// Reading the authority file. Each entry is five fields: the address family (16 bits, big-endian),
// then the address, the display number (as decimal text), the authorisation name and its data,
// each as a 16-bit big-endian length and that many bytes.
#include "platform/posix/frontend/x11/authority.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace win::frontend::x11 {
namespace {

constexpr unsigned kFamilyInternet = 0;
constexpr unsigned kFamilyLocal = 256;
constexpr unsigned kFamilyWild = 65535;

struct Field {
    const uint8_t* bytes;
    unsigned length;
};

bool Equals(const Field& field, const void* bytes, size_t length) {
    return field.length == length && memcmp(field.bytes, bytes, length) == 0;
}

// The family and address that the file records for a TCP display: this machine's (by its host
// name) for localhost and loopback addresses, else the IPv4 address.
unsigned RemoteFamily(const char* host, uint8_t* address) {
    if (!ParseIpv4(host, address)) return kFamilyLocal; // localhost
    return address[0] == 127 ? kFamilyLocal : kFamilyInternet;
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

    uint8_t remote[4];
    unsigned family = address.tcp ? RemoteFamily(address.host, remote) : kFamilyLocal;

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
                              (entryFamily == kFamilyInternet && family == kFamilyInternet &&
                               Equals(entryAddress, remote, 4));
        if (addressMatches && Equals(fields[1], address.number, strlen(address.number)) &&
            Equals(fields[2], kCookieName, sizeof kCookieName - 1) &&
            fields[3].length <= sizeof cookie.data) {
            memcpy(cookie.data, fields[3].bytes, fields[3].length);
            cookie.length = static_cast<int>(fields[3].length);
            return cookie;
        }
    }
}

} // namespace win::frontend::x11
