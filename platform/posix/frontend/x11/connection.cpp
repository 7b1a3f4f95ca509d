// The connection: setup, the request buffer, and the messages that come back.
#include "platform/posix/frontend/x11/connection.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/posix/frontend/x11/authority.h"
#include "platform/posix/frontend/x11/display_address.h"
#include "platform/posix/frontend/x11/protocol.h"

namespace win::frontend::x11::connection {
namespace {

using namespace protocol;

constexpr unsigned kBufferSize = 65536;
constexpr int kEventQueueSize = 128;

int fd = -1;
bool lost;
bool lossEndsProgram;
uint8_t out[kBufferSize];
unsigned outLength;
uint8_t in[kBufferSize];
// The bytes received but not yet taken are in[inStart] up to, not including, in[inEnd].
unsigned inStart, inEnd;
// Number of the last request, modulo 65536 like the 16-bit number the server puts in its replies.
uint16_t sequence;
uint32_t idBase, idMask, nextId;

uint8_t events[kEventQueueSize][kMessageSize];
// The queue is a ring: eventHead is the oldest event, and the next free slot is eventHead +
// eventCount, wrapped round.
int eventHead, eventCount;

unsigned Pad4(unsigned length) {
    return (length + 3) & ~3u;
}

// The connection is lost; see connection.h.
void Lose() {
    if (lossEndsProgram) {
        static const char kMessage[] = "tarvel-sfx: the connection to the X display was lost\n";
        [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
        exit(2);
    }
    Close();
    lost = true;
}

// Milliseconds left until deadline, at least 0.
int Left(uint32_t deadline) {
    auto left = static_cast<int32_t>(deadline - Milliseconds());
    return left > 0 ? left : 0;
}

// Waits up to timeoutMs (-1: as long as needed) for the socket to be ready for events; false
// when the time ran out. A failed wait loses the connection.
bool Wait(short events, int timeoutMs) {
    struct pollfd wait = {fd, events, 0};
    int ready = poll(&wait, 1, timeoutMs);
    if (ready < 0 && errno != EINTR) Lose();
    return ready > 0;
}

// Reads what the server has sent, waiting up to timeoutMs; false when nothing came in time.
bool ReadMore(int timeoutMs) {
    if (inStart > 0) {
        memmove(in, in + inStart, inEnd - inStart);
        inEnd -= inStart;
        inStart = 0;
    }
    if (!Wait(POLLIN, timeoutMs) || fd < 0) return false;
    ssize_t got = recv(fd, in + inEnd, kBufferSize - inEnd, MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) Lose();
    if (got <= 0) return false;
    inEnd += static_cast<unsigned>(got);
    return true;
}

// The next whole message in the buffer, or null. A length that the buffer cannot hold is no
// message the program asked for: the connection is lost, before the length is used.
const uint8_t* TakeMessage() {
    if (inEnd - inStart < kMessageSize) return nullptr;
    const uint8_t* message = in + inStart;
    uint8_t type = message[kMessageType] & kTypeMask;
    unsigned length = kMessageSize;
    if (type == kReply || type == kGenericEvent) {
        uint32_t words = Get32(message + kReplyLength);
        if (words > (kBufferSize - kMessageSize) / 4) {
            Lose();
            return nullptr;
        }
        length += 4 * words;
    }
    if (inEnd - inStart < length) return nullptr;
    inStart += length;
    return message;
}

void QueueEvent(const uint8_t* event) {
    if (eventCount == kEventQueueSize) return; // a flood while a reply was awaited: drop it
    memcpy(events[(eventHead + eventCount++) % kEventQueueSize], event, kMessageSize);
}

// Sends length bytes, all of them taken within the server's time; false when they were not.
bool SendAll(const uint8_t* bytes, unsigned length) {
    uint32_t deadline = Milliseconds() + kReplyTimeoutMs;
    while (length > 0) {
        ssize_t sent = send(fd, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN || !Wait(POLLOUT, Left(deadline)) || fd < 0) return false;
            continue;
        }
        bytes += sent;
        length -= static_cast<unsigned>(sent);
    }
    return true;
}

// Reads exactly length bytes of the setup before deadline.
bool ReadSetup(uint8_t* bytes, unsigned length, uint32_t deadline) {
    while (length > 0) {
        if (!Wait(POLLIN, Left(deadline)) || fd < 0) return false;
        ssize_t got = recv(fd, bytes, length, MSG_DONTWAIT);
        if (got <= 0) {
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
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
    uint8_t request[kSetupRequestSize + 20 + 64] = {'l'};
    Put16(request + kSetupMajorVersion, 11);
    unsigned length = kSetupRequestSize;
    if (cookie.length > 0) {
        Put16(request + kSetupAuthNameLength, kNameLength);
        Put16(request + kSetupAuthDataLength, static_cast<unsigned>(cookie.length));
        memcpy(request + length, kCookieName, kNameLength);
        length += Pad4(kNameLength);
        memcpy(request + length, cookie.data, cookie.length);
        length += Pad4(static_cast<unsigned>(cookie.length));
    }
    return SendAll(request, length);
}

// Finds the screen and its image format in the setup (size bytes from its header on), and
// checks that the front end can work with them: ZPixmap images of 8, 16, 24 or 32 bits a pixel
// at the screen's depth, rows padded to whole bytes, requests as long as every server takes,
// keycodes within the protocol's range.
bool ReadScreen(const uint8_t* setup, unsigned size, int screenNumber, ScreenInfo* screen) {
    if (size < kSetupFixedSize) return false;
    idBase = Get32(setup + kSetupResourceIdBase);
    idMask = Get32(setup + kSetupResourceIdMask);
    unsigned maxRequestLength = Get16(setup + kSetupMaxRequestLength);
    screen->maxRequestBytes = maxRequestLength * 4;
    unsigned screenCount = setup[kSetupScreenCount];
    unsigned formatCount = setup[kSetupFormatCount];
    screen->msbFirst = setup[kSetupImageByteOrder] != 0;
    screen->lsbBitmaps = !screen->msbFirst && setup[kSetupBitmapBitOrder] == 0;
    screen->minKeycode = setup[kSetupMinKeycode];
    screen->maxKeycode = setup[kSetupMaxKeycode];
    // Every count below is at most 16 bits wide and size at most 18: no sum can wrap.
    unsigned formats = kSetupFixedSize + Pad4(Get16(setup + kSetupVendorLength));
    unsigned at = formats + kFormatSize * formatCount;
    if (at > size || screenNumber >= static_cast<int>(screenCount)) return false;
    for (int i = 0;; ++i) {
        if (size - at < kScreenSize) return false;
        unsigned depthCount = setup[at + kScreenDepthCount];
        if (i == screenNumber) break;
        at += kScreenSize;
        for (unsigned d = 0; d < depthCount; ++d) {
            if (size - at < kDepthSize) return false;
            at += kDepthSize + kVisualSize * Get16(setup + at + kDepthVisualCount);
            if (at > size) return false;
        }
    }
    const uint8_t* found = setup + at;
    screen->root = Get32(found + kScreenRoot);
    screen->colormap = Get32(found + kScreenColormap);
    screen->width = static_cast<uint16_t>(Get16(found + kScreenWidth));
    screen->height = static_cast<uint16_t>(Get16(found + kScreenHeight));
    screen->widthMm = static_cast<uint16_t>(Get16(found + kScreenWidthMm));
    screen->heightMm = static_cast<uint16_t>(Get16(found + kScreenHeightMm));
    screen->visual = Get32(found + kScreenRootVisual);
    screen->depth = found[kScreenRootDepth];
    for (unsigned f = 0; f < formatCount; ++f) {
        const uint8_t* format = setup + formats + kFormatSize * f;
        if (format[kFormatDepth] == screen->depth) {
            screen->bitsPerPixel = format[kFormatBitsPerPixel];
            screen->scanlinePad = format[kFormatScanlinePad];
        }
    }
    unsigned bpp = screen->bitsPerPixel, pad = screen->scanlinePad;
    return (bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32) && bpp >= screen->depth &&
           (pad == 8 || pad == 16 || pad == 32) && maxRequestLength >= kLeastMaxRequestLength &&
           screen->minKeycode >= kLeastKeycode && screen->maxKeycode >= screen->minKeycode;
}

} // namespace

bool Open(ScreenInfo* screen) {
    lost = lossEndsProgram = false;
    outLength = inStart = inEnd = 0;
    sequence = 0;
    nextId = 0;
    eventHead = eventCount = 0;
    DisplayAddress address;
    if (!ParseDisplay(getenv("DISPLAY"), &address)) return false;
    fd = ConnectDisplay(address);
    if (fd < 0) return false;
    // The whole setup within the server's time, however slowly it comes.
    uint32_t deadline = Milliseconds() + kReplyTimeoutMs;
    uint8_t header[kSetupHeaderSize];
    bool accepted = SendSetup(LookUpCookie(address)) &&
                    ReadSetup(header, sizeof header, deadline) &&
                    header[kSetupStatus] == kSetupSuccess;
    uint8_t* setup = nullptr;
    if (accepted) {
        unsigned size = kSetupHeaderSize + Get16(header + kSetupAdditionalWords) * 4;
        setup = static_cast<uint8_t*>(malloc(size));
        accepted = setup != nullptr &&
                   ReadSetup(setup + kSetupHeaderSize, size - kSetupHeaderSize, deadline);
        if (accepted) {
            memcpy(setup, header, sizeof header);
            accepted = ReadScreen(setup, size, address.screen, screen);
        }
    }
    free(setup);
    if (!accepted) Close();
    return accepted;
}

void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool IsLost() {
    return lost;
}

void LossEndsProgram(bool ends) {
    lossEndsProgram = ends;
}

uint32_t NewId() {
    // The mask's bits hold the counter: below its lowest set bit nothing changes.
    uint32_t step = idMask & (~idMask + 1);
    // Multiplying by step moves the counter up to the mask's lowest bit: with a mask of 0xFF0,
    // step is 0x10 and the first ids are idBase | 0x10 and idBase | 0x20.
    return idBase | ((++nextId * step) & idMask);
}

uint8_t* Request(uint8_t opcode, uint8_t data, unsigned words) {
    unsigned length = words * 4;
    if (outLength + length > kBufferSize) Flush();
    uint8_t* request = out + outLength;
    memset(request, 0, length);
    request[0] = opcode;
    request[kRequestData] = data;
    Put16(request + kRequestLength, words);
    outLength += length;
    ++sequence;
    return request;
}

// To be read straight after the Request whose answer is wanted, then passed to Reply.
uint16_t LastSequence() {
    return sequence;
}

void Flush() {
    if (fd >= 0 && !SendAll(out, outLength)) Lose();
    outLength = 0;
}

const uint8_t* Reply(uint16_t wanted) {
    Flush();
    uint32_t deadline = Milliseconds() + kReplyTimeoutMs;
    while (fd >= 0) {
        while (const uint8_t* message = TakeMessage()) {
            uint8_t type = message[kMessageType] & kTypeMask;
            if (type > kReply) {
                QueueEvent(message);
            } else if (Get16(message + kMessageSequence) == wanted) {
                return type == kReply ? message : nullptr;
            }
        }
        if (fd < 0) break;
        // Events that keep coming do not stretch the server's time.
        int left = Left(deadline);
        if (left == 0) {
            Lose();
            break;
        }
        ReadMore(left);
    }
    return nullptr;
}

bool NextEvent(uint8_t* event, int timeoutMs) {
    Flush();
    for (bool waited = false;; waited = true) {
        if (eventCount > 0) {
            memcpy(event, events[eventHead], kMessageSize);
            eventHead = (eventHead + 1) % kEventQueueSize;
            --eventCount;
            return true;
        }
        while (const uint8_t* message = TakeMessage()) {
            if ((message[kMessageType] & kTypeMask) > kReply) {
                memcpy(event, message, kMessageSize);
                return true;
            }
        }
        if (fd < 0 || (waited && timeoutMs >= 0)) return false;
        ReadMore(timeoutMs);
    }
}

bool AwaitEvent(uint8_t type, uint8_t* event, int timeoutMs) {
    Flush();
    uint32_t deadline = Milliseconds() + static_cast<uint32_t>(timeoutMs);
    while (fd >= 0) {
        while (const uint8_t* message = TakeMessage()) {
            uint8_t got = message[kMessageType] & kTypeMask;
            if (got == type) {
                memcpy(event, message, kMessageSize);
                return true;
            }
            if (got > kReply) QueueEvent(message);
        }
        int left = Left(deadline);
        if (fd < 0 || left == 0) break;
        ReadMore(left);
    }
    return false;
}

uint32_t Milliseconds() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

} // namespace win::frontend::x11::connection
