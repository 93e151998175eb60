#pragma once
// POSIX path text, worked on as text only: nothing here touches the file system.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace webshell::path_text {

bool is_absolute(std::string_view path);
// Collapses repeated and trailing '/', "." and ".."; "" becomes ".". ".." above the root stays at the root.
std::string normalize(std::string_view path);
// The non-empty parts joined with '/', normalised.
std::string join(const std::vector<std::string>& parts);
// Right to left until a part is absolute, then from `base`; normalised.
std::string resolve(std::string_view base, const std::vector<std::string>& parts);
std::string dirname(std::string_view path);
// The last part; without `suffix` when it ends with it and is longer than it.
std::string basename(std::string_view path, std::optional<std::string_view> suffix = std::nullopt);
// From the last '.' of the last part, unless that part starts with its only '.'; "" when none.
std::string extname(std::string_view path);

}  // namespace webshell::path_text
