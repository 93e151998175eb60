#pragma once
// Where a download is saved. The name comes from the server, so it is made a plain file name
// first; an existing file is never overwritten, the new one gets the next free name instead.
#include <functional>
#include <string>
#include <string_view>

namespace webshell::detail {

// The suggested name as a plain file name: only what follows the last '/' or '\', without control
// characters, surrounding spaces or leading dots, at most 255 bytes (the extension kept);
// "download" when nothing is left.
std::string plain_file_name(std::string_view suggested);

// `folder`/`name`, or the first of "stem 2.ext", "stem 3.ext", ... that `taken` does not report.
std::string free_path(std::string_view folder, std::string_view name,
                      const std::function<bool(const std::string& path)>& taken);

}  // namespace webshell::detail
