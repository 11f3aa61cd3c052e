#include "model/stop.h"

#include <sstream>

namespace {

// Gives standard output its buffer back however the scope ends.
class ConsoleCapture {
 public:
  ConsoleCapture() : previous(std::cout.rdbuf(console.rdbuf())) {}
  ~ConsoleCapture() { std::cout.rdbuf(previous); }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;
  std::string text() const { return console.str(); }

 private:
  std::ostringstream console;
  std::streambuf* previous;
};

}  // namespace

void stopRun(std::string_view message, std::ostream& out) {
  out << message;
  out.flush();
  throw RunStopped{};
}

std::optional<std::string> stopMessageOf(const std::function<void()>& step) {
  ConsoleCapture capture;
  try {
    step();
    return std::nullopt;
  } catch (const RunStopped&) {
    return capture.text();
  }
}
