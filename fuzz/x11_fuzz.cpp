// The desktop window's X11 client against a server that says whatever the fuzzer's bytes say.
// The input is all that the server sends, from the setup reply on: replies and events, with
// whatever lengths, counts and sequence numbers they carry. It is fed through a local socket
// that DISPLAY names to the real connection code, which opens the front end (the setup, the
// atoms, the colours, the resource database, the keymap) and then shows a message box, whose
// events it takes until the box is answered or the bytes run out. The client must neither
// crash, nor overrun anything, nor wait: once the bytes are spent the server's end is closed,
// and every wait of the client ends there.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fail.h"
#include "platform/frontend/frontend.h"
#include "platform/posix/frontend/x11/connection.h"
#include "platform/user.h"

namespace {

using namespace win;
using namespace win::frontend;

// The server: one connection an input, answered with the input's bytes.
class Server {
  public:
    Server() {
        char folder[] = "/tmp/tarvel-x11-fuzz.XXXXXX";
        if (mkdtemp(folder) == nullptr) fuzz::Fail("cannot make a folder for the socket");
        folder_ = folder;
        path_ = folder_ + "/x";
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 4) != 0) {
            fuzz::Fail("cannot listen on " + path_);
        }
        thread_ = std::thread([this] { Serve(); });
    }
    ~Server() {
        close(listener_);
        unlink(path_.c_str());
        rmdir(folder_.c_str());
        thread_.detach(); // blocked in accept until the process ends
    }

    std::string display() const { return path_ + ":0"; }
    // The bytes of the next connection.
    void Offer(const uint8_t* data, size_t size) {
        std::lock_guard<std::mutex> lock(mutex_);
        bytes_.assign(data, data + size);
    }

  private:
    void Serve() {
        for (;;) {
            int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            std::vector<uint8_t> bytes;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                bytes = bytes_;
            }
            // All of it at once (an input fits the socket's buffer), then the end.
            int room = 1 << 20;
            setsockopt(client, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
            for (size_t sent = 0; sent < bytes.size();) {
                ssize_t n = send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            shutdown(client, SHUT_WR);
            // The client's requests, read and dropped until it closes its end.
            char sink[65536];
            while (recv(client, sink, sizeof sink, 0) > 0) {
            }
            close(client);
        }
    }

    std::string folder_, path_;
    int listener_ = -1;
    std::mutex mutex_;
    std::vector<uint8_t> bytes_;
    std::thread thread_;
};

// The desktop window as installed, and a person who answers what the server does not: once the
// connection is lost, the box is closed as its Close command closes it.
class Desktop final : public FrontEnd {
  public:
    explicit Desktop(FrontEnd* window) : window_(window) {}

    const Metrics& GetMetrics() override { return window_->GetMetrics(); }
    int TextWidth(const char* text, int length) override {
        return window_->TextWidth(text, length);
    }
    void Clip(const RECT& rect) override { window_->Clip(rect); }
    void Fill(const RECT& rect, Shade shade) override { window_->Fill(rect, shade); }
    void Bevel(const RECT& rect, Edge edge) override { window_->Bevel(rect, edge); }
    void Outline(const RECT& rect, Shade shade) override { window_->Outline(rect, shade); }
    void Text(int x, int y, const char* text, int length, Shade shade, int underline) override {
        window_->Text(x, y, text, length, shade, underline);
    }
    void FocusMark(const RECT& rect) override { window_->FocusMark(rect); }
    void CheckMark(const RECT& rect, bool checked, bool enabled) override {
        window_->CheckMark(rect, checked, enabled);
    }
    void DrawIcon(int x, int y, Icon icon) override { window_->DrawIcon(x, y, icon); }
    void Caret(int x, int y, int height) override { window_->Caret(x, y, height); }
    void Present() override { window_->Present(); }
    void SetPointer(Pointer pointer) override { window_->SetPointer(pointer); }
    void PumpInput(bool wait) override {
        if (++pumps_ > kMostPumps) fuzz::Fail("the box does not come to an end");
        window_->PumpInput(wait);
        if (wait && win::frontend::x11::connection::IsLost()) DeliverClose();
    }
    void DialogStarted(HWND dialog) override { window_->DialogStarted(dialog); }
    void DialogEnded(HWND dialog) override { window_->DialogEnded(dialog); }
    void BoxStarted(HWND box, HWND owner, const char* text, const char* title,
                    UINT flags) override {
        window_->BoxStarted(box, owner, text, title, flags);
    }
    void BoxEnded(HWND box, int result) override { window_->BoxEnded(box, result); }
    void TextChanged(HWND window) override { window_->TextChanged(window); }
    void Finish(int code) override { window_->Finish(code); }
    void OfferText(const char* text, int length, bool primary) override {
        window_->OfferText(text, length, primary);
    }
    int TakeText(char* buffer, int size, bool primary) override {
        return window_->TakeText(buffer, size, primary);
    }

  private:
    // Far more than the events of one input can make.
    static constexpr int kMostPumps = 1 << 16;
    FrontEnd* window_;
    int pumps_ = 0;
};

Server* server;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static Server theServer;
    server = &theServer;
    setenv("DISPLAY", server->display().c_str(), 1);
    setenv("XAUTHORITY", "/nonexistent", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    server->Offer(data, size);
    FrontEnd* window = OpenX11FrontEnd();
    if (window == nullptr) {
        if (!win::frontend::x11::connection::IsLost() && size > 1 << 20)
            fuzz::Fail("the input did not fit the socket");
        return 0;
    }
    // The box is answered here, not by ending the process.
    win::frontend::x11::connection::LossEndsProgram(false);
    {
        Desktop desktop(window);
        Install(&desktop);
        int answer = MessageBox(0, "Unzip to ~/Документы/ΑΒΓ and run setup.sh afterwards?",
                                "Tarvel Self-Extractor - fuzz", MB_OKCANCEL | MB_ICONQUESTION);
        if (answer != IDOK && answer != IDCANCEL) fuzz::Fail("the box ended without an answer");
        Install(nullptr);
    }
    window->Finish(0);
    return 0;
}
