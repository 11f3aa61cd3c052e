/*
 * Runs the simulate command in temporary folders and checks its exit status, its messages and
 * above all what it leaves on disk. A run must produce parents.PAR, sons.PRO and truth.tsv
 * together or leave the folder as it was, whether it is stopped by a bad option, an existing
 * table, a failed write, too little space or a signal. Most argument lists come from one helper
 * that adds options to a small valid command. The remaining tests look at the content: the same
 * seed gives the same files, and the comment line stays one line.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "formats/truth.h"
#include "support.h"

namespace {

using support::readFile;
using support::runTools;
using support::writeFile;

// A valid command for 50 offspring of 10 mothers and 10 fathers, with `more` at its end. Cases
// that must drop or replace one of these options write out their whole command instead.
std::vector<std::string> synthetic(std::vector<std::string> more) {
  std::vector<std::string> args{"simulate", "--out",     "cohort", "--seed",    "4", "--offspring",
                                "50",       "--mothers", "10",     "--fathers", "10"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(SimulateCommand, BadOptionsAndFilesGiveOneMessageAndTheirStatus) {
  support::ScopedTempDir dir;
  // One usable table and three that are each unusable in one way: a second row of two values after
  // one of three, a word for an allele, and no father.
  writeFile("parents.PAR", "120 122 1\n130 132 2000\n");
  writeFile("odd.PAR", "120 122 1\n130 2000\n");
  writeFile("text.PAR", "120 abc 1\n");
  writeFile("mothers.PAR", "120 122 1\n");
  struct Case {
    const char* label;
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  // Status 2 goes with options refused for themselves or in combination, 1 with a table that is
  // absent or cannot be used. The seed 18446744073709551616 is 2 to the power 64, the first value
  // that no longer fits 64 bits.
  const Case cases[] = {
      {"seed missing", {"simulate", "--out", "x", "--offspring", "3"}, 2, "--seed is required"},
      {"not a number", synthetic({"--error", "lots"}), 2, "--error"},
      {"negative seed",
       {"simulate", "--out", "cohort", "--seed", "-1", "--offspring", "5", "--mothers", "2",
        "--fathers", "2"},
       2,
       "--seed"},
      {"seed past 64 bits",
       {"simulate", "--out", "cohort", "--seed", "18446744073709551616", "--offspring", "5",
        "--mothers", "2", "--fathers", "2"},
       2,
       "a seed is a whole number"},
      {"unknown option", synthetic({"--colour", "red"}), 2, "--colour"},
      {"no offspring",
       {"simulate", "--out", "x", "--seed", "1", "--offspring", "0", "--mothers", "2", "--fathers",
        "2"},
       2,
       "--offspring must be at least 1"},
      {"share above one", synthetic({"--missing", "2"}), 2, "--missing must be a share"},
      {"null loci without a frequency", synthetic({"--null-loci", "2"}), 2,
       "--null-loci needs --null above 0"},
      {"a null frequency without loci", synthetic({"--null", "0.1"}), 2,
       "--null needs --null-loci"},
      {"a null of frequency 1", synthetic({"--null-loci", "1", "--null", "1"}), 2,
       "--null must be a share"},
      {"nulls in reused parents",
       {"simulate", "--out", "x", "--seed", "1", "--offspring", "5", "--reuse-parents",
        "parents.PAR", "--null-loci", "1", "--null", "0.1"},
       2,
       "--reuse-parents keeps real ones"},
      {"bad allele range", synthetic({"--alleles", "9-x"}), 2, "--alleles must be A-B"},
      {"two sources", synthetic({"--like", "parents.PAR", "--reuse-parents", "parents.PAR"}), 2,
       "exclude each other"},
      {"counts with reused parents", synthetic({"--reuse-parents", "parents.PAR"}), 2,
       "--mothers and --fathers do not apply"},
      {"table absent", synthetic({"--like", "none.PAR"}), 1, "can not find none.PAR"},
      {"table not numbers",
       {"simulate", "--out", "x", "--seed", "1", "--offspring", "5", "--reuse-parents", "text.PAR"},
       1,
       "parentage-tools simulate: text.PAR: There was a problem reading"},
      {"rows of two widths", synthetic({"--like", "odd.PAR"}), 1, "odd.PAR: row 2"},
      {"table without fathers",
       {"simulate", "--out", "x", "--seed", "1", "--offspring", "5", "--like", "mothers.PAR"},
       1,
       "mothers.PAR: the parents table has no father"},
      {"out over the reused table",
       {"simulate", "--out", ".", "--seed", "1", "--offspring", "5", "--reuse-parents",
        "parents.PAR"},
       2,
       "--out ./parents.PAR is one of the input files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const support::ToolRun run = runTools(dir.path(), c.args);
    EXPECT_EQ(run.status, c.status);
    // Each case gives only a telling part of the message, so wording around it may change.
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists("cohort/sons.PRO"));
    // One line that names the program, unless CLI11 adds its pointer to --help.
    EXPECT_EQ(run.err.rfind("parentage-tools simulate: ", 0) == 0,
              run.err.find("--help") == std::string::npos)
        << run.err;
  }
  // The last case writes to the folder of its own input: that table must be intact, and no sons
  // table may have appeared next to it.
  EXPECT_EQ(readFile("parents.PAR"), "120 122 1\n130 132 2000\n");
  EXPECT_FALSE(std::filesystem::exists("sons.PRO"));
}

// A run that can not write one file leaves all three as they were, with no temporary behind.
TEST(SimulateCommand, AFailedWriteLeavesTheCohortAsItWas) {
  namespace fs = std::filesystem;
  support::ScopedTempDir dir;
  struct Case {
    const char* label;
    // Sets up the obstacle inside the fresh folder; it runs in this process, before the tool
    // starts.
    void (*block)();
    // Handed to runTools with the command; empty where the folder alone brings about the failure.
    std::function<int()> inChild;
    const char* message;
  };
  const Case cases[] = {
      {"a directory in place of a table",
       [] { fs::create_directory("cohort/sons.PRO"); },
       {},
       "cohort/sons.PRO: cannot be written"},
      // Each table is written whole at the end, parents.PAR first.
      {"a full disk", [] {}, support::fileSizeLimit(600), "cohort/parents.PAR: cannot be written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Built anew for each case, as the directory named sons.PRO from the first would otherwise
    // make the second fail for the wrong reason.
    fs::remove_all("cohort");
    fs::create_directory("cohort");
    writeFile("cohort/parents.PAR", "old parents\n");
    c.block();
    // Without --force the old parents.PAR would already be grounds for refusal, and the write
    // under test would not be reached.
    const support::ToolRun run = runTools(dir.path(), synthetic({"--force"}), c.inChild);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("parentage-tools simulate: ") + c.message + "\n");
    // This holds in the first case too, where only sons.PRO is blocked: parents.PAR must not be
    // replaced when a later table cannot be.
    EXPECT_EQ(readFile("cohort/parents.PAR"), "old parents\n");
    EXPECT_FALSE(fs::is_regular_file("cohort/truth.tsv"));
    EXPECT_EQ(support::partialFiles("cohort"), std::vector<std::string>{});
  }
}

// A user's own tables in --out are replaced only when --force says so.
TEST(SimulateCommand, TablesAlreadyThereAreKeptWithoutForce) {
  support::ScopedTempDir dir;
  std::filesystem::create_directory("cohort");
  writeFile("cohort/sons.PRO", "my offspring\n");
  // Only sons.PRO is in the way, yet parents.PAR must not appear either: the refusal has to come
  // before any table is put in place.
  const support::ToolRun kept = runTools(dir.path(), synthetic({}));
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(kept.err,
            "parentage-tools simulate: cohort/sons.PRO: already there; use --force to replace it, "
            "or --out for another folder\n");
  EXPECT_EQ(readFile("cohort/sons.PRO"), "my offspring\n");
  EXPECT_FALSE(std::filesystem::exists("cohort/parents.PAR"));

  const support::ToolRun replaced = runTools(dir.path(), synthetic({"--force"}));
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_NE(readFile("cohort/sons.PRO"), "my offspring\n");
  EXPECT_TRUE(std::filesystem::exists("cohort/truth.tsv"));
}

// The folder is removed between the two runs because the second, without --force, would be refused
// over the first one's tables. Whole files are compared, the comment line of sons.PRO included.
TEST(SimulateCommand, WritesTheThreeFilesReproducibly) {
  support::ScopedTempDir dir;
  const std::vector<std::string> args = synthetic({"--error", "0.01", "--missing", "0.02"});
  ASSERT_EQ(runTools(dir.path(), args).status, 0);
  const std::string sons = readFile("cohort/sons.PRO");
  const std::string truth = readFile("cohort/truth.tsv");
  EXPECT_EQ(truth.substr(0, truth.find('\n')), TRUTH_HEADER);
  std::filesystem::remove_all("cohort");
  ASSERT_EQ(runTools(dir.path(), args).status, 0);
  EXPECT_EQ(readFile("cohort/sons.PRO"), sons);
  EXPECT_EQ(readFile("cohort/truth.tsv"), truth);
  // The tables' comment line says how to make them again.
  EXPECT_EQ(sons.rfind("# made by parentage-tools simulate --seed 4 ", 0), 0u);

  // Another seed and another number of offspring, so only the candidates can be the same as in the
  // first cohort.
  const support::ToolRun reuse =
      runTools(dir.path(), {"simulate", "--out", "again", "--seed", "9", "--offspring", "20",
                            "--reuse-parents", "cohort/parents.PAR"});
  ASSERT_EQ(reuse.status, 0) << reuse.err;
  std::string parents = readFile("cohort/parents.PAR");
  // The comment lines record different commands, so both texts are compared from their first line
  // break on. A file without a line break would make substr throw and fail the test.
  std::string reused = readFile("again/parents.PAR");
  // Same candidates, row for row, below the comment line.
  EXPECT_EQ(reused.substr(reused.find('\n')), parents.substr(parents.find('\n')));
}

// A path with a line break stays inside the comment line, which would otherwise spill into a row.
TEST(SimulateCommand, TheCommentLineStaysOneLine) {
  // The file name holds a real line break, both on disk and in the argument given to --like.
  support::ScopedTempDir dir;
  writeFile("odd\nname.PAR", "120 122 1\n130 132 2000\n");
  const support::ToolRun run =
      runTools(dir.path(), {"simulate", "--out", "cohort", "--seed", "1", "--offspring", "3",
                            "--like", "odd\nname.PAR"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* table : {"cohort/parents.PAR", "cohort/sons.PRO"}) {
    SCOPED_TRACE(table);
    const std::string text = readFile(table);
    const std::string first = text.substr(0, text.find('\n'));
    // The expected text has a backslash and the letter n in place of the line break. It also has
    // --like ahead of --offspring, although the command gives them the other way round, so the
    // line is not a plain copy of the arguments.
    EXPECT_NE(first.find("--like odd\\nname.PAR --offspring 3"), std::string::npos) << first;
    // No further # may follow the first line, so the comment is neither continued nor repeated
    // among the rows.
    EXPECT_EQ(text.find('#', first.size()), std::string::npos);
  }
}

// A cohort past the folder's free space is refused before anything is written, naming its size.
TEST(SimulateCommand, ACohortLargerThanTheFreeSpaceIsRefusedFirst) {
  // 2,000,000,000 offspring at 10,000 loci are 40 million million alleles; at four characters
  // each, three digits and a blank, that makes the 160 TB.
  support::ScopedTempDir dir;
  // About 160 TB: more than any disk the tests run on.
  const support::ToolRun run =
      runTools(dir.path(), {"simulate", "--out", "cohort", "--seed", "1", "--offspring",
                            "2000000000", "--loci", "10000", "--mothers", "50", "--fathers", "50"});
  EXPECT_EQ(run.status, 1);
  // Only the leading 1 of the size is fixed here, with its unit checked below, so a small change
  // in the estimate does not break the test.
  EXPECT_EQ(run.err.rfind("parentage-tools simulate: cohort: the three tables take about 1", 0), 0u)
      << run.err;
  EXPECT_NE(run.err.find(" TB, more than the "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(" free there; simulate fewer offspring or loci, or write elsewhere\n"),
            std::string::npos)
      << run.err;
  // Not even the output folder may have been created.
  EXPECT_FALSE(std::filesystem::exists("cohort"));
}

// A run ended by SIGINT, SIGTERM, SIGHUP or SIGQUIT removes its temporaries, of many megabytes by
// then, and leaves the tables that were there.
TEST(SimulateCommand, ASignalLeavesNoTemporaryBehind) {
  namespace fs = std::filesystem;
  // Each signal gets its own folder and its own run, so nothing left by one can hide or cause a
  // failure of the next.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal);
    support::ScopedTempDir dir;
    fs::create_directory("cohort");
    writeFile("cohort/parents.PAR", "old parents\n");
    // Started without waiting for its end. Five million offspring at 20 loci are 200 million
    // alleles, enough to keep the run busy until the signal arrives.
    const pid_t child = support::startTools(
        dir.path(), {"simulate", "--out", "cohort", "--seed", "1", "--force", "--offspring",
                     "5000000", "--loci", "20", "--mothers", "100", "--fathers", "100"});
    // Under way once the three temporaries are there and the sons' holds a few spills.
    const auto started = std::chrono::steady_clock::now();
    // True once a temporary of sons.PRO is past 4 << 20 bytes, which is 4 MiB, and three
    // temporaries exist. The error_code form of file_size keeps a file that vanishes after the
    // listing from throwing.
    const auto underWay = [] {
      for (const std::string& name : support::partialFiles("cohort")) {
        std::error_code ignored;
        if (name.starts_with("sons.PRO.") && fs::file_size("cohort/" + name, ignored) > (4 << 20)) {
          return support::partialFiles("cohort").size() == 3;
        }
      }
      return false;
    };
    // Polls every 5 ms and gives up after 20 seconds, so a run that ends early or never gets going
    // fails the test and does not hang it.
    while (!underWay() && std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // An expectation and not an assertion: the test must go on to signal the child and wait for it
    // even when this fails, or the child would be left running.
    EXPECT_TRUE(underWay());
    ::kill(child, signal);
    // The status follows the shell's convention of 128 plus the signal number: 130 for SIGINT, 143
    // for SIGTERM. Waiting has to come before the folder is examined, because until the child has
    // ended it may still be removing files.
    EXPECT_EQ(support::waitFor(child), 128 + signal);
    EXPECT_EQ(support::partialFiles("cohort"), std::vector<std::string>{});
    EXPECT_EQ(readFile("cohort/parents.PAR"), "old parents\n");
    EXPECT_FALSE(fs::exists("cohort/sons.PRO"));
  }
}

}  // namespace
