// The X11 front end: opening it on the display, drawing into the windows' pictures and showing
// them, the pointer shape.
#include "platform/posix/frontend/x11/x11_frontend.h"

#include <cstdlib>
#include <cstring>

#include "platform/posix/frontend/x11/builtin_tables.h"
#include "platform/posix/frontend/x11/glyphs.h"
#include "platform/posix/frontend/x11/keyboard.h"
#include "platform/posix/frontend/x11/protocol.h"
#include "platform/posix/frontend/x11/requests.h"
#include "platform/posix/user/window_system.h"
#include "platform/user.h"

namespace win::frontend {
namespace x11 {
namespace {

constexpr const char* kAtomNames[kAtomCount] = {
    "WM_PROTOCOLS",     "WM_DELETE_WINDOW",    "_NET_WM_NAME",
    "UTF8_STRING",      "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_PID",      "CLIPBOARD",           "TARGETS",
    "TARVEL_SELECTION",
};

// The colours of the inks: the Windows 3.x defaults.
constexpr uint8_t kInkColours[kInkCount][3] = {
    {192, 192, 192}, // face
    {255, 255, 255}, // light
    {128, 128, 128}, // shadow
    {255, 255, 255}, // window
    {0, 0, 0},       // text
    {128, 128, 128}, // grey text
    {0, 0, 128},     // selection
    {255, 255, 255}, // selected text
    {0, 0, 128},     // caption
    {255, 255, 255}, // caption text
    {0, 0, 0},       // frame
    {255, 0, 0},     // red
    {0, 0, 255},     // blue
};

// The cursor font's glyphs: left_ptr and watch.
constexpr unsigned kCursorGlyphs[2] = {68, 150};

constexpr int kReferenceDpi = 96;

// Reads the value of "Xft.dpi:" from the resource database text; 0 when it is not there.
int ResourceDpi(const char* text, unsigned length) {
    static const char kName[] = "Xft.dpi:";
    for (unsigned at = 0; at + sizeof kName - 1 <= length; ++at) {
        // The name counts only at the start of a line, so a longer resource name that ends in the
        // same letters is passed over.
        if ((at > 0 && text[at - 1] != '\n') || memcmp(text + at, kName, sizeof kName - 1) != 0) {
            continue;
        }
        at += sizeof kName - 1;
        while (at < length && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        int dpi = 0;
        // Reading ends at the first character that is not a digit, so "120.5" gives 120. The bound
        // keeps the value below 100000, so a long run of digits cannot overflow the int.
        while (at < length && text[at] >= '0' && text[at] <= '9' && dpi < 10000)
            dpi = dpi * 10 + (text[at++] - '0');
        return dpi;
    }
    return 0;
}

// The resource database (the root's RESOURCE_MANAGER, as xrdb leaves it), read piece by piece,
// for it may be larger than one reply holds; null when there is none. Each piece's length is
// checked against its reply, and the whole is held to kMostResourceBytes.
char* ReadResources(uint32_t root, unsigned* length) {
    using namespace protocol;
    constexpr unsigned kPieceWords = 4096, kMostResourceBytes = 1 << 20;
    char* text = nullptr;
    *length = 0;
    for (;;) {
        const uint8_t* reply = requests::GetProperty(root, kAtomResourceManager, kAtomString,
                                                     *length / 4, kPieceWords);
        if (reply == nullptr || reply[kPropertyReplyFormat] != 8) break;
        unsigned size = Get32(reply + kPropertyReplyValueLength);
        uint32_t after = Get32(reply + kPropertyReplyBytesAfter);
        // Only whole words can come before more: anything else would not read on in step.
        if (size > connection::ReplySize(reply) - kPropertyReplyValue || size == 0 ||
            (after > 0 && size % 4 != 0) || *length + size > kMostResourceBytes) {
            break;
        }
        char* longer = static_cast<char*>(realloc(text, *length + size));
        if (longer == nullptr) break;
        text = longer;
        memcpy(text + *length, reply + kPropertyReplyValue, size);
        *length += size;
        if (after == 0) break;
    }
    return text;
}

} // namespace

bool X11FrontEnd::Open() {
    if (!UnpackBuiltinTables() || !connection::Open(&screen_)) return false;
    uint16_t sequences[kAtomCount];
    for (int i = 0; i < kAtomCount; ++i)
        sequences[i] = requests::InternAtom(kAtomNames[i]);
    for (int i = 0; i < kAtomCount; ++i) {
        const uint8_t* reply = connection::Reply(sequences[i]);
        atoms_[i] = reply != nullptr ? Get32(reply + protocol::kInternAtomReplyAtom) : 0;
    }
    // A window manager is the one client that redirects the root's children to itself.
    const uint8_t* root = requests::GetWindowAttributes(screen_.root);
    managed_ = root != nullptr && (Get32(root + protocol::kWindowAttributesAllEventMasks) &
                                   protocol::kSubstructureRedirectMask) != 0;
    FindMonitor();
    if (!SetUpInks()) {
        connection::Close();
        return false;
    }
    ReadScale();
    SetUpCursors();
    gc_ = connection::NewId();
    const uint32_t noExposures = 0;
    requests::CreateGC(gc_, screen_.root, protocol::kGcGraphicsExposures, &noExposures, 1);
    SetUpFont();
    LoadKeymap(screen_);
    // A server that broke off while the window was being made ready loses nothing yet: the
    // terminal, where there is one, serves instead.
    if (connection::IsLost()) return false;
    connection::LossEndsProgram();

    int s = scale_;
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    metrics_.baseX = static_cast<int16_t>((MeasureText(kLetters, 52) * s / 26 + 1) / 2);
    metrics_.baseY = static_cast<int16_t>(GlyphLineHeight() * s);
    // The monitor is the screen that a message box's lines are measured by.
    int width = monitor_.right - monitor_.left, height = monitor_.bottom - monitor_.top;
    metrics_.screenWidth = static_cast<int16_t>(width < 32767 ? width : 32767);
    metrics_.screenHeight = static_cast<int16_t>(height < 32767 ? height : 32767);
    metrics_.lineHeight = metrics_.baseY;
    metrics_.iconSize = static_cast<int16_t>(32 * s);
    metrics_.checkSize = static_cast<int16_t>(13 * s);
    // Without a window manager the window draws its own caption.
    metrics_.captionHeight = static_cast<int16_t>(managed_ ? 0 : metrics_.lineHeight + 5 * s);
    metrics_.captionInset = static_cast<int16_t>(3 * s);
    return true;
}

const Metrics& X11FrontEnd::GetMetrics() {
    // The look is chosen before the first window: bevels of two pixels, plain outlines of one.
    metrics_.bevelWidth = static_cast<int16_t>((user::Is3dLook() ? 2 : 1) * scale_);
    metrics_.frameWidth = static_cast<int16_t>(metrics_.bevelWidth + (managed_ ? 0 : 2 * scale_));
    return metrics_;
}

bool X11FrontEnd::SetUpInks() {
    uint16_t sequences[kInkCount];
    for (int i = 0; i < kInkCount; ++i) {
        sequences[i] = requests::AllocColor(screen_.colormap, kInkColours[i][0], kInkColours[i][1],
                                            kInkColours[i][2]);
    }
    unsigned bytes = screen_.bitsPerPixel / 8;
    for (int i = 0; i < kInkCount; ++i) {
        const uint8_t* reply = connection::Reply(sequences[i]);
        if (reply == nullptr) return false;
        uint32_t pixel = Get32(reply + protocol::kAllocColorReplyPixel);
        if (i == kShadeFace) facePixel_ = pixel;
        for (unsigned b = 0; b < bytes; ++b) {
            unsigned shift = 8 * (screen_.msbFirst ? bytes - 1 - b : b);
            pixelBytes_[i][b] = static_cast<uint8_t>(pixel >> shift);
        }
    }
    return true;
}

void X11FrontEnd::SetUpCursors() {
    uint32_t font = connection::NewId();
    requests::OpenFont(font, "cursor");
    for (int i = 0; i < 2; ++i) {
        cursors_[i] = connection::NewId();
        requests::CreateGlyphCursor(cursors_[i], font, kCursorGlyphs[i]);
    }
    // The cursors keep their shapes after the font is closed.
    requests::CloseFont(font);
}

namespace {

// Japanese, and the Chinese characters it shares, at the built-in glyphs' 13 pixels.
constexpr char kWideFont[] = "*-ja-13-*-iso10646-1";
constexpr int kFontGlyphWidth = 16;
constexpr uint32_t kNeverAGlyph = 0xFFFF; // a noncharacter: no font has it
uint32_t wideFont, fontPixmap, fontGc;
// The glyphs asked for so far, those the font lacks too; the oldest gives way. Enough for the
// longest name and folder in distinct characters, so that laying out the dialog's texts, which
// measures each line many times, asks the server once for each.
constexpr unsigned kCachedGlyphs = 256;
FontGlyph fontGlyphs[kCachedGlyphs];
unsigned nextFontGlyph;

// The server draws the character into a bitmap of its own and sends it back, once.
const FontGlyph* ServerGlyph(uint32_t c) {
    using namespace protocol;
    for (const FontGlyph& glyph : fontGlyphs) {
        if (glyph.character == c) return glyph.advance > 0 ? &glyph : nullptr;
    }
    // Core fonts hold 16-bit characters only.
    if (c > kNeverAGlyph) return nullptr;
    // What the font draws for a character it lacks (its default character), which the
    // replacement character stands for instead. Asked for first: it takes a place of its own.
    const FontGlyph* lacking = c != kNeverAGlyph ? ServerGlyph(kNeverAGlyph) : nullptr;
    FontGlyph& glyph = fontGlyphs[nextFontGlyph++ % kCachedGlyphs];
    glyph = FontGlyph{c, 0, {}};
    // Without the font the first reply fails.
    const uint8_t* reply = requests::QueryTextExtents(wideFont, c);
    if (reply == nullptr) return nullptr;
    auto width = static_cast<int32_t>(Get32(reply + kTextExtentsReplyWidth));
    if (width <= 0 || width > kFontGlyphWidth) return nullptr;
    requests::ImageText16(fontPixmap, fontGc, 0, kGlyphAscent, c);
    reply = requests::GetImage(fontPixmap, kFontGlyphWidth, kFontGlyphHeight);
    if (reply == nullptr) return nullptr;
    // Each row padded as the server pads bitmaps: whatever the reply holds, row by row.
    unsigned rowBytes = (connection::ReplySize(reply) - kImageReplyData) / kFontGlyphHeight;
    if (rowBytes < 2) return nullptr;
    for (int row = 0; row < kFontGlyphHeight; ++row)
        glyph.rows[row] = static_cast<uint16_t>(Get16(reply + kImageReplyData + row * rowBytes) &
                                                ((1u << width) - 1));
    if (lacking != nullptr && lacking->advance == width &&
        memcmp(lacking->rows, glyph.rows, sizeof glyph.rows) == 0) {
        return nullptr;
    }
    glyph.advance = width;
    return &glyph;
}

} // namespace

void X11FrontEnd::SetUpFont() {
    if (!screen_.lsbBitmaps) return;
    wideFont = connection::NewId();
    requests::OpenFont(wideFont, kWideFont);
    fontPixmap = connection::NewId();
    requests::CreatePixmap(fontPixmap, screen_.root, 1, kFontGlyphWidth, kFontGlyphHeight);
    fontGc = connection::NewId();
    const uint32_t values[3] = {1, 0, wideFont};
    requests::CreateGC(fontGc, fontPixmap,
                       protocol::kGcForeground | protocol::kGcBackground | protocol::kGcFont,
                       values, 3);
    fontGlyph = ServerGlyph;
}

void X11FrontEnd::FindMonitor() {
    using namespace protocol;
    monitor_ = Box{0, 0, screen_.width, screen_.height};
    const uint8_t* reply = requests::QueryPointer(screen_.root);
    if (reply == nullptr || reply[kPointerReplySameScreen] == 0) return;
    int x = static_cast<int16_t>(Get16(reply + kPointerReplyRootX));
    int y = static_cast<int16_t>(Get16(reply + kPointerReplyRootY));
    // XINERAMA: its own where the server has it, else a view of RandR's monitors (Xorg,
    // Xwayland).
    uint8_t opcode = requests::QueryExtension("XINERAMA");
    reply = opcode != 0 ? requests::XineramaQueryScreens(opcode) : nullptr;
    if (reply == nullptr) return;
    uint32_t count = Get32(reply + kXineramaReplyCount);
    if (count > (connection::ReplySize(reply) - kXineramaReplyScreens) / kXineramaScreenSize)
        return;
    for (const uint8_t* at = reply + kXineramaReplyScreens; count-- > 0;
         at += kXineramaScreenSize) {
        int left = static_cast<int16_t>(Get16(at)), top = static_cast<int16_t>(Get16(at + 2));
        Box monitor{left, top, left + static_cast<int>(Get16(at + kXineramaScreenWidth)),
                    top + static_cast<int>(Get16(at + kXineramaScreenHeight))};
        if (x >= monitor.left && x < monitor.right && y >= monitor.top && y < monitor.bottom) {
            monitor_ = monitor;
            return;
        }
    }
}

void X11FrontEnd::ReadScale() {
    // The desktop's own setting where there is one, else the screen's size.
    unsigned length = 0;
    char* resources = ReadResources(screen_.root, &length);
    int dpi = resources != nullptr ? ResourceDpi(resources, length) : 0;
    free(resources);
    if (dpi == 0 && screen_.widthMm > 0) dpi = screen_.width * 254 / (screen_.widthMm * 10);
    scale_ = (dpi + kReferenceDpi / 2) / kReferenceDpi;
    if (scale_ < 1) scale_ = 1;
    if (scale_ > 8) scale_ = 8;
}

int X11FrontEnd::TextWidth(const char* text, int length) {
    return MeasureText(text, length) * scale_;
}

Box X11FrontEnd::Local(const RECT& rect) const {
    POINT origin = current_ != nullptr ? Origin(*current_) : POINT{};
    return Box{rect.left - origin.x, rect.top - origin.y, rect.right - origin.x,
               rect.bottom - origin.y};
}

void X11FrontEnd::Clip(const RECT& rect) {
    // Cleared first, so that a rectangle in no window's region turns the drawing calls that follow
    // into no-ops instead of painting the previous window.
    current_ = nullptr;
    for (TopWindow& window : windows_) {
        if (window.handle == 0) continue;
        POINT origin = Origin(window);
        // The left edge alone decides, since regions lie side by side: slot 1 owns 8192 to 16383.
        if (rect.left >= origin.x && rect.left < origin.x + kRegionWidth) current_ = &window;
    }
    if (current_ != nullptr) {
        Canvas& canvas = current_->canvas;
        canvas.clip = Intersect(Local(rect), Box{0, 0, canvas.width, canvas.height});
    }
}

void X11FrontEnd::Fill(const RECT& rect, Shade shade) {
    if (current_ != nullptr) FillBox(&current_->canvas, Local(rect), shade);
}

void X11FrontEnd::Bevel(const RECT& rect, Edge edge) {
    if (current_ != nullptr) DrawBevel(&current_->canvas, Local(rect), edge);
}

void X11FrontEnd::Outline(const RECT& rect, Shade shade) {
    if (current_ != nullptr) {
        // Asks GetMetrics rather than reading metrics_, so that the line width fits the look in
        // force now.
        Ring(&current_->canvas, Local(rect), GetMetrics().bevelWidth, shade, shade);
    }
}

void X11FrontEnd::Text(int x, int y, const char* text, int length, Shade shade, int underline) {
    if (current_ == nullptr) return;
    Box at = Local(RECT{static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 0});
    DrawText(&current_->canvas, at.left, at.top, text, length, shade, underline);
}

void X11FrontEnd::FocusMark(const RECT& rect) {
    if (current_ != nullptr) DrawFocusMark(&current_->canvas, Local(rect));
}

void X11FrontEnd::CheckMark(const RECT& rect, bool checked, bool enabled) {
    if (current_ != nullptr) {
        DrawCheckBox(&current_->canvas, Local(rect), checked, enabled, user::Is3dLook());
    }
}

void X11FrontEnd::DrawIcon(int x, int y, Icon icon) {
    if (current_ == nullptr) return;
    Box at = Local(RECT{static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 0});
    DrawIconAt(&current_->canvas, at.left, at.top, metrics_.iconSize, icon);
}

void X11FrontEnd::Caret(int x, int y, int height) {
    TopWindow* at = nullptr;
    Box box = {};
    for (TopWindow& window : windows_) {
        POINT origin = Origin(window);
        if (height > 0 && window.handle != 0 && x >= origin.x && x < origin.x + kRegionWidth) {
            at = &window;
            // x is where the next character starts: the caret stands in the blank column that
            // ends every glyph's advance, between the characters, not on the next one.
            box = Box{x - origin.x - scale_, y - origin.y, x - origin.x, y - origin.y + height};
        }
    }
    // A caret that moved shows at once and blinks from there.
    if (at != caretWindow_ || memcmp(&box, &caret_, sizeof box) != 0) {
        caretOn_ = true;
        caretSince_ = connection::Milliseconds();
    }
    caretWindow_ = at;
    caret_ = box;
}

void X11FrontEnd::Present() {
    for (TopWindow& window : windows_) {
        if (window.handle == 0) continue;
        Send(&window, window.canvas.dirty);
        window.canvas.dirty = Box{};
    }
    ShowCaret();
    connection::Flush();
}

void X11FrontEnd::ShowCaret() {
    // Shown in its blinking phase, in a window that has the keyboard.
    TopWindow* window = caretOn_ && caretWindow_ != nullptr && caretWindow_->id == focusId_
                            ? caretWindow_
                            : nullptr;
    if (window == shownCaretWindow_ && memcmp(&caret_, &shownCaret_, sizeof caret_) == 0) return;
    TopWindow* oldWindow = shownCaretWindow_;
    Box oldCaret = shownCaret_;
    shownCaretWindow_ = window;
    shownCaret_ = caret_;
    if (oldWindow != nullptr) Send(oldWindow, oldCaret);
    if (window != nullptr) Send(window, caret_);
}

int X11FrontEnd::BlinkWait() {
    if (caretWindow_ == nullptr || caretWindow_->id != focusId_) return -1;
    uint32_t since = connection::Milliseconds() - caretSince_;
    return since < kBlinkMs ? static_cast<int>(kBlinkMs - since) : 0;
}

void X11FrontEnd::Blink() {
    if (BlinkWait() != 0) return;
    caretOn_ = !caretOn_;
    caretSince_ = connection::Milliseconds();
    ShowCaret();
    connection::Flush();
}

void X11FrontEnd::Send(TopWindow* window, Box box) {
    const Canvas& canvas = window->canvas;
    box = Intersect(box, Box{0, 0, canvas.width, canvas.height});
    if (box.Empty()) return;
    unsigned bytes = screen_.bitsPerPixel / 8;
    unsigned pad = screen_.scanlinePad / 8;
    int width = box.right - box.left;
    unsigned rowBytes = (width * bytes + pad - 1) / pad * pad;
    // Each request within the server's limit and the connection's buffer (the setup holds the
    // limit to at least 16384 bytes).
    unsigned limit = screen_.maxRequestBytes < 65536 ? screen_.maxRequestBytes : 65536;
    int rowsPerRequest = static_cast<int>((limit - protocol::kPutImageSize) / rowBytes);
    if (rowsPerRequest < 1) return;
    bool hasCaret = window == shownCaretWindow_;
    for (int top = box.top; top < box.bottom; top += rowsPerRequest) {
        int rows = box.bottom - top < rowsPerRequest ? box.bottom - top : rowsPerRequest;
        uint8_t* data = requests::PutImage(window->id, gc_, box.left, top, width, rows,
                                           screen_.depth, rowBytes);
        for (int y = top; y < top + rows; ++y) {
            const uint8_t* source = canvas.pixels + y * canvas.width + box.left;
            uint8_t* row = data + (y - top) * rowBytes;
            for (int x = 0; x < width; ++x) {
                uint8_t ink = source[x];
                int column = box.left + x;
                if (hasCaret && column >= shownCaret_.left && column < shownCaret_.right &&
                    y >= shownCaret_.top && y < shownCaret_.bottom) {
                    ink = ink == kShadeText ? kShadeWindow : kShadeText;
                }
                memcpy(row + x * bytes, pixelBytes_[ink], bytes);
            }
        }
    }
}

void X11FrontEnd::SetPointer(Pointer pointer) {
    if (pointer == pointer_) return;
    pointer_ = pointer;
    for (const TopWindow& window : windows_) {
        if (window.handle != 0) {
            requests::ChangeWindowAttributes(window.id, protocol::kCwCursor, &cursors_[pointer], 1);
        }
    }
    connection::Flush();
}

void X11FrontEnd::TextChanged(HWND handle) {
    if (TopWindow* window = WindowOf(handle)) SetTitle(*window);
}

void X11FrontEnd::Finish(int) {
    connection::Close();
}

} // namespace x11

FrontEnd* OpenX11FrontEnd() {
    // Made once and kept: the front end lives until the program ends. Value-initialized (the
    // parentheses): zero-filled whole, which takes less code than setting member by member.
    static x11::X11FrontEnd* desktop = nullptr;
    if (desktop == nullptr) desktop = new x11::X11FrontEnd();
    // Open runs at every call, not just the first. After a failure the object stays, and a later
    // call tries again with it.
    return desktop->Open() ? desktop : nullptr;
}

} // namespace win::frontend
