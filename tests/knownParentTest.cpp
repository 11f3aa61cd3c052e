// A known parent: known.tsv read and refused, its records put on the tables' rows, the search
// and the EM under the records' prior, and best --known end to end.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cohortRead.h"
#include "formats/bestAccount.h"
#include "formats/bestReader.h"
#include "formats/ids.h"
#include "formats/inputError.h"
#include "formats/knownTable.h"
#include "formats/truth.h"
#include "simulate/cohortText.h"
#include "simulate/recordedParents.h"
#include "stats/bestTrio.h"
#include "stats/candidateMask.h"
#include "stats/knownParent.h"
#include "stats/knownRecords.h"
#include "support.h"

using namespace support;
namespace fs = std::filesystem;

namespace {

TEST(KnownTable, ReadsNumbersOrNamesAndRefusesWhatNoRecordIs) {
  const KnownTable numbers =
      parseKnownTable("# from convert\noffspring\tmother\tfather\n1\t101\t\n3\t\t2002\n", "k.tsv");
  EXPECT_FALSE(numbers.byName);
  ASSERT_EQ(numbers.rows.size(), 2U);
  EXPECT_EQ(numbers.rows[1].offspring, "3");
  EXPECT_EQ(numbers.rows[1].mother, "");
  EXPECT_EQ(numbers.rows[1].father, "2002");
  EXPECT_EQ(numbers.rows[1].line, 4U);
  // Carriage returns go with the line end; otherwise the last field would read M-x plus a stray
  // character and match no name.
  const KnownTable names =
      parseKnownTable("offspring_name\tmother_name\tfather_name\r\npup-a\tF-1\tM-x\r\n", "k.tsv");
  EXPECT_TRUE(names.byName);
  ASSERT_EQ(names.rows.size(), 1U);
  EXPECT_EQ(names.rows[0].father, "M-x");

  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"id\tmother\n",
       "k.tsv:1: expected the header \"offspring<TAB>mother<TAB>father\" (numbers as in the "
       "tables) or \"offspring_name<TAB>mother_name<TAB>father_name\" (names as in ids.tsv)"},
      {"offspring\tmother\tfather\n1\t101\n",
       "k.tsv:2: expected three tab-separated fields: offspring, mother, father (a side left "
       "empty where none is recorded)"},
      {"offspring\tmother\tfather\n\t101\t\n", "k.tsv:2: the offspring is empty"},
      {"offspring\tmother\tfather\n1\tF-1\t\n",
       "k.tsv:2: the mother 'F-1' is not a whole number from 1; give numbers as in the tables, or "
       "names under the header offspring_name, mother_name, father_name"},
      {"offspring\tmother\tfather\n1\t101\t\n2\t102\t\n1\t103\t\n",
       "k.tsv:4: a second row for offspring 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parseKnownTable(c.text, "k.tsv");
      ADD_FAILURE() << "read";
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// A simulated cohort with its truth and every sampled mother recorded, a share of them wrong.
struct Recorded {
  CohortText text;
  std::unique_ptr<Read> read;
  std::vector<Trio> truth;
  std::vector<Trio> records;
  CandidateMask mask;
  std::size_t wrong = 0;
};

// Builds the cohort, draws the records from its truth and passes them through the known.tsv text,
// so the mask comes out of the formatter, the parser and the table lookup rather than being filled
// in by hand.
Recorded recorded(std::uint64_t seed, int parents, int offspring, int loci, double mislabel) {
  SimulationOptions options = cohortOptions(seed, parents, parents, offspring, loci);
  options.error = 0.01;
  // With no mother unsampled, no offspring should lack a true mother in the tables, so the wrong
  // records can be counted over the whole cohort.
  options.unsampledMothers = 0;
  Recorded r;
  r.text = cohortText(options);
  r.read = std::make_unique<Read>(r.text);
  r.truth = parseTruth(r.text.truth, "truth.tsv");
  r.records = recordedMothers(r.truth, mislabel, seed);
  const KnownTable table = parseKnownTable(formatKnownTable(r.records), "known.tsv");
  // The result is a variant; std::get throws if it holds another alternative, which ends the test
  // at once instead of searching with an empty mask.
  RecordedParents parentsOf = std::get<RecordedParents>(
      recordedParents(table, "known.tsv", r.read->cohort, nullptr, false));
  r.mask.knownMothers = parentsOf.mothers;
  r.mask.knownFathers = parentsOf.fathers;
  for (std::size_t i = 0; i < r.truth.size(); ++i)
    r.wrong += r.records[i].mother != r.truth[i].mother;
  return r;
}

class KnownSearch : public MissingCodeTest {};

// The recorded parent's prior rides on its entry through the bounds and the bar: the pruned
// search keeps what the exhaustive one finds, and a record moves rows towards the recorded mother.
TEST_F(KnownSearch, PrunedMatchesExhaustiveAndRecordsNameTheirMothers) {
  const Recorded r = recorded(31, 40, 200, 5, 0.1);
  // A share of 0.1 of 200 offspring makes about 20 wrong records; with hardly any, the comparison
  // would barely touch the case where genotypes and record disagree.
  ASSERT_GT(r.wrong, 5U);
  const Cohort& cohort = r.read->cohort;
  ModelParameters parameters;
  parameters.error = 0.01;
  parameters.unsampledMothers = 0.05;
  parameters.unsampledFathers = 0.1;
  parameters.mislabel = 0.1;
  const ParentageModel model(r.read->loci(), parameters);
  const Restriction masked{nullptr, nullptr, &r.mask};
  const std::vector<BestRow> pruned = bestAssignments(cohort, model, &masked, 3);
  const std::vector<BestRow> everyone =
      bestAssignments(cohort, model, &masked, 3, SearchMode::everyone);
  const std::vector<BestRow> plain = bestAssignments(cohort, model, nullptr, 3);
  ASSERT_EQ(pruned.size(), everyone.size());
  std::size_t recordNamed = 0;
  std::size_t recordNamedPlain = 0;
  for (std::size_t i = 0; i < pruned.size(); ++i) {
    SCOPED_TRACE("offspring " + std::to_string(i + 1));
    EXPECT_EQ(pruned[i].mother, everyone[i].mother);
    EXPECT_EQ(pruned[i].father, everyone[i].father);
    EXPECT_NEAR(pruned[i].posterior, everyone[i].posterior, 1e-6);
    ASSERT_TRUE(pruned[i].knownKept.has_value());
    // knownKept says whether the best row names the recorded mother, be the record right or wrong;
    // it makes no statement about the truth.
    EXPECT_EQ(*pruned[i].knownKept, pruned[i].mother == r.records[i].mother);
    EXPECT_FALSE(plain[i].knownKept.has_value());
    recordNamed += pruned[i].mother == r.records[i].mother;
    recordNamedPlain += plain[i].mother == r.records[i].mother;
  }
  EXPECT_GT(recordNamed, recordNamedPlain);
}

// An offspring typed at no locus: every hypothesis explains it alike, so the posteriors are the
// priors, and the recorded mother's is (1 - m) + m (1 - u) / n.
TEST_F(KnownSearch, AnUntypedOffspringsMotherPosteriorIsTheRecordsPrior) {
  const std::string parents =
      "150 154 210 214 1\n150 152 212 216 2\n158 160 218 220 3\n"
      "154 156 210 212 2001\n146 150 214 218 2002\n";
  const Read read(parents, "-99 -99 -99 -99\n");
  CandidateMask mask;
  // The mask holds positions among the mothers, counted from 0, not their numbers: position 1 is
  // the second mother row, whose number is 2, as the check on rows[0].mother shows. There is one
  // entry per offspring.
  mask.knownMothers = {1};
  mask.knownFathers = {NO_RECORD};
  ModelParameters parameters;
  parameters.unsampledMothers = 0.2;
  parameters.unsampledFathers = 0.3;
  parameters.mislabel = 0.1;
  const ParentageModel model(read.loci(), parameters);
  const Restriction masked{nullptr, nullptr, &mask};
  const std::vector<BestRow> rows =
      bestAssignments(read.cohort, model, &masked, 1, SearchMode::everyone);
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].mother, 2);
  // The record takes 1 - 0.1 = 0.9, and the remaining 0.1 is spread as if there were no record:
  // 0.2 of it to an unsampled mother and 0.8 over the three mothers. Mother 2 so gains 0.1 * 0.8 /
  // 3 = 0.0267, in all 0.9267.
  EXPECT_NEAR(rows[0].motherPosterior, 0.9 + 0.1 * 0.8 / 3, 1e-9);
  EXPECT_EQ(rows[0].knownKept, std::optional<bool>(true));
  // Never typed: "not sampled" on the mothers' side is the record.
  mask.knownMothers = {UNTYPED_RECORD};
  const std::vector<BestRow> untyped =
      bestAssignments(read.cohort, model, &masked, 1, SearchMode::everyone);
  EXPECT_EQ(untyped[0].mother, 0);
  EXPECT_EQ(untyped[0].knownKept, std::optional<bool>(true));
}

