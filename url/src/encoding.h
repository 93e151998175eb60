// Percent-encoding sets and UTF-8 helpers shared by the parser and form encoding.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace url::detail {

enum EncodeSet : uint8_t {
  kC0ControlSet = 1 << 0,
  kFragmentSet = 1 << 1,
  kQuerySet = 1 << 2,
  kSpecialQuerySet = 1 << 3,
  kPathSet = 1 << 4,
  kUserinfoSet = 1 << 5,
  kComponentSet = 1 << 6,
  kFormSet = 1 << 7,
};

// One bit per set for each byte. Bytes >= 0x80 belong to every set, which makes
// byte-wise encoding of valid UTF-8 equal to code-point-wise encoding.
consteval std::array<uint8_t, 256> make_encode_table() {
  std::array<uint8_t, 256> t{};
  auto add = [&t](uint8_t sets, std::string_view chars) {
    for (char c : chars) t[static_cast<unsigned char>(c)] |= sets;
  };
  for (int b = 0; b < 256; ++b) {
    if (b < 0x20 || b > 0x7E) t[b] = 0xFF;
  }
  constexpr uint8_t from_query =
      kQuerySet | kSpecialQuerySet | kPathSet | kUserinfoSet | kComponentSet | kFormSet;
  constexpr uint8_t from_path = kPathSet | kUserinfoSet | kComponentSet | kFormSet;
  constexpr uint8_t from_userinfo = kUserinfoSet | kComponentSet | kFormSet;
  add(kFragmentSet, " \"<>`");
  add(from_query, " \"#<>");
  add(kSpecialQuerySet, "'");
  add(from_path, "?^`{}");
  add(from_userinfo, "/:;=@[\\]|");
  add(kComponentSet | kFormSet, "$%&+,");
  add(kFormSet, "!'()~");
  return t;
}

inline constexpr std::array<uint8_t, 256> kEncodeTable = make_encode_table();

inline bool in_set(unsigned char c, EncodeSet set) { return (kEncodeTable[c] & set) != 0; }

inline void append_percent_encoded_byte(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

inline void append_encoded(std::string& out, unsigned char c, EncodeSet set) {
  if (in_set(c, set)) {
    append_percent_encoded_byte(out, c);
  } else {
    out += static_cast<char>(c);
  }
}

// Copies runs that need no encoding in one go; most URL text is such a run.
inline void append_encoded(std::string& out, std::string_view s, EncodeSet set) {
  size_t i = 0;
  while (i < s.size()) {
    size_t j = i;
    while (j < s.size() && !in_set(static_cast<unsigned char>(s[j]), set)) ++j;
    out.append(s.data() + i, j - i);
    if (j == s.size()) break;
    append_percent_encoded_byte(out, static_cast<unsigned char>(s[j]));
    i = j + 1;
  }
}

inline bool is_ascii_alpha(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_hex(char c) { return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c; }
inline int hex_value(char c) { return is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

bool is_ascii(std::string_view s);
bool is_valid_utf8(std::string_view s);
// Decodes like the Encoding Standard's UTF-8 decoder: each maximal ill-formed
// subsequence becomes one U+FFFD.
std::string replace_invalid_utf8(std::string_view s);
std::string percent_decode(std::string_view s);

}  // namespace url::detail
