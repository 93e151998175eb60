#include "url/url.h"

#include <array>
#include <charconv>

#include "encoding.h"
#include "record.h"

namespace url {

namespace detail {

namespace {

struct SpecialScheme {
  std::string_view name;
  std::optional<uint16_t> port;
};

constexpr std::array<SpecialScheme, 6> kSpecialSchemes = {{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

const SpecialScheme* find_special(std::string_view scheme) {
  for (const auto& s : kSpecialSchemes) {
    if (s.name == scheme) return &s;
  }
  return nullptr;
}

uint32_t offset(const std::string& s) { return static_cast<uint32_t>(s.size()); }

// Appends `value` with tabs and newlines removed, percent-encoded with `set`, and
// invalid UTF-8 read as U+FFFD, as the parser does in a state-override run.
void append_component(std::string& out, std::string_view value, EncodeSet set) {
  std::string clean;
  if (!is_ascii(value) && !is_valid_utf8(value)) {
    clean = replace_invalid_utf8(value);
    value = clean;
  }
  for (char c : value) {
    if (c != '\t' && c != '\n' && c != '\r') append_encoded(out, static_cast<unsigned char>(c), set);
  }
}

}  // namespace

bool is_special_scheme(std::string_view scheme) { return find_special(scheme) != nullptr; }

std::optional<uint16_t> default_port(std::string_view scheme) {
  const SpecialScheme* s = find_special(scheme);
  return s == nullptr ? std::nullopt : s->port;
}

Url UrlAccess::from_record(const Record& r) {
  Url u;
  std::string& h = u.href_;
  h.reserve(r.scheme.size() + r.username.size() + r.password.size() + (r.host ? r.host->size() : 0) +
            r.path.size() + (r.query ? r.query->size() : 0) + (r.fragment ? r.fragment->size() : 0) + 16);
  h += r.scheme;
  u.scheme_end_ = offset(h);
  h += ':';
  u.has_host_ = r.host.has_value();
  if (r.host) {
    h += "//";
    h += r.username;
    u.username_end_ = offset(h);
    if (!r.password.empty()) {
      h += ':';
      h += r.password;
    }
    if (!r.username.empty() || !r.password.empty()) h += '@';
    u.host_start_ = offset(h);
    h += *r.host;
    u.host_end_ = offset(h);
    if (r.port) {
      h += ':';
      h += std::to_string(*r.port);
    }
  } else {
    u.username_end_ = u.host_start_ = u.host_end_ = offset(h);
    // Without the guard, a path starting with "//" would read back as a host.
    if (!r.opaque_path && r.path.size() > 1 && r.path[0] == '/' && r.path[1] == '/') h += "/.";
  }
  u.path_start_ = offset(h);
  h += r.path;
  u.opaque_path_ = r.opaque_path;
  if (r.query) {
    u.query_start_ = offset(h);
    h += '?';
    h += *r.query;
  }
  if (r.fragment) {
    u.fragment_start_ = offset(h);
    h += '#';
    h += *r.fragment;
  }
  return u;
}

Record UrlAccess::to_record(const Url& u) {
  Record r;
  r.scheme = u.scheme();
  r.username = u.username();
  r.password = u.password();
  if (u.has_host_) r.host = u.hostname();
  const std::string port = u.port();
  if (!port.empty()) {
    uint16_t value = 0;
    std::from_chars(port.data(), port.data() + port.size(), value);
    r.port = value;
  }
  r.path = u.pathname();
  r.opaque_path = u.opaque_path_;
  if (auto q = u.query()) r.query = std::string(*q);
  if (auto f = u.fragment()) r.fragment = std::string(*f);
  return r;
}

}  // namespace detail

namespace {

std::string slice(const std::string& s, size_t begin, size_t end) {
  return begin < end ? s.substr(begin, end - begin) : std::string();
}

}  // namespace

size_t Url::path_end() const {
  if (query_start_ != kNone) return query_start_;
  return query_end();
}

std::string Url::protocol() const { return href_.substr(0, scheme_end_ + 1); }

std::string Url::username() const { return has_host_ ? slice(href_, scheme_end_ + 3, username_end_) : ""; }

std::string Url::password() const {
  if (!has_host_ || username_end_ == host_start_ || href_[username_end_] != ':') return "";
  return slice(href_, username_end_ + 1, host_start_ - 1);
}

std::string Url::host() const { return has_host_ ? slice(href_, host_start_, path_start_) : ""; }

std::string Url::hostname() const { return has_host_ ? slice(href_, host_start_, host_end_) : ""; }

std::string Url::port() const {
  return has_host_ && host_end_ < path_start_ ? slice(href_, host_end_ + 1, path_start_) : "";
}

std::string Url::pathname() const { return slice(href_, path_start_, path_end()); }

std::string Url::search() const {
  if (query_start_ == kNone || query_start_ + 1 == query_end()) return "";
  return slice(href_, query_start_, query_end());
}

std::string Url::hash() const {
  return fragment_start_ == kNone || fragment_start_ + 1 == href_.size() ? "" : href_.substr(fragment_start_);
}

std::optional<std::string_view> Url::query() const {
  if (query_start_ == kNone) return std::nullopt;
  return std::string_view(href_).substr(query_start_ + 1, query_end() - query_start_ - 1);
}

std::optional<std::string_view> Url::fragment() const {
  if (fragment_start_ == kNone) return std::nullopt;
  return std::string_view(href_).substr(fragment_start_ + 1);
}

bool Url::is_special() const { return detail::is_special_scheme(scheme()); }

std::string Url::origin() const {
  const std::string_view s = scheme();
  if (s == "blob") {
    const auto inner = parse(pathname());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
    return "null";
  }
  if (s == "file" || !is_special()) return "null";
  return std::string(s) + "://" + host();
}

void Url::set_query(std::optional<std::string_view> q) {
  std::string tail;
  if (q) {
    tail += '?';
    detail::append_component(tail, *q, is_special() ? detail::kSpecialQuerySet : detail::kQuerySet);
  }
  const size_t begin = query_start_ == kNone ? path_end() : query_start_;
  const size_t end = query_end();
  href_.replace(begin, end - begin, tail);
  query_start_ = q ? static_cast<uint32_t>(begin) : kNone;
  if (fragment_start_ != kNone) fragment_start_ = static_cast<uint32_t>(begin + tail.size());
}

void Url::set_fragment(std::optional<std::string_view> f) {
  const size_t begin = fragment_start_ == kNone ? href_.size() : fragment_start_;
  href_.resize(begin);
  fragment_start_ = kNone;
  if (!f) return;
  fragment_start_ = static_cast<uint32_t>(begin);
  href_ += '#';
  detail::append_component(href_, *f, detail::kFragmentSet);
}

void Url::set_search(std::string_view value) {
  if (value.empty()) return set_query(std::nullopt);
  if (value.front() == '?') value.remove_prefix(1);
  set_query(value);
}

void Url::set_hash(std::string_view value) {
  if (value.empty()) return set_fragment(std::nullopt);
  if (value.front() == '#') value.remove_prefix(1);
  set_fragment(value);
}

std::optional<Url> parse(std::string_view input, const Url* base) {
  std::optional<detail::Record> base_record;
  if (base != nullptr) base_record = detail::UrlAccess::to_record(*base);
  const auto record = detail::basic_parse(input, base_record ? &*base_record : nullptr);
  if (!record) return std::nullopt;
  return detail::UrlAccess::from_record(*record);
}

std::optional<Url> parse(std::string_view input, std::string_view base) {
  const auto base_url = parse(base);
  if (!base_url) return std::nullopt;
  return parse(input, &*base_url);
}

}  // namespace url
