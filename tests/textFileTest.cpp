/*
 * Checks the helpers that turn outside text into one printable line and those that load a text
 * from disk. The tests other than the pipe's walk a table of cases, with a SCOPED_TRACE so that a
 * failure names its case. The file tests use bare relative names, so the ScopedTempDir must be
 * constructed before a file is written. The pipe test reads from a descriptor that another thread
 * is still filling.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "formats/textFile.h"
#include "support.h"

namespace {

TEST(CommentText, KeepsAnyTextOnOneLine) {
  struct Case {
    const char* label;
    std::string text;
    std::string line;
  };
  // The five-byte case passes its length because construction from the bare literal would stop at
  // the zero byte and leave just "a".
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

TEST(QuotedValue, EchoesAValueOnOneShortLine) {
  struct Case {
    const char* label;
    std::string value;
    std::string shown;
  };
  // With 39 plain bytes before a two-byte character, a cut at byte 40 would split that character,
  // so 39 bytes are kept.
  const Case cases[] = {
      {"short", "NA", "\"NA\""},
      {"forty bytes whole", std::string(40, 'x'), "\"" + std::string(40, 'x') + "\""},
      {"a megabyte cut", std::string(1000000, 'x'), "\"" + std::string(40, 'x') + "...\""},
      {"not inside a character", std::string(39, 'x') + "\xC3\xA9x",
       "\"" + std::string(39, 'x') + "...\""},
      {"line breaks visible", "150\r\n", "\"150\\r\\n\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(quotedValue(c.value), c.shown);
  }
}

// The text is the whole file or nothing, with the reason; a device or a file past the limit is
// refused before a byte is read.
TEST(ReadWholeFile, ReadsTheWholeFileOrSaysWhyNot) {
  support::ScopedTempDir dir;
  const std::string big(3 * (std::size_t{1} << 20) + 5, 'x');
  support::writeFile("big.txt", big);
  support::writeFile("empty.txt", "");
  std::filesystem::create_directory("folder");
  {
    const int fd = ::open("huge.txt", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // Sparse: no disk is used for it.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(MAX_WHOLE_FILE) + 1), 0);
    ::close(fd);
  }
  struct Case {
    const char* path;
    // No value means the read was refused; an empty string is the valid text of empty.txt, so the
    // two must stay apart.
    std::optional<std::string> text;
    std::string problem;
  };
  const Case cases[] = {
      {"big.txt", big, ""},
      {"empty.txt", "", ""},
      {"missing.txt", std::nullopt, "cannot be read"},
      {"folder", std::nullopt, "cannot be read"},
      {"/dev/zero", std::nullopt, "a device, not a file; give the file itself"},
      {"huge.txt", std::nullopt, "larger than 4 GiB, more than the companion reads whole"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string problem;
    const std::optional<std::string> text = readWholeFile(c.path, &problem);
    EXPECT_EQ(text.has_value(), c.text.has_value());
    if (text && c.text) {
      // A plain boolean comparison keeps a mismatch from printing megabytes of text.
      EXPECT_TRUE(*text == *c.text);
    }
    EXPECT_EQ(problem, c.problem);
  }
}

// A text that passed through a Windows editor reads as written; a carriage return elsewhere stays
// for the reader to refuse.
TEST(ReadTextFile, ReadsWindowsLineEndsAsLineFeeds) {
  support::ScopedTempDir dir;
  struct Case {
    std::string bytes;
    std::string text;
  };
  // Just the carriage return directly before a line feed goes: the last case has two and keeps the
  // first.
  const Case cases[] = {{"a\tb\r\nc\r\n", "a\tb\nc\n"},
                        {"a\r\nb", "a\nb"},
                        {"a\rb\n\r", "a\rb\n\r"},
                        {"\r\r\n", "\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    support::writeFile("t.tsv", c.bytes);
    EXPECT_EQ(readTextFile("t.tsv"), c.text);
  }
}

// A pipe is read until its writer closes it, across many reads.
TEST(ReadWholeFile, ReadsAPipeToItsEnd) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string sent(5 * (std::size_t{1} << 20) + 3, 'y');
  // The text is larger than a default Linux pipe buffer, so write blocks until the reader drains
  // it; on one thread the test would hang. The loop is needed because write may take fewer bytes
  // than offered, and closing the write end lets the reader see the end.
  std::thread writer([&] {
    std::size_t at = 0;
    while (at < sent.size()) {
      const ssize_t put = ::write(ends[1], sent.data() + at, sent.size() - at);
      if (put <= 0) break;
      at += static_cast<std::size_t>(put);
    }
    ::close(ends[1]);
  });
  const std::optional<std::string> text = readWholeFile("/proc/self/fd/" + std::to_string(ends[0]));
  writer.join();
  ::close(ends[0]);
  ASSERT_TRUE(text);
  EXPECT_TRUE(*text == sent);
}

}  // namespace
