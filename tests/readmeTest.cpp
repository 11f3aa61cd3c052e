// The README's path from a spreadsheet to a decision, run as the README writes it: its sheets,
// its commands, and every output it quotes compared with what the build prints now. The README
// is the source of each figure, so a change of output that leaves it stale fails here.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

using support::readFile;
using support::writeFile;

const std::filesystem::path README = std::filesystem::path(PARENTAGE_EXAMPLES) / ".." / "README.md";

// A fenced block, its lines without the fence's indent, and the prose since the block before.
struct Block {
  std::string before;
  std::string text;
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The blocks of the section headed `heading`, up to the next heading of its level.
std::vector<Block> blocksOf(const std::string& markdown, const std::string& heading) {
  std::vector<Block> blocks;
  bool inSection = false;
  bool inBlock = false;
  std::size_t indent = 0;
  Block current;
  for (const std::string& line : linesOf(markdown)) {
    if (!inBlock && line.starts_with("## ")) {
      if (inSection) break;
      inSection = line == heading;
      continue;
    }
    if (!inSection) continue;
    const std::size_t start = line.find_first_not_of(' ');
    const bool fence = start != std::string::npos && line.compare(start, 3, "```") == 0;
    if (fence && !inBlock) {
      inBlock = true;
      indent = start;
    } else if (fence) {
      inBlock = false;
      blocks.push_back(current);
      current = {};
    } else if (inBlock) {
      current.text += (line.size() > indent ? line.substr(indent) : "") + "\n";
    } else {
      current.before += line + " ";
    }
  }
  return blocks;
}

// The inline code of some prose, in order.
std::vector<std::string> codeSpans(const std::string& prose) {
  std::vector<std::string> spans;
  const std::regex span("`([^`]+)`");
  for (auto it = std::sregex_iterator(prose.begin(), prose.end(), span);
       it != std::sregex_iterator(); ++it) {
    spans.push_back((*it)[1]);
  }
  return spans;
}

// The first block whose prose before it quotes `code` among its inline code; null when none.
const Block* blockAfter(const std::vector<Block>& blocks, const std::string& code) {
  for (const Block& b : blocks) {
    for (const std::string& span : codeSpans(b.before)) {
      if (span.starts_with(code)) return &b;
    }
  }
  return nullptr;
}

std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// `cut -f LIST` of a tab-separated text, LIST as cut reads it (1-4,14,20-).
std::string cutFields(const std::string& text, const std::string& list) {
  std::vector<std::pair<int, int>> ranges;
  std::istringstream in(list);
  for (std::string part; std::getline(in, part, ',');) {
    const std::size_t dash = part.find('-');
    if (dash == std::string::npos) {
      ranges.emplace_back(std::stoi(part), std::stoi(part));
    } else {
      ranges.emplace_back(dash == 0 ? 1 : std::stoi(part.substr(0, dash)),
                          dash + 1 == part.size() ? 1 << 30 : std::stoi(part.substr(dash + 1)));
    }
  }
  std::string out;
  for (const std::vector<std::string>& row : support::tsvRows(text)) {
    std::string line;
    bool first = true;
    for (std::size_t k = 0; k < row.size(); ++k) {
      const int field = static_cast<int>(k) + 1;
      const bool kept = std::any_of(ranges.begin(), ranges.end(), [&](const auto& range) {
        return field >= range.first && field <= range.second;
      });
      if (kept) line += (first ? "" : "\t") + row[k];
      first = first && !kept;
    }
    out += line + "\n";
  }
  return out;
}

// Runs the README's commands in a folder, as a shell would, keeping what each printed.
class Shell {
 public:
  explicit Shell(std::filesystem::path start) : dir(std::move(start)) {}

