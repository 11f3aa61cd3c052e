#pragma once

// The sheets of one run made into parents.PAR, sons.PRO and ids.tsv, in memory: mothers numbered
// 1, 2, ... then fathers 2000, 2001, ..., each in the order read (an adult of unknown sex in
// both, ids.tsv's sex U), offspring 1, 2, ...; loci in
// the first sheet's order, matched by name in the others. Each table opens with one comment line
// naming its sources and loci (the `loci` command reads the names from it).

#include <functional>
#include <string>
#include <vector>

#include "formats/ids.h"
#include "tools/convert/encoding.h"
#include "tools/convert/genotypeSheet.h"
#include "tools/convert/messages.h"

struct SheetSource {
  std::string file;  // as named in messages and the comment lines
  SheetKind kind = SheetKind::offspring;
  // The file's bytes, read when the sheet's turn comes, so that only one sheet's text is held at
  // a time; throws InputError when it cannot be read.
  std::function<std::string()> bytes;
};

// A sheet read from its file as bytes, line ends untouched: UTF-16 is decoded before the text is
// cut into lines, and a code unit may hold the bytes of CR LF. Reading throws InputError "FILE:
// not found; ..." for a file that is not there, else as readWholeFile says.
SheetSource sheetFile(std::string file, SheetKind kind);

struct ConvertedTables {
  std::string parents;       // parents.PAR
  std::string sons;          // sons.PRO
  std::vector<IdEntry> ids;  // the individuals, then the loci whose names the tables changed
  // With a known column: each offspring's recorded parents by number (formats/knownTable.h), an
  // offspring with none left out. A name that matches no parent of its side is a fault.
  std::vector<Trio> known;
  std::size_t mothers = 0;
  std::size_t fathers = 0;
  std::size_t offspring = 0;
  std::size_t loci = 0;
  std::size_t unsexed = 0;  // adults of unknown sex, each among the mothers and the fathers
};

// `sources` in order: the sheet of parents (or of mothers, or the one mixed sheet) first. Every
// fault goes to `messages`; the tables are complete only when it holds none.
ConvertedTables convertSheets(const std::vector<SheetSource>& sources, const SheetLayout& layout,
                              SheetEncoding encoding, ConvertMessages& messages);
