// Writes a simulated cohort: DIR/parents.PAR, DIR/sons.PRO and DIR/truth.tsv (offspring row,
// true mother, true father; 0 for a parent not in parents.PAR). The same seed gives the same bytes.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "cohort.h"

namespace {

// Turns a complete set of command-line options into three text files describing one simulated
// cohort. main parses the flags, checks them and writes the header lines, then cohort::generate
// pushes rows through FileSink into three buffered Output objects. Candidate parents arrive first,
// then offspring, whose genotype and true parents go to two files in step. Output holds text in
// memory and reports write failures by throwing, so its close() has to run before the data counts
// as written.
constexpr std::string_view USAGE =
    "usage: gencohort --seed S --offspring N --mothers M --fathers F --loci L --out DIR\n"
    "  M < 2000; mothers get ids 1..M, fathers 2000..2000+F-1, mothers listed first.\n";

// Buffered output on a C stream, so that a million rows cost a few hundred writes.
class Output {
 public:
  explicit Output(const std::filesystem::path& path) : path_(path.string()) {
    file_ = std::fopen(path_.c_str(), "wb");
    if (file_ == nullptr) throw std::runtime_error("can not write " + path_);
    buffer_.reserve(CAPACITY + 256);
  }
  ~Output() {
    // Closes without flushing: text still in the buffer is dropped, as happens when an exception
    // unwinds main. Only close() writes the tail and reports failure.
    if (file_ != nullptr) std::fclose(file_);
  }
  // A copy would hold the same FILE pointer and close it a second time.
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void text(std::string_view s) {
    buffer_.append(s);
    spill();
  }
  void number(std::int64_t value) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, and to_chars adds no
    // terminator, so 24 is enough.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    buffer_.append(digits, end);
  }
  void put(char c) {
    buffer_.push_back(c);
    // Checking only at a newline keeps the size test off the per-character path; the buffer may
    // pass CAPACITY by the rest of a row, which the extra 256 bytes reserved usually absorb
    // without reallocating.
    if (c == '\n') spill();
  }
  void close() {
    flush();
    const bool failed = std::fclose(file_) != 0;
    // Cleared before the throw, because fclose releases the stream even when it fails and the
    // destructor must not close it again.
    file_ = nullptr;
    if (failed) throw std::runtime_error("can not write " + path_);
  }

 private:
  static constexpr std::size_t CAPACITY = std::size_t{1} << 20;

  void spill() {
    if (buffer_.size() >= CAPACITY) flush();
  }
  void flush() {
    if (!buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      throw std::runtime_error("can not write " + path_);
    }
    // clear() keeps the allocated capacity, so later rows reuse the same memory.
    buffer_.clear();
  }

  std::string path_;
  std::FILE* file_ = nullptr;
  std::string buffer_;
};

// Holds references, so the three Outputs must outlive it. The row number starts at 1 and advances
// once per offspring, which ties line n of the truth table to the nth offspring genotype.
struct FileSink {
  Output& parents;
  Output& sons;
  Output& truth;
  int row = 0;

  static void alleles(Output& out, const cohort::Genotype& g) {
    for (std::size_t c = 0; c < g.size(); ++c) {
      if (c != 0) out.put(' ');
      out.number(g[c]);
    }
  }
  void parent(const cohort::Genotype& g, int id) {
    alleles(parents, g);
    parents.put(' ');
    parents.number(id);
    parents.put('\n');
  }
  void son(const cohort::Genotype& g, cohort::Parentage t) {
    alleles(sons, g);
    sons.put('\n');
    truth.number(++row);
    truth.put('\t');
    truth.number(t.mother);
    truth.put('\t');
    truth.number(t.father);
    truth.put('\n');
  }
};

template <class T>
bool parseNumber(std::string_view text, T& value) {
  // from_chars stops at the first character it can't use, so the end check is what refuses "12x";
  // an out-of-range value fails through the error code.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
  cohort::Options options;
  std::string out;
  // Records which options were given, since the defaults in Options can't be told apart from typed
  // values.
  bool seen[6] = {};
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--help" || flag == "-h") {
      std::cout << USAGE;
      return 0;
    }
    if (i + 1 >= argc) {
      std::cerr << "gencohort: " << flag << " needs a value\n" << USAGE;
      return 2;
    }
    const std::string_view value = argv[++i];
    bool ok = true;
    if (flag == "--seed") {
      ok = parseNumber(value, options.seed);
      seen[0] = true;
    } else if (flag == "--offspring") {
      ok = parseNumber(value, options.offspring);
      seen[1] = true;
    } else if (flag == "--mothers") {
      ok = parseNumber(value, options.mothers);
      seen[2] = true;
    } else if (flag == "--fathers") {
      ok = parseNumber(value, options.fathers);
      seen[3] = true;
    } else if (flag == "--loci") {
      ok = parseNumber(value, options.loci);
      seen[4] = true;
    } else if (flag == "--out") {
      out = value;
      // An empty directory name counts as not given, so it ends in the "required" message.
      seen[5] = !out.empty();
    } else {
      std::cerr << "gencohort: unknown option " << flag << "\n" << USAGE;
      return 2;
    }
    if (!ok) {
      std::cerr << "gencohort: " << flag << " needs a whole number, not '" << value << "'\n";
      return 2;
    }
  }
  for (bool given : seen) {
    if (!given) {
      std::cerr << "gencohort: every option is required\n" << USAGE;
      return 2;
    }
  }

  try {
    // Runs before anything is created, so an out-of-range option leaves no directory or files
    // behind.
    cohort::validate(options);
    const std::filesystem::path dir(out);
    std::filesystem::create_directories(dir);
    Output parents(dir / "parents.PAR");
    Output sons(dir / "sons.PRO");
    Output truth(dir / "truth.tsv");
    const std::string made = cohort::commandLine(options);
    const std::string loci = std::to_string(options.loci);
    parents.text("# parents.PAR made by " + made + ": " + std::to_string(options.mothers) +
                 " mothers (ids 1.." + std::to_string(options.mothers) + ") then " +
                 std::to_string(options.fathers) + " fathers (ids 2000.." +
                 std::to_string(cohort::FIRST_FATHER_ID + options.fathers - 1) + "); per row " +
                 loci + " loci of two alleles, then the id; -99 missing\n");
    sons.text("# sons.PRO made by " + made + ": " + std::to_string(options.offspring) +
              " offspring; per row " + loci + " loci of two alleles; -99 missing\n");
    truth.text("offspring\tmother\tfather\n");
    FileSink sink{parents, sons, truth};
    cohort::generate(options, sink);
    // Closed by hand inside the try, so that a failure on the last buffered rows ends in exit
    // status 1; command-line mistakes caught earlier give 2.
    parents.close();
    sons.close();
    truth.close();
  } catch (const std::exception& e) {
    std::cerr << "gencohort: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
