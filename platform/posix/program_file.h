// The program's own file, as the descriptor that OpenProgramFile opened holds it.
#pragma once

namespace win::posix {

// Keeps the identity (device and inode) of the file fd holds as the program's own module, so that
// the in-use test finds it whatever /proc can say.
void NoteProgramFile(int fd);

} // namespace win::posix
