#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/ids.h"
#include "support.h"

namespace {

using support::errorOf;

TEST(Ids, FormatsAndReadsBack) {
  const std::vector<IdEntry> entries = {
      {Role::mother, 1, "F-17"}, {Role::father, 2000, "M 3"}, {Role::offspring, 1, "pup \"a\""}};
  const std::string text = formatIds(entries);
  EXPECT_EQ(text,
            "role\tnumber\tname\nmother\t1\tF-17\nfather\t2000\tM 3\noffspring\t1\tpup \"a\"\n");
  const IdNames names(parseIds(text, "ids.tsv"));
  ASSERT_NE(names.find(Role::father, 2000), nullptr);
  EXPECT_EQ(*names.find(Role::father, 2000), "M 3");
  EXPECT_EQ(names.find(Role::mother, 2000), nullptr);
  // Saved again by a spreadsheet: CR LF line ends.
  EXPECT_EQ(parseIds("role\tnumber\tname\r\nmother\t1\tF-17\r\n", "ids.tsv")[0].name, "F-17");
}

TEST(Ids, NamesTheLineThatDoesNotParse) {
  struct Case {
    const char* label;
    std::string text;
    const char* error;
  };
  const std::string head = "role\tnumber\tname\n";
  const Case cases[] = {
      {"no header", "mother\t1\tF\n",
       "ids.tsv:1: expected the header \"role<TAB>number<TAB>name\""},
      {"two fields", head + "mother\t1\n",
       "ids.tsv:2: expected three tab-separated fields: role, number, name"},
      {"unknown role", head + "dam\t1\tF\n",
       "ids.tsv:2: the role must be mother, father, offspring or locus, not \"dam\""},
      {"number with text", head + "mother\t1a\tF\n", "ids.tsv:2: the number is not a whole number"},
      {"empty name", head + "mother\t1\t\n", "ids.tsv:2: the name is empty"},
      {"carriage return left in the name", head + "mother\t1\tF-1\r\r\n",
       "ids.tsv:2: the name holds a carriage return"},
      {"carriage return inside the name", head + "mother\t1\tF\r1\n",
       "ids.tsv:2: the name holds a carriage return"},
      {"duplicate", head + "father\t2000\tA\nmother\t2000\tB\nfather\t2000\tC\n",
       "ids.tsv:4: a second father 2000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(errorOf([&] { parseIds(c.text, "ids.tsv"); }), c.error);
  }
}

}  // namespace
