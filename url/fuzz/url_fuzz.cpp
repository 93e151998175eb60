// Fuzzes the URL parser and the form-urlencoded codec. Beyond not crashing, a
// serialisation must parse back to itself, and the raw setters must keep that so.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "url/url.h"

namespace {

void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// The component getters must add up to the serialisation.
void check_components(const url::Url& u) {
  const std::string protocol = u.protocol();
  std::string rebuilt = protocol;
  if (std::string_view(u.href()).substr(protocol.size()).starts_with("//")) {
    rebuilt += "//" + u.username();
    if (!u.password().empty()) rebuilt += ":" + u.password();
    if (!u.username().empty() || !u.password().empty()) rebuilt += "@";
    rebuilt += u.host();
  } else if (!u.has_opaque_path() && u.pathname().starts_with("//")) {
    rebuilt += "/.";
  }
  rebuilt += u.pathname();
  if (const auto q = u.query()) rebuilt += "?" + std::string(*q);
  if (const auto f = u.fragment()) rebuilt += "#" + std::string(*f);
  if (rebuilt != u.href()) fail("components do not add up to href", u.href());
  if (u.origin().empty()) fail("empty origin", u.href());
}

void check_stable(const url::Url& u) {
  check_components(u);
  const auto again = url::parse(u.href());
  if (!again) fail("href does not parse", u.href());
  if (again->href() != u.href()) fail("href changes on reparse", u.href());
}

void check_url(std::string_view input, const url::Url* base) {
  auto u = url::parse(input, base);
  if (!u) return;
  check_stable(*u);
  u->set_query(input);
  u->set_fragment(input);
  check_stable(*u);
  u->set_query(std::nullopt);
  u->set_fragment(std::nullopt);
  check_stable(*u);
}

void check_form(std::string_view input) {
  const url::FormPairs pairs = url::parse_form_urlencoded(input);
  const std::string serialized = url::serialize_form_urlencoded(pairs);
  if (url::parse_form_urlencoded(serialized) != pairs) fail("form pairs change on round trip", input);
}

const url::Url& base_at(size_t i) {
  static const url::Url bases[] = {
      *url::parse("https://user:pw@example.com:8080/a/b/c?q#f"),
      *url::parse("file:///C:/dir/file"),
      *url::parse("sc://host/p/q"),
      *url::parse("sc:opaque?x"),
  };
  return bases[i % std::size(bases)];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_url(input, nullptr);
  if (size > 0) check_url(input.substr(1), &base_at(data[0]));
  check_form(input);
  return 0;
}
