#include <gtest/gtest.h>

#include <string>

#include "formats/bestReader.h"
#include "formats/inputError.h"

namespace {

TEST(BestReader, MalformedTableNamesFileAndLine) {
  struct Case {
    const char* label;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"parent not a number",
       "offspring\tmother\tfather\tposterior\tmother_posterior\tfather_"
       "posterior\tlod\tdelta\ttrios\t"
       "loci\toffsets\tconfidence\n"
       "1\tx3\t\t0.5\tx\t\t\t\t\t\t\t\n",
       "t:2: a parent"},
      {"too few fields",
       "offspring\tmother\tfather\tposterior\tmother_posterior\tfather_"
       "posterior\tlod\tdelta\ttrios\t"
       "loci\toffsets\tconfidence\n"
       "1\t3\t2000\n",
       "t:2: expected 12"},
      {"trios not a count",
       "offspring\tmother\tfather\tposterior\tmother_posterior\tfather_"
       "posterior\tlod\tdelta\ttrios\t"
       "loci\toffsets\tconfidence\n"
       "1\t3\t2000\t0.5\t0.5\t0.5\t1.0\t\t-1\t4\t0,0,0,0\t\n",
       "t:2: the trios count"},
      {"posterior above 1",
       "offspring\tmother\tfather\tposterior\tmother_posterior\tfather_"
       "posterior\tlod\tdelta\ttrios\t"
       "loci\toffsets\tconfidence\n"
       "1\t3\t2000\t1.5\t0.5\t0.5\t1.0\t\t\t4\t0,0,0,0\t\n",
       "t:2: a posterior"},
      {"parent without its posterior",
       "offspring\tmother\tfather\tposterior\tmother_posterior\tfather_"
       "posterior\tlod\tdelta\ttrios\t"
       "loci\toffsets\tconfidence\n"
       "1\t3\t2000\t0.5\t\t0.5\t1.0\t\t\t4\t0,0,0,0\t\n",
       "t:2: a parent and its posterior"},
      {"confidence unknown",
       "offspring\tmother\tfather\tposterior\tmother_posterior\tfather_"
       "posterior\tlod\tdelta\ttrios\t"
       "loci\toffsets\tconfidence\n"
       "1\t3\t2000\t0.5\t0.5\t0.5\t1.0\t\t\t4\t0,0,0,0\thigh\n",
       "t:2: confidence"},
      {"the header before posteriors",
       "offspring\tmother\tfather\tlod\tdelta\ttrios\tloci\toffsets\tconfidence\n",
       "t:1: expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      parseBestTable(c.text, "t");
      ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

}  // namespace
