// The requests' layouts, by protocol.h: opcode, header byte, length in 4-byte units, then the
// fields.
#include "platform/posix/frontend/x11/requests.h"

#include <cstring>

#include "platform/posix/frontend/x11/connection.h"

namespace win::frontend::x11::requests {
namespace {

using namespace protocol;

// Rounds a byte count up to the 4-byte units a request's length is given in, so the pad after a
// name or data is counted too: 13 bytes make 4 units, 12 make 3.
unsigned Words(unsigned bytes) {
    return (bytes + 3) / 4;
}

// Starts a request whose second word is a resource id. Despite the name, that id may also be a
// pixmap, GC, font, cursor or colormap. Callers write the remaining fields through the returned
// pointer; several leave fields unwritten and count on those bytes being zero.
uint8_t* WithWindow(uint8_t opcode, uint8_t data, unsigned bytes, uint32_t window) {
    uint8_t* request = connection::Request(opcode, data, Words(bytes));
    Put32(request + kRequestWindow, window);
    return request;
}

// Works because the mask is the last fixed field in all three requests that use it, so the values
// start right behind it. count must equal the number of bits set in mask: for kCwBackPixel |
// kCwEventMask (0x0802), two values, the pixel first.
void PutValues(uint8_t* at, uint32_t mask, const uint32_t* values, int count) {
    Put32(at, mask);
    for (int i = 0; i < count; ++i)
        Put32(at + 4 + 4 * i, values[i]);
}

// Waits for the answer to the request built last, so it has to follow that request directly; with
// another in between, the sequence number would be the other's.
const uint8_t* ReplyNow() {
    return connection::Reply(connection::LastSequence());
}

} // namespace

void CreateWindow(uint32_t window, uint32_t parent, int x, int y, int width, int height,
                  uint32_t mask, const uint32_t* values, int valueCount) {
    uint8_t* request = WithWindow(kCreateWindow, 0, kCreateWindowSize + 4 * valueCount, window);
    Put32(request + kCreateWindowParent, parent);
    // A negative position survives the cast, since its low 16 bits are the two's complement the
    // server reads: -10 goes out as 0xFFF6.
    Put16(request + kCreateWindowX, static_cast<unsigned>(x));
    Put16(request + kCreateWindowY, static_cast<unsigned>(y));
    Put16(request + kCreateWindowWidth, static_cast<unsigned>(width));
    Put16(request + kCreateWindowHeight, static_cast<unsigned>(height));
    // The header byte, 0 here, is the window's depth and means the parent's. Border width and
    // visual, at 20 and 24, are not written and count on zero.
    Put16(request + kCreateWindowClass, 1);
    PutValues(request + kCreateWindowMask, mask, values, valueCount);
}

void ChangeWindowAttributes(uint32_t window, uint32_t mask, const uint32_t* values,
                            int valueCount) {
    uint8_t* request = WithWindow(kChangeWindowAttributes, 0,
                                  kChangeWindowAttributesSize + 4 * valueCount, window);
    PutValues(request + kChangeWindowAttributesMask, mask, values, valueCount);
}

void DestroyWindow(uint32_t window) {
    WithWindow(kDestroyWindow, 0, kWindowRequestSize, window);
}

void MapWindow(uint32_t window) {
    WithWindow(kMapWindow, 0, kWindowRequestSize, window);
}

void ChangeProperty(uint32_t window, uint32_t property, uint32_t type, int format, const void* data,
                    unsigned count) {
    // The copy and the request's length need bytes, while the count field stays in units of
    // format: 3 items of 32 bits are 12 bytes but count 3. The header byte 0 replaces the
    // property's old value.
    unsigned bytes = count * static_cast<unsigned>(format) / 8;
    uint8_t* request = WithWindow(kChangeProperty, 0, kChangePropertySize + bytes, window);
    Put32(request + kChangePropertyProperty, property);
    Put32(request + kChangePropertyType, type);
    request[kChangePropertyFormat] = static_cast<uint8_t>(format);
    Put32(request + kChangePropertyCount, count);
    memcpy(request + kChangePropertySize, data, bytes);
}

// The time field is not written; zero there stands for the server's current time.
void SetInputFocus(uint32_t window) {
    WithWindow(kSetInputFocus, kRevertToParent, kSetInputFocusSize, window);
}

// An owner of 0 gives the selection up. The server ignores a time older than the selection's last
// change, so the time should come from the event that led here.
void SetSelectionOwner(uint32_t owner, uint32_t selection, uint32_t time) {
    uint8_t* request = WithWindow(kSetSelectionOwner, 0, kSetSelectionOwnerSize, owner);
    Put32(request + kSetSelectionOwnerSelection, selection);
    Put32(request + kSetSelectionOwnerTime, time);
}

// Has no reply to wait for: the outcome reaches the requestor later as a SelectionNotify event,
// which names the property or 0.
void ConvertSelection(uint32_t requestor, uint32_t selection, uint32_t target, uint32_t property,
                      uint32_t time) {
    uint8_t* request = WithWindow(kConvertSelection, 0, kConvertSelectionSize, requestor);
    Put32(request + kConvertSelectionSelection, selection);
    Put32(request + kConvertSelectionTarget, target);
    Put32(request + kConvertSelectionProperty, property);
    Put32(request + kConvertSelectionTime, time);
}

void SendEvent(uint32_t destination, const uint8_t* event) {
    // The header byte 0 turns propagation off, and the unwritten event mask counts on being zero.
    uint8_t* request = WithWindow(kSendEvent, 0, kSendEventSize, destination);
    memcpy(request + kSendEventEvent, event, kMessageSize);
}

void CreateGC(uint32_t gc, uint32_t drawable, uint32_t mask, const uint32_t* values, int count) {
    uint8_t* request = WithWindow(kCreateGC, 0, kCreateGCSize + 4 * count, gc);
    Put32(request + kCreateGCDrawable, drawable);
    PutValues(request + kCreateGCMask, mask, values, count);
}

void CreatePixmap(uint32_t pixmap, uint32_t drawable, int depth, int width, int height) {
    uint8_t* request =
        WithWindow(kCreatePixmap, static_cast<uint8_t>(depth), kCreatePixmapSize, pixmap);
    // The drawable only tells the server which screen the pixmap belongs to; nothing is copied
    // from it.
    Put32(request + kCreatePixmapDrawable, drawable);
    Put16(request + kCreatePixmapWidth, static_cast<unsigned>(width));
    Put16(request + kCreatePixmapHeight, static_cast<unsigned>(height));
}

void ImageText16(uint32_t drawable, uint32_t gc, int x, int y, unsigned character) {
    uint8_t* request = WithWindow(kImageText16, 1, kImageText16Size, drawable);
    Put32(request + kImageTextGc, gc);
    Put16(request + kImageTextX, static_cast<unsigned>(x));
    Put16(request + kImageTextY, static_cast<unsigned>(y));
    // CHAR2B is a pair of bytes and not a little-endian number, so Put16 would swap it: 0x2502
    // goes out as 0x25, 0x02.
    request[kImageTextText] = static_cast<uint8_t>(character >> 8);
    request[kImageTextText + 1] = static_cast<uint8_t>(character);
}

void OpenFont(uint32_t font, const char* name) {
    unsigned length = static_cast<unsigned>(strlen(name));
    // The name travels without its terminating null, its length in a field of its own: "cursor"
    // makes 12 + 6 = 18 bytes, sent as 5 units.
    uint8_t* request = WithWindow(kOpenFont, 0, kOpenFontSize + length, font);
    Put16(request + kOpenFontNameLength, length);
    memcpy(request + kOpenFontSize, name, length);
}

void CloseFont(uint32_t font) {
    WithWindow(kCloseFont, 0, kWindowRequestSize, font);
}

void CreateGlyphCursor(uint32_t cursor, uint32_t font, unsigned glyph) {
    // The glyph's mask is the glyph after it, as in the cursor font; black on white.
    uint8_t* request = WithWindow(kCreateGlyphCursor, 0, kCreateGlyphCursorSize, cursor);
    Put32(request + kCursorSourceFont, font);
    Put32(request + kCursorMaskFont, font);
    Put16(request + kCursorSourceChar, glyph);
    Put16(request + kCursorMaskChar, glyph + 1);
    // Sets the background's red, green and blue to 0xFFFF each, which is white. The foreground at
    // 20 to 25 is not written and counts on zero for black.
    memset(request + kCursorBackground, 0xFF, 6);
}

// bytesPerRow must include the padding the server's pixmap format asks for. Rows of 40 bytes and a
// height of 3 make 24 + 120 = 144 bytes, 36 units; the caller fills the last 120 after the return.
uint8_t* PutImage(uint32_t drawable, uint32_t gc, int x, int y, int width, int height, int depth,
                  unsigned bytesPerRow) {
    uint8_t* request =
        WithWindow(kPutImage, kZPixmap, kPutImageSize + bytesPerRow * height, drawable);
    Put32(request + kPutImageGc, gc);
    Put16(request + kPutImageWidth, static_cast<unsigned>(width));
    Put16(request + kPutImageHeight, static_cast<unsigned>(height));
    Put16(request + kPutImageX, static_cast<unsigned>(x));
    Put16(request + kPutImageY, static_cast<unsigned>(y));
    request[kPutImageDepth] = static_cast<uint8_t>(depth);
    return request + kPutImageSize;
}

// Returns the request's sequence number, not the atom, which is read from the reply. The header
// byte 0 makes the server create an atom that does not exist yet.
uint16_t InternAtom(const char* name) {
    unsigned length = static_cast<unsigned>(strlen(name));
    uint8_t* request = connection::Request(kInternAtom, 0, Words(kInternAtomSize + length));
    Put16(request + kInternAtomNameLength, length);
    memcpy(request + kInternAtomSize, name, length);
    return connection::LastSequence();
}

const uint8_t* GetProperty(uint32_t window, uint32_t property, uint32_t type, uint32_t offset,
                           unsigned words, bool remove) {
    // remove becomes the delete byte, 0 or 1. A property that does not exist still gets a reply,
    // with format 0, so a non-null result does not prove there is a value.
    uint8_t* request = WithWindow(kGetProperty, remove, kGetPropertySize, window);
    Put32(request + kGetPropertyProperty, property);
    Put32(request + kGetPropertyType, type);
    Put32(request + kGetPropertyOffset, offset);
    Put32(request + kGetPropertyLength, words);
    return ReplyNow();
}

const uint8_t* GetWindowAttributes(uint32_t window) {
    WithWindow(kGetWindowAttributes, 0, kGetWindowAttributesSize, window);
    const uint8_t* reply = ReplyNow();
    // This reply is longer than the 32 bytes each message has, and the event masks at 32 lie in
    // the extra part. A short reply counts as a failure, so callers can read up to byte 44 without
    // checking.
    return reply != nullptr && connection::ReplySize(reply) >= kWindowAttributesReplySize ? reply
                                                                                          : nullptr;
}

// The source point is not written and counts on being (0, 0), so the reply gives the position of
// from's origin within to.
const uint8_t* TranslateCoordinates(uint32_t from, uint32_t to) {
    uint8_t* request = WithWindow(kTranslateCoordinates, 0, kTranslateCoordinatesSize, from);
    Put32(request + kTranslateCoordinatesTo, to);
    return ReplyNow();
}

const uint8_t* QueryPointer(uint32_t window) {
    WithWindow(kQueryPointer, 0, kQueryPointerSize, window);
    return ReplyNow();
}

uint8_t QueryExtension(const char* name) {
    unsigned length = static_cast<unsigned>(strlen(name));
    uint8_t* request = connection::Request(kQueryExtension, 0, Words(kQueryExtensionSize + length));
    Put16(request + kQueryExtensionNameLength, length);
    memcpy(request + kQueryExtensionSize, name, length);
    const uint8_t* reply = ReplyNow();
    // A failed request and an absent extension both give 0, which cannot be mistaken for an
    // opcode, since extensions have theirs from 128 up.
    return reply != nullptr && reply[kExtensionReplyPresent] != 0 ? reply[kExtensionReplyOpcode]
                                                                  : 0;
}

// The extension's own opcode takes the place of a core one, so it must be a nonzero result of
// QueryExtension for XINERAMA.
const uint8_t* XineramaQueryScreens(uint8_t opcode) {
    connection::Request(opcode, kXineramaQueryScreens, Words(kXineramaQueryScreensSize));
    return ReplyNow();
}

const uint8_t* QueryTextExtents(uint32_t font, unsigned character) {
    // The server works out the text's length from the request's size: 4 bytes after the font could
    // be two characters, and the header byte 1 (odd length) says the second is padding.
    uint8_t* request = WithWindow(kQueryTextExtents, 1, kQueryTextExtentsSize, font);
    request[kQueryTextExtentsText] = static_cast<uint8_t>(character >> 8);
    request[kQueryTextExtentsText + 1] = static_cast<uint8_t>(character);
    return ReplyNow();
}

// The box has to lie within the drawable, or the server answers with an error and the result is
// null.
const uint8_t* GetImage(uint32_t drawable, int width, int height) {
    uint8_t* request = WithWindow(kGetImage, kXYPixmap, kGetImageSize, drawable); // x, y: 0
    Put16(request + kGetImageWidth, static_cast<unsigned>(width));
    Put16(request + kGetImageHeight, static_cast<unsigned>(height));
    Put32(request + kGetImagePlaneMask, 1);
    return ReplyNow();
}

uint16_t AllocColor(uint32_t colormap, uint8_t red, uint8_t green, uint8_t blue) {
    uint8_t* request = WithWindow(kAllocColor, 0, kAllocColorSize, colormap);
    // Widens 8 bits to the protocol's 16 by repeating the byte, so that full intensity stays full:
    // 0xFF becomes 0xFFFF and 0x80 becomes 0x8080, where a shift would stop at 0xFF00.
    Put16(request + kAllocColorRed, red * 0x101u);
    Put16(request + kAllocColorGreen, green * 0x101u);
    Put16(request + kAllocColorBlue, blue * 0x101u);
    // The pixel comes with the reply to this sequence number, so several colours can be asked for
    // before the first wait.
    return connection::LastSequence();
}

} // namespace win::frontend::x11::requests
