// The end-record probe: the archive's end record must still lie where the builder put it, whole,
// with its comment reaching exactly to the end of the file, or, in a signed Windows file, to the
// signature that the signer appended behind it.
#include <cstdint>

#include "archive/little_endian.h"
#include "archive/zip_records.h"
#include "platform/kernel.h"
#include "startup/abort.h"
#include "startup/message_table.h"
#include "startup/pe_image.h"
#include "startup/self_check.h"
#include "startup/sfx_header.h"

namespace sfx {

namespace {

// Whether an archive that ends at archiveEnd ends where it should in a file of fileEnd bytes: at
// the file's end, or, where the Certificate Table entry gives a signature that runs to the file's
// end, in front of that. The signer aligns the signature to 8 bytes with zeros, so the archive
// may end up to 7 bytes before it.
bool EndsInPlace(int64_t fileEnd, int64_t archiveEnd) {
    if (kThisProgram != ProgramKind::kWindows || signatureSize == 0) return archiveEnd == fileEnd;
    auto start = static_cast<int64_t>(signatureOffset);
    return start + signatureSize == fileEnd && start >= archiveEnd &&
           start - archiveEnd < pe::kCertificateAlignment && start % pe::kCertificateAlignment == 0;
}

} // namespace

// The whole record is looked at, not only its signature: a file cut inside the record or its
// comment is turned away here, before anything is written, rather than by the walk after every
// entry has been. In a file of 4 GiB or more, the file's size tells where the record's 32 bits
// put it (EndRecordPlace).
void ProbeEndRecord(uint32_t endRecordOffset) {
    if (endRecordOffset == 0) return;
    const char* damaged = LookupMessage(kMsgZipChanged);
    int64_t end = win::_llseeki64(selfFile, 0, 2);
    int64_t at = end < 0 ? -1 : EndRecordPlace(endRecordOffset, static_cast<uint64_t>(end));
    uint8_t record[zip::kEndRecordSize];
    if (at < 0 || win::_llseeki64(selfFile, at, 0) != at ||
        win::_lread(selfFile, record, sizeof record) != sizeof record ||
        Load32(record) != zip::kEndSignature)
        ShowFatal(damaged);
    int64_t archiveEnd =
        at + static_cast<int64_t>(sizeof record + Load16(record + zip::kEndCommentLength));
    if (!EndsInPlace(end, archiveEnd)) ShowFatal(damaged);
}

} // namespace sfx
