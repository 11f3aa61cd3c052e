#include "tools/check/runPrediction.h"

#include <cstdlib>
#include <istream>
#include <utility>

#include "input/data.h"
#include "input/tableChecks.h"
#include "model/parallel.h"
#include "model/stop.h"

namespace {

// A text read as a stream in place, without the copy an istringstream makes: tables run to
// hundreds of megabytes.
class TextStream : public std::istream {
 public:
  explicit TextStream(const std::string& text) : std::istream(&buffer) {
    char* begin = const_cast<char*>(text.data());
    buffer.view(begin, begin + text.size());
  }

 private:
  struct Buffer : std::streambuf {
    void view(char* begin, char* end) { setg(begin, begin, end); }
  };
  Buffer buffer;
};

}  // namespace

RunPrediction predictRun(const std::optional<std::string>& parentsText,
                         const std::optional<std::string>& sonsText) {
  RunPrediction p;
  const std::string marker(COMMENT_MARKER);
  const std::optional<std::string> stop = stopMessageOf([&] {
    // The order of the program: parents read, sons read, then the table checks.
    if (!parentsText) stopRun(notFoundMessage(PARENTS_TABLE));
    TextStream parentsIn(*parentsText);
    // The program's own thread count, as its reading splits the same way.
    const unsigned threads = threadCountFrom(std::getenv("PARENTAGE_THREADS"));
    Data parents(parentsIn, MISSING_VALUE, marker, threads);
    if (!sonsText) stopRun(notFoundMessage(SONS_TABLE));
    TextStream sonsIn(*sonsText);
    Data sons(sonsIn, MISSING_VALUE, marker, threads);
    checkTables(parents.rows, sons.rows);
    p.offspring = sons.rows.size();
    p.loci = sons.rows.front().size() / 2;
    p.mothers = static_cast<std::size_t>(contmadres(parents.rows));
    p.fathers = parents.rows.size() - p.mothers;
  });
  if (stop) {
    p.stops = true;
    p.message = *stop;
  }
  return p;
}

std::string predictionLine(const RunPrediction& p) {
  if (p.stops) {
    std::string message = p.message;
    if (!message.empty() && message.back() == '\n') message.pop_back();
    return "parentage would stop: " + message;
  }
  const auto counted = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  return "parentage would run: " + std::to_string(p.offspring) + " offspring, " +
         counted(p.mothers, "mother", "mothers") + ", " + counted(p.fathers, "father", "fathers") +
         ", " + counted(p.loci, "locus", "loci");
}
