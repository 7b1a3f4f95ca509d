// The core protocol requests the front end sends, each built into the connection's buffer by the
// layouts of protocol.h. Arguments follow the protocol's own order and names.
#pragma once

#include <cstdint>

#include "platform/posix/frontend/x11/protocol.h"

namespace win::frontend::x11::requests {

// values holds one 32-bit value for each bit of mask, lowest bit first.
void CreateWindow(uint32_t window, uint32_t parent, int x, int y, int width, int height,
                  uint32_t mask, const uint32_t* values, int valueCount);
void ChangeWindowAttributes(uint32_t window, uint32_t mask, const uint32_t* values, int valueCount);
void DestroyWindow(uint32_t window);
void MapWindow(uint32_t window);
// count in units of format (8, 16 or 32 bits); data in the server's order for 16 and 32 is
// little-endian, as every request.
void ChangeProperty(uint32_t window, uint32_t property, uint32_t type, int format, const void* data,
                    unsigned count);
void SetInputFocus(uint32_t window);
void SetSelectionOwner(uint32_t owner, uint32_t selection, uint32_t time);
void ConvertSelection(uint32_t requestor, uint32_t selection, uint32_t target, uint32_t property,
                      uint32_t time);
// Sends the 32 bytes of event to destination's owner, with no event mask.
void SendEvent(uint32_t destination, const uint8_t* event);
// values holds one 32-bit value for each bit of mask, lowest bit first.
void CreateGC(uint32_t gc, uint32_t drawable, uint32_t mask, const uint32_t* values, int count);
void CreatePixmap(uint32_t pixmap, uint32_t drawable, int depth, int width, int height);
// One 16-bit character, background and all, with its origin at (x, y).
void ImageText16(uint32_t drawable, uint32_t gc, int x, int y, unsigned character);
void OpenFont(uint32_t font, const char* name);
void CloseFont(uint32_t font);
void CreateGlyphCursor(uint32_t cursor, uint32_t font, unsigned glyph);
// Starts a ZPixmap PutImage and returns where its bytesPerRow * height bytes of data go.
uint8_t* PutImage(uint32_t drawable, uint32_t gc, int x, int y, int width, int height, int depth,
                  unsigned bytesPerRow);

// Requests with replies: each returns the reply's bytes, or null when the request failed.
// Those that return a sequence number are sent at once and answered by connection::Reply, so
// that several go out before the first answer is awaited.
uint16_t InternAtom(const char* name);
// offset and words in 4-byte units of the value; with remove, the property is deleted once it
// has been read whole.
const uint8_t* GetProperty(uint32_t window, uint32_t property, uint32_t type, uint32_t offset,
                           unsigned words, bool remove = false);
const uint8_t* GetWindowAttributes(uint32_t window);
const uint8_t* TranslateCoordinates(uint32_t from, uint32_t to);
const uint8_t* QueryPointer(uint32_t window);
// The extension's major opcode, 0 when the server lacks it.
uint8_t QueryExtension(const char* name);
// XINERAMA's monitors; opcode is the extension's.
const uint8_t* XineramaQueryScreens(uint8_t opcode);
const uint8_t* QueryTextExtents(uint32_t font, unsigned character);
// One plane (plane mask 1) of the box at the drawable's origin, as an XYPixmap.
const uint8_t* GetImage(uint32_t drawable, int width, int height);
uint16_t AllocColor(uint32_t colormap, uint8_t red, uint8_t green, uint8_t blue);

} // namespace win::frontend::x11::requests
