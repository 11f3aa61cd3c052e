#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "formats/textFile.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using support::readFile;
using support::ScopedTempDir;
using support::writeFile;

TEST(WriteWholeFile, ReplacesTheFileWholeOrLeavesEverythingAsItWas) {
  ScopedTempDir dir;
  writeFile("table.tsv", "old\n");
  ASSERT_TRUE(writeWholeFile("table.tsv", "new\n"));
  EXPECT_EQ(readFile("table.tsv"), "new\n");

  struct Case {
    const char* label;
    const char* path;
  };
  fs::create_directory("taken");
  const Case failures[] = {{"a directory in the way", "taken"},
                           {"a directory that is not there", "missing/plot.svg"}};
  for (const Case& c : failures) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(writeWholeFile(c.path, "text\n"));
    EXPECT_FALSE(fs::exists(std::string(c.path) + ".partial"));
  }
  EXPECT_TRUE(fs::is_directory("taken"));
  EXPECT_TRUE(fs::is_empty("taken"));
}

// A pipe (as /dev/stdout often is) is written into, not replaced by a file renamed over it.
TEST(WriteWholeFile, WritesIntoAPipeInsteadOfReplacingIt) {
  ScopedTempDir dir;
  ASSERT_EQ(::mkfifo("out.fifo", 0600), 0);
  // Open for reading first, without waiting, so that opening it for writing does not wait.
  const int reader = ::open("out.fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(writeWholeFile("out.fifo", "through the pipe\n"));
  char buffer[64] = {};
  const ssize_t got = ::read(reader, buffer, sizeof buffer);
  ::close(reader);
  EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "through the pipe\n");
  EXPECT_TRUE(fs::is_fifo("out.fifo"));
  EXPECT_FALSE(fs::exists("out.fifo.partial"));
}

// Sets or clears the immutable flag of `path`; false where the file system or the user's rights
// do not allow it.
bool setImmutable(const fs::path& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

// A move that fails after another cannot be undone: the message must say which file is new.
TEST(WriteWholeFiles, AMoveThatFailsAfterAnotherNamesWhatWasReplaced) {
  ScopedTempDir dir;
  writeFile("first.tsv", "old first\n");
  writeFile("second.tsv", "old second\n");
  if (!setImmutable("second.tsv", true)) GTEST_SKIP() << "no immutable files here";
  struct Restore {
    ~Restore() { setImmutable("second.tsv", false); }
  } restore;
  std::size_t replaced = 9;
  const std::string problem =
      writeWholeFiles({{"first.tsv", "new first\n"}, {"second.tsv", "new second\n"}}, &replaced);
  EXPECT_EQ(problem, "second.tsv: cannot be written; already replaced: first.tsv");
  EXPECT_EQ(replaced, 1u);
  EXPECT_EQ(readFile("first.tsv"), "new first\n");
  EXPECT_EQ(readFile("second.tsv"), "old second\n");
  EXPECT_FALSE(fs::exists("second.tsv.partial"));
}

}  // namespace
