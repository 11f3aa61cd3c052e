/*
 * Turns the sheets of a run into the texts of the parents' and offspring tables and the entries
 * that name their numbers. convertSheets gives the sources in order to one Builder, where the
 * first usable sheet fixes the loci and their order and later sheets are matched to it by name. A
 * row passes from the sheet's read through take to write, which extends a table text and its id
 * list together, so that the list's size yields the next number. Recorded parents wait by name
 * until finish, since their own rows may come after the offspring's.
 */
#include "tools/convert/tables.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "formats/inputError.h"
#include "formats/lociTable.h"
#include "formats/textFile.h"
#include "input/data.h"
#include "report/text.h"
#include "tools/convert/alleleRange.h"

namespace {

// Rows of whole numbers a blank apart, perhaps below one comment line: what convert writes.
bool looksLikeParentageTable(std::string_view text) {
  // Three lines that are not blank are enough to judge by, so a long table is not scanned to its
  // end. A text of nothing but a comment line leaves the count at 0 and is no table.
  std::size_t rows = 0;
  std::size_t at = 0;
  if (text.starts_with('#')) at = text.find('\n');
  while (at != std::string_view::npos && at < text.size() && rows < 3) {
    // From the second turn on, `at` stands on the line end before the line, so the search starts
    // one past it; otherwise it would find the same line end again.
    const std::size_t end = text.find('\n', at + 1);
    std::string_view line = text.substr(at, end == std::string_view::npos ? end : end - at);
    at = end;
    while (!line.empty() && (line.front() == '\n' || line.front() == '\r')) line.remove_prefix(1);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    // A line of one number has no blank and is not taken for a row of a table. Tabs may occur in a
    // row, but do not stand in for the blank.
    if (line.find(' ') == std::string_view::npos ||
        line.find_first_not_of("0123456789- \t") != std::string_view::npos) {
      return false;
    }
    ++rows;
  }
  return rows > 0;
}

// The state of one run across its sheets. It refers to the sources, the layout and the messages
// without copying them, so they must outlive it. Call add for the sheets in order, then finish
// once, as finish moves the texts and lists out.
class Builder {
 public:
  Builder(const std::vector<SheetSource>& allSources, const SheetLayout& sheetLayout,
          ConvertMessages& found)
      : sources(allSources), layout(sheetLayout), messages(found) {}

  void add(const SheetSource& source, SheetEncoding encoding) {
    SheetText decoded = sheetText(source.bytes(), source.file, encoding);
    if (!decoded.warning.empty()) messages.warning(std::move(decoded.warning));
    // The sheet and its individuals view this text, which ends with this call; whatever is kept
    // beyond it must be copied into strings, as write does.
    const std::string& text = decoded.text;
    if (looksLikeParentageTable(text)) {
      throw InputError(source.file,
                       "already a parentage table (rows of allele sizes, no header row); give it "
                       "to parentage as it is, or give convert the spreadsheet it was made from");
    }
    GenotypeSheet sheet(text, source.file, source.kind, layout, messages);
    // Noted before the sheet can be turned away, so that finish does not call an --ignore name
    // misspelt when its column stands in an unusable sheet.
    for (const std::string& name : sheet.ignoredFound()) ignoredFound.push_back(name);
    // An unusable sheet leaves before it can become the reference; the next usable one then sets
    // the loci.
    if (!sheet.usable()) return;
    // order[k] is the place in this sheet of the reference's locus k. The tables are written in
    // the reference's order, and the alleles are looked up through this list.
    std::vector<std::size_t> order;
    if (!haveReference) {
      haveReference = true;
      referenceFile = source.file;
      referenceHeaderLine = sheet.headerLine();
      std::vector<std::string> renamed;
      for (const SheetLocus& locus : sheet.loci()) {
        if (!locus.fullName.empty()) {
          // Runs before the locus joins `names`, so the size plus 1 is its number from 1: with two
          // names held, this is locus 3.
          lociNamed.push_back({Role::locus, static_cast<int>(names.size() + 1), locus.fullName});
          renamed.push_back(locus.name);
        }
        index.emplace(locus.name, names.size());
        referenceColumns.push_back(std::min(locus.first, locus.second));
        names.push_back(locus.name);
        order.push_back(order.size());
      }
      ranges.emplace(names.size());
      // Needs `names` complete, and must run before the first row is written, as it assigns the
      // texts that the rows are appended to.
      comments();
      if (!renamed.empty()) {
        constexpr std::size_t SHOWN = 3;
        std::string shown;
        for (std::size_t k = 0; k < std::min(SHOWN, renamed.size()); ++k) {
          shown += (k == 0 ? "" : ", ") + renamed[k];
        }
        if (renamed.size() > SHOWN) shown += ", ...";
        messages.warning(source.file + ":" + std::to_string(sheet.headerLine()) +
                         ": note: the tables' comment line lists the loci a blank apart, so a "
                         "blank in a locus name is written there as _ (" +
                         shown + "); ids.tsv keeps the names as they are");
      }
    } else if (!matchLoci(sheet, order)) {
      // The sheet's loci differ and the faults are given; `order` may be short here, so no row can
      // be written with it.
      return;
    }
    // The messages are shared by the run, so a fault in an earlier sheet also stops the building
    // here. A fault met while this sheet's rows are being taken does not stop the rest of them.
    if (messages.hasFaults()) {
      // Its rows are still read for the faults of their cells, but build nothing.
      sheet.read([](const SheetIndividual&) {});
      return;
    }
    reserveFor(source.kind, text.size());
    sheet.read([&](const SheetIndividual& ind) { take(source.file, sheet, order, ind); });
  }

