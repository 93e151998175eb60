#pragma once
// Errors travel as values; nothing throws across the platform's C callbacks.
#include <expected>
#include <string>

namespace webshell {

// What kind of failure an error is, so callers (and tests) need not read its English text.
enum class ErrorKind {
  kPlatform,     // the system could not do it
  kRefused,      // the caller may not do it
  kUnsupported,  // this platform has no such thing
  kBadArgument,  // the caller's arguments are missing or of the wrong shape
};

struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::kPlatform;
};

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) { return std::unexpected(Error{std::move(message)}); }
inline std::unexpected<Error> fail(ErrorKind kind, std::string message) {
  return std::unexpected(Error{std::move(message), kind});
}

}  // namespace webshell
