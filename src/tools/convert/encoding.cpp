/*
 * Turns the raw bytes of a sheet into UTF-8 text, or throws an error that names the line of the
 * fault. sheetText picks the route: a byte-order mark decides first, then a test for unmarked
 * UTF-16, and after those the encoding the caller gave. UTF-16 and Windows-1252 are decoded to
 * code points and written out again, while UTF-8 is checked and passed on as it is.
 */
#include "tools/convert/encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "formats/inputError.h"

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr std::string_view UTF16LE_BOM = "\xFF\xFE";
constexpr std::string_view UTF16BE_BOM = "\xFE\xFF";
const char* const SAVE_AS_UTF8 =
    "; save the sheet as \"CSV UTF-8\" (Excel: File, Save As, CSV UTF-8), or give --encoding "
    "windows-1252 for a sheet saved as plain \"CSV\" on Windows";

// Windows-1252 bytes 0x80 to 0x9F; 0 where the code page leaves the byte undefined.
constexpr std::array<char16_t, 32> CP1252_HIGH = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Picks the length by the size of the code point: U+00E9 becomes C3 A9 and U+20AC becomes E2 82
// AC. Surrogates are not checked for here, so callers must pass real code points.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Counts from the start of the text, which is affordable because it runs once, for a message.
std::size_t lineAt(std::string_view text, std::size_t at) {
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n'));
}

// The length of the UTF-8 sequence at `at`, or 0 when it is not a valid one (overlong forms,
// surrogates and values past U+10FFFF included).
std::size_t sequenceLength(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
  const unsigned char b = byte(0);
  if (b < 0x80) return 1;
  std::size_t n = 0;
  // Bounds for the second byte alone. Four lead bytes narrow them: E0 and F0 to shut out overlong
  // forms, ED to shut out surrogates (ED A0 80 would be U+D800), F4 to stay within U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // Starts at C2, since C0 and C1 could only begin overlong forms. A continuation byte in the lead
  // position falls through to 0.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must precede the reads below, which would otherwise run past a sequence cut off by the end of
  // the text.
  if (at + n > s.size()) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
  }
  return n;
}

// Where `text` stops being UTF-8, or its size when it is all UTF-8.
std::size_t utf8Length(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    // Runs of ASCII, nearly all of a sheet, are skipped eight bytes at a time.
    while (at + 8 <= text.size()) {
      std::uint64_t word = 0;
      for (std::size_t k = 0; k < 8; ++k) {
        word |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[at + k])) << (8 * k);
      }
      // The mask tests the top bit of all eight bytes at once. On a hit one sequence is checked
      // singly, and the fast loop then tries again from there.
      if ((word & 0x8080808080808080ULL) != 0) break;
      at += 8;
    }
    // The fast loop may have ended exactly at the end, where there is no lead byte to read.
    if (at >= text.size()) break;
    const std::size_t n = sequenceLength(text, at);
    if (n == 0) return at;
    at += n;
  }
  return text.size();
}

void requireUtf8(std::string_view text, const std::string& file) {
  if (const std::size_t at = utf8Length(text); at < text.size()) {
    throw InputError(file, lineAt(text, at),
                     "a byte that is not UTF-8 text (the sheet was saved in another encoding)" +
                         std::string(SAVE_AS_UTF8));
  }
}

