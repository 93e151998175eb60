#include "encoding.h"
#include "url/url.h"

namespace url {

namespace {

std::string decode_form_component(std::string_view s) {
  std::string plus_replaced(s);
  for (char& c : plus_replaced) {
    if (c == '+') c = ' ';
  }
  std::string bytes = detail::percent_decode(plus_replaced);
  if (!detail::is_valid_utf8(bytes)) bytes = detail::replace_invalid_utf8(bytes);
  return bytes;
}

void append_form_component(std::string& out, std::string_view s) {
  std::string clean;
  if (!detail::is_valid_utf8(s)) {
    clean = detail::replace_invalid_utf8(s);
    s = clean;
  }
  for (char c : s) {
    if (c == ' ') {
      out += '+';
    } else {
      detail::append_encoded(out, static_cast<unsigned char>(c), detail::kFormSet);
    }
  }
}

}  // namespace

FormPairs parse_form_urlencoded(std::string_view input) {
  FormPairs pairs;
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = input.find('&', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view piece = input.substr(start, end - start);
    if (!piece.empty()) {
      const size_t eq = piece.find('=');
      const std::string_view name = piece.substr(0, eq);
      const std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
      pairs.emplace_back(decode_form_component(name), decode_form_component(value));
    }
    start = end + 1;
  }
  return pairs;
}

std::string serialize_form_urlencoded(const FormPairs& pairs) {
  std::string out;
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (i != 0) out += '&';
    append_form_component(out, pairs[i].first);
    out += '=';
    append_form_component(out, pairs[i].second);
  }
  return out;
}

}  // namespace url
