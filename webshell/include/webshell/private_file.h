#pragma once
// Reading a small file the application keeps for itself in its data folder. Anyone who can write
// there may have put something else in its place; the reader must neither follow it nor wait on it.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace webshell {

// Up to the first `longest` bytes of `file`; nothing unless it is a regular file, so a link, a
// FIFO (whose opening would wait for a writer), a device or a folder in its place reads as no
// file at all. Never waits.
std::optional<std::string> read_private_file(const std::filesystem::path& file, std::size_t longest);

}  // namespace webshell
