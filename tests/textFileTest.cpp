#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "analysis/textFile.h"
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

}  // namespace
