/*
 * Reads whole files into memory, cuts their bytes into lines and fields, converts numbers
 * strictly, and words the messages about values and paths. readTextFile builds on readWholeFile
 * and returns an owned string; splitLines and splitFields return views into the text they are
 * given, so that text must outlive their results. A number that does not parse comes back as
 * nullopt, whereas readTextFile throws. The path checks at the end only ask the file system and
 * change nothing in it.
 */
#include "formats/textFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <stdexcept>
#include <system_error>

#include "formats/inputError.h"

namespace {

// Closes a descriptor however the reading ends.
struct Descriptor {
  explicit Descriptor(int opened) : fd(opened) {}
  ~Descriptor() {
    // A failed open leaves -1 here, and there is nothing to close then.
    if (fd >= 0) ::close(fd);
  }
  // A copy would close the same descriptor a second time, perhaps after its number had been given
  // to another file.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd;
};

}  // namespace

std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::string* problem) {
  // Each refusal leaves through here, which drops the text read so far.
  const auto refuse = [problem](std::string why) -> std::optional<std::string> {
    if (problem != nullptr) *problem = std::move(why);
    return std::nullopt;
  };
  const std::string tooLarge = "larger than 4 GiB, more than the companion reads whole";
  const Descriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  // The order matters: fstat needs an open descriptor, and status holds something only once fstat
  // has succeeded. Asking the descriptor rather than the path describes the very file that is
  // read. A directory opens read-only without complaint, so it has to be refused by its mode.
  if (in.fd < 0 || ::fstat(in.fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    return refuse("cannot be read");
  }
  // A device never ends (/dev/zero) or is no table (a terminal); a pipe ends when its writer does.
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
    return refuse("a device, not a file; give the file itself");
  }
  constexpr std::size_t CHUNK = std::size_t{1} << 20;
  std::string text;
  if (S_ISREG(status.st_mode)) {
    if (static_cast<std::uintmax_t>(status.st_size) > MAX_WHOLE_FILE) return refuse(tooLarge);
    // Room for the last read's chunk too, which would otherwise double the string at the end.
    text.reserve(static_cast<std::size_t>(status.st_size) + CHUNK);
  }
  while (true) {
    // Marks the end of the bytes already read. Each pass adds a full chunk and then trims it to
    // what arrived, since a read may return fewer bytes than asked.
    const std::size_t before = text.size();
    // The string grows by doubling; a bad_alloc here is out of memory, never a shorter text.
    text.resize(before + CHUNK);
    const ssize_t got = ::read(in.fd, text.data() + before, CHUNK);
    // A signal came before any byte did: the unused chunk is taken off before the retry, or its
    // zero bytes would stay in the text.
    if (got < 0 && errno == EINTR) {
      text.resize(before);
      continue;
    }
    if (got < 0) return refuse("cannot be read");
    text.resize(before + static_cast<std::size_t>(got));
    // Only a read of 0 bytes is the end; a short read from a pipe is not.
    if (got == 0) break;
    // Needed besides the check on st_size, because a pipe has no size beforehand and a regular
    // file can grow while it is read. Exactly MAX_WHOLE_FILE bytes still pass.
    if (text.size() > MAX_WHOLE_FILE) return refuse(tooLarge);
  }
  return text;
}

std::string readTextFile(const std::filesystem::path& path) {
  std::string problem;
  std::optional<std::string> text = readWholeFile(path, &problem);
  if (!text) throw InputError(path.string(), problem);
  std::string& bytes = *text;
  // Most files have no CR at all: found in one fast scan, and then nothing moves.
  std::size_t kept = bytes.find('\r');
  // `bytes` is a reference, so without the move the return would copy the whole text.
  if (kept == std::string::npos) return std::move(bytes);
  // Compacts in place, with `kept` as the write position, which never passes `at`. In "a\r\nb" the
  // CR at 1 is skipped, the LF moves to 1 and the b to 2, and the length becomes 3. A CR with no
  // LF after it is kept.
  for (std::size_t at = kept; at < bytes.size(); ++at) {
    if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') continue;
    bytes[kept++] = bytes[at];
  }
  bytes.resize(kept);
  return std::move(bytes);
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // "a\n\nb" gives "a", "" and "b". After "a\n" start equals the size, so no empty piece follows,
  // and an empty text gives no lines at all.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t from = 0;;) {
    const std::size_t tab = line.find('\t', from);
    // Without a further tab the count is npos - from, which substr clips to the rest of the line.
    // After a final tab `from` equals the size, which substr allows and answers with an empty
    // field; an empty line thus gives one empty field.
    fields.push_back(line.substr(from, tab - from));
    if (tab == std::string_view::npos) return fields;
    from = tab + 1;
  }
}