  ConvertedTables finish() {
    for (const std::string& name : layout.ignore) {
      bool found = false;
      for (const std::string& f : ignoredFound) found = found || f == name;
      if (!found) {
        messages.fault("--ignore " + name +
                       ": no sheet has a column of that name; check its "
                       "spelling");
      }
    }
    // A sheet of roles, or of parents, may hold rows of one kind only; parentage then stops.
    if (haveReference && !messages.hasFaults()) {
      // Asked only in a run without faults: after a fault, rows may have been read but not built,
      // and an empty list would say nothing about the sheets.
      if (mothers.empty() && fathers.empty()) {
        messages.fault(referenceFile +
                       ": no mother or father; parentage needs at least one candidate parent");
      }
      if (offspring.empty()) {
        messages.fault(referenceFile + ": no offspring; give rows whose role is offspring");
      }
    }
    // Absent when no sheet was usable, as it is made with the reference's loci.
    if (ranges) {
      for (std::string& w : ranges->warnings(names, layout.cells.missing)) {
        messages.warning(std::move(w));
      }
    }
    ConvertedTables t;
    // Must come before the lists are emptied below, as it finds the recorded names in `mothers`
    // and `fathers`. Its faults come after the check above, so the tables are still put together
    // when a name is unmatched.
    t.known = recordsByNumber();
    // The texts began with their comment lines, so that they are moved here, not copied.
    t.parents = std::move(mothersText);
    t.parents += fathersText;
    fathersText = std::string();
    t.sons = std::move(sonsText);
    // The counts are taken while the lists are still full; the loop at the end empties them.
    t.mothers = mothers.size();
    t.fathers = fathers.size();
    t.offspring = offspring.size();
    t.loci = names.size();
    t.ids.reserve(t.mothers + t.fathers + t.offspring);
    // Beside an adult of unknown sex, every adult's sex is said.
    t.unsexed = unsexed;
    if (unsexed > 0) {
      // Only an empty sex is filled in, so the U of an adult written on both sides stays. Two
      // mothers beside one unsexed adult read F, F and U.
      for (IdEntry& e : mothers) e.sex = e.sex.empty() ? "F" : e.sex;
      for (IdEntry& e : fathers) e.sex = e.sex.empty() ? "M" : e.sex;
    }
    for (std::vector<IdEntry>* part : {&mothers, &fathers, &offspring, &lociNamed}) {
      for (IdEntry& e : *part) t.ids.push_back(std::move(e));
      *part = {};
    }
    return t;
  }

