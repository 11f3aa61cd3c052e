#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/outputFile.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using support::partialFiles;
using support::readFile;
using support::ScopedTempDir;
using support::writeFile;

TEST(WriteWholeFile, ReplacesTheFileWholeOrLeavesEverythingAsItWas) {
  ScopedTempDir dir;
  writeFile("table.tsv", "old\n");
  ASSERT_EQ(support::textOf(writeWholeFile("table.tsv", "new\n")), "");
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
    EXPECT_EQ(support::textOf(writeWholeFile(c.path, "text\n")),
              std::string(c.path) + ": cannot be written");
  }
  EXPECT_TRUE(fs::is_directory("taken"));
  EXPECT_TRUE(fs::is_empty("taken"));
  EXPECT_EQ(partialFiles("."), std::vector<std::string>{});
}

// What is at the target or at the old fixed temporary name is never followed or replaced: a
// planted link costs the victim nothing, and a link given as the output is refused.
TEST(WriteWholeFile, NeverWritesThroughOrReplacesALink) {
  ScopedTempDir dir;
  fs::create_directory("out");
  const std::string linkRefused =
      ": a link, which is never replaced; name the file it leads to, or remove the link";
  struct Case {
    const char* label;
    const char* linkAt;  // made to point at ../victim.txt (or nowhere)
    const char* target;  // what is written
    bool broken;
    std::string problem;  // empty: written
  };
  const Case cases[] = {
      {"a link at the old temporary name", "out/best.tsv.partial", "out/best.tsv", false, ""},
      {"the target a link to a file", "out/best.tsv", "out/best.tsv", false,
       "out/best.tsv" + linkRefused},
      {"the target a broken link", "out/best.tsv", "out/best.tsv", true,
       "out/best.tsv" + linkRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all("out");
    fs::create_directory("out");
    writeFile("victim.txt", "precious\n");
    fs::create_symlink(c.broken ? "../nowhere.txt" : "../victim.txt", c.linkAt);
    EXPECT_EQ(support::textOf(writeWholeFile(c.target, "table\n")), c.problem);
    EXPECT_EQ(readFile("victim.txt"), "precious\n");
    EXPECT_TRUE(fs::is_symlink(c.linkAt));
    EXPECT_FALSE(fs::exists("nowhere.txt"));
    if (c.problem.empty()) {
      EXPECT_FALSE(fs::is_symlink(c.target));
      EXPECT_EQ(readFile(c.target), "table\n");
    }
    // Only the planted link itself ends in .partial.
    EXPECT_EQ(partialFiles("out").size(), std::string(c.linkAt).ends_with(".partial") ? 1u : 0u);
  }
}

// A pipe (as /dev/stdout often is) is written into, not replaced by a file renamed over it.
TEST(WriteWholeFile, WritesIntoAPipeInsteadOfReplacingIt) {
  ScopedTempDir dir;
  ASSERT_EQ(::mkfifo("out.fifo", 0600), 0);
  // Open for reading first, without waiting, so that opening it for writing does not wait.
  const int reader = ::open("out.fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(support::textOf(writeWholeFile("out.fifo", "through the pipe\n")), "");
  char buffer[64] = {};
  const ssize_t got = ::read(reader, buffer, sizeof buffer);
  ::close(reader);
  EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "through the pipe\n");
  EXPECT_TRUE(fs::is_fifo("out.fifo"));
  EXPECT_EQ(partialFiles("."), std::vector<std::string>{});
}

// /dev/stdout and its kin name a descriptor: written where the redirection points (appending
// after `>>`), and a closed one is a failure, never a file made in /dev.
TEST(WriteWholeFile, ANamedDescriptorIsWrittenIntoOrFails) {
  ScopedTempDir dir;
  writeFile("log.txt", "before\n");
  const int fd = ::open("log.txt", O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(support::textOf(writeWholeFile("/dev/fd/" + std::to_string(fd), "after\n")), "");
  EXPECT_EQ(support::textOf(writeWholeFile("/proc/self/fd/" + std::to_string(fd), "again\n")), "");
  ::close(fd);
  EXPECT_EQ(readFile("log.txt"), "before\nafter\nagain\n");
  EXPECT_EQ(support::textOf(writeWholeFile("/dev/fd/" + std::to_string(fd), "x\n")),
            "/dev/fd/" + std::to_string(fd) + ": cannot be written");
  EXPECT_EQ(partialFiles("/dev/fd"), std::vector<std::string>{});
}

// Two writers of one file at once each have their own temporary: the file is the one committed
// last, whole, and neither leaves anything behind.
TEST(OutputFile, TwoWritersOfOneFileNeverShareATemporary) {
  ScopedTempDir dir;
  writeFile("best.tsv", "old\n");
  ::chmod("best.tsv", 0640);
  {
    OutputFile first("best.tsv");
    OutputFile second("best.tsv");
    EXPECT_EQ(partialFiles(".").size(), 2u);
    first.write("first run\n");
    second.write("second run\n");
    second.close();
    second.commit();
    first.write("first run, more\n");
    first.close();
    EXPECT_EQ(readFile("best.tsv"), "second run\n");
    first.commit();
  }
  EXPECT_EQ(readFile("best.tsv"), "first run\nfirst run, more\n");
  EXPECT_EQ(fs::status("best.tsv").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  {
    OutputFile abandoned("best.tsv");
    abandoned.write("never committed\n");
  }
  EXPECT_EQ(readFile("best.tsv"), "first run\nfirst run, more\n");
  EXPECT_EQ(partialFiles("."), std::vector<std::string>{});
}

// A scratch file made elsewhere and remembered goes with the signal that ends the process, as
// an output's temporary does; one forgotten stays.
TEST(RememberTemporary, ASignalRemovesWhatIsRemembered) {
  ScopedTempDir dir;
  for (const bool forgotten : {false, true}) {
    SCOPED_TRACE(forgotten ? "forgotten" : "remembered");
    writeFile("scratch.svg", "<svg/>");
    const pid_t child = fork();
    if (child == 0) {
      const int slot = rememberTemporary((dir.path() / "scratch.svg").string());
      if (forgotten) forgetTemporary(slot);
      // The handler is installed with the first temporary of the process (or was, before the fork).
      OutputFile output((dir.path() / "out.tsv").string());
      ::raise(SIGTERM);
      _exit(0);
    }
    EXPECT_EQ(support::waitFor(child), 128 + SIGTERM);
    EXPECT_EQ(fs::exists("scratch.svg"), forgotten);
    EXPECT_EQ(partialFiles("."), std::vector<std::string>{});
  }
}

// A move that fails after another cannot be undone: the message must say which files are new.
TEST(CommitTogether, AMoveThatFailsAfterAnotherNamesWhatWasReplaced) {
  ScopedTempDir dir;
  writeFile("first.tsv", "old first\n");
  writeFile("third.tsv", "old third\n");
  std::size_t replaced = 9;
  std::string problem;
  {
    OutputFile first("first.tsv");
    OutputFile second("second.tsv");
    OutputFile third("third.tsv");
    for (OutputFile* file : {&first, &second, &third}) {
      file->write("new\n");
      file->close();
    }
    // The folder changes under the run: the third's place becomes a folder with a file in it.
    fs::create_directory("third.moved");
    fs::rename("third.tsv", "third.moved/kept.tsv");
    fs::rename("third.moved", "third.tsv");
    try {
      commitTogether({&first, &second, &third}, &replaced);
    } catch (const std::runtime_error& e) {
      problem = e.what();
    }
  }
  EXPECT_EQ(problem, "third.tsv: cannot be written; already replaced: first.tsv, second.tsv");
  EXPECT_EQ(replaced, 2u);
  EXPECT_EQ(readFile("first.tsv"), "new\n");
  EXPECT_EQ(readFile("second.tsv"), "new\n");
  EXPECT_EQ(readFile("third.tsv/kept.tsv"), "old third\n");
  EXPECT_EQ(partialFiles("."), std::vector<std::string>{});
}

// Pairs of companion runs into one folder at once: every output is whole and from one run,
// a set of tables never a mix of two runs, and no temporary is left.
TEST(ConcurrentRuns, EveryOutputIsWholeAndFromOneRun) {
  ScopedTempDir dir;
  const std::vector<std::string> cohort = {
      "--seed", "3", "--offspring", "1000", "--mothers", "50", "--fathers", "50", "--loci", "10"};
  std::vector<std::string> simulate = {"simulate", "--out", "."};
  simulate.insert(simulate.end(), cohort.begin(), cohort.end());
  ASSERT_EQ(support::runTools(dir.path(), simulate).status, 0);

  const std::vector<std::string> bests[2] = {{"best", "--radius", "2", "--calibrate", "0"},
                                             {"best", "--radius", "4", "--calibrate", "0"}};
  std::string alone[2];
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(support::runTools(dir.path(), bests[k]).status, 0);
    alone[k] = readFile("best.tsv");
  }
  ASSERT_NE(alone[0], alone[1]);
  for (int pair = 0; pair < 12; ++pair) {
    SCOPED_TRACE("best, pair " + std::to_string(pair));
    const pid_t first = support::startTools(dir.path(), bests[0]);
    const pid_t second = support::startTools(dir.path(), bests[1]);
    EXPECT_EQ(support::waitFor(first), 0);
    EXPECT_EQ(support::waitFor(second), 0);
    const std::string table = readFile("best.tsv");
    EXPECT_TRUE(table == alone[0] || table == alone[1]);
  }

  const std::vector<std::string> names = {"parents.PAR", "sons.PRO", "truth.tsv"};
  std::vector<std::string> sets[2];
  std::vector<std::string> simulations[2];
  for (int k = 0; k < 2; ++k) {
    simulations[k] = {"simulate",        "--out",       "cohort", "--force",   "--seed",
                      std::to_string(k), "--offspring", "20000",  "--mothers", "50",
                      "--fathers",       "50"};
    ASSERT_EQ(support::runTools(dir.path(), simulations[k]).status, 0);
    for (const std::string& name : names) sets[k].push_back(readFile(fs::path("cohort") / name));
  }
  for (int pair = 0; pair < 8; ++pair) {
    SCOPED_TRACE("simulate, pair " + std::to_string(pair));
    const pid_t first = support::startTools(dir.path(), simulations[0]);
    const pid_t second = support::startTools(dir.path(), simulations[1]);
    EXPECT_EQ(support::waitFor(first), 0);
    EXPECT_EQ(support::waitFor(second), 0);
    std::vector<std::string> set;
    for (const std::string& name : names) set.push_back(readFile(fs::path("cohort") / name));
    EXPECT_TRUE(set == sets[0] || set == sets[1]);
  }
  EXPECT_EQ(partialFiles("."), std::vector<std::string>{});
  EXPECT_EQ(partialFiles("cohort"), std::vector<std::string>{});
}

}  // namespace
