// WHATWG URL parsing and serialisation, plus application/x-www-form-urlencoded.
// Inputs are UTF-8; invalid sequences are read as U+FFFD. Failures are values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace url {

namespace detail {
struct UrlAccess;
}

// A parsed URL. Stored as its serialisation plus component offsets, so href() is free
// and the component getters are cheap substring copies.
class Url {
 public:
  const std::string& href() const { return href_; }
  std::string protocol() const;  // "https:"
  std::string username() const;
  std::string password() const;
  std::string host() const;      // hostname plus ":port" when a port is present
  std::string hostname() const;  // IPv6 hosts keep their brackets
  std::string port() const;      // "" when the scheme's default port or none
  std::string pathname() const;
  std::string search() const;  // "?q" or "" when the query is null or empty
  std::string hash() const;    // "#f" or "" when the fragment is null or empty
  std::string origin() const;  // "null" for opaque origins

  std::string_view scheme() const { return std::string_view(href_).substr(0, scheme_end_); }
  std::optional<std::string_view> query() const;     // without '?'; nullopt when null
  std::optional<std::string_view> fragment() const;  // without '#'; nullopt when null
  bool has_opaque_path() const { return opaque_path_; }
  bool is_special() const;

  // Raw setters: the value is percent-encoded as the parser would; nullopt removes.
  void set_query(std::optional<std::string_view> q);
  void set_fragment(std::optional<std::string_view> f);
  // The URL Standard's search/hash setters: a leading '?'/'#' is dropped, "" removes.
  void set_search(std::string_view value);
  void set_hash(std::string_view value);

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  friend struct detail::UrlAccess;
  static constexpr uint32_t kNone = UINT32_MAX;

  Url() = default;
  size_t path_end() const;
  size_t query_end() const { return fragment_start_ == kNone ? href_.size() : fragment_start_; }

  std::string href_;
  uint32_t scheme_end_ = 0;          // index of the ':' ending the scheme
  uint32_t username_end_ = 0;        // end of the username (authority URLs only)
  uint32_t host_start_ = 0;          // first byte of the serialised host
  uint32_t host_end_ = 0;            // end of the host; ":port" may follow
  uint32_t path_start_ = 0;          // first byte of the path (after any "/." guard)
  uint32_t query_start_ = kNone;     // index of '?', or kNone when the query is null
  uint32_t fragment_start_ = kNone;  // index of '#', or kNone when the fragment is null
  bool has_host_ = false;
  bool opaque_path_ = false;
};

std::optional<Url> parse(std::string_view input, const Url* base = nullptr);
// The base is parsed first; a base that fails to parse makes the whole parse fail.
std::optional<Url> parse(std::string_view input, std::string_view base);

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// '&'-separated pieces, empty pieces skipped, split at the first '=', '+' read as
// space, percent-decoded, invalid UTF-8 replaced by U+FFFD.
FormPairs parse_form_urlencoded(std::string_view input);
std::string serialize_form_urlencoded(const FormPairs& pairs);

}  // namespace url
