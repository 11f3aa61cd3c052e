// Whole runs on arbitrary tables. Input layout: one radius byte (see radiusOf), then the parents
// file up to the first 0xFF byte, then the sons file. A run must end with status 0 and "DONE" and
// all three reports, or with status 1, one of the known input messages and no report at all.
// The target changes its working directory, so corpus and artifact paths must be absolute.

#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "driver/run.h"
#include "input/data.h"
#include "input/tableChecks.h"

namespace {

namespace fs = std::filesystem;

// Larger tables only make longer, valid reports; they would turn slow runs into timeouts.
constexpr std::size_t MAX_INPUT = 2048;
constexpr char PROMPT[] = "Input the radius value (0, 2, 4, 6,8 ...): ";
constexpr std::array<std::string_view, 7> STOP_MESSAGES = {
    READ_PROBLEM,          EMPTY_PARENTS,      EMPTY_SONS,    WRONG_SONS_COLUMNS,
    WRONG_PARENTS_COLUMNS, INVALID_IDENTIFIER, MOTHERS_FIRST,
};
constexpr std::array<const char*, 4> OUTPUTS = {"Parent.out", "Fam.out", "Famgenotypes.out",
                                                "ErrLog.txt"};

fs::path& workDir() {
  static fs::path dir;
  return dir;
}

void removeWorkDir() {
  std::error_code ignored;
  fs::remove_all(workDir(), ignored);
}

// Runs happen in a private directory so that the reports of one never meet another program's.
std::ostringstream& setUp() {
  static std::ostringstream* console = [] {
    std::string pattern = (fs::temp_directory_path() / "runFuzz.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) std::abort();
    workDir() = pattern;
    std::atexit(removeWorkDir);
    auto* out = new std::ostringstream;
    std::cout.rdbuf(out->rdbuf());
    return out;
  }();
  return *console;
}

void writeFile(const char* name, std::string_view contents) {
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!file) std::abort();
}

std::string readStart(const char* name, std::size_t length) {
  std::ifstream file(name, std::ios::binary);
  std::string text(length, '\0');
  file.read(text.data(), static_cast<std::streamsize>(length));
  text.resize(static_cast<std::size_t>(file.gcount()));
  return text;
}

// Every road of the candidate search is reached: no candidate below 0; the radius filter from 0
// up to its limit (16), tracking sums above 0; every parent measured above the limit; and the int
// extremes. Half the bytes give -4..27, so the filter's range comes most often.
int radiusOf(std::uint8_t byte) {
  if (byte < 128) return byte % 32 - 4;
  constexpr int LOWEST = std::numeric_limits<int>::min();
  constexpr int HIGHEST = std::numeric_limits<int>::max();
  if (byte >= 252) return std::array{LOWEST, LOWEST + 1, HIGHEST - 1, HIGHEST}[byte - 252];
  // Powers of two up to 2^30, either sign.
  const int power = 1 << ((byte - 128) / 2 % 31);
  return byte % 2 == 0 ? power : -power;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0 || size > MAX_INPUT) return 0;
  std::ostringstream& console = setUp();
  console.str("");
  for (const char* name : OUTPUTS) fs::remove(name);

  const int radius = radiusOf(bytes[0]);
  const std::string_view rest(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  const std::size_t split = rest.find('\xff');
  const std::string_view parents = rest.substr(0, split);
  const std::string_view sons =
      split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);
  writeFile("parents.PAR", parents);
  writeFile("sons.PRO", sons);

  std::istringstream radiusText(std::to_string(radius) + "\n");
  std::cin.rdbuf(radiusText.rdbuf());
  std::cin.clear();
  const int status = runProgram();
  std::cin.rdbuf(nullptr);

  const std::string out = console.str();
  if (out.rfind(PROMPT, 0) != 0) __builtin_trap();
  const std::string_view message = std::string_view(out).substr(sizeof PROMPT - 1);
  if (fs::exists("ErrLog.txt")) __builtin_trap();
  if (status == 0) {
    if (message != "\nDONE\n") __builtin_trap();
    for (const char* name : {"Parent.out", "Fam.out", "Famgenotypes.out"}) {
      if (!fs::exists(name)) __builtin_trap();
    }
    // The typed radius reaches the report unchanged.
    const std::string header = "Radius = " + std::to_string(radius) + "\n";
    if (readStart("Parent.out", header.size()) != header) __builtin_trap();
  } else if (status == 1) {
    bool known = false;
    for (std::string_view stop : STOP_MESSAGES) known = known || message == stop;
    if (!known) __builtin_trap();
    // Input errors are all found before the first report is opened.
    for (const char* name : {"Parent.out", "Fam.out", "Famgenotypes.out"}) {
      if (fs::exists(name)) __builtin_trap();
    }
  } else {
    __builtin_trap();
  }
  return 0;
}