std::optional<int> parseWholeInt(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes no '+', which the reports never write.
  const auto [at, error] = std::from_chars(text.data(), end, value);
  // The end is compared so that "12x" fails instead of reading as 12; a value outside int arrives
  // as an error. Leading zeros pass: "007" is 7.
  if (text.empty() || error != std::errc() || at != end) return std::nullopt;
  return value;
}

bool isPlainDecimal(std::string_view text) {
  // One sign at most is taken off, so "--5" fails on its second '-'. "0" passes through the size
  // test below, while "010" and "-05" fail. The range is not looked at.
  const std::string_view digits = text.substr(text.starts_with('-') ? 1 : 0);
  return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos &&
         (digits.size() == 1 || digits.front() != '0');
}

std::string notDecimal(std::string_view text) {
  std::string message = "'";
  message.append(text).append("' is not a whole number written in decimal");
  return message;
}

std::optional<int> parseDecimalInt(std::string_view text) {
  // The form comes first, as parseWholeInt alone would take "010" as 10. A plain decimal too large
  // for an int passes here and is turned down there.
  if (!isPlainDecimal(text)) return std::nullopt;
  return parseWholeInt(text);
}

std::string commentText(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative: they would pass for control
    // characters below 0x20 and give wrong indexes into HEX.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
      static constexpr std::string_view HEX = "0123456789abcdef";
      line += "\\x";
      // High half first: byte 0x1b is written as 1, then b.
      line += HEX[byte >> 4];
      line += HEX[byte & 0xf];
    } else {
      line += c;
    }
  }
  return line;
}

std::string quotedValue(std::string_view value) {
  constexpr std::size_t SHOWN = 40;
  std::size_t cut = value.size();
  // value[cut] is the first byte left out. While it is a UTF-8 continuation byte, the cut steps
  // back: a two-byte character at 39 and 40 moves it from 40 to 39. A value of exactly 40 bytes is
  // shown whole.
  if (cut > SHOWN) {
    cut = SHOWN;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  }
  std::string text(1, '"');
  // Cut first, escaped after: the limit counts bytes of the value, and the escaped text may be
  // longer.
  text.append(commentText(value.substr(0, cut)));
  if (cut < value.size()) text.append("...");
  text.push_back('"');
  return text;
}

std::string cannotBeWritten(const std::filesystem::path& path) {
  return path.string() + ": cannot be written";
}

std::optional<Problem> alreadyThere(const std::filesystem::path& path) {
  std::error_code ignored;
  // symlink_status does not follow a link, so a link whose target is gone still counts as there.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ignored))) return std::nullopt;
  return Problem{path.string() +
                 ": already there; use --force to replace it, or --out for another folder"};
}

bool canBeWritten(const std::filesystem::path& path) {
  std::error_code ignored;
  const std::filesystem::path dir = path.parent_path();
  // A bare file name has an empty parent path and means the current directory, so there is no
  // directory to look for.
  if (!dir.empty() && !std::filesystem::is_directory(dir, ignored)) return false;
  return !std::filesystem::is_directory(path, ignored);
}

std::optional<Problem> outputOverInput(std::string_view option, const std::filesystem::path& path,
                                       const std::vector<std::filesystem::path>& inputs) {
  for (const std::filesystem::path& input : inputs) {
    std::error_code ignored;
    // Compares the files themselves, not the spelling, so "a" and "./a" match. An output that does
    // not exist yet gives false, its error going to `ignored` instead of being thrown.
    if (!input.empty() && std::filesystem::equivalent(path, input, ignored)) {
      return Problem{
          .text = std::string(option) + " " + path.string() + " is one of the input files",
          .option = std::string(option)};
    }
  }
  return std::nullopt;
}
