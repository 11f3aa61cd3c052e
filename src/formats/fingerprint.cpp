/*
 * Computes a fingerprint of some bytes or of a file, as "xxh64:" followed by the hash in
 * hexadecimal. fileFingerprint hands a file's bytes, mapped or read, to fingerprintOf, which
 * hashes them with xxh64 and spells out the result. All the arithmetic is on unsigned 64-bit
 * numbers and relies on their wrapping around.
 */
#include "formats/fingerprint.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "formats/textFile.h"
#include "input/mappedFile.h"

namespace {

// XXH64 (Collet's xxHash, 64-bit): its published test values hold it to the same bytes.
constexpr std::uint64_t PRIME1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t PRIME2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t PRIME3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t PRIME4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t PRIME5 = 0x27D4EB2F165667C5ULL;

// Words are read little-endian, whatever the machine, so a fingerprint travels between them.
std::uint64_t word64(const unsigned char* at) {
  std::uint64_t value = 0;
  // The last byte goes in first and ends up highest, so the bytes 01 00 00 00 00 00 00 00 give 1.
  for (int b = 7; b >= 0; --b) value = (value << 8) | at[b];
  return value;
}

// Returned in 64 bits so that the product with PRIME1 in xxh64 is not cut to 32.
std::uint64_t word32(const unsigned char* at) {
  std::uint64_t value = 0;
  for (int b = 3; b >= 0; --b) value = (value << 8) | at[b];
  return value;
}

std::uint64_t round(std::uint64_t acc, std::uint64_t input) {
  return std::rotl(acc + input * PRIME2, 31) * PRIME1;
}

std::uint64_t mergeRound(std::uint64_t acc, std::uint64_t value) {
  return (acc ^ round(0, value)) * PRIME1 + PRIME4;
}

std::uint64_t xxh64(std::string_view bytes) {
  // Unsigned bytes keep values from 0x80 up from turning negative when they are widened.
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const end = at + bytes.size();
  std::uint64_t hash = 0;
  if (bytes.size() >= 32) {
    std::uint64_t lanes[4] = {PRIME1 + PRIME2, PRIME2, 0, 0 - PRIME1};
    // Each pass takes 32 bytes, eight per lane. Of 45 bytes, one pass takes 32; the 13 left go as
    // one word of eight, one of four and a single byte.
    for (; end - at >= 32; at += 32) {
      for (int l = 0; l < 4; ++l) lanes[l] = round(lanes[l], word64(at + std::ptrdiff_t{8} * l));
    }
    hash = std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12) +
           std::rotl(lanes[3], 18);
    for (const std::uint64_t lane : lanes) hash = mergeRound(hash, lane);
  } else {
    hash = PRIME5;
  }
  hash += bytes.size();
  for (; end - at >= 8; at += 8)
    hash = std::rotl(hash ^ round(0, word64(at)), 27) * PRIME1 + PRIME4;
  if (end - at >= 4) {
    hash = std::rotl(hash ^ (word32(at) * PRIME1), 23) * PRIME2 + PRIME3;
    at += 4;
  }
  for (; at < end; ++at) hash = std::rotl(hash ^ (*at * PRIME5), 11) * PRIME1;
  hash ^= hash >> 33;
  hash *= PRIME2;
  hash ^= hash >> 29;
  hash *= PRIME3;
  hash ^= hash >> 32;
  return hash;
}

}  // namespace

std::string fingerprintOf(std::string_view bytes) {
  const std::uint64_t hash = xxh64(bytes);
  std::string text = "xxh64:";
  constexpr char DIGITS[] = "0123456789abcdef";
  // From the top four bits down, always 16 digits, so leading zeros are kept.
  for (int shift = 60; shift >= 0; shift -= 4) text += DIGITS[(hash >> shift) & 0xF];
  return text;
}

std::optional<std::string> fileFingerprint(const std::filesystem::path& path) {
  // Tables are hashed in place; what cannot be mapped (an empty file, a pipe) is read whole.
  const MappedFile mapped(path.string());
  // The text is a view into the mapping, hashed while `mapped` is still alive.
  if (mapped.isMapped()) return fingerprintOf(mapped.text());
  const std::optional<std::string> bytes = readWholeFile(path);
  // No bytes means no fingerprint, whereas an empty text still gets one.
  if (!bytes) return std::nullopt;
  return fingerprintOf(*bytes);
}
