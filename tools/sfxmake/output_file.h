// The builder's output: written as an unnamed file in the target's folder (O_TMPFILE) and given
// its name by Commit, so the target is either the whole new file or untouched, and nothing is
// left behind whatever ends the builder, SIGKILL included. Where the file system has no unnamed
// files, a temporary name in the folder serves, removed when the file is not committed (an
// error, an exception, SIGINT, SIGTERM or SIGHUP).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sfxmake {

class OutputFile {
  public:
    explicit OutputFile(const std::string& target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& Target() const { return target_; }
    uint64_t Position() const { return position_; }

    void Write(const void* bytes, size_t count);
    void Write(const std::vector<uint8_t>& bytes) { Write(bytes.data(), bytes.size()); }
    // Overwrites bytes already written; the position stays where it is.
    void WriteAt(uint64_t offset, const void* bytes, size_t count);
    // Reads back bytes already written.
    void ReadAt(uint64_t offset, void* bytes, size_t count);
    // Drops everything from offset on and continues writing there.
    void TruncateTo(uint64_t offset);
    // Makes the file executable (0755) and puts it in place of the target.
    void Commit();

  private:
    void Flush();
    void LinkIntoPlace();

    std::string target_;
    std::string temporary_; // the name of a named temporary file; empty for an unnamed one
    int fd_ = -1;
    uint64_t position_ = 0;
    uint64_t flushed_ = 0; // file offset of buffer_'s first byte
    std::vector<uint8_t> buffer_;
};

} // namespace sfxmake
