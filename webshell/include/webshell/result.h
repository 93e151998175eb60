#pragma once
// Errors travel as values; nothing throws across the platform's C callbacks.
#include <expected>
#include <string>

namespace webshell {

struct Error {
  std::string message;
};

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) { return std::unexpected(Error{std::move(message)}); }

}  // namespace webshell
