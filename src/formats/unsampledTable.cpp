/*
 * Builds the table of rebuilt parents as one string, and the label and path that go with it;
 * nothing is written to disk here. Header and rows must run over the same count of loci, or the
 * columns would not line up.
 */
#include "formats/unsampledTable.h"

#include "report/text.h"

std::string familyLabel(Sex sex, int label) {
  std::string text(1, sex == Sex::mother ? 'M' : 'F');
  appendInt(text, label);
  return text;
}

std::filesystem::path unsampledPath(const std::filesystem::path& bestFile) {
  return bestFile.parent_path() / UNSAMPLED_FILE;
}

std::string unsampledTable(const std::vector<UnsampledParent>& parents, std::size_t loci) {
  std::string text = "parent\tsex\toffspring";
  // Names count from 1, the genotype from 0: locus_1 shows genotype[0].
  for (std::size_t k = 1; k <= loci; ++k) {
    text += "\tlocus_";
    appendInt(text, static_cast<std::int64_t>(k));
    text += "\tlocus_";
    appendInt(text, static_cast<std::int64_t>(k));
    text += "_posterior";
  }
  text += '\n';
  for (const UnsampledParent& p : parents) {
    text += familyLabel(p.sex, p.label);
    text += p.sex == Sex::mother ? "\tmother\t" : "\tfather\t";
    for (std::size_t i = 0; i < p.offspring.size(); ++i) {
      if (i != 0) text += ',';
      appendInt(text, p.offspring[i]);
    }
    for (std::size_t k = 0; k < loci; ++k) {
      // A genotype shorter than `loci` is filled up with untyped entries, so that each row keeps
      // two columns per locus.
      const RebuiltLocus l = k < p.genotype.size() ? p.genotype[k] : RebuiltLocus{};
      text += '\t';
      if (!l.typed) {
        // The tab after the word opens the posterior column, which stays empty.
        text += "unknown\t";
        continue;
      }
      appendInt(text, l.first);
      text += '/';
      appendInt(text, l.second);
      text += '\t';
      appendFixed(text, l.probability, 4);
    }
    text += '\n';
  }
  return text;
}
