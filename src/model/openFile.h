#pragma once

#include <cerrno>
#include <ios>
#include <new>
#include <string>

// Opens `file` on `name`; returns whether it opened. Memory running out inside the open (the C
// library's record of the file) fails it with ENOMEM, which is thrown as std::bad_alloc so that
// it is never reported as a problem with the file.
template <typename FileStream>
bool openFile(FileStream& file, const std::string& name, std::ios::openmode mode) {
  errno = 0;
  file.open(name, mode);
  if (file.is_open()) return true;
  if (errno == ENOMEM) throw std::bad_alloc();
  return false;
}