// The EM's mislabel share comes near the share of wrong records the cohort has.
TEST_F(KnownSearch, TheEstimatedMislabelShareIsNearTheTruth) {
  const Recorded r = recorded(32, 60, 1200, 8, 0.05);
  // The estimate is held against the wrong records actually drawn, not the requested 0.05, since
  // the draws scatter around it; the tolerance of 0.01 amounts to 12 of 1200 records.
  const double truth = static_cast<double>(r.wrong) / static_cast<double>(r.records.size());
  // Empty options leave mislabel to be estimated. The second call gives 0.2 and must hand back
  // just that, which is why it is compared exactly although the data point to about 0.05.
  const Estimate estimate =
      estimateParameters(r.read->cohort, r.read->loci(), {}, 4, false, &r.mask);
  EXPECT_NEAR(estimate.parameters.mislabel, truth, 0.01);
  ModelOptions given;
  given.mislabel = 0.2;
  EXPECT_EQ(estimateParameters(r.read->cohort, r.read->loci(), given, 4, false, &r.mask)
                .parameters.mislabel,
            0.2);
}

TEST(RecordedMothers, KeepTheTruthOrNameAnotherSampledMother) {
  // Offspring 3 has mother 0 and so no record to falsify. The others draw from 5, 6 and 7, so at
  // mislabel 1 offspring 1 may be given 6 or 7 but not 5.
  const std::vector<Trio> truth = {{1, 5, 2001}, {2, 6, 2002}, {3, 0, 2001}, {4, 7, 0}};
  const std::vector<Trio> right = recordedMothers(truth, 0, 3);
  const std::vector<Trio> wrong = recordedMothers(truth, 1, 3);
  ASSERT_EQ(right.size(), 4U);
  ASSERT_EQ(wrong.size(), 4U);
  for (std::size_t i = 0; i < truth.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(right[i].mother, truth[i].mother);
    EXPECT_EQ(right[i].father, 0);
    if (truth[i].mother == 0) {
      EXPECT_EQ(wrong[i].mother, 0);
    } else {
      EXPECT_NE(wrong[i].mother, truth[i].mother);
      EXPECT_TRUE(std::set<int>({5, 6, 7}).contains(wrong[i].mother));
    }
  }
}

