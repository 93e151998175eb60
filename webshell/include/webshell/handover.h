#pragma once
// The single-instance hand-over: socket path and message format, free of any platform call.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace webshell::handover {

struct Launch {
  std::string working_directory;
  std::vector<std::string> arguments;
};

// "/tmp/" + identifier with '.' and '-' turned into '_' + "_si.sock": where every version listens
// when there is no private runtime folder, and where older versions always listen.
std::string socket_path(std::string_view identifier);

// The same name inside `runtime_folder` (the user's owner-only runtime folder) when one is given
// and the path fits a socket address on every system; otherwise socket_path(identifier).
std::string socket_path(std::string_view identifier, std::string_view runtime_folder);

// Working directory, two zero bytes, arguments joined by one zero byte. Text that is not
// UTF-8 is made valid (invalid bytes become U+FFFD) so the receiver never drops a launch;
// a working directory that is not UTF-8 is sent empty.
std::string encode(const Launch& launch);

// Nothing when the bytes are not UTF-8. Without a pair of zero bytes, both parts are empty,
// and an empty argument text gives one empty argument.
std::optional<Launch> decode(std::string_view message);

bool is_utf8(std::string_view text);
std::string to_valid_utf8(std::string_view text);

// How a failed connect to an existing rendezvous is read.
enum class ConnectOutcome { kHandOver, kBecomeFirst, kIndependent };
ConnectOutcome classify_connect(int connect_errno);  // 0 means connected

}  // namespace webshell::handover
