#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string_view>

#include "input/tableRows.h"
#include "input/token.h"

// A table read on several threads: the text comes in segments (read from a stream on the calling
// thread, or cut from a mapped file), each segment's whole lines are cut into pieces at line
// feeds, the pieces are read on the threads and their rows joined in order, so the rows are the
// same for every split.

inline constexpr std::size_t SEGMENT_BYTES = std::size_t{16} << 20;

struct ReadSplit {
  unsigned threads = 1;
  // Bytes read from the stream at a time. A line cut at the segment's end is read with the next
  // one; a line longer than a segment makes the segment grow.
  std::size_t segmentBytes = SEGMENT_BYTES;
  // Where the pieces of a segment are cut, each cut then moved to the next line start; 0 gives
  // every thread a few pieces of at least MIN_PIECE_BYTES.
  std::size_t pieceBytes = 0;
};

inline constexpr std::size_t MIN_PIECE_BYTES = std::size_t{64} << 10;

enum class TableRead {
  done,
  unreadable,    // a line that does not read
  streamFailed,  // the stream failed before its end
};

// Reads `in` to its end, appending its rows to `out`. A problem found ends the reading: the rows
// after it are not read, and a later segment is not read from the stream. Running out of memory
// throws std::bad_alloc on the calling thread, unless an earlier line was unreadable. Nothing is
// written anywhere: the caller says what went wrong.
TableRead readTable(std::istream& in, CommentChar marker, int missingCode, const ReadSplit& split,
                    TableRows& out);

// As readTable, for a table already in memory (a mapped file): the segments are cut from `text`,
// and doneBefore(offset), when given, learns after each one that the bytes before `offset` are
// read.
TableRead readTableText(std::string_view text, CommentChar marker, int missingCode,
                        const ReadSplit& split, TableRows& out,
                        const std::function<void(std::size_t offset)>& doneBefore = {});
