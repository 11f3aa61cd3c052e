#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A regular file mapped for reading, so that its bytes are read in place by every thread instead
// of being copied on one. Anything that cannot be mapped (a pipe, a device, an empty file, no
// address space) is left to be read as a stream.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  bool isMapped() const { return bytes != nullptr; }
  std::string_view text() const { return {bytes, byteCount}; }

  // Gives back the pages wholly before `offset`, read and no longer needed, so that the mapping
  // does not hold the whole file in memory at once. They read the same if touched again.
  void release(std::size_t offset);

 private:
  char* bytes = nullptr;
  std::size_t byteCount = 0;
  std::size_t released = 0;  // bytes given back from the start, a whole number of pages
};
