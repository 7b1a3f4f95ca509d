// The end-record probe: the archive's end record must still lie where the builder put it, whole,
// with its comment reaching exactly to the end of the file.
#include <cstdint>

#include "archive/little_endian.h"
#include "archive/zip_records.h"
#include "platform/kernel.h"
#include "startup/abort.h"
#include "startup/message_table.h"
#include "startup/self_check.h"

namespace sfx {

// The whole record is looked at, not only its signature: a file cut inside the record or its
// comment is turned away here, before anything is written, rather than by the walk after every
// entry has been.
void ProbeEndRecord(uint32_t endRecordOffset) {
    if (endRecordOffset == 0) return;
    const char* damaged = LookupMessage(kMsgZipChanged);
    // An offset past what a 32-bit signed position can say is not where any record lies.
    if (endRecordOffset > 0x7FFFFFFF) ShowFatal(damaged);
    auto at = static_cast<win::LONG>(endRecordOffset);
    win::LONG end = win::_llseek(selfFile, 0, 2);
    uint8_t record[zip::kEndRecordSize];
    if (win::_llseek(selfFile, at, 0) != at ||
        win::_lread(selfFile, record, sizeof record) != sizeof record ||
        Load32(record) != zip::kEndSignature ||
        end - at != static_cast<win::LONG>(sizeof record + Load16(record + zip::kEndCommentLength)))
        ShowFatal(damaged);
}

} // namespace sfx
