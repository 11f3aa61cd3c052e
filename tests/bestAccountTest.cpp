// best.log, best's account of its table, and the fingerprint it names the tables by.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "formats/bestAccount.h"
#include "formats/fingerprint.h"
#include "formats/inputError.h"

namespace {

TEST(Fingerprint, IsXxh64OfTheBytes) {
  // The hash's published vectors: the empty input, the short tail and a 32-byte stripe.
  const struct {
    std::string bytes;
    const char* print;
  } cases[] = {
      {"", "xxh64:ef46db3751d8e999"},
      {"a", "xxh64:d24ec4f1a98c6e5b"},
      {"abc", "xxh64:44bc2cf5ad770999"},
      {"12345678", "xxh64:d2d02f08cf7cfd4a"},
      {"Nobody inspects the spammish repetition", "xxh64:fbcea83c8a378bf1"},
  };
  // The input serves as the trace, so a failure names the bytes that were hashed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(fingerprintOf(c.bytes), c.print);
  }
}

TEST(BestAccount, ReadsBackWhatItWritesAndIgnoresWhatItDoesNotKnow) {
  AccountModel model;
  model.radius = 2;
  model.nulls = {0, 0.03125, 1.0 / 3};
  model.error = 0.1 + 0.2;  // not a short decimal: it must come back exactly
  // The next double above 0.05: it comes back equal only if the text carries enough digits to tell
  // neighbouring doubles apart.
  model.unsampledMothers = std::nextafter(0.05, 1.0);
  model.unsampledFathers = 0;
  model.errorHow = "estimated";
  model.strict = 0.9998500794923862;
  BestAccount account;
  addTable(account, AccountKey::SONS, AccountTable{"sons.PRO", "xxh64:0123456789abcdef"});
  // A table that was not used is added too, and must read back as nullopt.
  addTable(account, AccountKey::IDS, std::nullopt);
  // Shard 2 of 3 over 10 offspring covers positions 3 to 5, counted from 0; the end, 6, is
  // exclusive.
  addShard(account, shardOf(2, 3, 10));
  addModel(account, model);
  account.add(AccountKey::WARNING, "two\nlines");
  account.add(AccountKey::WARNING, "and a second");
  // Appends a comment, a blank line and an unknown key, none of which may stop the reading. The
  // unknown value holds a tab itself, so a line is split at its first tab only.
  const std::string text =
      accountText(account, "best.tsv") + "# a note\n\nfuture_key\tanything\tat all\n";

  const BestAccount back = parseAccount(text, "best.log");
  const AccountModel read = accountModel(back);
  EXPECT_EQ(read.radius, 2);
  EXPECT_EQ(read.step, std::nullopt);
  EXPECT_TRUE(read.nullsEstimated);
  EXPECT_EQ(read.nulls, model.nulls);
  EXPECT_EQ(read.error, model.error);
  EXPECT_EQ(read.unsampledMothers, model.unsampledMothers);
  EXPECT_EQ(read.errorHow, "estimated");
  EXPECT_EQ(read.strict, model.strict);
  EXPECT_EQ(read.relaxed, std::nullopt);
  EXPECT_EQ(accountTable(back, AccountKey::SONS)->fingerprint, "xxh64:0123456789abcdef");
  EXPECT_EQ(accountTable(back, AccountKey::IDS), std::nullopt);
  const std::optional<Shard> shard = accountShard(back);
  ASSERT_TRUE(shard);
  EXPECT_EQ(shard->index, 2);
  EXPECT_EQ(shard->count, 3);
  EXPECT_EQ(shard->first, 3u);
  EXPECT_EQ(shard->end, 6u);
  // A line break in a value stays on the value's own line.
  EXPECT_EQ(back.every(AccountKey::WARNING),
            (std::vector<std::string>{"two\\nlines", "and a second"}));
  EXPECT_EQ(back.find("future_key")->value, "anything\tat all");
}

TEST(BestAccount, RefusesWhatBestCannotHaveWritten) {
  const struct {
    const char* label;
    std::string text;
    std::string message;
  } cases[] = {
      {"empty", "", "best.log: no entry: not an account best wrote"},
      {"standard error saved instead", "parentage-tools best: error rate 0.0100 (given)\n",
       "best.log:1: not KEY, a tab, then a value: not an account best wrote"},
      {"a key missing", "radius\t2\n", "best.log: no step entry"},
      {"a radius that is no number", "radius\ttwo\n",
       "best.log:1: the radius entry holds \"two\", not none or a whole number from 0"},
      {"an error rate past 1", "radius\tnone\nstep\tauto\nnulls\toff\t\nerror\t1.5\n",
       "best.log:4: the error entry holds \"1.5\", not a number from 0 to 1"},
      {"a null share that does not read", "radius\tnone\nstep\t2\nnulls\tauto\t0,x\n",
       "best.log:3: the nulls entry holds \"auto\t0,x\", not numbers from 0 to below 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      // Both calls stand in the try block, as a fault may lie in the form of a line or in the
      // value of an entry.
      accountModel(parseAccount(c.text, "best.log"));
      ADD_FAILURE() << "read";
    } catch (const InputError& e) {
      // The advice at the end is common to the messages, so the cases leave it out.
      EXPECT_EQ(std::string(e.what()),
                c.message + "; run parentage-tools best again, which writes it");
    }
  }
}

TEST(BestAccount, ShardsCoverTheTableOnceInOrder) {
  for (const std::size_t total : {0u, 1u, 7u, 100u}) {
    for (const int count : {1, 3, 8}) {
      SCOPED_TRACE(std::to_string(total) + " offspring in " + std::to_string(count));
      std::size_t next = 0;
      for (int k = 1; k <= count; ++k) {
        const Shard s = shardOf(k, count, total);
        // Starting exactly where the last shard ended rules out both a gap and an overlap; the
        // check after the loop rules out a missing tail.
        EXPECT_EQ(s.first, next);
        // Bounds the imbalance: 7 offspring in 3 shards allow at most 3 each. With 1 offspring in
        // 8 shards, seven are empty. An end before its first would wrap around to a huge number
        // and fail here too.
        EXPECT_LE(s.end - s.first, total / static_cast<std::size_t>(count) + 1);
        next = s.end;
      }
      EXPECT_EQ(next, total);
    }
  }
  // The index counts from 1 to the count, so 0/3 and 4/3 are refused, as are signs, leading zeros
  // and missing or extra parts.
  EXPECT_EQ(parseShard("2/3"), (std::pair{2, 3}));
  for (const char* bad : {"0/3", "4/3", "3", "1/", "/2", "01/2", "1/2/3", "-1/2"}) {
    EXPECT_EQ(parseShard(bad), std::nullopt) << bad;
  }
}

}  // namespace
