// The connection: setup, the request buffer, and the messages that come back.
#include "platform/posix/frontend/x11/connection.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/posix/frontend/x11/authority.h"
#include "platform/posix/frontend/x11/display_address.h"

namespace win::frontend::x11::connection {
namespace {

// Applies to each wait for setup data; later reads take their timeout from the caller.
constexpr int kSetupTimeoutMs = 10000;
constexpr unsigned kBufferSize = 65536;
constexpr int kEventQueueSize = 128;
constexpr uint8_t kReply = 1;
constexpr uint8_t kGenericEvent = 35;

// -1 while no connection is open.
int fd = -1;
uint8_t out[kBufferSize];
unsigned outLength;
uint8_t in[kBufferSize];
// The bytes received but not yet taken are in[inStart] up to, not including, in[inEnd].
unsigned inStart, inEnd;
// Number of the last request, modulo 65536 like the 16-bit number the server puts in its replies.
uint16_t sequence;
uint32_t idBase, idMask, nextId;

uint8_t events[kEventQueueSize][32];
// The queue is a ring: eventHead is the oldest event, and the next free slot is eventHead +
// eventCount, wrapped round.
int eventHead, eventCount;

unsigned Pad4(unsigned length) {
    return (length + 3) & ~3u;
}

// Reads what the server has sent, waiting up to timeoutMs; false when nothing came in time.
bool ReadMore(int timeoutMs) {
    // Moving the unread bytes to the front makes room for a message to be completed, but
    // overwrites messages already taken. A pointer from TakeMessage is therefore good only until
    // the next read.
    if (inStart > 0) {
        memmove(in, in + inStart, inEnd - inStart);
        inEnd -= inStart;
        inStart = 0;
    }
    if (inEnd == kBufferSize) Lost(); // a message larger than any the program asks for
    struct pollfd wait = {fd, POLLIN, 0};
    int ready = poll(&wait, 1, timeoutMs);
    if (ready < 0 && errno != EINTR) Lost();
    // A signal during the wait also ends here, and counts as nothing received.
    if (ready <= 0) return false;
    // MSG_DONTWAIT keeps this from blocking past the timeout if nothing is there after all; EAGAIN
    // then returns false below.
    ssize_t got = recv(fd, in + inEnd, kBufferSize - inEnd, MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) Lost();
    if (got < 0) return false;
    inEnd += static_cast<unsigned>(got);
    return true;
}

// The next whole message in the buffer, or null.
const uint8_t* TakeMessage() {
    if (inEnd - inStart < 32) return nullptr;
    const uint8_t* message = in + inStart;
    // The top bit only marks an event that another client sent, so it is masked off before types
    // are compared.
    uint8_t type = message[0] & 0x7F;
    uint32_t length = 32;
    // Replies and generic events carry a count of further 4-byte units after the first 32 bytes: a
    // count of 3 makes 44 bytes in all.
    if (type == kReply || type == kGenericEvent) length += 4 * Get32(message + 4);
    if (length > kBufferSize) Lost();
    // inStart has not moved yet, so an incomplete message stays in the buffer until ReadMore
    // brings the rest.
    if (inEnd - inStart < length) return nullptr;
    inStart += length;
    return message;
}

void QueueEvent(const uint8_t* event) {
    if (eventCount == kEventQueueSize) return; // a flood while a reply was awaited: drop it
    // The copy is needed because the next read may overwrite the message. With head 126 and three
    // events queued, the new one goes to slot 129 % 128 = 1.
    memcpy(events[(eventHead + eventCount++) % kEventQueueSize], event, 32);
}

bool SendAll(const uint8_t* bytes, unsigned length) {
    while (length > 0) {
        // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
        // connection into an error return instead of a SIGPIPE that would end the program.
        ssize_t sent = send(fd, bytes, length, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += sent;
        length -= static_cast<unsigned>(sent);
    }
    return true;
}

// Reads exactly length bytes of the setup reply, within the setup's time.
bool ReadSetup(uint8_t* bytes, unsigned length) {
    while (length > 0) {
        struct pollfd wait = {fd, POLLIN, 0};
        if (poll(&wait, 1, kSetupTimeoutMs) != 1) return false;
        // Asks for no more than the setup still lacks, so whatever follows it stays in the socket
        // for ReadMore.
        ssize_t got = recv(fd, bytes, length, 0);
        if (got <= 0) {
            if (got < 0 && errno == EINTR) continue;
            return false;
        }
        bytes += got;
        length -= static_cast<unsigned>(got);
    }
    return true;
}

Cookie LookUpCookie(const DisplayAddress& address) {
    struct utsname names;
    if (uname(&names) != 0) names.nodename[0] = 0;
    const char* path = getenv("XAUTHORITY");
    char home[512];
    if (path == nullptr || *path == 0) {
        const char* dir = getenv("HOME");
        // The sizeof counts the terminating zero, so the two copies below fit exactly when this
        // test passes. An empty cookie is not a failure: the setup is then sent without
        // authorisation.
        if (dir == nullptr || strlen(dir) + sizeof "/.Xauthority" > sizeof home) return Cookie{};
        strcpy(home, dir);
        strcat(home, "/.Xauthority");
        path = home;
    }
    return FindCookie(path, address, names.nodename);
}

bool SendSetup(const Cookie& cookie) {
    constexpr unsigned kNameLength = sizeof kCookieName - 1;
    // 'l' announces little-endian numbers for the whole connection, followed by protocol version
    // 11.0. The room is for the fixed part, the 18-byte name padded to 20, and the largest cookie;
    // zero initialisation supplies the padding.
    uint8_t request[12 + 20 + 64] = {'l', 0, 11, 0, 0, 0};
    unsigned length = 12;
    if (cookie.length > 0) {
        Put16(request + 6, kNameLength);
        Put16(request + 8, static_cast<unsigned>(cookie.length));
        memcpy(request + 12, kCookieName, kNameLength);
        memcpy(request + 12 + Pad4(kNameLength), cookie.data, cookie.length);
        length += Pad4(kNameLength) + Pad4(static_cast<unsigned>(cookie.length));
    }
    return SendAll(request, length);
}

// Finds the screen and its image format in the setup data (what follows the first 8 bytes).
bool ReadScreen(const uint8_t* setup, unsigned length, int screenNumber, ScreenInfo* screen) {
    if (length < 32) return false;
    idBase = Get32(setup + 4);
    idMask = Get32(setup + 8);
    unsigned vendorLength = Get16(setup + 16);
    screen->maxRequestBytes = Get16(setup + 18) * 4u;
    unsigned screenCount = setup[20];
    unsigned formatCount = setup[21];
    screen->msbFirst = setup[22] != 0;
    screen->minKeycode = setup[26];
    screen->maxKeycode = setup[27];
    // The vendor string is padded to four bytes, then come 8-byte formats, then the screens. With
    // a 20-byte vendor and 7 formats, the formats start at 52 and the screens at 108.
    const uint8_t* formats = setup + 32 + Pad4(vendorLength);
    const uint8_t* at = formats + 8 * formatCount;
    const uint8_t* end = setup + length;
    // This also covers the format loop at the end, which does no bounds checks of its own.
    if (at > end || screenNumber >= static_cast<int>(screenCount)) return false;
    // Screens vary in length, so those before the wanted one must be walked: 40 bytes each, then
    // for every depth 8 bytes plus 24 per visual. A step past the end makes end - at negative,
    // which the next check catches.
    for (int i = 0;; ++i) {
        if (end - at < 40) return false;
        unsigned depthCount = at[39];
        if (i == screenNumber) break;
        at += 40;
        for (unsigned d = 0; d < depthCount; ++d) {
            if (end - at < 8) return false;
            at += 8 + 24 * Get16(at + 2);
        }
    }
    screen->root = Get32(at);
    screen->colormap = Get32(at + 4);
    screen->width = static_cast<uint16_t>(Get16(at + 20));
    screen->height = static_cast<uint16_t>(Get16(at + 22));
    screen->widthMm = static_cast<uint16_t>(Get16(at + 24));
    screen->heightMm = static_cast<uint16_t>(Get16(at + 26));
    screen->visual = Get32(at + 32);
    screen->depth = at[38];
    for (unsigned f = 0; f < formatCount; ++f) {
        const uint8_t* format = formats + 8 * f;
        if (format[0] == screen->depth) {
            screen->bitsPerPixel = format[1];
            screen->scanlinePad = format[2];
        }
    }
    unsigned bpp = screen->bitsPerPixel;
    // Only pixels of whole bytes are accepted; any other format makes Open fail.
    return bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

} // namespace

// The contents of screen count only when this returns true; after a failure the socket is closed
// again.
bool Open(ScreenInfo* screen) {
    DisplayAddress address;
    if (!ParseDisplay(getenv("DISPLAY"), &address)) return false;
    fd = ConnectDisplay(address);
    if (fd < 0) return false;
    uint8_t header[8];
    bool accepted = SendSetup(LookUpCookie(address)) && ReadSetup(header, 8) && header[0] == 1;
    uint8_t* setup = nullptr;
    if (accepted) {
        // The header's last field gives the size of the remaining setup data in 4-byte units.
        unsigned length = Get16(header + 6) * 4;
        setup = static_cast<uint8_t*>(malloc(length));
        accepted = setup != nullptr && ReadSetup(setup, length) &&
                   ReadScreen(setup, length, address.screen, screen);
    }
    free(setup);
    if (!accepted) {
        Close();
        return false;
    }
    return true;
}

void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
}

uint32_t NewId() {
    // The mask's bits hold the counter: below its lowest set bit nothing changes.
    uint32_t step = idMask & (~idMask + 1);
    // Multiplying by step moves the counter up to the mask's lowest bit: with a mask of 0xFF0,
    // step is 0x10 and the first ids are idBase | 0x10 and idBase | 0x20.
    return idBase | ((++nextId * step) & idMask);
}

// Words counts the whole request, including these first four bytes, and may be at most 16384, the
// size of the buffer. The caller fills in the rest through the returned pointer before the next
// Request or Flush; fields it leaves alone are zero.
uint8_t* Request(uint8_t opcode, uint8_t data, unsigned words) {
    unsigned length = words * 4;
    if (outLength + length > kBufferSize) Flush();
    uint8_t* request = out + outLength;
    memset(request, 0, length);
    request[0] = opcode;
    request[1] = data;
    Put16(request + 2, words);
    outLength += length;
    // The server counts requests the same way, so there must be exactly one step per request or
    // Reply would wait for the wrong number.
    ++sequence;
    return request;
}

// To be read straight after the Request whose answer is wanted, then passed to Reply.
uint16_t LastSequence() {
    return sequence;
}

void Flush() {
    if (!SendAll(out, outLength)) Lost();
    outLength = 0;
}

const uint8_t* Reply(uint16_t wanted) {
    // A request still in the buffer would never be answered, and the wait below has no time limit.
    Flush();
    for (;;) {
        while (const uint8_t* message = TakeMessage()) {
            uint8_t type = message[0] & 0x7F;
            if (type > kReply) {
                QueueEvent(message);
            } else if (Get16(message + 2) == wanted) {
                // An error for the wanted request gives null. A reply points into the input
                // buffer, so it must be used before anything else reads from the connection.
                return type == kReply ? message : nullptr;
            }
        }
        ReadMore(-1);
    }
}

bool NextEvent(uint8_t* event, int timeoutMs) {
    Flush();
    for (bool waited = false;; waited = true) {
        // Events set aside by Reply are older than those still in the input buffer, so they go
        // first.
        if (eventCount > 0) {
            memcpy(event, events[eventHead], 32);
            eventHead = (eventHead + 1) % kEventQueueSize;
            --eventCount;
            return true;
        }
        while (const uint8_t* message = TakeMessage()) {
            // Errors and replies nobody waits for are dropped here. Of a longer generic event,
            // only the first 32 bytes are passed on.
            if ((message[0] & 0x7F) > kReply) {
                memcpy(event, message, 32);
                return true;
            }
        }
        // With a limit there is a single wait, after which the buffer is looked through once more;
        // a negative timeout goes on until an event comes.
        if (waited && timeoutMs >= 0) return false;
        ReadMore(timeoutMs);
    }
}

// Does not return, and callers such as ReadMore and Flush rely on that by carrying on without a
// check.
void Lost() {
    static const char kMessage[] = "tarvel-sfx: the connection to the X display was lost\n";
    ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    (void)ignored;
    exit(2);
}

} // namespace win::frontend::x11::connection
