// The requests' layouts: opcode, header byte, length in 4-byte units, then the fields.
#include "platform/posix/frontend/x11/requests.h"

#include <cstring>

#include "platform/posix/frontend/x11/connection.h"

namespace win::frontend::x11::requests {
namespace {

// Lays out core protocol requests directly in the connection's buffer. Most go through WithWindow,
// which starts the request and stores the id that follows the header; the caller then writes the
// remaining fields at their fixed byte offsets. Fields not written rely on the zero fill of
// connection::Request, and so does the padding after data whose size Words rounds up (5 bytes take
// 2 units, 0 take none). Requests with an answer either wait for it here or return their sequence
// number for connection::Reply.
unsigned Words(unsigned bytes) {
    return (bytes + 3) / 4;
}

// The id at byte 4 is not always a window: callers also pass a graphics context, font, cursor,
// drawable or colormap.
uint8_t* WithWindow(uint8_t opcode, uint8_t data, unsigned words, uint32_t window) {
    uint8_t* request = connection::Request(opcode, data, words);
    Put32(request + 4, window);
    return request;
}

// Takes 4 + 4 * count bytes, which the caller must have included in the request's length; count
// has to equal the number of bits set in mask.
void PutValues(uint8_t* at, uint32_t mask, const uint32_t* values, int count) {
    Put32(at, mask);
    for (int i = 0; i < count; ++i)
        Put32(at + 4 + 4 * i, values[i]);
}

} // namespace

void CreateWindow(uint32_t window, uint32_t parent, int x, int y, int width, int height,
                  uint32_t mask, const uint32_t* values, int valueCount) {
    uint8_t* request = WithWindow(1, 0, 8 + valueCount, window);
    Put32(request + 8, parent);
    // Put16 keeps the low 16 bits, so a negative position goes out in two's complement: -1 becomes
    // 0xFFFF.
    Put16(request + 12, static_cast<unsigned>(x));
    Put16(request + 14, static_cast<unsigned>(y));
    Put16(request + 16, static_cast<unsigned>(width));
    Put16(request + 18, static_cast<unsigned>(height));
    Put16(request + 22, 1); // InputOutput; border 0 and the parent's visual
    PutValues(request + 28, mask, values, valueCount);
}

void ChangeWindowAttributes(uint32_t window, uint32_t mask, const uint32_t* values,
                            int valueCount) {
    PutValues(WithWindow(2, 0, 3 + valueCount, window) + 8, mask, values, valueCount);
}

void DestroyWindow(uint32_t window) {
    WithWindow(4, 0, 2, window);
}

// Without a reply to wait for, the request may stay in the buffer, and the window unseen, until
// the next Flush.
void MapWindow(uint32_t window) {
    WithWindow(8, 0, 2, window);
}

void ChangeProperty(uint32_t window, uint32_t property, uint32_t type, int format, const void* data,
                    unsigned count) {
    // The length needs bytes while the count field keeps units of format: three 16-bit items are 6
    // bytes, padded to 2 words, for a request of 8.
    unsigned bytes = count * static_cast<unsigned>(format) / 8;
    uint8_t* request = WithWindow(18, 0, 6 + Words(bytes), window); // mode Replace
    Put32(request + 8, property);
    Put32(request + 12, type);
    request[16] = static_cast<uint8_t>(format);
    Put32(request + 20, count);
    memcpy(request + 24, data, bytes);
}

void SetInputFocus(uint32_t window) {
    WithWindow(42, 2, 3, window); // revert to the parent; CurrentTime
}

void CreateGC(uint32_t gc, uint32_t drawable) {
    uint8_t* request = WithWindow(55, 0, 5, gc);
    Put32(request + 8, drawable);
    // The value for this mask bit is the fifth word, left zero.
    Put32(request + 12, 0x10000); // graphics-exposures off
}

void OpenFont(uint32_t font, const char* name) {
    unsigned length = static_cast<unsigned>(strlen(name));
    uint8_t* request = WithWindow(45, 0, 3 + Words(length), font);
    Put16(request + 8, length);
    memcpy(request + 12, name, length);
}

void CloseFont(uint32_t font) {
    WithWindow(46, 0, 2, font);
}

// Bytes 20 to 25, the foreground colour, stay zero for black; the memset fills the background's
// three 16-bit channels.
void CreateGlyphCursor(uint32_t cursor, uint32_t font, unsigned glyph) {
    // The glyph's mask is the glyph after it, as in the cursor font; black on white.
    uint8_t* request = WithWindow(94, 0, 8, cursor);
    Put32(request + 8, font);
    Put32(request + 12, font);
    Put16(request + 16, glyph);
    Put16(request + 18, glyph + 1);
    memset(request + 26, 0xFF, 6);
}

// The caller fills the returned bytes before starting another request. bytesPerRow has to include
// the row padding the server's scanlinePad asks for, and an image too large for the buffer has to
// be sent in strips.
uint8_t* PutImage(uint32_t drawable, uint32_t gc, int x, int y, int width, int height, int depth,
                  unsigned bytesPerRow) {
    uint8_t* request = WithWindow(72, 2, 6 + Words(bytesPerRow * height), drawable); // ZPixmap
    Put32(request + 8, gc);
    Put16(request + 12, static_cast<unsigned>(width));
    Put16(request + 14, static_cast<unsigned>(height));
    Put16(request + 16, static_cast<unsigned>(x));
    Put16(request + 18, static_cast<unsigned>(y));
    request[21] = static_cast<uint8_t>(depth);
    return request + 24;
}

uint16_t InternAtom(const char* name) {
    unsigned length = static_cast<unsigned>(strlen(name));
    uint8_t* request = connection::Request(16, 0, 2 + Words(length));
    Put16(request + 4, length);
    memcpy(request + 8, name, length);
    // Read before another request is started, which would change the latest number.
    return connection::LastSequence();
}

const uint8_t* GetProperty(uint32_t window, uint32_t property, uint32_t type, unsigned words) {
    uint8_t* request = WithWindow(20, 0, 6, window);
    Put32(request + 8, property);
    Put32(request + 12, type);
    // The offset at byte 16 stays zero, so reading starts at the property's beginning and covers
    // at most this many 4-byte units.
    Put32(request + 20, words);
    return connection::Reply(connection::LastSequence());
}

const uint8_t* GetWindowAttributes(uint32_t window) {
    WithWindow(3, 0, 2, window);
    return connection::Reply(connection::LastSequence());
}

// The source point stays (0, 0), so the reply tells where the origin of from lies in to.
const uint8_t* TranslateCoordinates(uint32_t from, uint32_t to) {
    uint8_t* request = WithWindow(40, 0, 4, from);
    Put32(request + 8, to);
    return connection::Reply(connection::LastSequence());
}

uint16_t AllocColor(uint32_t colormap, uint8_t red, uint8_t green, uint8_t blue) {
    uint8_t* request = WithWindow(84, 0, 4, colormap);
    // Multiplying by 0x101 repeats the byte in both halves, spreading 0 to 255 over the full
    // 16-bit range: 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF.
    Put16(request + 8, red * 0x101u);
    Put16(request + 10, green * 0x101u);
    Put16(request + 12, blue * 0x101u);
    return connection::LastSequence();
}

} // namespace win::frontend::x11::requests
