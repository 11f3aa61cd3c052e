/*
 * Converts sheets of individuals into numbered tables plus the files that tie the numbers to
 * names. addConvertCommand binds the command line to a ConvertOptions and stores a call of
 * runConvert for later. runConvert first refuses options that clash, then maps the rest to sources
 * and a layout for convertSheets. Faults from the folder, the sheets and the output names gather
 * in one ConvertMessages, and a single fault there keeps everything from being written. After that
 * the texts are built in memory and handed over together to writeWholeFiles.
 */
#include "tools/convert.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "formats/fingerprint.h"
#include "formats/ids.h"
#include "formats/knownTable.h"
#include "formats/outputFile.h"
#include "formats/textFile.h"
#include "input/data.h"
#include "model/problem.h"
#include "tools/convert/tables.h"

namespace {

constexpr std::string_view COMMAND = "convert";

namespace fs = std::filesystem;

// The order matters: runConvert takes the first three by index when it pairs names with texts, and
// skips KNOWN_FILE when no recorded parent column was given.
const std::string_view OUTPUTS[] = {PARENTS_TABLE, SONS_TABLE, IDS_FILE, KNOWN_FILE};

bool sameCode(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    // The casts keep bytes above 127 from reaching tolower as negative numbers, for which its
    // behaviour is undefined.
    if (std::tolower(static_cast<unsigned char>(a[k])) !=
        std::tolower(static_cast<unsigned char>(b[k]))) {
      return false;
    }
  }
  return true;
}

std::string counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The sheets, each with the option that named it.
std::vector<std::pair<SheetSource, std::string_view>> sourcesOf(const ConvertOptions& options) {
  // Relies on optionsProblem having passed: the mothers' name alone then proves that all three
  // separate sheets are there, and the last branch can count on both parents and offspring.
  std::vector<std::pair<SheetSource, std::string_view>> sources;
  const auto add = [&](const std::string& file, SheetKind kind, std::string_view option) {
    sources.emplace_back(sheetFile(file, kind), option);
  };
  if (!options.sheet.empty()) {
    add(options.sheet, SheetKind::mixed, "--sheet");
  } else if (!options.mothers.empty()) {
    add(options.mothers, SheetKind::mothers, "--mothers");
    add(options.fathers, SheetKind::fathers, "--fathers");
    add(options.offspring, SheetKind::offspring, "--offspring");
  } else {
    add(options.parents, SheetKind::parents, "--parents");
    add(options.offspring, SheetKind::offspring, "--offspring");
  }
  return sources;
}

SheetLayout layoutOf(const ConvertOptions& options, unsigned threads) {
  SheetLayout layout;
  layout.threads = threads;
  layout.idColumn = options.id;
  layout.sexColumn = options.sex;
  // missingCodes serves here, and for the ignored columns below, as a plain list cleaner: it trims
  // each entry and drops the blank ones.
  layout.sexCodes = missingCodes(options.sexCodes);
  layout.roleColumn = options.role;
  layout.groupColumn = options.group;
  layout.bornColumn = options.born;
  layout.noSexes = options.noSexes;
  layout.knownMotherColumn = options.knownMother;
  layout.knownFatherColumn = options.knownFather;
  layout.ignore = missingCodes(options.ignore);
  // A given list replaces the defaults instead of adding to them: with --missing 999 alone, a cell
  // "0" is no longer missing and readAllele returns notAllele for it.
  layout.cells.missing =
      options.missing.empty() ? defaultMissingCodes() : missingCodes(options.missing);
  layout.cells.round = options.round;
  layout.singleAsHomozygote = options.singleAsHomozygote;
  // Any word but genalex and plain falls to detection; optionsProblem has let through only "auto"
  // besides those two.
  layout.format = options.format == "genalex" ? SheetFormat::genalex
                  : options.format == "plain" ? SheetFormat::plain
                                              : SheetFormat::detect;
  return layout;
}

CLI::Validator formatCheck() { return CLI::IsMember({"auto", "plain", "genalex"}); }
CLI::Validator encodingCheck() { return CLI::IsMember({"utf-8", "windows-1252"}); }

