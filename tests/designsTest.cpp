// Study designs across the commands: adults of unknown sex and several generations, from the
// sheets convert reads to what check and best make of one individual in several rows.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "simulate/cohortText.h"
#include "simulate/simulation.h"
#include "simulate/simulationCheck.h"
#include "support.h"

using namespace support;

namespace {

// What COMMAND says on standard error: each line after the companion's prefix.
std::string said(const std::string& lines, const std::string& command = "convert") {
  std::string text;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    text.append("parentage-tools ").append(command).append(": ").append(line).append("\n");
  }
  return text;
}

// An adult of unknown sex (U, ?, blank; every adult with --no-sexes) is written among the mothers
// and again among the fathers, ids.tsv giving both rows its one name and sex U.
TEST(Designs, AnAdultOfUnknownSexIsAMotherAndAFatherUnderOneName) {
  ScopedTempDir dir;
  const std::string offspring = "id,L1_1,L1_2\nO1,150,154\n";
  const ToolRun run = convertSheets(
      dir, "id,sex,L1_1,L1_2\nF1,F,150,154\nA,U,150,150\nM1,M,152,154\nB,?,156,158\nC,,160,162\n",
      offspring);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("(4 mothers, 4 fathers, 3 adults of unknown sex in both)"),
            std::string::npos)
      << run.err;
  const std::string parents = readFile("parents.PAR");
  EXPECT_EQ(parents.substr(parents.find('\n') + 1),
            "150 154 1\n150 150 2\n156 158 3\n160 162 4\n"
            "150 150 2000\n152 154 2001\n156 158 2002\n160 162 2003\n");
  const std::string ids = readFile("ids.tsv");
  EXPECT_EQ(ids.substr(ids.find("role\t")),
            "role\tnumber\tname\tsex\nmother\t1\tF1\tF\nmother\t2\tA\tU\nmother\t3\tB\tU\n"
            "mother\t4\tC\tU\nfather\t2000\tA\tU\nfather\t2001\tM1\tM\nfather\t2002\tB\tU\n"
            "father\t2003\tC\tU\noffspring\t1\tO1\t\n");
  // No sex column at all: every adult both.
  const ToolRun none = convertSheets(dir, "id,L1_1,L1_2\nP1,150,154\nP2,152,152\n", offspring,
                                     {"--no-sexes", "--force"});
  ASSERT_EQ(none.status, 0) << none.err;
  const std::string both = readFile("ids.tsv");
  EXPECT_EQ(both.substr(both.find("role\t")),
            "role\tnumber\tname\tsex\nmother\t1\tP1\tU\nmother\t2\tP2\tU\nfather\t2000\tP1\tU\n"
            "father\t2001\tP2\tU\noffspring\t1\tO1\t\n");
  const ToolRun split = runTools(dir.path(), {"convert", "--mothers", "m.csv", "--fathers", "f.csv",
                                              "--offspring", "o.csv", "--no-sexes"});
  EXPECT_EQ(split.status, 2);
  EXPECT_EQ(split.err, said("--no-sexes: makes every adult both mother and father: give the "
                            "adults in one sheet, --parents or --sheet, not --mothers and "
                            "--fathers; parentage-tools help convert lists the options\n"));
}

