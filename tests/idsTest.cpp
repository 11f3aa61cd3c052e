/*
 * Checks the tab-separated table that ties a role and number to a name: formatIds writes it,
 * parseIds and parseIdsFile read it, and IdNames answers lookups. Optional group, sex and born
 * columns are covered, as is a leading line with the fingerprints of parents.PAR and sons.PRO.
 * Malformed text must fail with the file name and line in the message. readIdsFor refuses names
 * recorded for other tables, but only warns when it has nothing to compare.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/fingerprint.h"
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
  // The key is role and number together: mother 1 and offspring 1 coexist, and 2000 is found as a
  // father but gives null as a mother. The ASSERT stops the test before the next line dereferences
  // the pointer.
  ASSERT_NE(names.find(Role::father, 2000), nullptr);
  EXPECT_EQ(*names.find(Role::father, 2000), "M 3");
  EXPECT_EQ(names.find(Role::mother, 2000), nullptr);
  // Saved again by a spreadsheet: CR LF line ends.
  EXPECT_EQ(parseIds("role\tnumber\tname\r\nmother\t1\tF-17\r\n", "ids.tsv")[0].name, "F-17");
}

// A group column is written only when someone has a group, and reads back as written.
TEST(Ids, AGroupColumnReadsBackWithItsEmptyCells) {
  const std::vector<IdEntry> entries = {{Role::mother, 1, "F-17", "north;south"},
                                        {Role::offspring, 1, "pup", ""}};
  const std::string text = formatIds(entries);
  // One entry with a group gives every row the fourth field. The pup's is empty, so its row ends
  // in a tab; without that tab the reader would reject the row as having three fields instead of
  // four.
  EXPECT_EQ(text, "role\tnumber\tname\tgroup\nmother\t1\tF-17\tnorth;south\noffspring\t1\tpup\t\n");
  const IdNames names(parseIds(text, "ids.tsv"));
  EXPECT_TRUE(names.hasGroups());
  EXPECT_EQ(names.group(Role::mother, 1), "north;south");
  EXPECT_EQ(names.group(Role::offspring, 1), "");
  EXPECT_EQ(*names.find(Role::offspring, 1), "pup");
  EXPECT_FALSE(IdNames(parseIds("role\tnumber\tname\nmother\t1\tF\n", "ids.tsv")).hasGroups());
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
      {"a group without its column", head + "mother\t1\tF\tnorth\n",
       "ids.tsv:2: expected three tab-separated fields: role, number, name"},
      {"a group row short of its group", "role\tnumber\tname\tgroup\nmother\t1\tF\n",
       "ids.tsv:2: expected four tab-separated fields: role, number, name, group"},
      {"columns out of order", "role\tnumber\tname\tborn\tsex\nmother\t1\tF\t2019\tF\n",
       "ids.tsv:1: expected the header \"role<TAB>number<TAB>name\""},
      {"a sex that is no sex", "role\tnumber\tname\tsex\nmother\t1\tF\tX\n",
       "ids.tsv:2: the sex must be F, M, U or empty, not \"X\""},
      {"a birth year that is no number", "role\tnumber\tname\tborn\nmother\t1\tF\t2019a\n",
       "ids.tsv:2: the birth year \"2019a\" is not a whole number"},
      {"two birth years for one name",
       "role\tnumber\tname\tborn\nfather\t2000\tY\t2019\noffspring\t1\tY\t2020\n",
       "ids.tsv:3: Y is born in 2020 here and in 2019 above; one individual has one birth year"},
      {"duplicate", head + "father\t2000\tA\nmother\t2000\tB\nfather\t2000\tC\n",
       "ids.tsv:4: a second father 2000"},
      {"a comment, then no header", "# names\nmother\t1\tF\n",
       "ids.tsv:2: expected the header \"role<TAB>number<TAB>name\""},
      {"tables line cut short", "#tables\tparents.PAR\txxh64:1\n" + head,
       "ids.tsv:1: expected \"#tables<TAB>parents.PAR<TAB>FINGERPRINT<TAB>sons.PRO<TAB>"
       "FINGERPRINT\" as convert writes it; delete the line to read the names unchecked"},
      {"tables line naming other files", "#tables\tp.PAR\tx\ts.PRO\ty\n" + head,
       "ids.tsv:1: expected \"#tables<TAB>parents.PAR<TAB>FINGERPRINT<TAB>sons.PRO<TAB>"
       "FINGERPRINT\" as convert writes it; delete the line to read the names unchecked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The whole message is compared, so rewording an error in the parser means changing it here
    // too. Text that parsed would give "no error", which matches no case.
    EXPECT_EQ(errorOf([&] { parseIds(c.text, "ids.tsv"); }), c.error);
  }
}

// The sex and born columns, written only when someone has one: rows of one name are one
// individual, of unknown sex where U, with one birth year.
TEST(Ids, SexAndBirthYearReadBackAndTieRowsOfOneName) {
  // The fields are role, number, name, group, sex and birth year. A stands as both mother and
  // father with sex U; B has a sex on one row and none on the other, which is no conflict.
  const std::vector<IdEntry> entries = {{Role::mother, 1, "A", "", "U", 2019},
                                        {Role::father, 2000, "A", "", "U", 2019},
                                        {Role::father, 2001, "B", "", "M", std::nullopt},
                                        {Role::offspring, 1, "B", "", "", std::nullopt},
                                        {Role::offspring, 2, "C", "", "", 2021}};
  const std::string text = formatIds(entries);
  // Nobody has a group, so that column is left out while sex and born are written. A missing value
  // stays an empty cell: offspring B, with neither, ends in two tabs.
  EXPECT_EQ(text,
            "role\tnumber\tname\tsex\tborn\nmother\t1\tA\tU\t2019\nfather\t2000\tA\tU\t2019\n"
            "father\t2001\tB\tM\t\noffspring\t1\tB\t\t\noffspring\t2\tC\t\t2021\n");
  const IdNames names(parseIds(text, "ids.tsv"));
  EXPECT_TRUE(names.hasUnsexed());
  EXPECT_TRUE(names.unsexed(Role::father, 2000));
  EXPECT_FALSE(names.unsexed(Role::father, 2001));
  // Rows are matched by name, not number: mother 1 and father 2000 are both A, while mother 1 and
  // offspring 2 are A and C.
  EXPECT_TRUE(names.sameIndividual(Role::mother, 1, Role::father, 2000));
  EXPECT_TRUE(names.sameIndividual(Role::father, 2001, Role::offspring, 1));
  EXPECT_FALSE(names.sameIndividual(Role::mother, 1, Role::offspring, 2));
  EXPECT_EQ(names.born(Role::offspring, 2), 2021);
  // An empty cell must read back as no year at all, not as year 0.
  EXPECT_EQ(names.born(Role::father, 2001), std::nullopt);
  const IdNames plain(parseIds("role\tnumber\tname\nmother\t1\tF\n", "ids.tsv"));
  EXPECT_FALSE(plain.hasUnsexed() || plain.hasBorn());
}

TEST(Ids, TheTablesLineReadsBack) {
  const IdsTables tables{"xxh64:0123456789abcdef", "xxh64:fedcba9876543210"};
  const std::vector<IdEntry> entries = {{Role::offspring, 1, "O-1"}};
  const std::string text = formatIds(entries, &tables);
  EXPECT_EQ(text,
            "#tables\tparents.PAR\txxh64:0123456789abcdef\tsons.PRO\txxh64:fedcba9876543210\n"
            "role\tnumber\tname\noffspring\t1\tO-1\n");
  // parseIdsFile returns the fingerprints as text beside the entries and compares them with no
  // table; that is left to readIdsFor.
  const IdsFile file = parseIdsFile(text, "ids.tsv");
  ASSERT_TRUE(file.tables.has_value());
  EXPECT_EQ(file.tables->parents, tables.parents);
  EXPECT_EQ(file.tables->sons, tables.sons);
  ASSERT_EQ(file.entries.size(), 1u);
  // An ordinary comment before the header is skipped and leaves tables empty, which is how a file
  // made by hand is told from one that convert wrote.
  EXPECT_FALSE(parseIdsFile("# made by hand\nrole\tnumber\tname\n", "x").tables.has_value());
}

// XXH64 with seed 0, as any xxhsum gives it.
TEST(Ids, FingerprintIsThePublishedHash) {
  // The prefix and digits are stored in ids.tsv, so a change to either would make files already
  // written fail against tables that have not changed.
  EXPECT_EQ(fingerprintOf(""), "xxh64:ef46db3751d8e999");
  EXPECT_EQ(fingerprintOf("a"), "xxh64:d24ec4f1a98c6e5b");
  EXPECT_EQ(fingerprintOf("abc"), "xxh64:44bc2cf5ad770999");
}

// ids.tsv is read only beside the tables it was written with; one made by hand with a warning.
TEST(Ids, ReadOnlyForTheTablesItWasWrittenWith) {
  support::ScopedTempDir dir;
  const std::string parents = "150 154 1\n152 156 2000\n";
  const std::string sons = "150 152\n";
  const std::string body = "role\tnumber\tname\nmother\t1\tF-1\n";
  support::writeFile("parents.PAR", parents);
  support::writeFile("sons.PRO", sons);
  struct Case {
    const char* label;
    std::string ids;
    std::string error;    // empty: read
    std::string warning;  // what the read says
  };
  // The tables on disk stay the same throughout; only the ids text varies. Giving idsFor other
  // contents records fingerprints the disk files do not have: sons with a row added, or the sons'
  // text in place of the parents'. In the message the file's own fingerprint comes first and the
  // recorded one second.
  const Case cases[] = {
      {"its own tables", support::idsFor(parents, sons, body), "", ""},
      {"sons.PRO of another conversion", support::idsFor(parents, sons + "150 150\n", body),
       "ids.tsv: was written with other tables: sons.PRO has fingerprint " + fingerprintOf(sons) +
           ", it records " + fingerprintOf(sons + "150 150\n") +
           "; use the ids.tsv that convert wrote with parents.PAR and sons.PRO, or convert the "
           "sheets again",
       ""},
      {"parents.PAR of another conversion", support::idsFor(sons, sons, body),
       "ids.tsv: was written with other tables: parents.PAR has fingerprint " +
           fingerprintOf(parents) + ", it records " + fingerprintOf(sons) +
           "; use the ids.tsv that convert wrote with parents.PAR and sons.PRO, or convert the "
           "sheets again",
       ""},
      {"made by hand", body, "",
       "ids.tsv: records no fingerprint of the tables (made by hand?), so its names are not "
       "checked against parents.PAR and sons.PRO; convert writes ids.tsv with the fingerprints"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    support::writeFile("ids.tsv", c.ids);
    // Starts non-empty so that a read with nothing to warn about is seen to clear the caller's
    // string.
    std::string warning = "stale";
    const std::string error = errorOf([&] {
      const IdNames names = readIdsFor("ids.tsv", "parents.PAR", "sons.PRO", warning);
      // Reached only if the read did not throw, so the hand-made file must still yield its names
      // along with the warning.
      EXPECT_NE(names.find(Role::mother, 1), nullptr);
    });
    EXPECT_EQ(error, c.error.empty() ? "no error" : c.error);
    // After a refused read the warning is left unchecked; callers should not count on its content
    // then.
    if (c.error.empty()) {
      EXPECT_EQ(warning, c.warning);
    }
  }
  // The last case left the hand-made text in ids.tsv. The fingerprints have to be back, or the
  // read below would warn about their absence instead of the table it cannot open.
  support::writeFile("ids.tsv", support::idsFor(parents, sons, body));
  std::string warning;
  // A table that cannot be read gives a warning, not an error, even though ids.tsv records a
  // fingerprint for it.
  readIdsFor("ids.tsv", "parents.PAR", "elsewhere/sons.PRO", warning);
  EXPECT_EQ(warning,
            "ids.tsv: its names are not checked against the tables: elsewhere/sons.PRO cannot be "
            "read");
}

}  // namespace