// Nullopt when the options go together; else what the command line says of them.
std::optional<Problem> optionsProblem(const ConvertOptions& o) {
  const auto fault = [](const char* option, const std::string& text) {
    return Problem{.text = std::string(option) + ": " + text, .option = option};
  };
  // Uses the same validators as the command line, so both accept the same words. A validator
  // answers with an empty string when the value passes and with its complaint otherwise.
  for (const auto& [name, value, check] : {std::tuple{"--format", o.format, formatCheck()},
                                           {"--encoding", o.encoding, encodingCheck()}}) {
    std::string text = value;
    if (const std::string problem = check(text); !problem.empty()) return fault(name, problem);
  }
  // One of the two sheets is enough to choose the separate shape, so that a lone --fathers is told
  // what it lacks instead of falling through to the general advice.
  const bool split = !o.mothers.empty() || !o.fathers.empty();
  // The branches settle which shape was meant before looking for gaps. --role without --sheet is
  // caught ahead of the other shapes, since it would otherwise be silently unused.
  if (!o.sheet.empty()) {
    if (o.role.empty()) return fault("--sheet", "needs --role COLUMN");
    if (!o.parents.empty() || !o.offspring.empty() || split) {
      return fault("--sheet",
                   "holds every individual: give no --parents, --offspring, --mothers or "
                   "--fathers with it");
    }
  } else if (!o.role.empty()) {
    return fault("--role", "names a column of --sheet, which is not given");
  } else if (split) {
    if (o.mothers.empty() || o.fathers.empty() || o.offspring.empty()) {
      return fault("--mothers", "needs --fathers and --offspring too");
    }
    if (!o.parents.empty()) return fault("--parents", "and --mothers/--fathers cannot go together");
  } else if (o.parents.empty() || o.offspring.empty()) {
    return Problem{.text =
                       "give --parents and --offspring, or --mothers, --fathers and "
                       "--offspring, or --sheet and --role is required",
                   .option = "--parents"};
  }
  if (o.noSexes && split) {
    return fault("--no-sexes",
                 "makes every adult both mother and father: give the adults in one sheet, "
                 "--parents or --sheet, not --mothers and --fathers");
  }
  // Counted after cleaning, so "1" with a blank second entry is one code and refused. "F" and "f"
  // are refused as well, since case does not tell codes apart. An option not given has no codes
  // and passes.
  if (const std::vector<std::string> codes = missingCodes(o.sexCodes);
      !o.sexCodes.empty() && (codes.size() != 2 || sameCode(codes[0], codes[1]))) {
    return fault("--sex-codes",
                 "takes two codes, the female's then the male's, as --sex-codes 1,2");
  }
  return std::nullopt;
}

}  // namespace