 private:
  // For each reference locus, its place in `sheet`; false, with a fault per locus, when the
  // two sheets do not have the same loci.
  bool matchLoci(const GenotypeSheet& sheet, std::vector<std::size_t>& order) {
    const std::vector<SheetLocus>& loci = sheet.loci();
    std::unordered_map<std::string, std::size_t> here;
    here.reserve(loci.size());
    // Places are counted from 0 in this sheet's own order, which is what `order` has to hold.
    for (std::size_t k = 0; k < loci.size(); ++k) here.emplace(loci[k].name, k);
    // Kept as a flag instead of returning at the first difference, so that one run names the loci
    // missing on either side.
    bool same = true;
    for (std::size_t k = 0; k < names.size(); ++k) {
      const auto found = here.find(names[k]);
      if (found == here.end()) {
        same = false;
        // The fault points into the reference's header, where the locus does stand; columns are
        // held from 0 and shown from 1.
        messages.fault(referenceFile + ":" + std::to_string(referenceHeaderLine) + ":" +
                       std::to_string(referenceColumns[k] + 1) + ": locus \"" + names[k] +
                       "\" is not in " + sheet.file() +
                       "; both files need the same loci, under the same names");
      } else {
        // With the reference's loci A, B, C and this sheet's C, A, B, the list becomes 1, 2, 0. A
        // missing locus adds nothing and shifts those after it, so the list holds only when the
        // result is true.
        order.push_back(found->second);
      }
    }
    // The loop above cannot see a locus that only this sheet has; this one looks the other way,
    // through `index`.
    for (const SheetLocus& locus : loci) {
      if (index.count(locus.name) == 0) {
        same = false;
        messages.fault(sheet.file() + ":" + std::to_string(sheet.headerLine()) + ":" +
                       std::to_string(std::min(locus.first, locus.second) + 1) + ": locus \"" +
                       locus.name + "\" is not in " + referenceFile +
                       "; both files need the same loci, under the same names");
      }
    }
    return same;
  }

  // Each table's comment line: its sources and the reference sheet's loci.
  void comments() {
    std::string parentSources;
    std::string offspringSources;
    // Goes over the run's whole list of sources, including sheets not read yet, as the lines are
    // written when the first usable sheet arrives. A mixed sheet is named in both lines because
    // its rows go to both tables.
    for (const SheetSource& s : sources) {
      if (s.kind != SheetKind::offspring) {
        parentSources += (parentSources.empty() ? "" : " and ") + commentText(s.file);
      }
      if (s.kind == SheetKind::offspring || s.kind == SheetKind::mixed) {
        offspringSources += (offspringSources.empty() ? "" : " and ") + commentText(s.file);
      }
    }
    std::string loci;
    for (const std::string& name : names) loci += " " + name;
    // Only the mothers' text gets a comment line; finish appends the fathers' text to it, so the
    // joined table has one line at its top.
    mothersText = "#mothers (1 up), then fathers (" + std::to_string(MOTHER_ID_LIMIT) +
                  " up), from " + parentSources + "; names in ids.tsv" + std::string(LOCI_COMMENT) +
                  loci + "\n";
    sonsText = "#offspring 1 up, from " + offspringSources + "; names in ids.tsv" +
               std::string(LOCI_COMMENT) + loci + "\n";
  }

  // Reserves for an offspring sheet alone, with an eighth to spare: a sheet of 8000 bytes makes
  // room for 9000 more. Other kinds grow as they are written.
  void reserveFor(SheetKind kind, std::size_t size) {
    // A table's text is about as long as its sheet's: the growth of a string that doubles would
    // cost as much again.
    if (kind == SheetKind::offspring) sonsText.reserve(sonsText.size() + size + size / 8);
  }

  // `file` outlives the builder: the warnings of far alleles name it at the end. An adult of
  // unknown sex is written twice, among the mothers and among the fathers, under one name.
  void take(const std::string& file, const GenotypeSheet& sheet,
            const std::vector<std::size_t>& order, const SheetIndividual& ind) {
    std::optional<int> born;
    if (!ind.born.empty()) {
      // A year that cannot be read leaves `born` empty; the fault is given and the row is still
      // written, without a year.
      born = parseWholeInt(ind.born);
      if (!born) {
        messages.fault(sheet.file() + ":" + std::to_string(ind.line) + ": birth year " +
                       quotedValue(ind.born) +
                       " is not a whole number; write the year (as 2019), or leave it blank");
      }
    }
    if (born) {
      // The first year read for a name stays and later rows are held against it, whichever sheet
      // they come from. The same year again passes; 2018 and then 2019 is a fault naming both.
      const auto [it, added] = years.emplace(std::string(ind.name), *born);
      if (!added && it->second != *born) {
        messages.fault(sheet.file() + ":" + std::to_string(ind.line) + ": " +
                       quotedValue(ind.name) + " is born in " + std::to_string(*born) +
                       " here and in " + std::to_string(it->second) +
                       " in another row; one individual has one birth year");
      }
    }
    if (ind.unsexed) {
      // Counted by row, so an adult with two entries adds 1 here but one to the mothers and one to
      // the fathers.
      ++unsexed;
      for (const Role side : {Role::mother, Role::father}) {
        SheetIndividual copy = ind;
        copy.role = side;
        write(file, sheet, order, copy, born, "U");
      }
      return;
    }
    write(file, sheet, order, ind, born, "");
  }