// Bytes that are UTF-8 holding more than ASCII are hardly ever Windows-1252: "é" would have to be
// "Ã©" there.
std::string utf8Warning(std::string_view bytes, const std::string& file) {
  const auto high = std::find_if(bytes.begin(), bytes.end(),
                                 [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  // No warning for pure ASCII, which reads the same in both encodings, nor for bytes that are not
  // UTF-8 and so fit the encoding asked for.
  if (high == bytes.end() || utf8Length(bytes) < bytes.size()) return "";
  const auto at = static_cast<std::size_t>(high - bytes.begin());
  return file + ":" + std::to_string(lineAt(bytes, at)) +
         ": warning: the sheet is valid UTF-8 text, which --encoding windows-1252 reads as other "
         "letters (\"é\" as \"Ã©\"); leave out --encoding if the sheet was saved as \"CSV UTF-8\"";
}

std::string fromUtf16(std::string_view bytes, bool bigEndian, const std::string& file) {
  std::string out;
  out.reserve(bytes.size() / 2);
  std::size_t line = 1;
  const auto unit = [&](std::size_t at) {
    const auto a = static_cast<unsigned char>(bytes[at]);
    const auto b = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<char32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  // Captures `line` by reference, so the error names the line reached when it is made.
  const auto bad = [&]() {
    return InputError(
        file, line, "the sheet is UTF-16 text with a broken character" + std::string(SAVE_AS_UTF8));
  };
  // Checked first, because unit() reads two bytes at a time and an odd last byte would take it
  // past the end.
  if (bytes.size() % 2 != 0) throw bad();
  for (std::size_t at = 0; at < bytes.size(); at += 2) {
    char32_t c = unit(at);
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (at + 4 > bytes.size()) throw bad();
      const char32_t next = unit(at + 2);
      if (next < 0xDC00 || next > 0xDFFF) throw bad();
      // A surrogate pair carries ten bits in each half: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // U+1F600. The extra step of `at` skips the second half.
      c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
      at += 2;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      throw bad();
    }
    if (c == '\n') ++line;
    appendUtf8(out, c);
  }
  return out;
}

std::string fromWindows1252(std::string_view bytes, const std::string& file) {
  std::string out;
  // Letters past ASCII take two or three bytes in UTF-8; an eighth more room spares most sheets a
  // reallocation.
  out.reserve(bytes.size() + bytes.size() / 8);
  std::size_t line = 1;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == '\n') ++line;
    if (b < 0x80) {
      out += ch;
    } else if (b >= 0xA0) {
      // From A0 up, the byte value equals the code point, so E9 is U+00E9 and needs no table.
      appendUtf8(out, b);
    } else if (const char16_t c = CP1252_HIGH[b - 0x80]; c != 0) {
      appendUtf8(out, c);
    } else {
      throw InputError(file, line,
                       "a byte that Windows-1252 leaves undefined; the sheet is in another "
                       "encoding: save it as \"CSV UTF-8\"");
    }
  }
  return out;
}

// UTF-16 without its mark shows as a NUL byte beside nearly every character of the first line.
bool looksLikeUtf16(std::string_view bytes) {
  // "ID" in UTF-16 LE is 49 00 44 00: one NUL in each of the first two units. Shorter input is not
  // judged.
  return bytes.size() >= 4 && (bytes[0] == '\0' || bytes[1] == '\0') &&
         (bytes[2] == '\0' || bytes[3] == '\0');
}

}  // namespace

SheetText sheetText(std::string bytes, const std::string& file, SheetEncoding encoding) {
  const std::string_view view(bytes);
  // A UTF-16 mark wins over the encoding the caller gave, just as the UTF-8 mark does further
  // down.
  if (view.starts_with(UTF16LE_BOM) || view.starts_with(UTF16BE_BOM)) {
    std::string text = fromUtf16(view.substr(2), view.starts_with(UTF16BE_BOM), file);
    // A second mark after the first decodes to the three bytes of a UTF-8 one, which would
    // otherwise stick to the first header.
    if (std::string_view(text).starts_with(UTF8_BOM)) text.erase(0, UTF8_BOM.size());
    return {std::move(text), ""};
  }
  if (view.starts_with(UTF8_BOM)) {
    // The mark says UTF-8, whatever --encoding says.
    bytes.erase(0, UTF8_BOM.size());
    requireUtf8(bytes, file);
    return {std::move(bytes), ""};
  }
  // Has to come before the UTF-8 check: ASCII letters with NUL bytes between them are valid UTF-8
  // and would pass it.
  if (looksLikeUtf16(view)) {
    throw InputError(
        file, 1,
        "the sheet looks like UTF-16 text without its byte-order mark" + std::string(SAVE_AS_UTF8));
  }
  if (encoding == SheetEncoding::windows1252) {
    // Judged on the original bytes; the text is converted as asked all the same, and the warning
    // travels with it.
    std::string warning = utf8Warning(bytes, file);
    return {fromWindows1252(bytes, file), std::move(warning)};
  }
  requireUtf8(bytes, file);
  return {std::move(bytes), ""};
}
