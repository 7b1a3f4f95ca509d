/*
 * Builds X11 setup, reply and field bytes by hand and plays them to one client from a background
 * thread. The constructor binds and listens before it starts Serve, which accepts, waits for the
 * setup request, sends the setup, then cuts the incoming stream into requests and passes each to
 * the answer function on that same thread. The test's thread meanwhile calls WaitForRequest, Send
 * and HangUp; the two sides share the atomics client_, stop_ and seen_.
 */
#include "fake_server.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/waiting.h"

namespace tarvel_test {
namespace {

std::string Padded(std::string bytes) {
    // Rounds up to a multiple of 4: 5 bytes become 8, while 8 stay 8 and none stay none.
    bytes.resize((bytes.size() + 3) & ~size_t{3}, '\0');
    return bytes;
}

// The setup reply: one pixmap format, one screen with one depth of one visual.
std::string SetupBytes(const FakeSetup& setup) {
    std::string vendor = Padded("fake");
    // Braces make a string of the listed bytes, so {32, 32} is two bytes; the parentheses further
    // down, (5, '\0'), mean five zeros.
    std::string rest =
        Bytes32(1) + Bytes32(0x00400000) + Bytes32(0x001FFFFF) + Bytes32(256) +
        Bytes16(static_cast<unsigned>(vendor.size())) + Bytes16(setup.maxRequestLength) +
        std::string{1, 1} + std::string{0, 0} + // LSBFirst images and bitmaps
        std::string{32, 32} +                   // bitmap unit and pad
        std::string{static_cast<char>(setup.minKeycode), static_cast<char>(setup.maxKeycode)} +
        Bytes32(0) + vendor;
    rest += std::string{24, static_cast<char>(setup.bitsPerPixel),
                        static_cast<char>(setup.scanlinePad)} +
            std::string(5, '\0');
    // The root visual 0x21 named here must match the visual listed under the depth, and
    // PlausibleAnswer gives the same id for a window's attributes.
    rest += Bytes32(0x100) + Bytes32(0x20) + Bytes32(0xFFFFFF) + Bytes32(0) + Bytes32(0) +
            Bytes16(1024) + Bytes16(768) + Bytes16(271) + Bytes16(203) + Bytes16(1) + Bytes16(1) +
            Bytes32(0x21) + std::string{0, 0, 24, 1};
    rest += std::string{24, 0} + Bytes16(1) + Bytes32(0); // the depth
    rest += Bytes32(0x21) + std::string{4, 8} + Bytes16(256) + Bytes32(0xFF0000) + Bytes32(0xFF00) +
            Bytes32(0xFF) + Bytes32(0); // its TrueColor visual
    // The length counts the 4-byte words after these first 8 bytes: rest is 116 bytes, so 29.
    return std::string{1, 0} + Bytes16(11) + Bytes16(0) +
           Bytes16(static_cast<unsigned>(rest.size() / 4)) + rest;
}

bool SendAll(int fd, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        // MSG_NOSIGNAL turns a write to a client that has gone into an error; otherwise SIGPIPE
        // would end the test process.
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::string Bytes16(unsigned value) {
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8)};
}

std::string Bytes32(uint32_t value) {
    return Bytes16(value & 0xFFFF) + Bytes16(value >> 16);
}

std::string ReplyBytes(uint16_t sequence, uint8_t data, const std::string& fields,
                       const std::string& extra) {
    std::string fixed = fields;
    // With the 8 bytes of header this makes the fixed 32; longer fields are cut. Only extra counts
    // in the length: 5 bytes of it are padded to 8 and announced as 2.
    fixed.resize(24, '\0');
    std::string padded = Padded(extra);
    return std::string{1, static_cast<char>(data)} + Bytes16(sequence) +
           Bytes32(static_cast<uint32_t>(padded.size() / 4)) + fixed + padded;
}

// GoogleTest takes no spaces or punctuation in a case's name and needs each to be unique, so
// descriptions must differ in their letters or digits.
std::string CaseName(const char* what) {
    std::string name;
    for (const char* p = what; *p != 0; ++p)
        if (isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
}

std::string PlausibleAnswer(const FakeRequest& request) {
    switch (request.opcode) {
    case 3: // GetWindowAttributes
        return ReplyBytes(request.sequence, 0, Bytes32(0x21), std::string(12, '\0'));
    case 16: // InternAtom
        // Starts above the predefined atoms, which end at 68. The number follows the request, not
        // the name, so asking twice for one name gives two atoms.
        return ReplyBytes(request.sequence, 0, Bytes32(100u + request.sequence));
    case 20: // GetProperty: none
    case 38: // QueryPointer: at the screen's top left
    case 40: // TranslateCoordinates
    case 98: // QueryExtension: not present
        return ReplyBytes(request.sequence, 0, "");
    case 84: // AllocColor
        return ReplyBytes(request.sequence, 0, std::string(8, '\0') + Bytes32(request.sequence));
    case 101: { // GetKeyboardMapping: no keysyms, two a keycode
        unsigned count = static_cast<uint8_t>(request.bytes[5]);
        // Two keysyms of 4 bytes for each keycode asked for: 248 keycodes get 1984 bytes.
        return ReplyBytes(request.sequence, 2, "", std::string(8 * count, '\0'));
    }
    case 119: // GetModifierMapping: one keycode a modifier, none bound
        return ReplyBytes(request.sequence, 1, "", std::string(8, '\0'));
    }
    return "";
}

FakeServer::FakeServer(const std::string& folder, FakeSetup setup, Answer answer)
    : path_(folder + "/fake-x"), setup_(setup), answer_(std::move(answer)) {
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    EXPECT_LT(path_.size(), sizeof address.sun_path) << "the socket's path is too long";
    strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener_, 1), 0);
    // Started last, because Serve reads the listener, the setup and the answer function at once.
    thread_ = std::thread([this] { Serve(); });
}

