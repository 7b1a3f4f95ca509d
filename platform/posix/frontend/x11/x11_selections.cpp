// The clipboard and the primary selection, as the ICCCM has them: the text that the field offers
// is owned by the window that takes input and given to whoever asks for it (UTF8_STRING, STRING,
// or the list of TARGETS); text to paste is asked of the owner, which puts it in a property of
// our window and says so.
#include <cstring>

#include "platform/posix/frontend/x11/protocol.h"
#include "platform/posix/frontend/x11/requests.h"
#include "platform/posix/frontend/x11/x11_frontend.h"

namespace win::frontend::x11 {
namespace {

using namespace protocol;

// An owner that takes longer to answer gives nothing: the field stays as it was.
constexpr int kSelectionWaitMs = 2000;

} // namespace

uint32_t X11FrontEnd::SelectionAtom(bool primary) const {
    return primary ? kAtomPrimary : atoms_[kClipboard];
}

void X11FrontEnd::OfferText(const char* text, int length, bool primary) {
    TopWindow* window = WindowOf(ActiveWindow());
    if (window == nullptr) return;
    Offer& offer = offers_[primary];
    offer.length = length < static_cast<int>(sizeof offer.text) ? length : sizeof offer.text;
    memcpy(offer.text, text, offer.length);
    offer.owner = window->id;
    requests::SetSelectionOwner(window->id, SelectionAtom(primary), inputTime_);
    connection::Flush();
}

int X11FrontEnd::TakeText(char* buffer, int size, bool primary) {
    const Offer& offer = offers_[primary];
    int length = 0;
    if (offer.owner != 0) {
        length = offer.length < size ? offer.length : size - 1;
        memcpy(buffer, offer.text, length);
    } else if (TopWindow* window = WindowOf(ActiveWindow())) {
        uint32_t property = atoms_[kTarvelSelection];
        requests::ConvertSelection(window->id, SelectionAtom(primary), atoms_[kUtf8String],
                                   property, inputTime_);
        uint8_t notify[kMessageSize];
        const uint8_t* reply = nullptr;
        if (connection::AwaitEvent(kSelectionNotify, notify, kSelectionWaitMs) &&
            Get32(notify + kSelectionNotifyProperty) == property) {
            reply = requests::GetProperty(window->id, property, kAtomAny, 0, (size - 1) / 4, true);
        }
        if (reply != nullptr && reply[kPropertyReplyFormat] == 8) {
            unsigned value = Get32(reply + kPropertyReplyValueLength);
            if (value <= connection::ReplySize(reply) - kPropertyReplyValue &&
                value < static_cast<unsigned>(size)) {
                length = static_cast<int>(value);
                memcpy(buffer, reply + kPropertyReplyValue, value);
            }
        }
    }
    buffer[length] = 0;
    return length;
}

void X11FrontEnd::AnswerSelectionRequest(const uint8_t* request) {
    uint32_t requestor = Get32(request + kSelectionRequestRequestor);
    uint32_t selection = Get32(request + kSelectionRequestSelection);
    uint32_t target = Get32(request + kSelectionRequestTarget);
    uint32_t property = Get32(request + kSelectionRequestProperty);
    if (property == 0) property = target; // a requestor of the protocol's first years
    const Offer* offer = selection == kAtomPrimary         ? &offers_[1]
                         : selection == atoms_[kClipboard] ? &offers_[0]
                                                           : nullptr;
    bool text = target == atoms_[kUtf8String] || target == kAtomString;
    if (offer == nullptr || offer->owner == 0 || (!text && target != atoms_[kTargets])) {
        property = 0; // refused
    } else if (text) {
        // Deliberate difference from the ICCCM: STRING gets the same UTF-8 as UTF8_STRING (it
        // would be Latin-1), for a folder is text that any program reads as it is.
        requests::ChangeProperty(requestor, property, target, 8, offer->text,
                                 static_cast<unsigned>(offer->length));
    } else {
        uint32_t targets[3] = {atoms_[kTargets], atoms_[kUtf8String], kAtomString};
        requests::ChangeProperty(requestor, property, kAtomAtom, 32, targets, 3);
    }
    uint8_t notify[kMessageSize] = {kSelectionNotify};
    Put32(notify + kSelectionNotifyTime, Get32(request + kSelectionRequestTime));
    Put32(notify + kSelectionNotifyRequestor, requestor);
    Put32(notify + kSelectionNotifySelection, selection);
    Put32(notify + kSelectionNotifyTarget, target);
    Put32(notify + kSelectionNotifyProperty, property);
    requests::SendEvent(requestor, notify);
    connection::Flush();
}

void X11FrontEnd::SelectionLost(uint32_t selection) {
    for (int primary = 0; primary < 2; ++primary) {
        if (SelectionAtom(primary) == selection) offers_[primary].owner = 0;
    }
}

} // namespace win::frontend::x11
