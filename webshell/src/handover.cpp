#include "webshell/handover.h"

#include <cerrno>

namespace webshell::handover {

namespace {

// sun_path holds 104 bytes on macOS and 108 on Linux, the terminating zero included.
constexpr std::size_t kLongestSocketPath = 103;

std::string plain_identifier(std::string_view identifier) {
  std::string name(identifier);
  for (char& c : name)
    if (c == '.' || c == '-') c = '_';
  return name;
}

std::string socket_name(std::string_view identifier) { return plain_identifier(identifier) + "_si.sock"; }

}  // namespace

std::string socket_path(std::string_view identifier) { return "/tmp/" + socket_name(identifier); }

std::string user_folder_in_tmp(std::string_view identifier, unsigned long uid) {
  return "/tmp/" + plain_identifier(identifier) + "-" + std::to_string(uid);
}

std::string socket_path(std::string_view identifier, std::string_view runtime_folder) {
  while (runtime_folder.size() > 1 && runtime_folder.ends_with('/')) runtime_folder.remove_suffix(1);
  if (!runtime_folder.starts_with('/')) return socket_path(identifier);
  std::string path(runtime_folder);
  if (path != "/") path += '/';
  path += socket_name(identifier);
  return path.size() <= kLongestSocketPath ? path : socket_path(identifier);
}

namespace {

// Length of the valid UTF-8 sequence at `i`, or 0 (RFC 3629: no overlongs, no surrogates).
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  auto cont = [&](std::size_t k) { return k < s.size() && (byte(k) & 0xC0) == 0x80; };
  unsigned char b = byte(i);
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return cont(i + 1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    if (!cont(i + 1) || !cont(i + 2)) return 0;
    unsigned char b1 = byte(i + 1);
    if (b == 0xE0 && b1 < 0xA0) return 0;
    if (b == 0xED && b1 > 0x9F) return 0;
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
    unsigned char b1 = byte(i + 1);
    if (b == 0xF0 && b1 < 0x90) return 0;
    if (b == 0xF4 && b1 > 0x8F) return 0;
    return 4;
  }
  return 0;
}

}  // namespace

bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = utf8_sequence(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = utf8_sequence(text, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string encode(const Launch& launch) {
  std::string message = is_utf8(launch.working_directory) ? launch.working_directory : std::string();
  message.append(2, '\0');
  for (std::size_t i = 0; i < launch.arguments.size(); ++i) {
    if (i) message.push_back('\0');
    message += to_valid_utf8(launch.arguments[i]);
  }
  if (!launch.activation_token.empty()) {
    message.push_back('\0');
    message += kActivationTokenMarker;
    message += to_valid_utf8(launch.activation_token);
  }
  return message;
}

std::optional<Launch> decode(std::string_view message) {
  if (!is_utf8(message)) return std::nullopt;
  Launch launch;
  std::string_view argument_text;
  if (auto pair = message.find(std::string_view("\0\0", 2)); pair != std::string_view::npos) {
    launch.working_directory = message.substr(0, pair);
    argument_text = message.substr(pair + 2);
  }
  for (std::size_t start = 0;;) {
    std::size_t end = argument_text.find('\0', start);
    launch.arguments.emplace_back(argument_text.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  auto& last = launch.arguments.back();
  if (launch.arguments.size() > 1 && last.size() > kActivationTokenMarker.size() &&
      last.starts_with(kActivationTokenMarker)) {
    launch.activation_token = last.substr(kActivationTokenMarker.size());
    launch.arguments.pop_back();
  }
  return launch;
}

ConnectOutcome classify_connect(int connect_errno) {
  if (connect_errno == 0) return ConnectOutcome::kHandOver;
  if (connect_errno == ENOENT || connect_errno == ECONNREFUSED) return ConnectOutcome::kBecomeFirst;
  return ConnectOutcome::kIndependent;
}

}  // namespace webshell::handover
