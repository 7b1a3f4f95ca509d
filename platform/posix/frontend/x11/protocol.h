// The X11 core protocol (version 11.0) as the front end speaks it: named sizes and field offsets
// of the setup, of every request it sends and of every reply and event it reads. Offsets count
// from the message's first byte; every field is little-endian, since the setup asks for that
// byte order ('l'). Requests are built and messages read through Put16/Put32 and Get16/Get32
// (connection.h), never by laying a struct over bytes.
//
// A message from the server is 32 bytes, an error, an event or the start of a reply; a reply
// (and a GenericEvent) carries a count of 4-byte units that follow. Nothing else the server sends
// says how long it is. The connection checks that count against what it can hold before
// anything is read past the 32 bytes; each reader checks its own counts against the reply's size.
#pragma once

#include <cstdint>

namespace win::frontend::x11::protocol {

// --- Connection setup --------------------------------------------------------------------------

// The client's first message; the authorisation's name and data follow, each padded to 4 bytes.
constexpr unsigned kSetupRequestSize = 12;
constexpr unsigned kSetupByteOrder = 0; // 'l': little-endian
constexpr unsigned kSetupMajorVersion = 2;
constexpr unsigned kSetupMinorVersion = 4;
constexpr unsigned kSetupAuthNameLength = 6;
constexpr unsigned kSetupAuthDataLength = 8;
static_assert(kSetupAuthDataLength + 4 == kSetupRequestSize);

// The server's answer: an 8-byte header that says how many 4-byte units follow, then (on
// success) the setup itself, its offsets counted from the header's first byte.
constexpr unsigned kSetupHeaderSize = 8;
constexpr unsigned kSetupStatus = 0; // 0 failed, 1 success, 2 authenticate
constexpr uint8_t kSetupSuccess = 1;
constexpr unsigned kSetupAdditionalWords = 6;
constexpr unsigned kSetupResourceIdBase = 12;
constexpr unsigned kSetupResourceIdMask = 16;
constexpr unsigned kSetupVendorLength = 24;
constexpr unsigned kSetupMaxRequestLength = 26; // in 4-byte units
constexpr unsigned kSetupScreenCount = 28;
constexpr unsigned kSetupFormatCount = 29;
constexpr unsigned kSetupImageByteOrder = 30; // 0 LSBFirst, 1 MSBFirst
constexpr unsigned kSetupBitmapBitOrder = 31;
constexpr unsigned kSetupBitmapScanlineUnit = 32;
constexpr unsigned kSetupBitmapScanlinePad = 33;
constexpr unsigned kSetupMinKeycode = 34;
constexpr unsigned kSetupMaxKeycode = 35;
constexpr unsigned kSetupFixedSize = 40; // the vendor string follows, padded, then the formats
// What every server must accept, so every client may rely on: requests of 4096 units.
constexpr unsigned kLeastMaxRequestLength = 4096;
// The keycodes a server may report lie within 8..255.
constexpr unsigned kLeastKeycode = 8;

// A pixmap format: 8 bytes each.
constexpr unsigned kFormatSize = 8;
constexpr unsigned kFormatDepth = 0;
constexpr unsigned kFormatBitsPerPixel = 1;
constexpr unsigned kFormatScanlinePad = 2;

// A screen: 40 bytes, then its depths, each 8 bytes and its visuals of 24 bytes.
constexpr unsigned kScreenSize = 40;
constexpr unsigned kScreenRoot = 0;
constexpr unsigned kScreenColormap = 4;
constexpr unsigned kScreenWidth = 20;
constexpr unsigned kScreenHeight = 22;
constexpr unsigned kScreenWidthMm = 24;
constexpr unsigned kScreenHeightMm = 26;
constexpr unsigned kScreenRootVisual = 32;
constexpr unsigned kScreenRootDepth = 38;
constexpr unsigned kScreenDepthCount = 39;
static_assert(kScreenDepthCount + 1 == kScreenSize);
constexpr unsigned kDepthSize = 8;
constexpr unsigned kDepthVisualCount = 2;
constexpr unsigned kVisualSize = 24;

// --- What the server sends -------------------------------------------------------------------

constexpr unsigned kMessageSize = 32;
constexpr unsigned kMessageType = 0; // bit 7: the event came through SendEvent
constexpr unsigned kMessageSequence = 2;
constexpr unsigned kReplyLength = 4; // 4-byte units behind the first 32 bytes
constexpr uint8_t kTypeMask = 0x7F;
constexpr uint8_t kError = 0;
constexpr uint8_t kReply = 1;
constexpr uint8_t kGenericEvent = 35; // the one event that carries a length, as a reply does

// Event types.
constexpr uint8_t kKeyPress = 2;
constexpr uint8_t kKeyRelease = 3;
constexpr uint8_t kButtonPress = 4;
constexpr uint8_t kButtonRelease = 5;
constexpr uint8_t kMotionNotify = 6;
constexpr uint8_t kFocusIn = 9;
constexpr uint8_t kFocusOut = 10;
constexpr uint8_t kExpose = 12;
constexpr uint8_t kMapNotify = 19;
constexpr uint8_t kSelectionClear = 29;
constexpr uint8_t kSelectionRequest = 30;
constexpr uint8_t kSelectionNotify = 31;
constexpr uint8_t kClientMessage = 33;
constexpr uint8_t kMappingNotify = 34;

// KeyPress, KeyRelease, ButtonPress, ButtonRelease, MotionNotify.
constexpr unsigned kInputDetail = 1; // the keycode or button
constexpr unsigned kInputTime = 4;
constexpr unsigned kInputEvent = 12;
constexpr unsigned kInputEventX = 24;
constexpr unsigned kInputEventY = 26;
constexpr unsigned kInputState = 28;

constexpr unsigned kFocusDetail = 1;
constexpr uint8_t kNotifyPointer = 5;
constexpr unsigned kFocusWindow = 4;

constexpr unsigned kExposeWindow = 4;
constexpr unsigned kExposeX = 8;
constexpr unsigned kExposeY = 10;
constexpr unsigned kExposeWidth = 12;
constexpr unsigned kExposeHeight = 14;

constexpr unsigned kMapNotifyWindow = 8;

constexpr unsigned kSelectionClearSelection = 12;

// SelectionRequest and the SelectionNotify that answers it.
constexpr unsigned kSelectionRequestTime = 4;
constexpr unsigned kSelectionRequestRequestor = 12;
constexpr unsigned kSelectionRequestSelection = 16;
constexpr unsigned kSelectionRequestTarget = 20;
constexpr unsigned kSelectionRequestProperty = 24;
constexpr unsigned kSelectionNotifyTime = 4;
constexpr unsigned kSelectionNotifyRequestor = 8;
constexpr unsigned kSelectionNotifySelection = 12;
constexpr unsigned kSelectionNotifyTarget = 16;
constexpr unsigned kSelectionNotifyProperty = 20; // 0: the owner refused

constexpr unsigned kClientMessageWindow = 4;
constexpr unsigned kClientMessageType = 8;
constexpr unsigned kClientMessageData = 12; // 20 bytes

constexpr unsigned kMappingNotifyRequest = 4; // 0 modifiers, 1 keyboard, 2 pointer
constexpr uint8_t kMappingPointer = 2;

// --- Requests --------------------------------------------------------------------------------
// Each starts with its opcode, one byte of data and its length in 4-byte units.

constexpr unsigned kRequestData = 1;
constexpr unsigned kRequestLength = 2;

constexpr uint8_t kCreateWindow = 1;
constexpr unsigned kCreateWindowSize = 32; // the values follow
constexpr unsigned kCreateWindowId = 4;
constexpr unsigned kCreateWindowParent = 8;
constexpr unsigned kCreateWindowX = 12;
constexpr unsigned kCreateWindowY = 14;
constexpr unsigned kCreateWindowWidth = 16;
constexpr unsigned kCreateWindowHeight = 18;
constexpr unsigned kCreateWindowClass = 22; // 1 InputOutput; border 0, the parent's visual
constexpr unsigned kCreateWindowMask = 28;
static_assert(kCreateWindowMask + 4 == kCreateWindowSize);

constexpr uint8_t kChangeWindowAttributes = 2;
constexpr unsigned kChangeWindowAttributesSize = 12; // the values follow
constexpr unsigned kChangeWindowAttributesMask = 8;

// Window attribute bits, in the order their values follow a mask.
constexpr uint32_t kCwBackPixel = 0x0002;
constexpr uint32_t kCwEventMask = 0x0800;
constexpr uint32_t kCwCursor = 0x4000;

constexpr uint8_t kGetWindowAttributes = 3;
constexpr unsigned kGetWindowAttributesSize = 8;
constexpr unsigned kWindowAttributesReplySize = 44;
constexpr unsigned kWindowAttributesAllEventMasks = 32;

constexpr uint8_t kDestroyWindow = 4;
constexpr uint8_t kMapWindow = 8;
constexpr unsigned kWindowRequestSize = 8; // DestroyWindow, MapWindow: the window at 4
constexpr unsigned kRequestWindow = 4;

constexpr uint8_t kInternAtom = 16;
constexpr unsigned kInternAtomSize = 8; // the name follows, padded
constexpr unsigned kInternAtomNameLength = 4;
constexpr unsigned kInternAtomReplyAtom = 8;

constexpr uint8_t kChangeProperty = 18;
constexpr unsigned kChangePropertySize = 24; // the data follows, padded
constexpr unsigned kChangePropertyProperty = 8;
constexpr unsigned kChangePropertyType = 12;
constexpr unsigned kChangePropertyFormat = 16;
constexpr unsigned kChangePropertyCount = 20; // in units of the format
static_assert(kChangePropertyCount + 4 == kChangePropertySize);

constexpr uint8_t kGetProperty = 20;
constexpr unsigned kGetPropertySize = 24; // delete in the data byte
constexpr unsigned kGetPropertyProperty = 8;
constexpr unsigned kGetPropertyType = 12;
constexpr unsigned kGetPropertyOffset = 16; // in 4-byte units
constexpr unsigned kGetPropertyLength = 20; // in 4-byte units
static_assert(kGetPropertyLength + 4 == kGetPropertySize);
constexpr unsigned kPropertyReplyFormat = 1; // 0 when the property does not exist
constexpr unsigned kPropertyReplyType = 8;
constexpr unsigned kPropertyReplyBytesAfter = 12;
constexpr unsigned kPropertyReplyValueLength = 16; // in units of the format
constexpr unsigned kPropertyReplyValue = 32;

constexpr uint8_t kSetSelectionOwner = 22;
constexpr unsigned kSetSelectionOwnerSize = 16;
constexpr unsigned kSetSelectionOwnerSelection = 8;
constexpr unsigned kSetSelectionOwnerTime = 12;

constexpr uint8_t kConvertSelection = 24;
constexpr unsigned kConvertSelectionSize = 24; // the requestor at 4
constexpr unsigned kConvertSelectionSelection = 8;
constexpr unsigned kConvertSelectionTarget = 12;
constexpr unsigned kConvertSelectionProperty = 16;
constexpr unsigned kConvertSelectionTime = 20;

constexpr uint8_t kSendEvent = 25;
constexpr unsigned kSendEventSize = 44; // propagate in the data byte, the destination at 4
constexpr unsigned kSendEventMask = 8;
constexpr unsigned kSendEventEvent = 12;
static_assert(kSendEventEvent + kMessageSize == kSendEventSize);

constexpr uint8_t kTranslateCoordinates = 40;
constexpr unsigned kTranslateCoordinatesSize = 16;
constexpr unsigned kTranslateCoordinatesTo = 8;
constexpr unsigned kTranslateReplyX = 12;
constexpr unsigned kTranslateReplyY = 14;

constexpr uint8_t kQueryTextExtents = 48;
constexpr unsigned kQueryTextExtentsSize = 12; // odd length in the data byte, the font at 4
constexpr unsigned kQueryTextExtentsText = 8;  // one CHAR2B: the high byte first
constexpr unsigned kTextExtentsReplyWidth = 16;

constexpr uint8_t kQueryPointer = 38;
constexpr unsigned kQueryPointerSize = 8; // the window at 4
constexpr unsigned kPointerReplySameScreen = 1;
constexpr unsigned kPointerReplyRootX = 16;
constexpr unsigned kPointerReplyRootY = 18;

constexpr uint8_t kSetInputFocus = 42;
constexpr unsigned kSetInputFocusSize = 12; // revert-to in the data byte; the time at 8 (0: now)
constexpr uint8_t kRevertToParent = 2;

constexpr uint8_t kOpenFont = 45;
constexpr unsigned kOpenFontSize = 12; // the name follows, padded
constexpr unsigned kOpenFontNameLength = 8;
constexpr uint8_t kCloseFont = 46;

constexpr uint8_t kCreatePixmap = 53;
constexpr unsigned kCreatePixmapSize = 16; // the depth in the data byte, the pixmap at 4
constexpr unsigned kCreatePixmapDrawable = 8;
constexpr unsigned kCreatePixmapWidth = 12;
constexpr unsigned kCreatePixmapHeight = 14;

constexpr uint8_t kCreateGC = 55;
constexpr unsigned kCreateGCSize = 16; // the values follow
constexpr unsigned kCreateGCDrawable = 8;
constexpr unsigned kCreateGCMask = 12;
constexpr uint32_t kGcForeground = 0x0004;
constexpr uint32_t kGcBackground = 0x0008;
constexpr uint32_t kGcFont = 0x4000;
constexpr uint32_t kGcGraphicsExposures = 0x10000;

constexpr uint8_t kPutImage = 72;
constexpr unsigned kPutImageSize = 24; // the image follows, padded
constexpr uint8_t kZPixmap = 2;        // the format, in the data byte
constexpr unsigned kPutImageGc = 8;
constexpr unsigned kPutImageWidth = 12;
constexpr unsigned kPutImageHeight = 14;
constexpr unsigned kPutImageX = 16;
constexpr unsigned kPutImageY = 18;
constexpr unsigned kPutImageDepth = 21;

constexpr uint8_t kGetImage = 73;
constexpr unsigned kGetImageSize = 20; // the format in the data byte, the drawable at 4
constexpr uint8_t kXYPixmap = 1;
constexpr unsigned kGetImageWidth = 12;
constexpr unsigned kGetImageHeight = 14;
constexpr unsigned kGetImagePlaneMask = 16;
constexpr unsigned kImageReplyData = 32;

constexpr uint8_t kImageText16 = 77;
constexpr unsigned kImageText16Size = 20; // the count in the data byte, the drawable at 4
constexpr unsigned kImageTextGc = 8;
constexpr unsigned kImageTextX = 12;
constexpr unsigned kImageTextY = 14;
constexpr unsigned kImageTextText = 16; // CHAR2Bs, the high byte first

constexpr uint8_t kAllocColor = 84;
constexpr unsigned kAllocColorSize = 16;
constexpr unsigned kAllocColorRed = 8;
constexpr unsigned kAllocColorGreen = 10;
constexpr unsigned kAllocColorBlue = 12;
constexpr unsigned kAllocColorReplyPixel = 16;

constexpr uint8_t kCreateGlyphCursor = 94;
constexpr unsigned kCreateGlyphCursorSize = 32;
constexpr unsigned kCursorSourceFont = 8;
constexpr unsigned kCursorMaskFont = 12;
constexpr unsigned kCursorSourceChar = 16;
constexpr unsigned kCursorMaskChar = 18;
constexpr unsigned kCursorForeground = 20; // red, green, blue: 16 bits each
constexpr unsigned kCursorBackground = 26;
static_assert(kCursorBackground + 6 == kCreateGlyphCursorSize);

constexpr uint8_t kQueryExtension = 98;
constexpr unsigned kQueryExtensionSize = 8; // the name follows, padded
constexpr unsigned kQueryExtensionNameLength = 4;
constexpr unsigned kExtensionReplyPresent = 8;
constexpr unsigned kExtensionReplyOpcode = 9;

constexpr uint8_t kGetKeyboardMapping = 101;
constexpr unsigned kGetKeyboardMappingSize = 8;
constexpr unsigned kKeyboardMappingFirst = 4;
constexpr unsigned kKeyboardMappingCount = 5;
constexpr unsigned kKeyboardReplyPerKeycode = 1; // keysyms per keycode; the keysyms at 32
constexpr unsigned kKeyboardReplyKeysyms = 32;

constexpr uint8_t kGetModifierMapping = 119;
constexpr unsigned kGetModifierMappingSize = 4;
constexpr unsigned kModifierReplyPerModifier = 1; // keycodes per modifier; 8 modifiers at 32
constexpr unsigned kModifierReplyKeycodes = 32;

// XINERAMA's QueryScreens: the monitors that one screen spans. The extension's opcode starts it,
// the minor opcode stands in the data byte; the reply counts the monitors, each of 8 bytes: x and
// y (signed), width and height.
constexpr uint8_t kXineramaQueryScreens = 5;
constexpr unsigned kXineramaQueryScreensSize = 4;
constexpr unsigned kXineramaReplyCount = 8;
constexpr unsigned kXineramaReplyScreens = 32;
constexpr unsigned kXineramaScreenSize = 8;
constexpr unsigned kXineramaScreenWidth = 4;
constexpr unsigned kXineramaScreenHeight = 6;

// Predefined atoms.
constexpr uint32_t kAtomAny = 0; // as a type asked for: any
constexpr uint32_t kAtomPrimary = 1;
constexpr uint32_t kAtomAtom = 4;
constexpr uint32_t kAtomCardinal = 6;
constexpr uint32_t kAtomString = 31;
constexpr uint32_t kAtomWindow = 33;
constexpr uint32_t kAtomResourceManager = 23;
constexpr uint32_t kAtomWmHints = 35;
constexpr uint32_t kAtomWmClientMachine = 36;
constexpr uint32_t kAtomWmName = 39;
constexpr uint32_t kAtomWmNormalHints = 40;
constexpr uint32_t kAtomWmSizeHints = 41;
constexpr uint32_t kAtomWmClass = 67;
constexpr uint32_t kAtomWmTransientFor = 68;

// Event mask bits.
constexpr uint32_t kKeyPressMask = 0x0001;
constexpr uint32_t kKeyReleaseMask = 0x0002;
constexpr uint32_t kButtonPressMask = 0x0004;
constexpr uint32_t kButtonReleaseMask = 0x0008;
constexpr uint32_t kPointerMotionMask = 0x0040;
constexpr uint32_t kExposureMask = 0x8000;
constexpr uint32_t kStructureNotifyMask = 0x20000;
constexpr uint32_t kFocusChangeMask = 0x200000;
constexpr uint32_t kSubstructureRedirectMask = 0x100000;

} // namespace win::frontend::x11::protocol