// A yearling typed as an offspring and as a parent keeps one name in both tables; --born writes
// each one's birth year, which must be one year a whole number.
TEST(Designs, BirthYearsGoIntoIdsTsvOneForEachIndividual) {
  ScopedTempDir dir;
  const std::string parents = "id,sex,born,L1_1,L1_2\nF1,F,2019,150,154\nY1,M,2021,150,150\n";
  const ToolRun run = convertSheets(
      dir, parents, "id,born,L1_1,L1_2\nY1,2021,150,150\nO1,,150,154\n", {"--born", "born"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string ids = readFile("ids.tsv");
  EXPECT_EQ(ids.substr(ids.find("role\t")),
            "role\tnumber\tname\tborn\nmother\t1\tF1\t2019\nfather\t2000\tY1\t2021\n"
            "offspring\t1\tY1\t2021\noffspring\t2\tO1\t\n");
  const ToolRun bad =
      convertSheets(dir, parents, "id,born,L1_1,L1_2\nY1,2022,150,150\nO1,spring,150,154\n",
                    {"--born", "born", "--force"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, said("offspring.csv:2: \"Y1\" is born in 2022 here and in 2021 in another "
                          "row; one individual has one birth year\n"
                          "offspring.csv:3: birth year \"spring\" is not a whole number; write the "
                          "year (as 2019), or leave it blank\nnothing written\n"));
}

// check and best take two rows of one name for one individual, not a sample typed twice; without
// ids.tsv the rows are told as one genotype twice.
TEST(Designs, RowsOfOneNameAreOneIndividualToCheckAndBest) {
  ScopedTempDir dir;
  SimulationOptions options = cohortOptions(5, 12, 12, 40, 8);
  options.unsexed = 0.25;
  const CohortText text = cohortText(options);
  writeFile("parents.PAR", text.parents);
  writeFile("sons.PRO", text.sons);
  writeFile("ids.tsv", text.ids);
  const ToolRun plain = runTools(dir.path(), {"check"});
  EXPECT_NE(plain.out.find("one individual typed twice"), std::string::npos) << plain.out;
  const ToolRun named = runTools(dir.path(), {"check", "--ids", "ids.tsv"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out.find("one individual typed twice"), std::string::npos) << named.out;
  const ToolRun best =
      runTools(dir.path(), {"best", "--ids", "ids.tsv", "--calibrate", "0", "--out", "best.tsv"});
  ASSERT_EQ(best.status, 0) << best.err;
  EXPECT_NE(readFile("best.log").find("\nselfing\toff\n"), std::string::npos);
  // The families of the unsampled are found side by side, which such an adult splits.
  const ToolRun families = runTools(dir.path(), {"best", "--ids", "ids.tsv", "--calibrate", "0",
                                                 "--families", "on", "--out", "families.tsv"});
  ASSERT_EQ(families.status, 0) << families.err;
  EXPECT_NE(families.err.find("--families on with adults of unknown sex"), std::string::npos)
      << families.err;
  const ToolRun young = runTools(dir.path(), {"best", "--min-age", "-1", "--out", "b.tsv"});
  EXPECT_EQ(young.status, 2);
  EXPECT_NE(young.err.find("--min-age must be 0 or more (years)"), std::string::npos) << young.err;
}

// The columns of a best.tsv row by their header names.
std::vector<std::vector<std::string>> tsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::istringstream cellsIn(line);
    for (std::string cell; std::getline(cellsIn, cell, '\t');) cells.push_back(cell);
    if (!line.empty() && line.back() == '\t') cells.emplace_back();
    rows.push_back(std::move(cells));
  }
  return rows;
}

// Three generations, each a candidate for the next: with ids.tsv, best names no offspring as its
// own parent and no parent born less than --min-age years before; without it, the offspring's own
// row as a candidate is named or doubted. tidy --pedigree then writes parents first.
TEST(Designs, SeveralGenerationsNameNoIndividualItsOwnParentAndNoYoungParent) {
  ScopedTempDir dir;
  SimulationOptions options = cohortOptions(7, 10, 10, 24, 10);
  options.generations = 3;
  const CohortText text = cohortText(options);
  writeFile("parents.PAR", text.parents);
  writeFile("sons.PRO", text.sons);
  writeFile("ids.tsv", text.ids);
  const auto column = [](const std::vector<std::string>& header, const std::string& name) {
    for (std::size_t c = 0; c < header.size(); ++c) {
      if (header[c] == name) return c;
    }
    ADD_FAILURE() << "no column " << name;
    return std::size_t{0};
  };
  std::map<std::string, int> born;
  for (const std::vector<std::string>& row : tsvRows(text.ids)) {
    // role, number, name, born
    if (row.size() == 4 && row[0] != "role" && !row[3].empty()) born[row[2]] = std::stoi(row[3]);
  }
  for (const std::string minAge : {"1", "2"}) {
    SCOPED_TRACE("--min-age " + minAge);
    const ToolRun run = runTools(dir.path(), {"best", "--ids", "ids.tsv", "--min-age", minAge,
                                              "--calibrate", "0", "--out", "best.tsv"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("its genotype is"), std::string::npos) << run.err;
    EXPECT_NE(readFile("best.log").find("\nmin-age\t" + minAge + "\tids.tsv\n"), std::string::npos);
    const auto rows = tsvRows(readFile("best.tsv"));
    const std::size_t self = column(rows[0], "offspring_name");
    std::size_t named = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
      for (const std::string side : {"mother_name", "father_name"}) {
        const std::string& parent = rows[r][column(rows[0], side)];
        if (parent.empty()) continue;
        ++named;
        EXPECT_NE(parent, rows[r][self]);
        EXPECT_GE(born.at(rows[r][self]) - born.at(parent), std::stoi(minAge))
            << rows[r][self] << " and its parent " << parent;
      }
    }
    // At 1 most rows name parents; at 2 the true parents, a year older, are left out, and only the
    // grandparents' generation remains: either way the checks have teeth.
    EXPECT_GT(named, minAge == "1" ? rows.size() : 0);
  }
  const ToolRun plain = runTools(dir.path(), {"best", "--calibrate", "0", "--out", "plain.tsv"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.err.find("its genotype is"), std::string::npos) << plain.err;

  // At the default --min-age the pedigree has an order: each parent before its offspring.
  ASSERT_EQ(
      runTools(dir.path(), {"best", "--ids", "ids.tsv", "--calibrate", "0", "--out", "best.tsv"})
          .status,
      0);
  const ToolRun tidy = runTools(dir.path(), {"tidy", "--pedigree", "--ids", "ids.tsv"});
  ASSERT_EQ(tidy.status, 0) << tidy.err;
  std::set<std::string> written;
  std::size_t lines = 0;
  std::istringstream pedigree(readFile("pedigree.csv"));
  std::string line;
  std::getline(pedigree, line);
  for (; std::getline(pedigree, line); ++lines) {
    std::istringstream cells(line);
    std::string id;
    std::string mother;
    std::string father;
    std::getline(cells, id, ',');
    std::getline(cells, mother, ',');
    std::getline(cells, father, ',');
    for (const std::string* p : {&mother, &father}) {
      if (!p->empty()) {
        EXPECT_EQ(written.count(*p), 1U) << id << "'s parent " << *p;
      }
    }
    EXPECT_TRUE(written.insert(id).second) << id << " twice";
  }
  EXPECT_EQ(lines, born.size());  // every individual once

  // The birth years by hand (best --born) in place of ids.tsv's column give the same rows.
  std::string plainIds;
  std::string bornTable = "id\tborn\n";
  for (const std::vector<std::string>& row : tsvRows(text.ids)) {
    if (row[0].starts_with('#')) {
      for (std::size_t c = 0; c < row.size(); ++c) {
        if (c > 0) plainIds += '\t';
        plainIds += row[c];
      }
    } else {
      plainIds.append(row[0]).append("\t").append(row[1]).append("\t").append(row[2]);
    }
    plainIds += '\n';
  }
  for (const auto& [name, year] : born) {
    bornTable.append(name).append("\t").append(std::to_string(year)).append("\n");
  }
  writeFile("plain-ids.tsv", plainIds);
  writeFile("born.tsv", bornTable);
  const ToolRun hand = runTools(dir.path(), {"best", "--ids", "plain-ids.tsv", "--born", "born.tsv",
                                             "--calibrate", "0", "--out", "hand.tsv"});
  ASSERT_EQ(hand.status, 0) << hand.err;
  EXPECT_EQ(readFile("hand.tsv"), readFile("best.tsv"));
  const struct {
    const char* label;
    std::string table;
    std::string error;
  } refused[] = {
      {"a name nobody has", "id\tborn\nO1\t1\nnobody\t2\n",
       "born.tsv:3: names nobody, whom ids.tsv does not name; correct the id"},
      {"a year that is no number", "id\tborn\nO1\tspring\n",
       "born.tsv:2: the birth year \"spring\" is not a whole number"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.label);
    writeFile("bad-born.tsv", c.table);
    const ToolRun bad =
        runTools(dir.path(), {"best", "--ids", "plain-ids.tsv", "--born", "bad-born.tsv",
                              "--calibrate", "0", "--out", "b.tsv"});
    EXPECT_EQ(bad.status, 1);
    std::string expected = c.error;
    expected.replace(0, 8, "bad-born.tsv");
    EXPECT_NE(bad.err.find(expected), std::string::npos) << bad.err;
  }
}

// The designs' cohorts are refused where the simulator cannot make them.
TEST(Designs, SimulateRefusesCohortsItCannotMake) {
  const struct {
    const char* label;
    std::function<void(SimulationOptions&)> set;
    const char* problem;
  } cases[] = {
      {"a share past one", [](SimulationOptions& o) { o.unsexed = 1.5; },
       "--unsexed must be a share between 0 and 1"},
      {"unsexed past the mothers' limit",
       [](SimulationOptions& o) {
         o.mothers = 1500;
         o.fathers = 1500;
         o.unsexed = 0.5;
       },
       "--unsexed writes 750 fathers among the mothers too, past the mothers' limit of 1999; "
       "give fewer mothers"},
      {"no generation", [](SimulationOptions& o) { o.generations = 0; },
       "--generations must be at least 1"},
      {"generations of sites",
       [](SimulationOptions& o) {
         o.generations = 2;
         o.sites = 2;
       },
       "--generations draws each generation from the one before by random mating: synthetic "
       "parents only, not with --pairs, --sites, --unsexed or --sibs"},
      {"a generation of one",
       [](SimulationOptions& o) {
         o.generations = 2;
         o.offspring = 1;
       },
       "--generations needs 2 offspring a generation at least, a daughter and a son to be the "
       "next one's parents"},
      {"daughters past the mothers' limit",
       [](SimulationOptions& o) {
         o.generations = 3;
         o.offspring = 2000;
       },
       "--generations writes 2000 daughters among the mothers, past the mothers' limit of 1999; "
       "give fewer offspring"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SimulationOptions options = cohortOptions(1, 10, 10, 20, 5);
    c.set(options);
    const std::optional<Problem> problem = simulationProblem(options);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->text, c.problem);
  }
}

}  // namespace