  // Runs one line; a command the test does not know fails the test.
  void run(const std::string& line) {
    const std::vector<std::string> words = wordsOf(line);
    if (words.empty()) return;
    if (words[0] == "cd" && words.size() == 2) {
      dir /= words[1];
    } else if (words[0] == "parentage-tools") {
      const std::vector<std::string> args(words.begin() + 1, words.end());
      const support::ToolRun r = support::runTools(dir, args);
      EXPECT_EQ(r.status, 0) << line << "\n" << r.err;
      printed[args.empty() ? "" : args[0]] = r.out;
    } else if (words.size() == 4 && words[0] == "echo" && words[2] == "|" &&
               words[3] == "parentage") {
      EXPECT_EQ(support::runBinary(dir, words[1] + "\n").status, 0) << line;
    } else if (words.size() == 4 && words[0] == "cut" && words[1] == "-f") {
      printed["cut"] = cutFields(readFile(dir / words[3]), words[2]);
    } else {
      ADD_FAILURE() << "the README runs `" << line << "`, which this test does not know";
    }
  }

  std::filesystem::path dir;
  std::map<std::string, std::string> printed;  // standard output, by command
};

TEST(Readme, ThePathFromASpreadsheetPrintsWhatTheReadmeQuotes) {
  const std::string markdown = readFile(README);
  const std::vector<Block> blocks = blocksOf(markdown, "## From a spreadsheet to a decision");
  const support::ScopedTempDir dir;
  Shell shell(dir.path());

  for (const std::string sheet : {"parents.csv", "offspring.csv"}) {
    const Block* b = blockAfter(blocks, sheet);
    ASSERT_NE(b, nullptr) << "no sheet " << sheet << " in the README";
    writeFile(dir.path() / sheet, b->text);
  }
  const Block* commands = nullptr;
  for (const Block& b : blocks) {
    if (b.text.find("parentage-tools convert") != std::string::npos) commands = &b;
  }
  ASSERT_NE(commands, nullptr) << "no convert in the README's path";
  for (const std::string& line : linesOf(commands->text)) shell.run(line);

  const Block* check = blockAfter(blocks, "check");
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->text, shell.printed["check"]);
  EXPECT_TRUE(std::filesystem::exists(shell.dir / "report.html"));

  // best.tsv's columns, cut as the README cuts them.
  const Block* columns = blockAfter(blocks, "cut -f");
  ASSERT_NE(columns, nullptr);
  for (const std::string& span : codeSpans(columns->before)) {
    if (span.starts_with("cut -f")) shell.run(span);
  }
  EXPECT_EQ(columns->text, shell.printed["cut"]);

  // Every compatible trio: the prose's commands in order, then the first table it names.
  const Block* trios = blockAfter(blocks, "echo ");
  ASSERT_NE(trios, nullptr);
  std::string table;
  for (const std::string& span : codeSpans(trios->before)) {
    if (span.starts_with("echo ") || span.starts_with("parentage-tools ")) {
      shell.run(span);
    } else if (table.empty() && span.ends_with(".tsv") && span.find(' ') == std::string::npos &&
               std::filesystem::exists(shell.dir / span) && span != "ids.tsv") {
      table = span;
    }
  }
  ASSERT_FALSE(table.empty()) << trios->before;
  EXPECT_EQ(trios->text, readFile(shell.dir / table)) << table;
}

// The quick start's account of the bundled example (across a line break), against check's own
// count of it.
TEST(Readme, TheBundledExampleIsTheCohortTheReadmeDescribes) {
  const std::string markdown = readFile(README);
  std::smatch said;
  ASSERT_TRUE(std::regex_search(
      markdown, said,
      std::regex(
          R"(cohort\s+of\s+(\d+)\s+offspring,\s+(\d+)\s+mothers\s+and\s+(\d+)\s+fathers\s+at\s+(\d+)\s+loci)")));
  const support::ScopedTempDir dir;
  for (const char* table : {"parents.PAR", "sons.PRO"}) {
    std::filesystem::copy_file(std::filesystem::path(PARENTAGE_EXAMPLES) / table,
                               dir.path() / table);
  }
  const support::ToolRun check = support::runTools(dir.path(), {"check"});
  ASSERT_EQ(check.status, 0) << check.err;
  EXPECT_NE(
      check.out.find("parentage would run: " + said[1].str() + " offspring, " + said[2].str() +
                     " mothers, " + said[3].str() + " fathers, " + said[4].str() + " loci"),
      std::string::npos)
      << check.out;
}

}  // namespace
