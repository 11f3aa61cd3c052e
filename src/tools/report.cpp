/*
 * Builds the HTML page about one best table from what lies in the working directory. runReport
 * settles which optional files it will use, reads the account, the best table, the ids and the
 * loci table in that order, and gathers everything in one ReportContents. It then checks the
 * sources against each other: offspring counts, table fingerprints and the radius. A check that
 * fails returns at once, and writing the page is the last step, so sources that disagree leave no
 * page behind. The paths used are collected on the way and become the page's list of files.
 */
#include "tools/report.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>

#include "assign/cohort.h"
#include "formats/bestAccount.h"
#include "formats/fingerprint.h"
#include "formats/ids.h"
#include "formats/inputError.h"
#include "formats/outputFile.h"
#include "formats/textFile.h"
#include "input/data.h"
#include "model/genotype.h"
#include "plot/htmlReport.h"
#include "report/reportFormat.h"
#include "report/text.h"
#include "stats/alleleFrequencies.h"
#include "stats/bestTrio.h"
#include "tools/libraryInput.h"
#include "tools/loci.h"
#include "tools/version.h"

namespace {

constexpr std::string_view COMMAND = "report";
constexpr std::string_view DEFAULT_LOCI = "loci.tsv";

std::string utcText(std::time_t when) {
  // gmtime_r fills this local tm, where gmtime would hand out one shared by all threads. With a
  // four-digit year the text has 20 characters, well within the 32.
  std::tm parts{};
  gmtime_r(&when, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
  return text;
}

std::optional<ReportFile> fileFacts(const std::filesystem::path& path) {
  std::error_code error;
  // Follows links, and with the error_code a path that cannot be looked at counts as no file
  // instead of throwing. The caller then leaves it off the page's list.
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  ReportFile f;
  f.name = path.string();
  f.bytes = std::filesystem::file_size(path, error);
  struct stat facts {};
  if (::stat(path.c_str(), &facts) == 0) f.modified = utcText(facts.st_mtime);
  return f;
}

// The radius on the first line of Parent.out ("Radius = 4") or Fam.out ("... (R =4):"); nullopt
// when the report is not there or says none. Throws InputError when it is there but not a file
// that reads whole (a link to /dev/zero, a pipe).
std::optional<int> radiusOf(const std::filesystem::path& report, std::string_view marker) {
  std::error_code ignored;
  const std::filesystem::file_status status = std::filesystem::status(report, ignored);
  if (!std::filesystem::exists(status)) return std::nullopt;
  // Opening a pipe would wait for a writer; parentage writes its reports as files.
  if (std::filesystem::is_fifo(status)) {
    throw InputError(report.string(), "a pipe, not a file; give the file itself");
  }
  const std::string text = readTextFile(report);
  // Only the first line is searched, so the marker further down the report does not count. A text
  // without a line break is taken whole, since find then gives npos.
  const std::string_view line = std::string_view(text).substr(0, text.find('\n'));
  const std::size_t at = line.find(marker);
  if (at == std::string::npos) return std::nullopt;
  std::string_view rest = line.substr(at + marker.size());
  // The number has to follow the marker directly. From "4):" end is 1 and "4" is parsed; from "4"
  // alone end is npos and substr takes it all. A space in front would leave nothing to parse.
  const std::size_t end = rest.find_first_not_of("-0123456789");
  return parseWholeInt(rest.substr(0, end));
}

}  // namespace

int runReport(const ReportOptions& o, const RunContext& context) {
  // Only these two must have a name: an empty --loci or --log stands for the default file, and an
  // empty --ids for no names from a file.
  for (const auto& [option, name] : {std::pair{"--out", &o.out}, std::pair{"--best", &o.best}}) {
    if (name->empty()) return fail(COMMAND, EXIT_USAGE, std::string(option) + " needs a file name");
  }
  const std::string besideBest = accountPath(o.best).string();
  // Existence is tested only for the default. A name given with --log goes to the reader as it is,
  // so a mistyped one is not quietly taken for "no account"; --loci below works the same way.
  const std::string logFile =
      !o.log.empty() ? o.log : (std::filesystem::exists(besideBest) ? besideBest : "");
  const std::string lociFile =
      !o.loci.empty() ? o.loci
                      : (std::filesystem::exists(DEFAULT_LOCI) ? std::string(DEFAULT_LOCI) : "");
  // Lists all the files the page may draw on, whether or not they are there, and runs before any
  // of them is opened, so that --out cannot name one of them.
  if (const std::optional<Problem> problem = outputOverInput(
          "--out", o.out,
          {o.best, o.ids, lociFile, logFile, std::string(PARENTS_TABLE), std::string(SONS_TABLE),
           std::string(PARENT_REPORT), std::string(FAMILY_REPORT)})) {
    return fail(COMMAND, EXIT_USAGE, problem->text);
  }
  // Asked before the reading, so that an output that cannot be written is reported without first
  // going through the tables and the loci computation.
  if (!canBeWritten(o.out)) return fail(COMMAND, EXIT_BAD_INPUT, cannotBeWritten(o.out));

  ReportContents c;
  std::optional<IdNames> names;
  std::optional<BestAccount> account;
  std::optional<AccountModel> model;
  try {
    // The account first: a shard's table is refused for what it is, not for its numbering.
    if (!logFile.empty()) {
      account.emplace(readAccount(logFile));
      model = accountModel(*account);
      // A shard 1/1 holds the whole table and passes; from 1/2 on the table has only part of the
      // offspring.
      if (const std::optional<Shard> shard = accountShard(*account); shard && shard->count > 1) {
        throw InputError(logFile, "its " + o.best + " is shard " + std::to_string(shard->index) +
                                      "/" + std::to_string(shard->count) +
                                      " of sons.PRO; join the shards with parentage-tools merge "
                                      "and report on what it writes");
      }
    }
    c.best = readBestRows(o.best, context.threads);
    if (!o.ids.empty()) {
      std::string warning;
      names.emplace(readIdsFor(o.ids, PARENTS_TABLE, SONS_TABLE, warning));
      if (!warning.empty()) note(COMMAND, warning);
    }
    if (!lociFile.empty()) c.loci = readTsvTable(lociFile);
  } catch (const InputError& e) {
    std::string message = e.what();
    if (!std::filesystem::exists(o.best)) message += "; run parentage-tools best --radius R first";
    return fail(COMMAND, EXIT_BAD_INPUT, message);
  }
  try {
    if (names) {
      for (const BestRow& row : c.best.rows) requireNames(*names, row, o.ids);
    }
  } catch (const InputError& e) {
    return fail(COMMAND, EXIT_BAD_INPUT, e.what());
  }
  c.bestFile = o.best;
  if (c.loci) c.lociFile = lociFile;
  // c.names points into the local optional, so names must not be reset or replaced until
  // htmlReport has run.
  if (names) c.names = &*names;

  // Sets the order of c.files: best table, ids, loci table, the two input tables, parentage's
  // report and last the account. Each path is added only once it is known to be used.
  std::vector<std::filesystem::path> read = {o.best};
  if (!o.ids.empty()) read.emplace_back(o.ids);
  if (!lociFile.empty()) read.emplace_back(lociFile);
  // One table without the other counts as none: the sizes, the loci model, the computed loci table
  // and the fingerprint check all need both.
  const bool tables = std::filesystem::exists(PARENTS_TABLE) && std::filesystem::exists(SONS_TABLE);
  if (tables) {
    // With parentage's own checks, so that the sizes are those it would run on.
    const std::optional<InputTables> input = readInputTables(COMMAND, context);
    if (!input) return EXIT_BAD_INPUT;
    const std::unique_ptr<Data>& parents = input->parents;
    const std::unique_ptr<Data>& sons = input->sons;
    const Cohort& cohort = input->cohort;
    ReportTables t;
    t.offspring = static_cast<int>(sons->rows.size());
    t.mothers = static_cast<int>(cohort.mothers);
    // cohort.parents holds the mothers first and then the fathers, which the loop below relies on
    // too. With 30 parents and 18 mothers this gives 12 fathers.
    t.fathers = static_cast<int>(cohort.parents.size() - cohort.mothers);
    for (std::size_t p = 0; names && p < cohort.mothers; ++p) {
      t.unsexed += names->unsexed(Role::mother, cohort.parents[p].id) ? 1 : 0;
    }
    t.loci = static_cast<int>(cohort.nLoci);
    c.tables = t;
    // Needs no account, so it catches a best table of another size even where best left none.
    // Other tables with the same number of offspring pass here and are left to the fingerprints
    // below.
    if (c.best.rows.size() != sons->rows.size()) {
      return fail(COMMAND, EXIT_BAD_INPUT,
                  o.best + " has " + std::to_string(c.best.rows.size()) + " offspring, " +
                      std::string(SONS_TABLE) + " " + std::to_string(sons->rows.size()) +
                      "; run best again on these tables");
    }
    // Computed even when a loci table was read, because c.lociModel takes its allele counts and
    // steps from here in both cases.
    const std::vector<LocusAlleles> alleles =
        locusAlleles(parents->rows, sons->rows, cohort.nLoci, context.threads);
    for (const LocusAlleles& locus : alleles)
      c.lociModel.push_back({locus.alleles.size(), locus.step});
    // No loci table given: the page's own, as loci --tsv --best would write it.
    if (!c.loci) {
      if (const std::optional<Problem> problem = allelesProblem(alleles)) {
        return fail(COMMAND, EXIT_BAD_INPUT, problem->text);
      }
      try {
        std::vector<std::vector<std::string>> rows = lociTableRows(
            *input, names ? &*names : nullptr, &c.best.rows, o.best, 1, context.threads);
        TsvTable table;
        // The first of the rows is the header. It is moved out on its own, and the copy below
        // starts at begin() + 1 so that it does not turn up again as a locus.
        table.header = std::move(rows.front());
        table.rows.assign(std::make_move_iterator(rows.begin() + 1),
                          std::make_move_iterator(rows.end()));
        c.loci = std::move(table);
        // The file name was set above only for a table that was read, so a computed one has to
        // state its source here.
        c.lociFile = "parentage-tools loci --best " + o.best + ", computed for this page";
      } catch (const InputError& e) {
        return fail(COMMAND, EXIT_BAD_INPUT, e.what());
      }
    }
    read.emplace_back(PARENTS_TABLE);
    read.emplace_back(SONS_TABLE);
  }
  if (account && tables) {
    for (const auto& [key, file] :
         {std::pair{AccountKey::PARENTS, PARENTS_TABLE}, std::pair{AccountKey::SONS, SONS_TABLE}}) {
      std::optional<AccountTable> then;
      try {
        then = accountTable(*account, key);
      } catch (const InputError& e) {
        return fail(COMMAND, EXIT_BAD_INPUT, e.what());
      }
      const std::optional<std::string> now = fileFingerprint(file);
      // Only two known and different fingerprints refuse the page. An account without an entry for
      // this table, or a file that yields no fingerprint, goes on.
      if (then && now && then->fingerprint != *now) {
        return fail(COMMAND, EXIT_BAD_INPUT,
                    o.best + " was made from other tables: " + logFile + " gives " + then->file +
                        " as " + then->fingerprint + ", the " + std::string(file) + " here is " +
                        *now + "; run best again on these tables");
      }
    }
  }
  // parentage's last run here, which best's radius must be when it has one.
  std::optional<int> parentageRadius;
  std::string parentageReport;
  for (const auto& [report, marker] :
       {std::pair{PARENT_REPORT, RADIUS_LINE}, std::pair{FAMILY_REPORT, FAMILY_COUNT}}) {
    // The first report that states a radius decides; the second is not opened then, and does not
    // appear among the files read.
    if (parentageRadius) break;
    try {
      parentageRadius = radiusOf(report, marker);
    } catch (const InputError& e) {
      return fail(COMMAND, EXIT_BAD_INPUT, e.what());
    }
    if (parentageRadius) {
      parentageReport = report;
      read.emplace_back(report);
    }
  }
  if (model) {
    c.radius = model->radius;
    // Takes a radius on both sides: best at 3 and parentage at 4 stop here, while a best run
    // without a radius, or a folder without a parentage radius, goes on.
    if (model->radius && parentageRadius && *parentageRadius != *model->radius) {
      const std::string best = std::to_string(*model->radius);
      const std::string other = std::to_string(*parentageRadius);
      return fail(COMMAND, EXIT_BAD_INPUT,
                  parentageReport + " is parentage's run at radius " + other + ", but " + o.best +
                      " was made at radius " + best + " (" + logFile +
                      "): run parentage at radius " + best + " again, or best --radius " + other);
    }
    c.radiusSource = logFile;
    // Without a radius in the account there is nothing for parentage's run to contradict, so its
    // radius is only mentioned beside the source and c.radius stays empty.
    if (!model->radius) {
      c.radiusSource += ": every candidate competed";
      if (parentageRadius) {
        c.radiusSource += "; " + parentageReport + " here is parentage's run at radius " +
                          std::to_string(*parentageRadius) + ", which best did not use";
      }
    }
    c.model.emplace_back("error rate", fixed(model->error, 4) + " (" + model->errorHow + ")");
    c.model.emplace_back("unsampled mothers",
                         fixed(model->unsampledMothers, 4) + " (" + model->mothersHow + ")");
    c.model.emplace_back("unsampled fathers",
                         fixed(model->unsampledFathers, 4) + " (" + model->fathersHow + ")");
    if (model->mislabel) {
      c.model.emplace_back("wrong share of the recorded parents",
                           fixed(*model->mislabel, 4) + " (" + model->mislabelHow + ")");
    }
    // account is set whenever model is, since both are filled together above; that makes this
    // access valid.
    for (const AccountEntry& e : account->entries) {
      // A doubt about one offspring's sample goes beside its row, however many there are.
      std::optional<SampleDoubtLine> doubt;
      if (e.key == AccountKey::WARNING) doubt = parseSampleDoubt(e.value);
      if (doubt) {
        // A warning that parses as a sample doubt goes here and not into bestLog. Other warnings
        // join the estimates and calibrations there in the account's order, and entries with other
        // keys are left out.
        c.sampleDoubts.emplace(doubt->offspring, std::move(doubt->why));
      } else if (e.key == AccountKey::ESTIMATE || e.key == AccountKey::CALIBRATION ||
                 e.key == AccountKey::WARNING) {
        c.bestLog.push_back(e.value);
      }
    }
    read.emplace_back(logFile);
  } else {
    // Without the account, parentage's run is the only radius there is, and it may not be best's.
    c.radius = parentageRadius;
    if (parentageRadius) {
      c.radiusSource = parentageReport + ", parentage's last run here; best's own is not recorded";
    }
    c.model.emplace_back("error rate and unsampled shares of best's model",
                         "not recorded: best writes them in its account beside best.tsv "
                         "(best.log); run best again to see them here");
  }
  for (const std::filesystem::path& path : read) {
    if (std::optional<ReportFile> f = fileFacts(path)) c.files.push_back(std::move(*f));
  }
  std::error_code ignored;
  // If the working directory cannot be found, the error_code form gives an empty path, so the page
  // is still written with an empty folder.
  c.folder = std::filesystem::current_path(ignored).string();
  c.version = PARENTAGE_VERSION;
  c.generated = utcText(std::time(nullptr));

  // The page is built in full before writeWholeFile is entered, so an exception while building it
  // leaves the output file as it was.
  if (const std::optional<Problem> problem = writeWholeFile(o.out, htmlReport(c))) {
    return fail(COMMAND, EXIT_BAD_INPUT, problem->text);
  }
  return EXIT_DONE;
}

void addReportCommand(CLI::App& app, CommandRun& run) {
  // Shared with the callback because CLI11 fills the options during parsing, after this function
  // has returned. The callback only stores the work in run, so run has to outlive the parsing;
  // whoever calls run starts the report.
  auto options = std::make_shared<ReportOptions>();
  CLI::App* c = app.add_subcommand(std::string(COMMAND),
                                   "Write one HTML page that sums up best.tsv (and loci's table)");
  c->add_option("--out", options->out, "the page to write (default report.html)");
  c->add_option("--ids", options->ids, "ids.tsv written by convert: names the individuals");
  c->add_option("--best", options->best, "best's table (default best.tsv)");
  c->add_option("--loci", options->loci, "loci's table (default loci.tsv when it is there)");
  c->add_option("--log", options->log,
                "best's account of --best (default: beside it, best.log for best.tsv)");
  c->callback([&run, options] {
    run = [options](const RunContext& context) { return runReport(*options, context); };
  });
}
