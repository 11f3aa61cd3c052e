#pragma once

// The text encodings of spreadsheet exports. The tables and ids.tsv are UTF-8, so every sheet is
// turned into UTF-8 before it is read, and a sheet that is not valid in its encoding is refused:
// a name with a stray byte would reach ids.tsv, which R and pandas then refuse to read.

#include <string>

enum class SheetEncoding {
  utf8,         // also UTF-16 LE or BE when the file starts with its byte-order mark
  windows1252,  // the "ANSI" of Western European Windows and of Excel's plain "CSV"
};

struct SheetText {
  std::string text;
  // "FILE:LINE: warning: ..." when --encoding windows-1252 is given for bytes that are valid UTF-8
  // holding letters past ASCII: read so, "José" would become "JosÃ©". Empty otherwise.
  std::string warning;
};

// `bytes` as UTF-8 without a byte-order mark. Throws InputError "FILE:LINE: what; what to do" at
// the first byte that is not valid in `encoding`, and for a UTF-16 file without its mark.
SheetText sheetText(std::string bytes, const std::string& file, SheetEncoding encoding);
