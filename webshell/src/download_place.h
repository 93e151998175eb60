#pragma once
// Where a download is saved. The name comes from the server, so it is made a plain file name
// first; an existing file is never overwritten, the new one gets the next free name instead.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace webshell::detail {

// What WebKit appends to the name while the download is under way: the file it writes first.
inline constexpr std::string_view kTemporarySuffix = ".wkdownload";

// Bytes a saved name may take: a file system's 255, less the temporary suffix (a longer name
// saves nothing at all).
inline constexpr std::size_t kLongestDownloadName = 255 - kTemporarySuffix.size();

// The suggested name as a plain file name: UTF-8 (each invalid byte becomes U+FFFD), only what
// follows the last '/' or '\', without control characters, surrounding spaces or leading dots, at
// most kLongestDownloadName bytes cut between characters (an extension of up to 32 bytes kept, and
// no space left at the cut); "download" when nothing is left.
std::string plain_file_name(std::string_view suggested);

// `folder`/`name`, or the first of "stem 2.ext", "stem 3.ext", ... that `taken` does not report;
// the stem is shortened where the number would make the name too long.
std::string free_path(std::string_view folder, std::string_view name,
                      const std::function<bool(const std::string& path)>& taken);

// Whether anything is at `path`, a link that leads nowhere included (saving there would follow it).
bool anything_at(const std::string& path);

// Whether anything is at `path` or at the temporary name WebKit first writes for it: a link
// planted at either would be followed.
bool download_name_taken(const std::string& path);

// Where a download the server names `suggested` is saved in `folder`, which is made first with
// its parents (mode 0755 before the umask); nothing when the folder cannot be made.
std::optional<std::string> download_destination(const std::string& folder, std::string_view suggested);

}  // namespace webshell::detail
