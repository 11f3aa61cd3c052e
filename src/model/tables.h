#pragma once

#include <string_view>

// The two input tables, read from the working directory, and the codes written in them. Here,
// below the reader, so that the report writers and the companion's rooms name them too.
inline constexpr std::string_view PARENTS_TABLE = "parents.PAR";
inline constexpr std::string_view SONS_TABLE = "sons.PRO";
inline constexpr int MISSING_VALUE = -99;
inline constexpr std::string_view COMMENT_MARKER = "#";
