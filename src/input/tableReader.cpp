#include "input/tableReader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <istream>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "model/parallel.h"

namespace {

// Pieces per thread: a few, so that a thread slowed by another program does not hold up the
// segment.
constexpr std::size_t PIECES_PER_THREAD = 4;

// The starts of the pieces of `text` (whole lines), and its size last: every cut at a multiple of
// `pieceBytes` moved on to the start of the line it falls in, or behind the line feed it falls
// on.
std::vector<std::size_t> pieceStarts(std::string_view text, std::size_t pieceBytes) {
  std::vector<std::size_t> starts{0};
  for (std::size_t cut = pieceBytes; cut < text.size(); cut += pieceBytes) {
    std::size_t start = std::max(cut, starts.back());
    if (start > 0 && text[start - 1] != '\n') {
      const std::size_t feed = text.find('\n', start);
      start = feed == std::string_view::npos ? text.size() : feed + 1;
    }
    if (start >= text.size()) break;
    if (start > starts.back()) starts.push_back(start);
  }
  starts.push_back(text.size());
  return starts;
}

enum class PieceState : unsigned char { clean, unreadable, noMemory };

struct Piece {
  TableRows rows;
  PieceState state = PieceState::clean;
};

// Reads the whole lines of `text` on the split's threads into `out`.
TableRead readSegment(std::string_view text, CommentChar marker, int missingCode,
                      const ReadSplit& split, TableRows& out) {
  std::size_t pieceBytes = split.pieceBytes;
  if (pieceBytes == 0) {
    const std::size_t pieces = std::max<std::size_t>(split.threads, 1) * PIECES_PER_THREAD;
    pieceBytes = std::max(MIN_PIECE_BYTES, (text.size() + pieces - 1) / pieces);
  }
  const std::vector<std::size_t> starts = pieceStarts(text, pieceBytes);
  const std::size_t count = starts.size() - 1;
  if (count == 1 || split.threads <= 1) {
    return readLines(text, marker, missingCode, out) ? TableRead::done : TableRead::unreadable;
  }
  std::vector<Piece> pieces(count);
  // The first piece that failed: the pieces after it need not be read, those before it must be,
  // since the first problem in the text decides what the caller hears.
  std::atomic<std::size_t> firstFailed{count};
  PieceState outcome = PieceState::clean;
  inBlocks(
      count, split.threads, count,
      [&](std::size_t p, unsigned) {
        if (p > firstFailed.load(std::memory_order_relaxed)) return;
        Piece& piece = pieces[p];
        const std::string_view lines = text.substr(starts[p], starts[p + 1] - starts[p]);
        try {
          if (!readLines(lines, marker, missingCode, piece.rows)) {
            piece.state = PieceState::unreadable;
          }
        } catch (const std::bad_alloc&) {
          piece.state = PieceState::noMemory;
        }
        if (piece.state == PieceState::clean) return;
        piece.rows = {};
        std::size_t seen = firstFailed.load(std::memory_order_relaxed);
        while (p < seen && !firstFailed.compare_exchange_weak(seen, p)) {
        }
      },
      [&](std::size_t p) {
        if (outcome != PieceState::clean) return;
        outcome = pieces[p].state;
        if (outcome == PieceState::clean) appendRows(out, pieces[p].rows);
      });
  if (outcome == PieceState::noMemory) throw std::bad_alloc();
  return outcome == PieceState::clean ? TableRead::done : TableRead::unreadable;
}

}  // namespace

TableRead readTable(std::istream& in, CommentChar marker, int missingCode, const ReadSplit& split,
                    TableRows& out) {
  std::size_t capacity = std::max<std::size_t>(split.segmentBytes, 1);
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(capacity);
  std::size_t held = 0;  // bytes in the buffer: the start of a line, then what was read after it
  for (;;) {
    const std::size_t wanted = capacity - held;
    in.read(buffer.get() + held, static_cast<std::streamsize>(wanted));
    if (in.bad()) return TableRead::streamFailed;
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    held += got;
    const bool last = got < wanted;
    const std::string_view text(buffer.get(), held);
    // The last line may lack its line feed; any other line waits for its own.
    const std::size_t feed = text.rfind('\n');
    const std::size_t whole = last ? held : feed == std::string_view::npos ? 0 : feed + 1;
    if (whole == 0 && !last) {
      // One line fills the buffer.
      std::unique_ptr<char[]> larger = std::make_unique_for_overwrite<char[]>(2 * capacity);
      std::memcpy(larger.get(), buffer.get(), held);
      buffer = std::move(larger);
      capacity *= 2;
      continue;
    }
    const TableRead read = readSegment(text.substr(0, whole), marker, missingCode, split, out);
    if (read != TableRead::done || last) return read;
    std::memmove(buffer.get(), buffer.get() + whole, held - whole);
    held -= whole;
  }
}

TableRead readTableText(std::string_view text, CommentChar marker, int missingCode,
                        const ReadSplit& split, TableRows& out,
                        const std::function<void(std::size_t)>& doneBefore) {
  const std::size_t segmentBytes = std::max<std::size_t>(split.segmentBytes, 1);
  for (std::size_t start = 0; start < text.size();) {
    // The segment ends with the line its last byte is in.
    std::size_t end = text.size();
    if (text.size() - start > segmentBytes) {
      const std::size_t feed = text.find('\n', start + segmentBytes - 1);
      if (feed != std::string_view::npos) end = feed + 1;
    }
    const TableRead read =
        readSegment(text.substr(start, end - start), marker, missingCode, split, out);
    if (read != TableRead::done) return read;
    if (doneBefore) doneBefore(end);
    start = end;
  }
  return TableRead::done;
}
