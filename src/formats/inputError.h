#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

// A companion input (spreadsheet, report, ids.tsv) that does not parse. what() reads
// "FILE:LINE: what" or, with a column, "FILE:LINE:COLUMN: what"; lines and columns count from 1.
class InputError : public std::runtime_error {
 public:
  // For a fault of the whole file: "FILE: what".
  InputError(const std::string& file, const std::string& what)
      : std::runtime_error(file + ": " + what) {}
  InputError(const std::string& file, std::size_t line, const std::string& what)
      : std::runtime_error(file + ":" + std::to_string(line) + ": " + what) {}
  InputError(const std::string& file, std::size_t line, std::size_t column, const std::string& what)
      : std::runtime_error(file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                           what) {}
};
