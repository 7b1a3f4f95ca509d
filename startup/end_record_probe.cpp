// The end-record probe: the archive's end record must still lie where the builder put it.
#include <cstdint>

#include "archive/little_endian.h"
#include "archive/zip_records.h"
#include "platform/kernel.h"
#include "startup/abort.h"
#include "startup/message_table.h"
#include "startup/self_check.h"
#include "startup/sfx_header.h"

namespace sfx {

void ProbeEndRecord(uint32_t endRecordOffset) {
    if (endRecordOffset == 0) return;
    const char* damaged = LookupMessage(kMsgZipChanged);
    int64_t size = win::_llseeki64(selfFile, 0, 2);
    int64_t at = size < 0 ? -1 : EndRecordPlace(endRecordOffset, static_cast<uint64_t>(size));
    if (at < 0 || win::_llseeki64(selfFile, at, 0) != at) ShowFatal(damaged);
    uint8_t signature[zip::kSignatureSize];
    if (win::_lread(selfFile, signature, sizeof signature) != sizeof signature) ShowFatal(damaged);
    if (Load32(signature) != zip::kEndSignature) ShowFatal(damaged);
}

} // namespace sfx
