/*
 * Turns a stop into an exception that owns its message.
 */
#include "model/stop.h"

void stopRun(StopKind kind, std::string_view message) {
  throw RunStopped{kind, std::string(message)};
}
