// The parser's working form of a URL, and conversion to and from url::Url.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace url::detail {

struct Record {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;  // serialised
  std::optional<uint16_t> port;
  // Segments each written as "/segment", so shortening drops the tail after the
  // last '/'. An opaque path is kept verbatim.
  std::string path;
  bool opaque_path = false;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

bool is_special_scheme(std::string_view scheme);
std::optional<uint16_t> default_port(std::string_view scheme);

struct UrlAccess {
  static Url from_record(const Record& r);
  static Record to_record(const Url& u);
};

std::optional<Record> basic_parse(std::string_view input, const Record* base);

}  // namespace url::detail
