#pragma once

#include <string>
#include <vector>

#include "tools/command.h"

struct ConvertOptions {
  // The sheets, in one of three shapes: parents (with a sex column) and offspring; one sheet
  // with a role column; or mothers, fathers and offspring apart.
  std::string parents;
  std::string offspring;
  std::string sheet;
  std::string role;  // the role column of `sheet`
  std::string mothers;
  std::string fathers;
  std::string out = ".";  // where parents.PAR, sons.PRO and ids.tsv go
  bool force = false;     // replace tables that are already there
  std::string id;         // identifier column; empty: a usual name, else the first column
  std::string sex = "sex";
  std::string group;  // a group column (site, year, tank) for every sheet; empty: none
  std::vector<std::string> sexCodes;  // the female's and the male's code, as 1,2
  std::vector<std::string> ignore;    // columns left out
  std::vector<std::string> missing;   // empty: the default codes
  bool round = false;                 // decimal sizes rounded to whole numbers
  bool singleAsHomozygote = false;    // "154" in a one-column locus is 154/154
  std::string format = "auto";        // auto, plain or genalex
  std::string encoding = "utf-8";     // utf-8 (UTF-16 with its mark too) or windows-1252
  std::string born;                   // a birth-year column for every sheet; empty: none
  bool noSexes = false;               // every adult of unknown sex, in no sex column
  // The offspring's recorded mother and father columns, by name, into known.tsv; empty: none.
  std::string knownMother;
  std::string knownFather;
};

// Writes parents.PAR (mothers numbered 1, 2, ... then fathers 2000, 2001, ..., each in file
// order), sons.PRO (offspring in file order) and ids.tsv (the names behind the numbers). Every
// fault found goes to standard error as "FILE:LINE:COLUMN: what; what to do"; then nothing is
// written and the result is EXIT_BAD_INPUT. Warnings go there too, and the tables are written.
// Options that do not go together are refused first, with EXIT_USAGE, as on the command line.
int runConvert(const ConvertOptions& options, const RunContext& context);

void addConvertCommand(CLI::App& app, CommandRun& run);
