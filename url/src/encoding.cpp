#include "encoding.h"

#include <cstring>

namespace url::detail {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Walks `s` with the Encoding Standard's UTF-8 decoder, calling on_char(start, len)
// for each well-formed character and on_error() for each replaced subsequence.
template <typename OnChar, typename OnError>
void decode_utf8(std::string_view s, OnChar on_char, OnError on_error) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t needed = 0;
    unsigned char lower = 0x80, upper = 0xBF;
    if (b < 0x80) {
      on_char(i, 1);
      ++i;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF) {
      needed = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      needed = 2;
      if (b == 0xE0) lower = 0xA0;
      if (b == 0xED) upper = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      needed = 3;
      if (b == 0xF0) lower = 0x90;
      if (b == 0xF4) upper = 0x8F;
    } else {
      on_error();
      ++i;
      continue;
    }
    size_t j = i + 1;
    size_t seen = 0;
    while (seen < needed && j < n) {
      const auto cb = static_cast<unsigned char>(s[j]);
      if (cb < lower || cb > upper) break;
      lower = 0x80;
      upper = 0xBF;
      ++seen;
      ++j;
    }
    if (seen == needed) {
      on_char(i, needed + 1);
    } else {
      on_error();  // the offending byte is examined again as a fresh start
    }
    i = j;
  }
}

}  // namespace

bool is_ascii(std::string_view s) {
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  uint64_t acc = 0;
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    acc |= word;
  }
  for (; i < s.size(); ++i) acc |= static_cast<unsigned char>(s[i]);
  return (acc & kHighBits) == 0;
}

bool is_valid_utf8(std::string_view s) {
  bool ok = true;
  auto valid = [](size_t, size_t) {};
  decode_utf8(s, valid, [&ok] { ok = false; });
  return ok;
}

std::string replace_invalid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  auto valid = [&](size_t start, size_t len) { out.append(s.substr(start, len)); };
  decode_utf8(s, valid, [&out] { out.append(kReplacement); });
  return out;
}

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && is_ascii_hex(s[i + 1]) && is_ascii_hex(s[i + 2])) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace url::detail
