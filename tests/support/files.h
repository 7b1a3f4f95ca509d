// Reading and writing the files that tests set up and check. A file that cannot be read reads as
// empty, so that the assertion on its contents is the one that fails.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarvel_test {

std::vector<uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);
// Replaces the file's contents; fails the test when it cannot.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteFile(const std::string& path, const std::string& text);
// Writes text to path, making the folders above it, with the given permissions.
void PutFile(const std::string& path, const std::string& text, mode_t mode = 0644);

// True when something (a link included) stands at path.
bool Exists(const std::string& path);
// The names in a folder, "." and ".." left out, in no order.
std::vector<std::string> Listing(const std::string& folder);
// Every name under folder, relative, directories ending in '/', sorted.
std::vector<std::string> ListTree(const std::string& folder);
// Modification time in whole seconds; -1 when there is no such file.
int64_t ModifiedAt(const std::string& path);
// Waits up to 30 seconds for a file that another process writes to have contents.
bool WaitForFile(const std::string& path);

} // namespace tarvel_test
