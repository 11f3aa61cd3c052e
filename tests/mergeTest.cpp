// merge: the shards of best --shard joined into the table one run writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/bestAccount.h"
#include "support.h"

using namespace support;

namespace {

namespace fs = std::filesystem;

// Cuts one cohort into three shards, joins them and compares the result with the table of a single
// run, then feeds merge sets of shards that do not belong together. The files build on each other,
// so the order of the runs matters: the accounts written early supply parameters to later runs and
// text to the expected messages.
TEST(MergeCommand, ThreeShardsMakeTheTableOfOneRunByteForByte) {
  ScopedTempDir dir;
  // 301 offspring do not divide evenly by 3, so the shards cannot all be the same size.
  SimulationOptions o = cohortOptions(71, 40, 40, 301, 8);
  o.unsampledFathers = 0.2;
  const CohortText text = cohortText(o);
  writeFile("parents.PAR", text.parents);
  writeFile("sons.PRO", text.sons);
  const std::vector<std::string> model = {"--radius", "3", "--calibrate", "300"};
  // Takes its arguments by value because it puts the command name in front of them. Each call
  // writes a table and, beside it, an account of the same name ending in .log.
  const auto best = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "best");
    const ToolRun run = runTools(dir.path(), args);
    EXPECT_EQ(run.status, 0) << run.err;
  };
  best(model);
  // Read before any shard is made. The later runs in this folder all give --out, so best.tsv
  // remains the whole table that one of the refusals needs.
  const std::string table = readFile("best.tsv");

  // Shard 1 estimates; the others reuse its account, as a cluster would. The shards may come in
  // any order.
  best({"--radius", "3", "--calibrate", "300", "--shard", "1/3", "--out", "s1.tsv"});
  // Needs s1.log, so shard 1 must have finished. Radius and calibration are not repeated here;
  // they come from that account.
  best({"--parameters", "s1.log", "--shard", "2/3", "--out", "s2.tsv"});
  best({"--parameters", "s1.log", "--shard", "3/3", "--out", "s3.tsv"});
  // 301 / 3 is 100 in whole numbers.
  EXPECT_EQ(accountShard(readAccount("s2.log"))->first, 100u);
  const ToolRun merged =
      runTools(dir.path(), {"merge", "s3.tsv", "s1.tsv", "s2.tsv", "--out", "joined.tsv"});
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(merged.err, "");
  EXPECT_EQ(readFile("joined.tsv"), table);
  // The joined account is a whole table's: report and score read it as one.
  const BestAccount account = readAccount("joined.log");
  // With the shard entry gone the account counts as a whole table's, while three "merged" entries,
  // one for each shard, keep the trace of the join.
  EXPECT_EQ(accountShard(account), std::nullopt);
  EXPECT_EQ(accountModel(account).radius, 3);
  EXPECT_EQ(account.every("merged").size(), 3u);
  EXPECT_EQ(runTools(dir.path(), {"report", "--best", "joined.tsv"}).status, 0);
  // A shard alone is refused by what reads a whole table.
  const ToolRun part = runTools(dir.path(), {"report", "--best", "s2.tsv"});
  EXPECT_EQ(part.status, 1);
  EXPECT_EQ(part.err,
            "parentage-tools report: s2.log: its s2.tsv is shard 2/3 of sons.PRO; join the "
            "shards with parentage-tools merge and report on what it writes\n");

  // Shards that cannot be joined: each refusal names the files.
  best({"--radius", "3", "--calibrate", "300", "--error", "0.02", "--shard", "2/3", "--out",
        "error.tsv"});
  // Shard 1 of 2 made with the same tables and options as s1.tsv, so that only the split differs.
  best({"--radius", "3", "--calibrate", "300", "--shard", "1/2", "--out", "half.tsv"});
  // Records mother 1 for offspring 1 and leaves the father empty. A known table is an input like
  // the other two, so a shard made with one does not fit shards made without.
  writeFile("known.tsv", "offspring\tmother\tfather\n1\t1\t\n");
  best({"--radius", "3", "--calibrate", "300", "--known", "known.tsv", "--shard", "2/3", "--out",
        "recorded.tsv"});
  fs::create_directory("other");
  // Same sizes and another seed: the foreign shard is also 2/3 and has the same options, so only
  // the fingerprints of its tables tell it apart.
  o.seed = 72;
  const CohortText other = cohortText(o);
  writeFile("other/parents.PAR", other.parents);
  writeFile("other/sons.PRO", other.sons);
  ASSERT_EQ(runTools(dir.path() / "other",
                     {"best", "--radius", "3", "--calibrate", "300", "--shard", "2/3"})
                .status,
            0);
  // Table and account are copied as a pair under one new name, since merge looks for the account
  // beside the table. lost.tsv below is copied without its log to be refused for that.
  fs::copy_file("other/best.tsv", "foreign.tsv");
  fs::copy_file("other/best.log", "foreign.log");
  fs::copy_file("s2.tsv", "lost.tsv");
  // Some messages are put together from the accounts while this array is built, so all the runs
  // above must be done by then. Fingerprints and the error of s1.log are read from there instead
  // of being written out as fixed text.
  const struct {
    const char* label;
    std::vector<std::string> shards;
    int status;
    std::string message;
  } cases[] = {
      {"a shard missing",
       {"s1.tsv", "s3.tsv"},
       1,
       "shard 2 of 3 missing: given s1.tsv (1/3), s3.tsv (3/3); give all 3 shards"},
      {"a shard twice",
       {"s1.tsv", "s2.tsv", "s2.tsv", "s3.tsv"},
       1,
       "s2.tsv and s2.tsv are both shard 2/3; give each shard once"},
      {"a shard of other tables",
       {"s1.tsv", "foreign.tsv", "s3.tsv"},
       1,
       "foreign.tsv was made from other tables than s1.tsv: foreign.log gives its parents table "
       "as " +
           accountTable(readAccount("foreign.log"), AccountKey::PARENTS)->fingerprint +
           ", s1.log as " + accountTable(readAccount("s1.log"), AccountKey::PARENTS)->fingerprint +
           "; run every shard on the same tables"},
      {"a shard of other parameters",
       {"s1.tsv", "error.tsv", "s3.tsv"},
       1,
       "error.tsv was explained with other parameters than s1.tsv: error 0.02 in error.log, " +
           std::string(firstField(readAccount("s1.log").need("error"))) +
           " in s1.log; run every shard with --parameters of one account"},
      {"a shard with recorded parents",
       {"s1.tsv", "recorded.tsv", "s3.tsv"},
       1,
       "recorded.tsv was made from other tables than s1.tsv: recorded.log gives its known table "
       "as " +
           accountTable(readAccount("recorded.log"), AccountKey::KNOWN)->fingerprint +
           ", s1.log as none; run every shard on the same tables"},
      {"a shard of another split",
       {"s1.tsv", "half.tsv"},
       1,
       "half.tsv is shard 1/2, s1.tsv shard 1/3: give the shards of one split, all with the same "
       "N"},
      {"a whole table",
       {"best.tsv", "s1.tsv"},
       1,
       "best.tsv: a whole table, not a shard (best.log has no shard entry); give the tables best "
       "--shard K/N wrote"},
      {"a table without its account",
       {"s1.tsv", "lost.tsv", "s3.tsv"},
       1,
       "lost.tsv: no account beside it (lost.log); give the tables best --shard K/N wrote, each "
       "with its account"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args = {"merge", "--out", "refused.tsv"};
    args.insert(args.end(), c.shards.begin(), c.shards.end());
    const ToolRun run = runTools(dir.path(), args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, "parentage-tools merge: " + c.message + "\n");
    // A refusal must leave neither table nor account. All cases share this output name, so a file
    // left by one would also fail those after it.
    EXPECT_FALSE(fs::exists("refused.tsv"));
    EXPECT_FALSE(fs::exists("refused.log"));
  }
  // These three shards joined without complaint above, so only the output name can be the cause.
  // It is a usage error with status 2, unlike the refusals of unfit shards, which give 1.
  const ToolRun over =
      runTools(dir.path(), {"merge", "s1.tsv", "s2.tsv", "s3.tsv", "--out", "s2.tsv"});
  EXPECT_EQ(over.status, 2);
  EXPECT_EQ(over.err, "parentage-tools merge: --out s2.tsv is one of the input files\n");
}

}  // namespace