int runConvert(const ConvertOptions& options, const RunContext& context) {
  // Checked here, not in the command line's callback, so that a caller in process is refused too.
  if (const std::optional<Problem> problem = optionsProblem(options)) {
    return usageError(COMMAND, problem->text);
  }
  // Collects instead of returning at the first fault, so that one run can show the user everything
  // there is to mend.
  ConvertMessages messages;
  const fs::path dir = options.out;
  std::error_code error;
  // Remembered from before anything is created: it decides later whether a failed write may take
  // the folder away again. With an error code passed, a failed look reads as not there instead of
  // throwing.
  const bool dirThere = fs::exists(dir, error);
  if (dirThere && !fs::is_directory(dir, error)) {
    messages.fault(options.out + " is not a folder; give --out a folder (it is made when missing)");
  }
  std::vector<SheetSource> sources;
  std::vector<fs::path> inputs;
  const auto named = sourcesOf(options);
  for (std::size_t k = 0; k < named.size(); ++k) {
    sources.push_back(named[k].first);
    inputs.emplace_back(named[k].first.file);
    // Compares each sheet with those before it, so a pair is reported once. fs::equivalent
    // compares the files themselves, not the spelling of the paths, so "a.csv" and "./a.csv"
    // match. If it fails, as for a sheet that does not exist, it returns false and no fault is
    // added here.
    for (std::size_t j = 0; j < k; ++j) {
      // The same rows as parents and as offspring would make every offspring its own parent.
      if (std::error_code same; fs::equivalent(inputs[j], inputs[k], same)) {
        messages.fault(std::string(named[k].second) + " " + inputs[k].string() +
                       " is the same file as " + std::string(named[j].second) + " " +
                       inputs[j].string() + "; give each sheet its own file");
      }
    }
  }
  // Runs even when a fault already stands, so that faults inside the sheets are reported in the
  // same run as those of the folder and the file names.
  ConvertedTables tables = convertSheets(
      sources, layoutOf(options, context.threads),
      options.encoding == "windows-1252" ? SheetEncoding::windows1252 : SheetEncoding::utf8,
      messages);
  const bool recorded = !options.knownMother.empty() || !options.knownFather.empty();
  // When --out names something other than a folder, that fault has been recorded, and looking for
  // tables beneath it would add nothing.
  if (!dirThere || fs::is_directory(dir, error)) {
    for (const std::string_view name : OUTPUTS) {
      // Without a recorded parent column this file is not written, so one already in the folder is
      // not in the way.
      if (name == KNOWN_FILE && !recorded) continue;
      // --force replaces old tables, never the sheets they are made from.
      if (const std::optional<Problem> problem = outputOverInput("--out", dir / name, inputs)) {
        // Tested ahead of the existing-file check and whatever --force says, because an output
        // that is also an input would destroy the sheet.
        messages.fault(problem->text);
      } else if (const std::optional<Problem> there = alreadyThere(dir / name);
                 !options.force && there) {
        messages.fault(there->text);
      }
    }
  }
  // Warnings are printed here too, and they alone do not stop the run; hasFaults decides that on
  // the next line.
  for (const std::string& line : messages.lines()) note(COMMAND, line);
  if (messages.hasFaults()) return fail(COMMAND, EXIT_BAD_INPUT, "nothing written");

  fs::create_directories(dir, error);
  // The fingerprints tie ids.tsv to these bytes: the same fish converted in another order get
  // other numbers, and best, report and tidy refuse the names then.
  const IdsTables written{fingerprintOf(tables.parents), fingerprintOf(tables.sons)};
  const std::string ids = formatIds(tables.ids, &written);
  // The names now live in the formatted text, so the table is emptied before more text is built.
  // Nothing below may read it.
  tables.ids = {};
  // All or none: a new parents.PAR beside an old ids.tsv would put wrong names on parents.
  std::vector<std::pair<fs::path, std::string_view>> files = {
      {dir / OUTPUTS[0], tables.parents}, {dir / OUTPUTS[1], tables.sons}, {dir / OUTPUTS[2], ids}};
  // Declared outside the condition because `files` holds views, not copies: this string, `ids` and
  // the texts in `tables` must stay alive and unchanged until writeWholeFiles returns.
  const std::string known = recorded ? formatKnownTable(tables.known) : std::string();
  if (recorded) files.emplace_back(dir / KNOWN_FILE, known);
  std::size_t replaced = 0;
  // `replaced` tells the two kinds of failure apart. Only at zero may the message add "nothing
  // written"; otherwise the problem's own text stands alone. The folder's removal cannot take
  // files with it, as fs::remove deletes a directory only when it is empty.
  if (const std::optional<Problem> problem = writeWholeFiles(files, &replaced)) {
    // A folder this run made is taken away again: a refusal leaves things as they were.
    if (!dirThere) fs::remove(dir, error);
    return fail(COMMAND, EXIT_BAD_INPUT,
                replaced == 0 ? problem->text + "\nnothing written" : problem->text);
  }
  // For 3 mothers, 1 father and no adult of unknown sex the first bracket reads "(3 mothers, 1
  // father)". The file names are joined by "and" before the last one, which is why the separator
  // depends on `recorded`.
  note(COMMAND, "wrote " + (dir / PARENTS_TABLE).string() + " (" +
                    counted(tables.mothers, "mother", "mothers") + ", " +
                    counted(tables.fathers, "father", "fathers") +
                    (tables.unsexed == 0 ? std::string()
                                         : ", " + counted(tables.unsexed, "adult", "adults") +
                                               " of unknown sex in both") +
                    "), " + (dir / SONS_TABLE).string() + " (" + std::to_string(tables.offspring) +
                    " offspring)" + (recorded ? ", " : " and ") + (dir / IDS_FILE).string() +
                    (recorded ? " and " + (dir / KNOWN_FILE).string() + " (" +
                                    counted(tables.known.size(), "offspring", "offspring") +
                                    " with a recorded parent)"
                              : std::string()) +
                    "; " + counted(tables.loci, "locus", "loci"));
  return EXIT_DONE;
}