  void write(const std::string& file, const GenotypeSheet& sheet,
             const std::vector<std::size_t>& order, const SheetIndividual& ind,
             std::optional<int> born, const char* sex) {
    std::string* text = &sonsText;
    std::vector<IdEntry>* ids = &offspring;
    // The list grows only at the end of this method, so its size is the number of offspring before
    // this one: the first gets 1.
    long number = static_cast<long>(offspring.size()) + 1;
    if (ind.role == Role::mother) {
      text = &mothersText;
      ids = &mothers;
      number = static_cast<long>(mothers.size()) + 1;
      // Compared for equality so that the fault comes once, at the first mother past the range,
      // and not again for those after her.
      if (number == MOTHER_ID_LIMIT) {
        messages.fault(sheet.file() + ":" + std::to_string(ind.line) + ":1: a " +
                       std::to_string(MOTHER_ID_LIMIT) +
                       "th mother; parentage numbers mothers 1 to " +
                       std::to_string(MOTHER_ID_LIMIT - 1) +
                       ", so split the mothers into runs of "
                       "at most " +
                       std::to_string(MOTHER_ID_LIMIT - 1));
      }
    } else if (ind.role == Role::father) {
      text = &fathersText;
      ids = &fathers;
      // Counts from FIRST_FATHER itself, as the list is still empty for the first father; the
      // third gets FIRST_FATHER + 2.
      number = static_cast<long>(FIRST_FATHER + fathers.size());
    }
    const std::vector<SheetLocus>& loci = sheet.loci();
    const std::vector<int>& alleles = *ind.alleles;
    for (std::size_t k = 0; k < order.size(); ++k) {
      const std::size_t at = order[k];
      for (int half = 0; half < 2; ++half) {
        // Alleles lie two per locus in the sheet's own order: a locus at place 1 has its pair at 2
        // and 3.
        const int value = alleles[2 * at + half];
        // A blank goes before every value but the row's first, so no row opens with one.
        if (k > 0 || half > 0) *text += ' ';
        appendInt(*text, value);
        // An adult written twice is one individual's alleles, counted once.
        if (value != MISSING_VALUE && (sex[0] != 'U' || ind.role == Role::mother)) {
          const SheetLocus& locus = loci[at];
          // Filed under the reference's k, so that one locus's sizes from several sheets are
          // judged together, while the line and column are those of the sheet at hand.
          ranges->add(k, value, file, ind.line, half == 0 ? locus.first : locus.second);
        }
      }
    }
    // A parent's row ends with its number. An offspring's row has none; its number is its place
    // among the offspring rows.
    if (ind.role != Role::offspring) {
      *text += ' ';
      appendInt(*text, number);
    }
    *text += '\n';
    // Comes after the number is taken, as it moves the next one on. The names are copied because
    // the individual only views the sheet's text.
    ids->push_back({ind.role, static_cast<int>(number), std::string(ind.name),
                    std::string(ind.group), sex, born});
    // An offspring with neither parent recorded is not noted, which keeps it out of the known
    // records.
    if (ind.role == Role::offspring && (!ind.knownMother.empty() || !ind.knownFather.empty())) {
      pending.push_back({static_cast<int>(number), std::string(ind.knownMother),
                         std::string(ind.knownFather), &file, ind.line});
    }
  }

