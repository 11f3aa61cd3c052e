/*
 * Feeds malformed tables to parseTruth and checks that each raises an InputError whose message
 * starts with the table's name and line number.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/inputError.h"
#include "formats/truth.h"

namespace {

TEST(Truth, MalformedTableNamesFileAndLine) {
  struct Case {
    const char* label;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"header", "offspring mother father\n", "t:1: "},
      {"row short", "offspring\tmother\tfather\n1\t2\n", "t:2: "},
      {"out of order", "offspring\tmother\tfather\n2\t1\t2000\n", "t:2: expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      parseTruth(c.text, "t");
      ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
      // rfind from position 0 can match only at the start, so text after the prefix is free.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

}  // namespace
