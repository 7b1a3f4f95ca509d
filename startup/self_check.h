// Opening the program's own file and proving everything in front of the archive intact.
#pragma once

#include <cstdint>

#include "platform/win_types.h"
#include "startup/sfx_header.h"

namespace sfx {

#ifdef _WIN32
constexpr ProgramKind kThisProgram = ProgramKind::kWindows;
#else
constexpr ProgramKind kThisProgram = ProgramKind::kLinux;
#endif

// The own file, open from start-up to shutdown; 0 while closed. Its position is shared by every
// reader.
extern win::HFILE selfFile;

// The Windows program's signature behind the archive, as the Certificate Table entry of its PE
// headers gives it: where it begins and how long it is; both 0 for an unsigned file (and always
// in the Linux program). Set by VerifySelf. A signer writes the entry, so the self-check leaves it
// out and the end-record probe holds it against the file.
extern uint32_t signatureOffset;
extern uint32_t signatureSize;

// Each returns only when it succeeds; a failure shows the header-corrupt text.
void OpenSelf();
void VerifySelf(uint32_t zipStart, uint32_t stubCrc, const volatile uint8_t* marker);
// Makes sure the end record lies at endRecordOffset (0 skips the test); kMsgZipChanged otherwise.
void ProbeEndRecord(uint32_t endRecordOffset);

} // namespace sfx
