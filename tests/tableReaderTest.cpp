// The table read in segments and pieces on several threads: the same rows and flags as one whole
// reading for every place the cuts fall, and one message for a bad line in any piece.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "input/data.h"
#include "input/mappedFile.h"
#include "input/tableReader.h"
#include "input/tableRows.h"
#include "support.h"

using namespace support;

namespace {

const CommentChar MARKER("#");

// One whole reading on the calling thread: the rows every split must give.
TableRows wholeReading(const std::string& text) {
  TableRows rows;
  EXPECT_TRUE(readLines(text, MARKER, MISSING_VALUE, rows));
  return rows;
}

TableRead readSplit(const std::string& text, const ReadSplit& split, TableRows& rows) {
  std::istringstream in(text);
  return readTable(in, MARKER, MISSING_VALUE, split, rows);
}

// Every line rule, with the places a cut is most likely to be mishandled marked.
const std::string AWKWARD =
    "#head comment\n"
    "120 124 200 204 1001\r\n"  // a cut right after the CR, or on its line feed
    "\n"
    " \t \n"
    "118 -5 -99 202 1002\n"           // inside a token, and the carry that must stay in its line
    "120 124 # a note behind data\n"  // a cut at the marker
    "-99 -99 130 132 1003\r\n"
    "#\n"
    "125 126 127 128 2001\n"
    "12x 1.9 +7 007 2002\n"
    "  \t";  // a blank last line without a line feed

TEST(TableReader, EveryCutGivesTheRowsOfOneWholeReading) {
  const std::string texts[] = {
      AWKWARD,
      AWKWARD.substr(0, AWKWARD.size() - 4),  // last line a data line without a line feed
      AWKWARD + "\n",
  };
  for (const std::string& text : texts) {
    const TableRows expected = wholeReading(text);
    ASSERT_EQ(expected.rows.size(), 5u);
    for (const unsigned threads : {1u, 7u}) {
      for (std::size_t cut = 1; cut <= text.size() + 1; ++cut) {
        SCOPED_TRACE("threads " + std::to_string(threads) + ", cut at " + std::to_string(cut));
        // The segment ends at `cut`, its pieces anywhere; then the pieces are cut at `cut`.
        for (const ReadSplit split : {ReadSplit{threads, cut, 3}, ReadSplit{threads, 4096, cut}}) {
          TableRows rows;
          ASSERT_EQ(readSplit(text, split, rows), TableRead::done);
          EXPECT_EQ(rows.rows, expected.rows);
          EXPECT_EQ(rows.rowHasMissing, expected.rowHasMissing);
          // The same text in memory, as a mapped file gives it: every segment said done once.
          TableRows inPlace;
          std::vector<std::size_t> done;
          ASSERT_EQ(readTableText(text, MARKER, MISSING_VALUE, split, inPlace,
                                  [&](std::size_t offset) { done.push_back(offset); }),
                    TableRead::done);
          EXPECT_EQ(inPlace.rows, expected.rows);
          EXPECT_EQ(inPlace.rowHasMissing, expected.rowHasMissing);
          ASSERT_FALSE(done.empty());
          EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
          EXPECT_EQ(done.back(), text.size());
        }
      }
    }
  }
}

// Rows of 1 to 40 values, some missing or negative, CRLF or LF, comment and blank lines between.
std::string generatedTable(unsigned seed, int lines) {
  std::mt19937 random(seed);
  const auto draw = [&](int below) { return static_cast<int>(random() % below); };
  std::string text;
  for (int i = 0; i < lines; ++i) {
    const int kind = draw(20);
    // A carriage return after a separator would be a token of its own, which stops the reader.
    bool crAllowed = true;
    if (kind == 0) {
      text += "# comment " + std::to_string(i);
    } else if (kind == 1) {
      text += draw(2) == 0 ? "" : " \t ";
      crAllowed = false;
    } else {
      const int values = 1 + draw(40);
      for (int v = 0; v < values; ++v) {
        if (v > 0) text += draw(8) == 0 ? "\t" : " ";
        const int roll = draw(50);
        text += roll == 0 ? "-99" : roll == 1 ? "-7" : std::to_string(100 + draw(200));
      }
      if (kind == 2) text += " #note";
    }
    text += crAllowed && draw(4) == 0 ? "\r\n" : "\n";
  }
  return text;
}

TEST(TableReader, GeneratedTablesReadAlikeForEverySplit) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    const std::string text = generatedTable(seed, 3000);
    const TableRows expected = wholeReading(text);
    std::mt19937 random(seed);
    for (int trial = 0; trial < 20; ++trial) {
      const ReadSplit split{1 + static_cast<unsigned>(random() % 15), 1 + random() % 20000,
                            1 + random() % 3000};
      SCOPED_TRACE("seed " + std::to_string(seed) + ": " + std::to_string(split.threads) +
                   " threads, segments of " + std::to_string(split.segmentBytes) + ", pieces of " +
                   std::to_string(split.pieceBytes));
      TableRows rows;
      ASSERT_EQ(readSplit(text, split, rows), TableRead::done);
      EXPECT_EQ(rows.rows, expected.rows);
      EXPECT_EQ(rows.rowHasMissing, expected.rowHasMissing);
    }
  }
}