// The columns of a best.tsv by offspring.
std::map<int, BestRow> rowsOf(const std::string& file) {
  std::map<int, BestRow> rows;
  // The loop keeps the temporary table alive, so its rows can be moved out. emplace keeps the
  // first row of an offspring should there be more than one.
  for (BestRow& row : readBestRows(file).rows) rows.emplace(row.offspring, std::move(row));
  return rows;
}

// simulate --known-mothers, then best --known as a user runs them: the data reject the wrong
// records and keep the right ones, the account says how, and a table by names reads as the one
// by numbers.
TEST(BestKnown, RejectsWrongRecordsKeepsRightOnesAndReadsNamesAlike) {
  ScopedTempDir dir;
  const ToolRun sim =
      runTools(dir.path(), {"simulate", "--out",           ".",          "--seed",
                            "11",       "--mothers",       "60",         "--fathers",
                            "60",       "--offspring",     "600",        "--loci",
                            "8",        "--error",         "0.01",       "--unsampled-mothers",
                            "0.1",      "--known-mothers", "--mislabel", "0.05"});
  ASSERT_EQ(sim.status, 0) << sim.err;
  const ToolRun run =
      runTools(dir.path(), {"best", "--calibrate", "0", "--known", "known.tsv", "--out", "b.tsv"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("recorded parents (--known known.tsv): "), std::string::npos) << run.err;
  const std::vector<Trio> truth = readTruth("truth.tsv");
  const KnownTable known = readKnownTable("known.tsv");
  std::map<int, int> record;
  for (const KnownRow& row : known.rows) record[std::stoi(row.offspring)] = std::stoi(row.mother);
  const std::map<int, BestRow> rows = rowsOf("b.tsv");
  std::size_t counts[2][2] = {};  // [record wrong][rejected]
  for (const Trio& t : truth) {
    SCOPED_TRACE("offspring " + std::to_string(t.offspring));
    const BestRow& row = rows.at(t.offspring);
    // No row in known.tsv must mean that the true mother is unsampled, and best must then leave
    // knownKept unset instead of false, which would read as a rejected record.
    if (!record.contains(t.offspring)) {
      EXPECT_EQ(t.mother, 0);
      EXPECT_FALSE(row.knownKept.has_value());
      continue;
    }
    ASSERT_TRUE(row.knownKept.has_value());
    EXPECT_EQ(*row.knownKept, row.mother == record[t.offspring]);
    // The first index is 1 where the record differs from the truth, the second is 1 where best did
    // not name the recorded mother; a wrong record rejected lands in counts[1][1].
    ++counts[record[t.offspring] != t.mother][*row.knownKept ? 0 : 1];
  }
  const std::size_t wrong = counts[1][0] + counts[1][1];
  const std::size_t right = counts[0][0] + counts[0][1];
  ASSERT_GT(wrong, 10U);
  // Integer division rounds both bounds down: with 27 wrong records at least 24 must be rejected,
  // and with 513 right ones at most 10 may be.
  EXPECT_GE(counts[1][1], wrong * 9 / 10);
  EXPECT_LE(counts[0][1], right / 50);
  const BestAccount account = readAccount("b.log");
  // The file name and its tab are ten characters; the rest of the value is not checked. The
  // mislabel value ends in "estimated" because no --mislabel was given.
  EXPECT_EQ(account.need(AccountKey::KNOWN).value.substr(0, 10), "known.tsv\t");
  EXPECT_TRUE(account.need(AccountKey::MISLABEL).value.ends_with("\testimated"));

  // The same records by name, through a hand-made ids.tsv.
  std::string ids = "role\tnumber\tname\n";
  std::istringstream parents(readFile("parents.PAR"));
  // Must equal the --mothers value above: the table lists mothers first, so a row's place alone
  // decides its role.
  const int mothers = 60;
  int row = 0;
  for (std::string line; std::getline(parents, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::string id = line.substr(line.rfind(' ') + 1);
    // row advances only for parent rows, as blank and comment lines were skipped before; number 7
    // among the first 60 becomes a mother row with the name F-7.
    ids += (row++ < mothers ? "mother\t" + id + "\tF-" : "father\t" + id + "\tM-") + id + "\n";
  }
  std::string named = "offspring_name\tmother_name\tfather_name\n";
  for (const Trio& t : truth) {
    ids +=
        "offspring\t" + std::to_string(t.offspring) + "\tpup-" + std::to_string(t.offspring) + "\n";
    if (record.contains(t.offspring)) {
      named += "pup-" + std::to_string(t.offspring) + "\tF-" + std::to_string(record[t.offspring]) +
               "\t\n";
    }
  }
  writeFile("ids.tsv", ids);
  writeFile("named.tsv", named);
  const ToolRun byName = runTools(dir.path(), {"best", "--calibrate", "0", "--ids", "ids.tsv",
                                               "--known", "named.tsv", "--out", "n.tsv"});
  ASSERT_EQ(byName.status, 0) << byName.err;
  const std::map<int, BestRow> namedRows = rowsOf("n.tsv");
  ASSERT_EQ(namedRows.size(), rows.size());
  for (const auto& [offspring, r] : rows) {
    EXPECT_EQ(namedRows.at(offspring).mother, r.mother) << offspring;
    EXPECT_EQ(namedRows.at(offspring).knownKept, r.knownKept) << offspring;
  }
}

// What a known.tsv must not say, and the options that need one; nothing is written then. A
// parent the tables lack is, with --known-unsampled, one never typed.
TEST(BestKnown, RecordsOfNobodyAndBadLinesAreRefused) {
  ScopedTempDir dir;
  writeFile("parents.PAR", SMALL_PARENTS);
  writeFile("sons.PRO", SMALL_SONS);
  writeFile("ids.tsv", SMALL_IDS);
  // Mother 101 is in the tables and 104 is not, so the fault is on the third line. The same file
  // is accepted at the end of the test, once --known-unsampled is given.
  writeFile("absent.tsv", "offspring\tmother\tfather\n1\t101\t\n2\t104\t\n");
  writeFile("side.tsv", "offspring\tmother\tfather\n1\t\t101\n");
  writeFile("son.tsv", "offspring\tmother\tfather\n4\t101\t\n");
  writeFile("short.tsv", "offspring\tmother\tfather\n1\t101\t\n2 102\n");
  writeFile("names.tsv", "offspring_name\tmother_name\tfather_name\npup-a\tF-9\t\n");
  const struct {
    std::vector<std::string> args;
    // 1 where the contents of a file are refused, 2 where the options themselves are.
    int status;
    std::string message;
  } cases[] = {
      {{"--known", "absent.tsv"},
       1,
       "absent.tsv:3: mother 104 is no mother numbered so in the tables (parents.PAR); correct "
       "it, leave the cell empty where none is known, or give --known-unsampled for a mother "
       "never typed"},
      {{"--known", "side.tsv"}, 1, "side.tsv:2: father 101 is no father numbered so in the tables"},
      {{"--known", "son.tsv"},
       1,
       "son.tsv:2: offspring 4 is no offspring numbered so in the tables (sons.PRO); correct it, "
       "or leave out the row"},
      {{"--known", "short.tsv"}, 1, "short.tsv:3: expected three tab-separated fields"},
      {{"--known", "names.tsv"},
       1,
       "names.tsv: names individuals as ids.tsv does: give --ids ids.tsv with it"},
      {{"--ids", "ids.tsv", "--known", "names.tsv"},
       1,
       "names.tsv:2: mother F-9 is no mother named in ids.tsv (parents.PAR)"},
      {{"--known-unsampled"},
       2,
       "--known-unsampled is about recorded parents: give --known known.tsv with it"},
      {{"--known", "absent.tsv", "--mislabel", "0.9"},
       2,
       "--mislabel must be auto or a share of wrong records from 0.0001 to 0.5 (2% is 0.02), "
       "not '0.9'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"best", "--calibrate", "0"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = runTools(dir.path(), args);
    EXPECT_EQ(run.status, c.status);
    // rfind with position 0 matches only at the very start, so the message must open the output,
    // but it may be cut short in the table, as in the side.tsv case.
    EXPECT_EQ(run.err.rfind("parentage-tools best: " + c.message, 0), 0U) << run.err;
    EXPECT_FALSE(fs::exists("best.tsv"));
  }
  // Has to follow the loop: this run writes best.tsv, whose absence each case above checks.
  const ToolRun untyped = runTools(
      dir.path(), {"best", "--calibrate", "0", "--known", "absent.tsv", "--known-unsampled"});
  ASSERT_EQ(untyped.status, 0) << untyped.err;
  EXPECT_NE(untyped.err.find("2 records, 1 of parents never typed"), std::string::npos)
      << untyped.err;
  const std::map<int, BestRow> rows = rowsOf("best.tsv");
  EXPECT_TRUE(rows.at(1).knownKept.has_value());
  // Offspring 2 has a record although mother 104 was never typed; offspring 3 has no row and stays
  // unset.
  EXPECT_TRUE(rows.at(2).knownKept.has_value());
  EXPECT_FALSE(rows.at(3).knownKept.has_value());
}

// The offspring's known mother and father columns become known.tsv by the tables' numbers; a
// name no parent of that side has is refused with its line, and nothing is written.
TEST(ConvertKnown, KnownParentColumnsGoIntoKnownTsvByNumber) {
  ScopedTempDir dir;
  const std::string parents =
      "id,sex,L1_1,L1_2\nF1,F,150,154\nF2,F,150,150\nM1,M,150,150\nM2,M,152,154\n";
  const std::string offspring =
      "id,Known mother,sire,L1_1,L1_2\nO1,F2,M1,150,154\nO2,NA,,150,150\nO3,F1,,150,152\n";
  const ToolRun run = convertSheets(dir, parents, offspring,
                                    {"--known-mother", "Known mother", "--known-father", "sire"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("ids.tsv and ./known.tsv (2 offspring with a recorded parent)"),
            std::string::npos)
      << run.err;
  // Mothers are numbered from 1 and fathers from 2000 in sheet order, so O1 with F2 and M1 becomes
  // 1, 2, 2000. O2 has NA and an empty cell, both read as none, so it gets no row and the count
  // above is 2.
  EXPECT_EQ(readFile("known.tsv"), "offspring\tmother\tfather\n1\t2\t2000\n3\t1\t\n");
  const struct {
    std::string offspring;
    std::vector<std::string> options;
    std::string fault;
  } cases[] = {
      {"id,Known mother,L1_1,L1_2\nO1,F1,150,154\nO2,M1,150,150\n",
       {"--known-mother", "Known mother"},
       "offspring.csv:3: the known mother 'M1' is no mother of the parent sheets; correct the "
       "name, or leave the cell empty where none is known"},
      {"id,L1_1,L1_2\nO1,150,154\n",
       {"--known-father", "sire"},
       "offspring.csv:1:1: no column named \"sire\"; the offspring need the column of "
       "--known-father"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    // Clears what an earlier case may have left, so the absence checks below speak of this run
    // alone.
    fs::remove_all("out");
    std::vector<std::string> options = c.options;
    options.push_back("--out");
    options.push_back("out");
    const ToolRun refused = convertSheets(dir, parents, c.offspring, options);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(c.fault), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists("out/known.tsv"));
    // The parent table is checked as well: a bad known parent must stop the whole conversion, not
    // just known.tsv.
    EXPECT_FALSE(fs::exists("out/parents.PAR"));
  }
}

}  // namespace
