// The connection to the X server: the setup that opens it, the requests that go out, and the
// replies, errors and events that come back. The program speaks the protocol itself (version
// 11.0, little-endian requests); no X library is involved.
//
// Requests are gathered in a buffer and sent when a reply is awaited, when the buffer is full or
// on Flush. Events that arrive while a reply is awaited wait in a queue. Errors are dropped,
// except one that answers a request whose reply is awaited, which makes that request fail: an X
// error never ends the program.
//
// Nothing the server sends is trusted: a message longer than the connection can hold, a setup
// that the front end cannot draw with, a reply that does not come within kReplyTimeoutMs of being
// asked for (the setup's too), or requests that the server does not take within that time, lose
// the connection as a broken socket does. While the front end opens, a lost connection is closed
// and stays lost: requests go nowhere, every reply fails, no event comes, and IsLost() says so,
// so that the front end gives way to the next one. Once LossEndsProgram() has been called, a loss
// writes one line to standard error and ends the program with status 2, the terminal untouched.
#pragma once

#include <cstdint>

namespace win::frontend::x11 {

// The parts of the server's setup that the front end uses, for the screen that DISPLAY names.
struct ScreenInfo {
    uint32_t root;
    uint32_t colormap;
    uint32_t visual;
    uint8_t depth;
    uint8_t bitsPerPixel; // of ZPixmap images at that depth: 8, 16, 24 or 32
    uint8_t scanlinePad;  // bits
    bool msbFirst;        // image byte order
    bool lsbBitmaps;      // bitmaps with the first pixel in the lowest bit of the first byte
    uint16_t width, height;
    uint16_t widthMm, heightMm;
    uint8_t minKeycode, maxKeycode;
    uint32_t maxRequestBytes;
};

// How long the server has for each reply, and for taking the requests that are sent.
constexpr int kReplyTimeoutMs = 10000;

// Little-endian stores and loads, as requests are built and replies read. Each compiles to one
// move, smaller than a call to it: they are inlined wherever they are used.
[[gnu::always_inline]] inline void Put16(uint8_t* at, unsigned value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}
[[gnu::always_inline]] inline void Put32(uint8_t* at, uint32_t value) {
    Put16(at, value & 0xFFFF);
    Put16(at + 2, value >> 16);
}
[[gnu::always_inline]] inline unsigned Get16(const uint8_t* at) {
    return at[0] | unsigned{at[1]} << 8;
}
[[gnu::always_inline]] inline uint32_t Get32(const uint8_t* at) {
    return Get16(at) | uint32_t{Get16(at + 2)} << 16;
}

namespace connection {

// Connects to the display that DISPLAY names and reads its setup. Returns false, with nothing
// left open, when there is no display, it refuses the program or its setup is one the front end
// cannot use (the pixmap formats, the request length, the keycodes).
bool Open(ScreenInfo* screen);
void Close();
// Whether the connection was lost since Open; see above.
bool IsLost();
// From now on a loss ends the program, or with false (a test's choice) no longer does.
void LossEndsProgram(bool ends = true);

// A fresh resource id.
uint32_t NewId();

// Starts a request of words 4-byte units in all (its header included) and returns its bytes,
// zero-filled after the header, to be filled in before the next call. A request longer than the
// buffer is not possible: callers split their data. data is the header's second byte.
uint8_t* Request(uint8_t opcode, uint8_t data, unsigned words);
// The sequence number of the latest request, for Reply.
uint16_t LastSequence();
// Sends the requests gathered so far.
void Flush();
// Waits for the reply of request sequence; returns its bytes (32 and the extra data) or null
// when the request failed. The bytes stay valid until the next call into the connection.
const uint8_t* Reply(uint16_t sequence);
// The size of a reply that Reply returned, its first 32 bytes included: whatever counts a reply
// holds must fit in it.
inline unsigned ReplySize(const uint8_t* reply) {
    return 32 + 4 * Get32(reply + 4); // checked on arrival
}
// Takes the next event (32 bytes) into event; waits up to timeoutMs (-1: as long as needed, 0:
// only what has arrived). Returns false when none came.
bool NextEvent(uint8_t* event, int timeoutMs);

// Waits up to timeoutMs for an event of type into event, keeping the others for NextEvent;
// false when none came.
bool AwaitEvent(uint8_t type, uint8_t* event, int timeoutMs);

// A steady clock, in milliseconds.
uint32_t Milliseconds();

} // namespace connection
} // namespace win::frontend::x11
