/*
 * Maps a regular file for reading, gives pages back on request and unmaps the file at the end. A
 * failure on the way leaves the object unmapped and reports nothing, so isMapped has to be asked
 * before the text is used.
 */
#include "input/mappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

MappedFile::MappedFile(const std::string& path) {
  // Only a regular file is opened, and without waiting: opening a pipe would wait for a writer.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  // Asked again of the descriptor, as the path may name something else by now. An empty file is
  // left out because mmap refuses a length of 0.
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    const std::size_t size = static_cast<std::size_t>(status.st_size);
    // The mapping stays valid after the descriptor is closed below.
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped != MAP_FAILED) {
      bytes = static_cast<char*>(mapped);
      byteCount = size;
    }
  }
  ::close(fd);
}

MappedFile::~MappedFile() {
  if (bytes != nullptr) ::munmap(bytes, byteCount);
}

void MappedFile::release(std::size_t offset) {
  if (bytes == nullptr) return;
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // Rounded down to a page start, so that a page still in use stays: with pages of 4096 bytes,
  // offset 10000 gives 8192.
  const std::size_t end = offset / page * page;
  // Offsets may repeat or go back; without this the subtraction below would wrap around.
  if (end <= released) return;
  ::madvise(bytes + released, end - released, MADV_DONTNEED);
  released = end;
}