  // The recorded parents' names made numbers, once every parent is read.
  std::vector<Trio> recordsByNumber() {
    // The keys view the names inside the two lists, so neither list may change while these maps
    // are in use. Mothers and fathers are kept apart because a recorded mother must be found among
    // the mothers.
    std::unordered_map<std::string_view, int> numbers[2];
    // A name that occurs twice on one side keeps its first number: mothers 3 and 7 of one name
    // give 3.
    for (const IdEntry& e : mothers) numbers[0].emplace(e.name, e.number);
    // An adult of unknown sex is in both lists, so its name is found as a recorded mother and as a
    // recorded father, under a different number on each side.
    for (const IdEntry& e : fathers) numbers[1].emplace(e.name, e.number);
    std::vector<Trio> records;
    records.reserve(pending.size());
    for (const Record& r : pending) {
      Trio t{r.offspring, 0, 0};
      for (int side = 0; side < 2; ++side) {
        const std::string& name = side == 0 ? r.mother : r.father;
        // An empty name leaves 0 on its side, which stands for no recorded parent.
        if (name.empty()) continue;
        const auto it = numbers[side].find(name);
        if (it == numbers[side].end()) {
          const char* role = side == 0 ? "mother" : "father";
          // Given with a kind, one for each side, so that a column of wrong names lists its first
          // faults and counts the rest.
          messages.fault(*r.file, side == 0 ? "known mother" : "known father",
                         *r.file + ":" + std::to_string(r.line) + ": the known " + role + " '" +
                             name + "' is no " + role +
                             " of the parent sheets; correct the name, or leave the cell empty "
                             "where none is known");
          continue;
        }
        (side == 0 ? t.mother : t.father) = it->second;
      }
      // The record is kept when a name was not found, with 0 on that side; the fault already marks
      // the tables as incomplete.
      records.push_back(t);
    }
    pending = {};
    return records;
  }

  const std::vector<SheetSource>& sources;
  const SheetLayout& layout;
  ConvertMessages& messages;
  bool haveReference = false;
  std::string referenceFile;
  std::vector<std::string> names;
  // Where the reference's loci begin, from 0, for faults raised when a later sheet lacks one.
  std::vector<std::size_t> referenceColumns;
  std::size_t referenceHeaderLine = 1;
  std::unordered_map<std::string, std::size_t> index;
  // Empty until the first usable sheet, since it is made for a set number of loci; write relies on
  // it being there.
  std::optional<AlleleRanges> ranges;
  std::vector<std::string> ignoredFound;
  std::string mothersText;
  std::string fathersText;
  std::string sonsText;
  std::vector<IdEntry> mothers;
  std::vector<IdEntry> fathers;
  std::vector<IdEntry> offspring;
  // Only loci whose header name held a blank: the tables show '_' there, and these entries keep
  // the full name.
  std::vector<IdEntry> lociNamed;
  std::unordered_map<std::string, int> years;  // birth years by name, over every sheet
  std::size_t unsexed = 0;
  // An offspring's recorded parents by name, as its sheet gave them.
  struct Record {
    int offspring = 0;
    std::string mother;
    std::string father;
    // Points at the source's own file name, so the sources must stay in place until the records
    // are numbered.
    const std::string* file = nullptr;
    std::size_t line = 0;
  };
  std::vector<Record> pending;
};

}  // namespace

SheetSource sheetFile(std::string file, SheetKind kind) {
  // The name is copied here before the capture below moves it away; the reader keeps its own copy
  // and does not depend on the source it sits in.
  SheetSource source{file, kind, {}};
  source.bytes = [file = std::move(file)] {
    std::error_code error;
    // Asks about the link itself and does not follow it, so a link whose target is gone is not
    // called missing here but is left to readWholeFile to explain.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
      throw InputError(file, "not found; check the name and the folder");
    }
    std::string problem;
    std::optional<std::string> bytes = readWholeFile(file, &problem);
    if (!bytes) throw InputError(file, problem);
    return std::move(*bytes);
  };
  return source;
}

ConvertedTables convertSheets(const std::vector<SheetSource>& sources, const SheetLayout& layout,
                              SheetEncoding encoding, ConvertMessages& messages) {
  Builder builder(sources, layout, messages);
  for (const SheetSource& source : sources) {
    // Caught sheet by sheet, so that one that cannot be read becomes a fault and the others are
    // still looked through in the same run.
    try {
      builder.add(source, encoding);
    } catch (const InputError& e) {
      messages.fault(e.what());
    }
  }
  return builder.finish();
}