// The program's own split, pieces of their least size: a table of some MiB through Data.
TEST(TableReader, DataOnManyThreadsReadsAsOnOne) {
  const std::string text = generatedTable(4, 60000);
  ASSERT_GT(text.size(), 8 * MIN_PIECE_BYTES);
  std::istringstream one(text);
  std::istringstream many(text);
  const Data serial(one, MISSING_VALUE, "#", 1);
  const Data threaded(many, MISSING_VALUE, "#", 15);
  EXPECT_EQ(threaded.rows, serial.rows);
  EXPECT_EQ(threaded.rowHasMissing, serial.rowHasMissing);
  // A file is read through its mapping.
  ScopedTempDir dir;
  const std::string file = (dir.path() / "sons.PRO").string();
  writeFile(file, text);
  const Data fromFile(file, MISSING_VALUE, "#", 15);
  EXPECT_EQ(fromFile.rows, serial.rows);
  EXPECT_EQ(fromFile.rowHasMissing, serial.rowHasMissing);
}

// A named pipe is no regular file: it is read as a stream, never opened a second time to be
// mapped (that open would wait for a writer once the first is gone).
TEST(TableReader, APipeIsReadAsAStream) {
  const std::string text = generatedTable(7, 300);
  std::istringstream in(text);
  const Data expected(in, MISSING_VALUE, "#", 1);
  ScopedTempDir dir;
  const std::string pipe = (dir.path() / "parents.PAR").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(pipe, std::ios::binary) << text; });
  const Data fromPipe(pipe, MISSING_VALUE, "#", 7);
  writer.join();
  EXPECT_EQ(fromPipe.rows, expected.rows);
  EXPECT_EQ(fromPipe.rowHasMissing, expected.rowHasMissing);
}

// With no writer on the pipe, a second open of it to map it would wait for ever; the mapping
// must give up at once. A writer is attached in any case so that a waiting open is released.
TEST(TableReader, APipeWithNoWriterIsNotWaitedOnToBeMapped) {
  ScopedTempDir dir;
  const std::string pipe = (dir.path() / "parents.PAR").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  auto mapping = std::async(std::launch::async, [&] { return MappedFile(pipe).isMapped(); });
  const bool returned = mapping.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!returned) {
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  EXPECT_TRUE(returned);
  EXPECT_FALSE(mapping.get());
}

// The starts of the lines of `text`; its end starts none.
std::vector<std::size_t> lineStarts(const std::string& text) {
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\n') starts.push_back(i + 1);
  }
  return starts;
}

// Tokens that stop the reader, comment lines included: each comes before any marker.
const std::string BAD_TOKENS[] = {"0", "x", "\r", "99999999999"};

TEST(TableReader, ABadLineInAnyPieceEndsTheReading) {
  const std::string text = generatedTable(5, 400);
  const std::vector<std::size_t> starts = lineStarts(text);
  for (std::size_t line = 0; line < starts.size(); line += 3) {
    for (const std::string& bad : BAD_TOKENS) {
      std::string broken = text;
      broken.insert(starts[line], bad + " ");
      SCOPED_TRACE("line " + std::to_string(line + 1) + ", token \"" + bad + "\"");
      for (const ReadSplit split : {ReadSplit{1, 512, 100}, ReadSplit{7, 4096, 97}}) {
        TableRows rows;
        EXPECT_EQ(readSplit(broken, split, rows), TableRead::unreadable);
        TableRows inPlace;
        EXPECT_EQ(readTableText(broken, MARKER, MISSING_VALUE, split, inPlace),
                  TableRead::unreadable);
      }
    }
  }
}

// Through the program's reader, on its own split into pieces: one message, however many pieces
// hold a bad line.
TEST(TableReader, BadLinesInAnyPiecesGiveOneMessage) {
  const std::string text = generatedTable(6, 60000);
  const std::vector<std::size_t> starts = lineStarts(text);
  ScopedTempDir dir;
  const std::string file = (dir.path() / "parents.PAR").string();
  constexpr std::size_t PLACES = 12;
  for (std::size_t k = 0; k < PLACES; ++k) {
    const std::size_t line = k * (starts.size() - 1) / (PLACES - 1);
    for (const std::string& bad : BAD_TOKENS) {
      std::string broken = text;
      broken.insert(starts[line], bad + " ");
      // A second bad line in another piece, after the first or before it.
      const std::size_t other = starts[(line + starts.size() / 2) % starts.size()];
      broken.insert(other + (other > starts[line] ? bad.size() + 1 : 0), "0 ");
      SCOPED_TRACE("line " + std::to_string(line + 1) + ", token \"" + bad + "\"");
      writeFile(file, broken);
      for (const unsigned threads : {1u, 15u}) {
        std::istringstream in(broken);
        const Outcome outcome = capture([&] { Data data(in, MISSING_VALUE, "#", threads); });
        EXPECT_TRUE(outcome.stopped);
        EXPECT_EQ(outcome.message, READ_PROBLEM);
        const Outcome mapped = capture([&] { Data data(file, MISSING_VALUE, "#", threads); });
        EXPECT_TRUE(mapped.stopped);
        EXPECT_EQ(mapped.message, READ_PROBLEM);
      }
    }
  }
}

}  // namespace
