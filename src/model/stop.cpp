#include "model/stop.h"

void stopRun(std::string_view message, std::ostream& out) {
  out << message;
  out.flush();
  throw RunStopped{};
}
