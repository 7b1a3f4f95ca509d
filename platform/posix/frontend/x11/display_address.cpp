// DISPLAY parsing and connecting to the display's socket.
#include "platform/posix/frontend/x11/display_address.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace win::frontend::x11 {
namespace {

// Turns a display name into a connected stream socket in two steps: ParseDisplay splits the name
// into a DisplayAddress, and ConnectDisplay chooses from it between TCP and the local sockets.
// Both routes end in Connected, which takes over the descriptor it is given and either returns it
// in blocking mode or closes it and returns -1. Nothing is kept between calls: the DisplayAddress
// carries all that the second step needs.
constexpr int kTcpBasePort = 6000;
constexpr int kConnectTimeoutMs = 5000;

// Reads a decimal number of at most five digits, and its digits into digits when not null;
// returns the text after it, or null.
const char* Number(const char* text, int* value, char* digits = nullptr) {
    int count = 0;
    *value = 0;
    // Five digits bound the value to 99999 and leave room for a zero after them in
    // DisplayAddress::number. A sixth digit stays in the returned text, where ParseDisplay refuses
    // it.
    while (*text >= '0' && *text <= '9' && count < 5) {
        if (digits != nullptr) digits[count] = *text;
        *value = *value * 10 + (*text++ - '0');
        ++count;
    }
    return count > 0 ? text : nullptr;
}

// Refuses rather than truncates: a 64-byte host takes at most 63 characters, since the terminator
// needs a byte.
bool Copy(char* to, size_t size, const char* from, size_t length) {
    if (length >= size) return false;
    memcpy(to, from, length);
    to[length] = 0;
    return true;
}

int Connected(int fd, const sockaddr* address, socklen_t length, int timeoutMs) {
    if (fd < 0) return -1;
    if (connect(fd, address, length) != 0) {
        struct pollfd wait = {fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        // A connect in progress turns writable whether it succeeds or fails, so SO_ERROR has to
        // tell which. errno is tested first, before poll can change it.
        if (errno != EINPROGRESS || poll(&wait, 1, timeoutMs) != 1 ||
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            close(fd);
            return -1;
        }
    }
    // Blocking from now on: every read and write waits for the server.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int ConnectLocal(const char* path, bool abstract) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    size_t length = strlen(path);
    size_t offset = abstract ? 1 : 0; // an abstract name starts with a zero byte
    if (length + offset >= sizeof address.sun_path) return -1;
    memcpy(address.sun_path + offset, path, length);
    // An abstract name is delimited by the address length alone, so the unused zeros of sun_path
    // must not be counted: "/tmp/.X11-unix/X0" gives 1 + 17 bytes of path.
    return Connected(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0),
                     reinterpret_cast<sockaddr*>(&address),
                     static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + length),
                     kConnectTimeoutMs);
}

int ConnectTcp(const char* host, int port) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // ParseIpv4 stores the bytes in the order of the text, which already is network order.
    if (!ParseIpv4(strcmp(host, "localhost") == 0 ? "127.0.0.1" : host,
                   reinterpret_cast<uint8_t*>(&address.sin_addr))) {
        return -1;
    }
    int fd = Connected(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0),
                       reinterpret_cast<sockaddr*>(&address), sizeof address, kConnectTimeoutMs);
    if (fd >= 0) {
        // Requests are small and each waits for the one before to be seen.
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

} // namespace

// On false, address may already hold the parts read so far.
bool ParseIpv4(const char* text, uint8_t address[4]) {
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *text++ != '.') return false;
        int value = 0, digits = 0;
        for (; *text >= '0' && *text <= '9'; ++text, ++digits) {
            if (digits > 0 && value == 0) return false; // a leading zero
            value = value * 10 + (*text - '0');
            if (value > 255) return false;
        }
        if (digits == 0) return false;
        address[part] = static_cast<uint8_t>(value);
    }
    return *text == 0;
}

bool ParseDisplay(const char* name, DisplayAddress* address) {
    *address = DisplayAddress{};
    if (name == nullptr) return false;
    const char* colon = strrchr(name, ':');
    if (colon == nullptr) return false;
    size_t hostLength = static_cast<size_t>(colon - name);
    if (name[0] == '/') {
        if (!Copy(address->socketPath, sizeof address->socketPath, name, hostLength)) return false;
    } else if (hostLength > 0 && !(hostLength == 4 && strncmp(name, "unix", 4) == 0)) {
        address->tcp = true;
        if (!Copy(address->host, sizeof address->host, name, hostLength)) return false;
    }
    // The spelling is kept beside the value because it names the local socket: ":00" is display 0,
    // but its path ends in X00.
    const char* rest = Number(colon + 1, &address->display, address->number);
    if (rest == nullptr) return false;
    if (*rest == '.') rest = Number(rest + 1, &address->screen);
    return rest != nullptr && *rest == 0;
}

int ConnectDisplay(const DisplayAddress& address) {
    if (address.tcp) return ConnectTcp(address.host, kTcpBasePort + address.display);
    if (address.socketPath[0] != 0) return ConnectLocal(address.socketPath, false);
    // The 16 characters here, at most five digits and the terminator fit in 32 bytes.
    char path[32] = "/tmp/.X11-unix/X";
    strcat(path, address.number);
    int fd = ConnectLocal(path, true);
    return fd >= 0 ? fd : ConnectLocal(path, false);
}

} // namespace win::frontend::x11
