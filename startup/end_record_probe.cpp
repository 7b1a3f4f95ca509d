// The end-record probe: the archive's end record must still lie where the builder put it.
#include <cstdint>

#include "archive/little_endian.h"
#include "archive/zip_records.h"
#include "platform/kernel.h"
#include "startup/abort.h"
#include "startup/message_table.h"
#include "startup/self_check.h"

namespace sfx {

void ProbeEndRecord(uint32_t endRecordOffset) {
    if (endRecordOffset == 0) return;
    const char* damaged = LookupMessage(kMsgZipChanged);
    // An offset past what a 32-bit signed position can say is not where any record lies.
    if (endRecordOffset > 0x7FFFFFFF ||
        win::_llseek(selfFile, static_cast<win::LONG>(endRecordOffset), 0) !=
            static_cast<win::LONG>(endRecordOffset))
        ShowFatal(damaged);
    uint8_t signature[zip::kSignatureSize];
    if (win::_lread(selfFile, signature, sizeof signature) != sizeof signature) ShowFatal(damaged);
    if (Load32(signature) != zip::kEndSignature) ShowFatal(damaged);
}

} // namespace sfx
