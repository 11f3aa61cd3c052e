/*
 * Turns an SVG document into PNG bytes by running rsvg-convert on two scratch files, one holding
 * the SVG and one for the picture. pngRenderer finds the program, and a path it returns that is
 * not empty is what pngOf takes as its renderer. pngOf waits for the child, checks its exit status
 * and its output, and answers nullopt on failure; the scratch files go when it returns.
 */
#include "plot/png.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "formats/outputFile.h"
#include "formats/textFile.h"

extern char** environ;

namespace {

// A scratch file that is removed with the object, whatever happens in between, or by the signal
// that ends the run.
class ScratchFile {
 public:
  ScratchFile() {
    std::error_code ignored;
    std::string pattern =
        (std::filesystem::temp_directory_path(ignored) / "parentage-XXXXXX").string();
    // mkstemp writes the chosen name over the X's, so it needs the string's own buffer. The
    // descriptor is closed at once, since the stream and the child open the file by name. On
    // failure the name stays empty, which pngOf tests.
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) {
      ::close(fd);
      name = pattern;
      slot = rememberTemporary(name);
    }
  }
  ~ScratchFile() {
    if (!name.empty()) ::unlink(name.c_str());
    forgetTemporary(slot);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& path() const { return name; }

 private:
  std::string name;
  int slot = -1;  // so that a signal removes it too
};

}  // namespace

bool wantsPng(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".png";
}

std::string pngRenderer(std::string_view searchPath) {
  std::string_view rest = searchPath;
  while (true) {
    // A path of "/usr/bin::/bin" tries /usr/bin, then ".", then /bin; the first executable match
    // wins.
    const std::size_t colon = rest.find(':');
    const std::string dir(rest.substr(0, colon));
    const std::filesystem::path candidate =
        std::filesystem::path(dir.empty() ? "." : dir) / "rsvg-convert";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    if (colon == std::string_view::npos) return "";
    rest = rest.substr(colon + 1);
  }
}

std::string noPngRenderer(const std::filesystem::path& path) {
  return path.string() +
         ": a PNG chart needs rsvg-convert, which is not installed; install Debian's "
         "librsvg2-bin (scripts/install-deps --png), or name an .svg file";
}

std::optional<std::string> pngOf(const std::string& svgDocument, const std::string& renderer) {
  const ScratchFile input;
  const ScratchFile output;
  if (input.path().empty() || output.path().empty()) return std::nullopt;
  {
    // The inner block closes the stream before the child reads the file; the flush shows a failed
    // write, such as a full disk.
    std::ofstream svg(input.path(), std::ios::binary);
    svg << svgDocument;
    if (!svg.flush()) return std::nullopt;
  }
  // The renderer's own complaints would not name our command; its status is what counts.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {"rsvg-convert", "--format=png", "--output", output.path(),
                                   input.path()};
  // argv points into the strings of args, so args must not change before the spawn.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned =
      posix_spawn(&child, renderer.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  // A signal can interrupt the wait while the child still runs, so EINTR waits again.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  // mkstemp made the output file empty, so a child that exits with 0 but writes nothing yields
  // zero bytes, which the size test turns into nullopt.
  std::optional<std::string> bytes = readWholeFile(output.path());
  // A PNG starts with its 8-byte signature; anything else is no picture.
  if (!bytes || bytes->size() < 8 || bytes->compare(1, 3, "PNG") != 0) return std::nullopt;
  return bytes;
}