FakeServer::~FakeServer() {
    stop_ = true;
    // Joined before the descriptors are closed, so that Serve cannot poll or read a number that
    // has been closed or reused. Its polls time out after 50 ms, which is how it notices stop_.
    thread_.join();
    HangUp();
    close(listener_);
    unlink(path_.c_str());
}

bool FakeServer::WaitForRequest(uint8_t opcode, int seconds) const {
    // A flag is never cleared, so a request that came before this call counts too.
    return WaitUntil([&] { return seen_[opcode].load(); }, seconds);
}

void FakeServer::Send(const std::string& bytes) {
    int fd = client_;
    if (fd >= 0) SendAll(fd, bytes);
}

void FakeServer::HangUp() {
    // The exchange lets only one caller close the descriptor; the destructor's call after a test's
    // own finds -1.
    int fd = client_.exchange(-1);
    if (fd >= 0) close(fd);
}

bool FakeServer::SendSetup() {
    std::string bytes = SetupBytes(setup_);
    if (setup_.byteDelayMs == 0) return SendAll(client_, bytes);
    for (char byte : bytes) {
        if (stop_ || !SendAll(client_, std::string(1, byte))) return false;
        // Waits in slices of 50 so that stop_ cuts a long delay short. At 2000 ms a byte, the 124
        // bytes of setup would take over four minutes.
        for (int waited = 0; waited < setup_.byteDelayMs && !stop_; waited += 50)
            Pause(50);
    }
    return true;
}

void FakeServer::Serve() {
    struct pollfd wait = {listener_, POLLIN, 0};
    while (!stop_ && poll(&wait, 1, 50) <= 0) {
    }
    if (stop_) return;
    client_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    std::string received;
    bool setupRead = false;
    uint16_t sequence = 0;
    for (;;) {
        int fd = client_;
        if (fd < 0 || stop_) return;
        // The setup request: 12 bytes, then the authorisation's name and data, padded.
        if (!setupRead && received.size() >= 12) {
            auto field = [&](int at) {
                return static_cast<uint8_t>(received[at]) | static_cast<uint8_t>(received[at + 1])
                                                                << 8;
            };
            // Both lengths are rounded up to whole words: an 18-byte name and 16 bytes of data
            // give 12 + 20 + 16 = 48.
            size_t size = 12 + ((field(6) + 3) & ~3) + ((field(8) + 3) & ~3);
            if (received.size() >= size) {
                received.erase(0, size);
                setupRead = true;
                if (!SendSetup()) return;
                continue;
            }
        }
        // One read may bring several requests or part of one; an incomplete one stays in received
        // until more arrives.
        while (setupRead && received.size() >= 4) {
            size_t size =
                4 * (static_cast<uint8_t>(received[2]) | static_cast<uint8_t>(received[3]) << 8);
            // A length of 0 would erase nothing and keep this loop spinning.
            if (size == 0 || received.size() < size) break;
            // The setup request is not numbered, so the first request after it is 1; the count
            // wraps after 65535.
            FakeRequest request{static_cast<uint8_t>(received[0]),
                                static_cast<uint8_t>(received[1]), ++sequence,
                                received.substr(0, size)};
            received.erase(0, size);
            // Set before the answer is made, so WaitForRequest can return before the client has
            // its reply.
            seen_[request.opcode] = true;
            std::string answer = answer_(request);
            if (!answer.empty() && !SendAll(fd, answer)) return;
        }
        struct pollfd readable = {fd, POLLIN, 0};
        // A timeout goes back to the top, where stop_ and a hang-up are noticed.
        if (poll(&readable, 1, 50) <= 0) continue;
        char buffer[65536];
        ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        // The client has closed its end; the descriptor stays open until HangUp.
        if (got == 0) return;
        if (got > 0) received.append(buffer, static_cast<size_t>(got));
    }
}

} // namespace tarvel_test
