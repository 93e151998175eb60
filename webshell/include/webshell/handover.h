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
  // What lets the first instance's window come forward: the launcher's XDG_ACTIVATION_TOKEN
  // (Wayland) or DESKTOP_STARTUP_ID (X11). Empty when the launch came without one.
  std::string activation_token = "";
};

// Leads the trailing item that carries the activation token (see encode).
inline constexpr std::string_view kActivationTokenMarker =
    "\x01"
    "activation-token=";

// "/tmp/" + identifier with '.' and '-' turned into '_' + "_si.sock": where every version listens
// when there is no private runtime folder, and where older versions always listen.
std::string socket_path(std::string_view identifier);

// The same name inside `runtime_folder` (the user's owner-only runtime folder) when one is given
// and the path fits a socket address on every system; otherwise socket_path(identifier).
std::string socket_path(std::string_view identifier, std::string_view runtime_folder);

// "/tmp/" + identifier with '.' and '-' turned into '_' + "-" + uid: the user's own folder in /tmp,
// where the socket lives on a system without a private runtime folder.
std::string user_folder_in_tmp(std::string_view identifier, unsigned long uid);

// Working directory, two zero bytes, arguments joined by one zero byte. Text that is not
// UTF-8 is made valid (invalid bytes become U+FFFD) so the receiver never drops a launch;
// a working directory that is not UTF-8 is sent empty.
//
// An activation token travels as one more item after the arguments: the marker (U+0001, then
// "activation-token=") and the token. Without a token the message is exactly the older form, and
// a peer that predates the token reads the item as a last argument that is no URL of ours, so it
// changes nothing there; a peer that reads tokens takes the item off the arguments only when it
// is last, follows at least one argument, and is the marker followed by a token (not empty).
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
