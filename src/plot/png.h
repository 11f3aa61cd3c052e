#pragma once

// Charts as PNG, for documents that take no SVG: rendered from the SVG by rsvg-convert (Debian
// librsvg2-bin), a program run on its own, so that the companion links no graphics library and
// works without it for SVG.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// True when `path` names a PNG file: its extension is .png in any case.
bool wantsPng(const std::filesystem::path& path);

// The full path of rsvg-convert on `searchPath` (PATH's form: folders between colons, an empty one
// the working folder), or empty when it is not installed.
std::string pngRenderer(std::string_view searchPath);

// What to tell a user who asked for `path` as PNG without a renderer.
std::string noPngRenderer(const std::filesystem::path& path);

// The PNG of a standalone SVG document, at its own size; nullopt when the renderer fails.
std::optional<std::string> pngOf(const std::string& svgDocument, const std::string& renderer);
