#include <gtest/gtest.h>

#include <string>

#include "formats/textFile.h"

namespace {

TEST(CommentText, KeepsAnyTextOnOneLine) {
  struct Case {
    const char* label;
    std::string text;
    std::string line;
  };
  const Case cases[] = {
      {"plain", "from parents.csv; loci: L1 L2", "from parents.csv; loci: L1 L2"},
      {"a line feed in a path", "from run\nparents.csv", "from run\\nparents.csv"},
      {"CR LF in a header cell", "loci: L1\r\n2 L2", "loci: L1\\r\\n2 L2"},
      {"other control bytes", std::string("a\0b\x1b\x7f", 5), "a\\x00b\\x1b\\x7f"},
      {"tabs and UTF-8 stay", "L\t\xC3\xA9", "L\t\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(commentText(c.text), c.line);
  }
}

}  // namespace
