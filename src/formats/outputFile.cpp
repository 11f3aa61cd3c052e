#include "formats/outputFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <system_error>

#include "formats/textFile.h"

namespace {

// The live temporaries, for the signal handler: fixed storage and lock-free flags, since a handler
// may neither allocate nor lock. A temporary that finds no free slot is still removed on failure,
// only not on a signal.
// A slot's states, kept in an atomic int.
constexpr int FREE = 0;
constexpr int FILLING = 1;
constexpr int LIVE = 2;
struct Slot {
  std::atomic<int> state{FREE};
  std::array<char, PATH_MAX> path{};
};
constexpr int SLOT_COUNT = 64;
std::array<Slot, SLOT_COUNT> slots;
static_assert(std::atomic<int>::is_always_lock_free);

constexpr std::array<int, 4> CAUGHT = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void removeTemporaries(int signal) {
  const int saved = errno;
  for (Slot& slot : slots) {
    if (slot.state.load() == LIVE) ::unlink(slot.path.data());
  }
  errno = saved;
  // SA_RESETHAND restored the default action; raised again, it ends the process as it would have.
  ::raise(signal);
}

// A signal the user made ignored (nohup) or handles stays as it was.
void installHandlers() {
  for (const int signal : CAUGHT) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = removeTemporaries;
    sigemptyset(&action.sa_mask);
    for (const int other : CAUGHT) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

int rememberTemporary(const std::string& path) {
  static std::once_flag installed;
  std::call_once(installed, installHandlers);
  if (path.size() >= PATH_MAX) return -1;
  for (int k = 0; k < SLOT_COUNT; ++k) {
    int expected = FREE;
    if (slots[k].state.compare_exchange_strong(expected, FILLING)) {
      std::memcpy(slots[k].path.data(), path.c_str(), path.size() + 1);
      slots[k].state.store(LIVE);
      return k;
    }
  }
  return -1;
}

void forgetTemporary(int slot) {
  if (slot >= 0) slots[slot].state.store(FREE);
}

namespace {

// The descriptor that /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N names, if PATH is
// one of those: writing there goes on where the shell's redirection left off (`>>` appends), and
// replacing a file behind it would lose the output.
std::optional<int> namedDescriptor(const std::string& path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!path.starts_with(prefix)) continue;
    const std::string digits = path.substr(prefix.size());
    if (digits.empty() || digits.size() > 6 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    return std::stoi(digits);
  }
  return std::nullopt;
}

std::string randomSuffix() {
  static constexpr std::string_view LETTERS =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mutex guard;
  static std::mt19937_64 draw{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
  const std::lock_guard<std::mutex> lock(guard);
  std::string suffix(6, 'x');
  for (char& c : suffix) c = LETTERS[draw() % LETTERS.size()];
  return suffix;
}

std::string isALink(const std::filesystem::path& path) {
  return path.string() +
         ": a link, which is never replaced; name the file it leads to, or remove the link";
}

// Locks a folder while a set of files is moved into it; unlocked when it goes.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& dir)
      : descriptor(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    // A folder that cannot be opened for the lock can still take the files: go on without it.
    if (descriptor >= 0) {
      while (::flock(descriptor, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FolderLock() {
    if (descriptor >= 0) ::close(descriptor);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int descriptor;
};

}  // namespace

bool writesIntoStream(const std::filesystem::path& path) {
  if (namedDescriptor(path.string())) return true;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

OutputFile::OutputFile(const std::filesystem::path& path) : target(path) {
  if (const std::optional<int> named = namedDescriptor(path.string())) {
    fd = ::fcntl(*named, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) fail();
    return;
  }
  if (!canBeWritten(target)) fail();
  struct stat link {};
  const bool exists = ::lstat(target.c_str(), &link) == 0;
  if (exists && S_ISLNK(link.st_mode)) {
    struct stat leads {};
    // A link to a device (a terminal, /dev/null) is written into; one to a file is not followed.
    if (::stat(target.c_str(), &leads) != 0 || S_ISREG(leads.st_mode) || S_ISDIR(leads.st_mode)) {
      throw std::runtime_error(isALink(target));
    }
  }
  if (exists && !S_ISREG(link.st_mode)) {
    fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fail();
    return;
  }
  // O_EXCL never opens what is there, a planted link included; a name taken is drawn again.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    std::string candidate = target.string();
    candidate.append(".").append(randomSuffix()).append(".partial");
    fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temporary = candidate;
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (fd < 0) fail();
  slot = rememberTemporary(temporary.string());
  // A file replaced keeps its permissions; a new one gets the user's umask.
  if (exists) ::fchmod(fd, link.st_mode & 07777);
}

OutputFile::~OutputFile() {
  if (!committed) discard();
}

void OutputFile::discard() {
  if (fd >= 0) ::close(fd);
  fd = -1;
  if (!temporary.empty()) ::unlink(temporary.c_str());
  forgetTemporary(slot);
  slot = -1;
}

void OutputFile::write(std::string_view text) {
  if (fd < 0) fail();
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) fail();
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

void OutputFile::close() {
  if (fd < 0) fail();
  const int closing = fd;
  fd = -1;
  if (::close(closing) != 0 && errno != EINTR) fail();
}

void OutputFile::commit() {
  if (fd >= 0) close();
  if (temporary.empty()) {
    committed = true;
    return;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) fail();
  committed = true;
  forgetTemporary(slot);
  slot = -1;
}

void OutputFile::fail() const { throw std::runtime_error(cannotBeWritten(target)); }

void commitTogether(const std::vector<OutputFile*>& files, std::size_t* replaced) {
  std::vector<std::filesystem::path> folders;
  folders.reserve(files.size());
  for (const OutputFile* file : files) folders.push_back(file->path().parent_path());
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  // In one order everywhere, so that two runs never wait for each other's folder.
  std::vector<std::unique_ptr<FolderLock>> locks;
  locks.reserve(folders.size());
  for (const std::filesystem::path& folder : folders) {
    locks.push_back(std::make_unique<FolderLock>(folder));
  }
  std::size_t moved = 0;
  if (replaced != nullptr) *replaced = 0;
  try {
    for (; moved < files.size(); ++moved) files[moved]->commit();
  } catch (const std::runtime_error& e) {
    if (replaced != nullptr) *replaced = moved;
    std::string problem = e.what();
    for (std::size_t k = 0; k < moved; ++k) {
      problem += (k == 0 ? "; already replaced: " : ", ") + files[k]->path().string();
    }
    throw std::runtime_error(problem);
  }
}

std::optional<Problem> writeFilesTogether(
    const std::vector<std::pair<std::filesystem::path, FileWriter>>& files, std::size_t* replaced) {
  if (replaced != nullptr) *replaced = 0;
  try {
    // All opened before any is written: a name that cannot be used costs no writing.
    std::vector<std::unique_ptr<OutputFile>> outputs;
    outputs.reserve(files.size());
    for (const auto& [path, writer] : files) outputs.push_back(std::make_unique<OutputFile>(path));
    std::vector<OutputFile*> set;
    for (std::size_t k = 0; k < files.size(); ++k) {
      files[k].second(*outputs[k]);
      outputs[k]->close();
      set.push_back(outputs[k].get());
    }
    commitTogether(set, replaced);
  } catch (const std::runtime_error& e) {
    return Problem{e.what()};
  }
  return std::nullopt;
}

std::optional<Problem> writeWholeFiles(
    const std::vector<std::pair<std::filesystem::path, std::string_view>>& files,
    std::size_t* replaced) {
  std::vector<std::pair<std::filesystem::path, FileWriter>> writers;
  writers.reserve(files.size());
  for (const auto& file : files) {
    const std::string_view text = file.second;
    writers.emplace_back(file.first, [text](OutputFile& out) { out.write(text); });
  }
  return writeFilesTogether(writers, replaced);
}

std::optional<Problem> writeWholeFile(const std::filesystem::path& path, std::string_view text) {
  return writeWholeFiles({{path, text}});
}
