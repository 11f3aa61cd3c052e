#pragma once

// A table's fingerprint: a hash of its bytes, so that an account, a shard or a names file can say
// which tables it was made from, and a reader can tell when they are not the ones beside it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// "xxh64:" and the 16 hex digits of XXH64 (seed 0) of `bytes`: a fixed, published hash, so that
// a fingerprint can be checked with any xxhsum.
std::string fingerprintOf(std::string_view bytes);

// The fingerprint of the file's bytes as they are on disk; nullopt when it cannot be read whole.
std::optional<std::string> fileFingerprint(const std::filesystem::path& path);