// The options are held by a shared pointer because parsing happens after this function has
// returned: CLI11 writes into their fields then, and the callback's copy of the pointer keeps them
// alive. `run` is held by reference, so the caller's object must outlive the parse.
void addConvertCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<ConvertOptions>();
  CLI::App* command = app.add_subcommand(
      "convert",
      "Turn spreadsheet exports (CSV, semicolon or tab; GenAlEx too) into parents.PAR, sons.PRO "
      "and ids.tsv");
  command->add_option("--parents", options->parents,
                      "Parents sheet: identifier, sex (F/M) and loci columns");
  command->add_option("--offspring", options->offspring,
                      "Offspring sheet: identifier and the same loci");
  command->add_option("--sheet", options->sheet,
                      "One sheet of parents and offspring, told apart by --role");
  command->add_option("--role", options->role,
                      "Role column of --sheet: mother, father, parent (with sex) or offspring");
  command->add_option("--mothers", options->mothers, "Mothers sheet (with --fathers, --offspring)");
  command->add_option("--fathers", options->fathers, "Fathers sheet (with --mothers, --offspring)");
  // capture_default_str copies the field's present value into the help text, so the defaults have
  // to be set in ConvertOptions before this call.
  command->add_option("--out", options->out, "Folder for the three tables")->capture_default_str();
  command->add_flag("--force", options->force, "Replace tables that are already there");
  command->add_option("--id", options->id,
                      "Identifier column (default: id, sample, name or individual, else the "
                      "first column that is not the sex or role)");
  command->add_option("--sex", options->sex, "Sex column of the parents, in any case")
      ->capture_default_str();
  // The delimiter splits one argument into entries: "1,2" arrives as two codes, which is the count
  // optionsProblem asks for.
  command
      ->add_option("--sex-codes", options->sexCodes,
                   "The female's and the male's code in the sex column, as 1,2 (besides F/M; "
                   "U, ? or blank is unknown)")
      ->delimiter(',');
  command->add_option("--group", options->group,
                      "Group column of every sheet (a site, a year, a tank; a;b for several, * "
                      "or blank for any) into ids.tsv, for best");
  command->add_flag("--no-sexes", options->noSexes,
                    "Every adult of unknown sex (hermaphrodite plants, many fish): each is a "
                    "candidate mother and father, and no sex column is read");
  command->add_option("--born", options->born,
                      "Birth-year column of every sheet (blank when unknown) into ids.tsv, for "
                      "best --min-age");
  command->add_option("--known-mother", options->knownMother,
                      "Offspring column naming its recorded mother, a row of the parent sheets, "
                      "into known.tsv (for best --known)");
  command->add_option("--known-father", options->knownFather,
                      "Offspring column naming its recorded father, into known.tsv");
  command->add_option("--ignore", options->ignore, "Columns to leave out, comma-separated")
      ->delimiter(',');
  command
      ->add_option("--missing", options->missing,
                   "Codes for a missing allele, comma-separated, besides an empty cell "
                   "(default: NA,?,0,-9,-99)")
      ->delimiter(',');
  command->add_flag("--round", options->round, "Round decimal sizes (150.3) to whole numbers");
  command->add_flag("--single-as-homozygote", options->singleAsHomozygote,
                    "Read one allele in a one-column locus (154) as a homozygote (154/154)");
  // Checked while parsing, so a wrong word is refused before the command starts; optionsProblem
  // repeats the test for callers that fill in ConvertOptions themselves.
  command->add_option("--format", options->format, "Sheet layout: auto, plain or genalex")
      ->check(formatCheck())
      ->capture_default_str();
  command
      ->add_option("--encoding", options->encoding,
                   "Text encoding: utf-8 (also UTF-16 with its mark) or windows-1252")
      ->check(encodingCheck())
      ->capture_default_str();
  // Only stores the work. The conversion starts when the dispatcher calls `run` with a context,
  // and the inner lambda's own copy of the pointer keeps the options until then.
  command->callback([options, &run] {
    run = [options](const RunContext& context) { return runConvert(*options, context); };
  });
}
