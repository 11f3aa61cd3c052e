#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

// A --seed option. CLI11 reads "-1" into an unsigned as 2^64 - 1; a seed is refused instead.
inline CLI::Option* addSeedOption(CLI::App& command, std::uint64_t& seed, const std::string& help) {
  const CLI::Validator notNegative(
      [](const std::string& text) -> std::string {
        return text.find('-') == std::string::npos ? "" : "a seed is 0 or more";
      },
      "", "not negative");
  return command.add_option("--seed", seed, help)->check(notNegative);
}
