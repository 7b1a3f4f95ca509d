// A file that the builder reads: a regular file (anything else is refused without blocking),
// positioned reads that either return every byte asked for or throw a BuildError naming the file.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace sfxmake {

class InputFile {
  public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& Path() const { return path_; }
    uint64_t Size() const { return size_; }
    dev_t Device() const { return device_; }
    ino_t Inode() const { return inode_; }

    // Reads exactly count bytes at offset; a short read means the file is cut short.
    void ReadAt(uint64_t offset, void* buffer, size_t count) const;
    // Reads up to count bytes at offset; returns how many there were.
    size_t ReadSomeAt(uint64_t offset, void* buffer, size_t count) const;

  private:
    std::string path_;
    int fd_ = -1;
    uint64_t size_ = 0;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

} // namespace sfxmake
