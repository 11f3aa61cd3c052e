#pragma once

// Individuals and their genotypes from a spreadsheet export. Every column is accounted for: the
// identifier (--id, else a column of a usual name, else the first that is no sex or role column),
// the sex (a column named "sex" in any case, or --sex), the role (--role), those --ignore names,
// and the loci, whose columns are recognised by their headers (alleleColumns.h) or by holding both
// alleles in one cell ("150/154" or "150 154"). Any other column is a fault naming it and the
// option that would take it; none becomes a locus by its position.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/ids.h"
#include "tools/convert/alleleCell.h"
#include "tools/convert/csv.h"
#include "tools/convert/messages.h"

// Who a sheet's rows are.
enum class SheetKind {
  parents,  // mothers and fathers, told apart by the sex column
  mothers,
  fathers,
  offspring,
  mixed,  // all of them, told apart by the role column
};

enum class SheetFormat {
  detect,  // GenAlEx when the first row holds its counts, else a plain header row
  plain,
  genalex,  // a counts row, a title row, then sample, population and two columns per locus
};

struct SheetLayout {
  std::string idColumn;  // empty: one of the usual names (id, sample, ...), else the first column
                         // that is neither the sex nor the role column
  std::string sexColumn = "sex";
  // The female's and the male's code, read besides F/M and female/male; a number is no sex
  // without them, as labs number the sexes either way round.
  std::vector<std::string> sexCodes;
  std::string roleColumn;
  std::string groupColumn;          // a site, a year, a tank, into ids.tsv; empty: none
  std::string bornColumn;           // a birth year, into ids.tsv; empty: none
  bool noSexes = false;             // every adult of unknown sex: no sex column is read
  // An offspring's recorded mother and father by name, into known.tsv; empty: none. Offspring
  // sheets must have them; a parent's cell is not read.
  std::string knownMotherColumn;
  std::string knownFatherColumn;
  std::vector<std::string> ignore;  // columns left out
  CellRules cells;
  bool singleAsHomozygote = false;  // "154" in a one-column locus reads as 154/154
  SheetFormat format = SheetFormat::detect;
  unsigned threads = 1;  // what the rows' first reading splits over
};

struct SheetLocus {
  std::string name;       // as the tables' comment line lists it: a blank written as '_'
  std::size_t first = 0;  // the columns, from 0; equal when one column holds both alleles
  std::size_t second = 0;
  std::string fullName;  // the header's name when it held a blank, else empty
};

struct SheetIndividual {
  Role role = Role::offspring;
  std::string_view name;
  std::string_view group;  // the group column's cell, trimmed; empty without one
  std::string_view born;   // the birth-year column's cell, trimmed; empty without one
  // An adult of unknown sex (U, ? or blank; every adult with noSexes): role is mother, and the
  // tables write it among the fathers too.
  bool unsexed = false;
  // The known columns' cells, trimmed; empty without them or where the cell is a missing code.
  std::string_view knownMother;
  std::string_view knownFather;
  std::size_t line = 0;
  const std::vector<int>* alleles = nullptr;  // two per locus in loci() order; missing is -99
};

// Cells of one kind in a column: how many, and the first.
struct CellTally {
  std::size_t count = 0;
  std::size_t line = 0;
  std::string cell;  // trimmed
};

class GenotypeSheet {
 public:
  // Reads the header and learns from every row what each column holds. A fault of the sheet as a
  // whole (no rows, no identifier, sex or role column, broken quoting) throws InputError; columns
  // that no rule takes are faults in `messages`, and then usable() is false.
  GenotypeSheet(std::string_view source, std::string file, SheetKind sheetKind,
                const SheetLayout& sheetLayout, ConvertMessages& found);

  bool usable() const { return fit; }
  const std::string& file() const { return fileName; }
  const std::vector<SheetLocus>& loci() const { return sheetLoci; }
  std::size_t headerLine() const { return headerRow; }
  // The --ignore names this sheet has a column of, as given.
  const std::vector<std::string>& ignoredFound() const { return ignoredNames; }

  // Hands every individual to `take`, in row order. A cell's fault goes to the messages and its
  // allele reads as missing; a row whose role cannot be told is not handed over.
  void read(const std::function<void(const SheetIndividual&)>& take);

 private:
  struct Facts {
    bool empty = true;         // missing in every row
    bool pairs = false;        // some cell holds two alleles
    bool sexes = true;         // every cell not missing reads as a sex
    std::size_t textLine = 0;  // the first row holding text, 0 for none
    std::string text;
  };

  void findHeader(CsvReader& reader);
  void learnColumns(CsvReader& reader);
  void learnCell(Facts& f, std::string_view cell, std::size_t line) const;
  void placeColumns();
  void placeLoci(const std::vector<std::size_t>& candidates);
  std::string where(std::size_t line, std::size_t column) const;
  // Reads a sex cell into the individual's role; false, with a fault, when it tells none. A number
  // is counted in `numbered`, its fault given once for the sheet.
  bool sexOf(std::string_view field, std::size_t line, SheetIndividual& ind, CellTally& numbered,
             const char* whose);
  // The fault of a cell that reads as two alleles or as one size with decimals.
  void eitherWay(std::string_view field, std::size_t line, std::size_t column);

  std::string_view content;
  std::string fileName;
  SheetKind kind;
  const SheetLayout& layout;
  CellRules cells;
  ConvertMessages& messages;
  bool fit = true;
  std::size_t headerRow = 1;
  std::size_t skipRecords = 0;  // records before the header
  std::size_t genalexLoci = 0;
  std::vector<std::string> header;  // trimmed
  std::size_t named = 0;            // header cells up to the last one not blank
  std::vector<Facts> facts;
  std::size_t rowCount = 0;
  std::size_t idColumn = 0;
  std::size_t sexColumn = NONE;
  std::size_t roleColumn = NONE;
  std::size_t groupColumn = NONE;
  std::size_t bornColumn = NONE;
  std::size_t knownColumns[2] = {NONE, NONE};  // mother, father
  std::vector<SheetLocus> sheetLoci;
  std::vector<std::string> ignoredNames;

  static constexpr std::size_t NONE = static_cast<std::size_t>(-1);
};
