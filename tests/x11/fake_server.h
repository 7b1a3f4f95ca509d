// A small X server of the tests' own, for what no real one sends: it listens on a local socket
// (DISPLAY names it by path), takes one client, sends a setup that a test may spoil field by
// field, and answers each request through a function that the test gives, which may say anything
// at all. Requests are read by their length field and numbered as the protocol numbers them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace tarvel_test {

// The setup's fields that a test may spoil; the rest is a 1024 x 768 screen of depth 24.
struct FakeSetup {
    uint8_t scanlinePad = 32;
    uint8_t bitsPerPixel = 32;
    uint16_t maxRequestLength = 65535;
    uint8_t minKeycode = 8, maxKeycode = 255;
    int byteDelayMs = 0; // > 0: the setup is sent one byte at a time, this far apart
};

struct FakeRequest {
    uint8_t opcode;
    uint8_t data;
    uint16_t sequence;
    std::string bytes; // the whole request
};

// Little-endian fields, as the client asked for.
std::string Bytes16(unsigned value);
std::string Bytes32(uint32_t value);

// A reply of sequence: its first bytes (type 1 and data byte, sequence and length filled in by
// this) are 32, then extra, padded to whole words.
std::string ReplyBytes(uint16_t sequence, uint8_t data, const std::string& fields,
                       const std::string& extra = "");
// A plausible answer to every request that has a reply, as a real server of the fake setup
// gives it (atoms, attributes, colours, properties none, an empty keymap); "" for the rest.
std::string PlausibleAnswer(const FakeRequest& request);

// A parameterised case's name for the test's: the letters and digits of its description.
std::string CaseName(const char* what);

class FakeServer {
  public:
    using Answer = std::function<std::string(const FakeRequest&)>;

    FakeServer(const std::string& folder, FakeSetup setup, Answer answer);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    std::string display() const { return path_ + ":0"; }
    // Whether the client has sent a request with opcode, waiting up to seconds.
    bool WaitForRequest(uint8_t opcode, int seconds = 30) const;
    // Sends bytes to the client now (an event).
    void Send(const std::string& bytes);
    // Ends the connection, as a server that goes away does.
    void HangUp();

  private:
    void Serve();
    bool SendSetup();

    std::string path_;
    FakeSetup setup_;
    Answer answer_;
    int listener_ = -1;
    std::atomic<int> client_{-1};
    std::atomic<bool> stop_{false};
    std::atomic<bool> seen_[256] = {};
    std::thread thread_;
};

} // namespace tarvel_test
