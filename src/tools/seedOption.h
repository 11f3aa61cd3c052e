#pragma once

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

// A --seed option. CLI11 reads "-1" into an unsigned as 2^64 - 1 and clamps a larger number to
// it, so that two seeds would give the same bytes; both are refused instead.
inline CLI::Option* addSeedOption(CLI::App& command, std::uint64_t& seed, const std::string& help) {
  const CLI::Validator wholeSeed(
      [](const std::string& text) -> std::string {
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        const bool whole =
            !text.empty() && error == std::errc{} && end == text.data() + text.size();
        return whole ? "" : "a seed is a whole number from 0 to 18446744073709551615";
      },
      "", "0 to 2^64 - 1");
  return command.add_option("--seed", seed, help)->check(wholeSeed);
}
