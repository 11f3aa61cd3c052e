#pragma once

#include <string>

// What keeps a step from going on, as a value: library code returns it and a front end says it.
// The text is the whole message, naming the file, line or option at fault and the fix.
struct Problem {
  std::string text;
  // The option at fault, which makes the problem a usage error; empty when an input is at fault.
  std::string option = {};
};
