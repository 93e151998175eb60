#include "host.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "encoding.h"
#include "uts46_api.h"

namespace url::detail {

namespace {

using Ipv6Address = std::array<uint16_t, 8>;
constexpr uint64_t kIpv4Overflow = uint64_t{1} << 40;  // any value this large fails

consteval std::array<bool, 256> make_forbidden_table(bool domain) {
  std::array<bool, 256> t{};
  for (unsigned char c : std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17)) t[c] = true;
  if (domain) {
    for (int c = 0; c <= 0x1F; ++c) t[c] = true;
    t['%'] = t[0x7F] = true;
  }
  return t;
}

constexpr std::array<bool, 256> kForbiddenHost = make_forbidden_table(false);
constexpr std::array<bool, 256> kForbiddenDomain = make_forbidden_table(true);

bool is_forbidden_host_code_point(unsigned char c) { return kForbiddenHost[c]; }
bool is_forbidden_domain_code_point(unsigned char c) { return kForbiddenDomain[c]; }

// ---- IPv4 -------------------------------------------------------------------

std::optional<uint64_t> parse_ipv4_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int radix = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    radix = 16;
  } else if (s.size() >= 2 && s[0] == '0') {
    s.remove_prefix(1);
    radix = 8;
  }
  uint64_t value = 0;
  for (char c : s) {
    int digit;
    if (radix == 16 && is_ascii_hex(c)) {
      digit = hex_value(c);
    } else if (is_ascii_digit(c) && c - '0' < radix) {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value >= kIpv4Overflow ? kIpv4Overflow : value * radix + digit;
  }
  return value;
}

std::string_view last_label_for_number_check(std::string_view s) {
  if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  const size_t dot = s.rfind('.');
  return dot == std::string_view::npos ? s : s.substr(dot + 1);
}

bool ends_in_a_number(std::string_view s) {
  if (s.empty() || s == ".") return false;  // no label, or a single empty one
  const std::string_view last = last_label_for_number_check(s);
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_ascii_digit)) return true;
  return parse_ipv4_number(last).has_value();
}

std::optional<uint32_t> parse_ipv4(std::string_view s) {
  if (!s.empty() && s.back() == '.' && s.size() > 1) s.remove_suffix(1);
  std::array<uint64_t, 4> numbers{};
  size_t count = 0;
  size_t start = 0;
  while (true) {
    if (count == 4) return std::nullopt;
    const size_t dot = s.find('.', start);
    const auto number = parse_ipv4_number(s.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const uint64_t last = numbers[count - 1];
  if (last >= (uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  uint64_t ipv4 = last;
  for (size_t i = 0; i + 1 < count; ++i) ipv4 += numbers[i] << (8 * (3 - i));
  return static_cast<uint32_t>(ipv4);
}

std::string serialize_ipv4(uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
  return out;
}

// ---- IPv6 -------------------------------------------------------------------

class Ipv6Parser {
 public:
  explicit Ipv6Parser(std::string_view s) : s_(s) {}

  std::optional<Ipv6Address> run() {
    if (at() == ':') {
      if (at(1) != ':') return std::nullopt;
      p_ += 2;
      compress_ = ++piece_;
    }
    while (p_ < s_.size()) {
      if (piece_ == 8) return std::nullopt;
      if (at() == ':') {
        if (compress_) return std::nullopt;
        ++p_;
        compress_ = ++piece_;
        continue;
      }
      uint32_t value = 0;
      size_t length = 0;
      while (length < 4 && p_ < s_.size() && is_ascii_hex(at())) {
        value = value * 16 + hex_value(at());
        ++p_;
        ++length;
      }
      if (at() == '.') {
        if (length == 0) return std::nullopt;
        p_ -= length;
        if (!parse_ipv4_tail()) return std::nullopt;
        break;
      }
      if (at() == ':') {
        ++p_;
        if (p_ >= s_.size()) return std::nullopt;
      } else if (p_ < s_.size()) {
        return std::nullopt;
      }
      address_[piece_++] = static_cast<uint16_t>(value);
    }
    if (compress_) {
      size_t swaps = piece_ - *compress_;
      piece_ = 7;
      while (piece_ != 0 && swaps > 0) {
        std::swap(address_[piece_], address_[*compress_ + swaps - 1]);
        --piece_;
        --swaps;
      }
    } else if (piece_ != 8) {
      return std::nullopt;
    }
    return address_;
  }

 private:
  char at(size_t ahead = 0) const { return p_ + ahead < s_.size() ? s_[p_ + ahead] : '\0'; }

  bool parse_ipv4_tail() {
    if (piece_ > 6) return false;
    int numbers_seen = 0;
    while (p_ < s_.size()) {
      int piece = -1;
      if (numbers_seen > 0) {
        if (at() != '.' || numbers_seen >= 4) return false;
        ++p_;
      }
      if (!is_ascii_digit(at())) return false;
      while (p_ < s_.size() && is_ascii_digit(at())) {
        const int number = at() - '0';
        if (piece == -1) {
          piece = number;
        } else if (piece == 0) {
          return false;
        } else {
          piece = piece * 10 + number;
        }
        if (piece > 255) return false;
        ++p_;
      }
      address_[piece_] = static_cast<uint16_t>(address_[piece_] * 0x100 + piece);
      ++numbers_seen;
      if (numbers_seen == 2 || numbers_seen == 4) ++piece_;
    }
    return numbers_seen == 4;
  }

  std::string_view s_;
  size_t p_ = 0;
  size_t piece_ = 0;
  std::optional<size_t> compress_;
  Ipv6Address address_{};
};

std::string serialize_ipv6(const Ipv6Address& a) {
  // Compress the first longest run of two or more zero pieces.
  size_t best_start = 8, best_len = 1;
  for (size_t i = 0; i < 8;) {
    if (a[i] != 0) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < 8 && a[j] == 0) ++j;
    if (j - i > best_len) {
      best_start = i;
      best_len = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  for (size_t i = 0; i < 8; ++i) {
    if (i == best_start) {
      out += i == 0 ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int digit = (a[i] >> shift) & 0xF;
      if (digit == 0 && leading && shift != 0) continue;
      leading = false;
      out += kHex[digit];
    }
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

// ---- Domains ----------------------------------------------------------------

struct IdnaCloser {
  void operator()(icu::UIDNA* idna) const { icu::uidna_close(idna); }
};

// Opened once and only read afterwards; ICU documents UIDNA use as thread-safe.
const icu::UIDNA* uts46() {
  static const std::unique_ptr<icu::UIDNA, IdnaCloser> idna = [] {
    icu::UErrorCode status = icu::kZeroError;
    icu::UIDNA* p = icu::uidna_openUTS46(
        icu::kCheckBidi | icu::kCheckContextJ | icu::kNontransitionalToAscii | icu::kNontransitionalToUnicode,
        &status);
    return std::unique_ptr<icu::UIDNA, IdnaCloser>(icu::succeeded(status) ? p : nullptr);
  }();
  return idna.get();
}

// Errors that only CheckHyphens or VerifyDnsLength would report; both are off.
constexpr uint32_t kIgnoredIdnaErrors = icu::kErrorEmptyLabel | icu::kErrorLabelTooLong |
                                        icu::kErrorDomainNameTooLong | icu::kErrorLeadingHyphen |
                                        icu::kErrorTrailingHyphen | icu::kErrorHyphen34;

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
  const icu::UIDNA* idna = uts46();
  if (idna == nullptr || domain.size() > INT32_MAX / 4) return std::nullopt;
  std::string out(domain.size() * 4 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    icu::UErrorCode status = icu::kZeroError;
    icu::UIDNAInfo info = icu::kInfoInitializer;
    const int32_t len =
        icu::uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                    static_cast<int32_t>(out.size()), &info, &status);
    if (status == icu::kBufferOverflowError) {
      out.resize(static_cast<size_t>(len));
      continue;
    }
    if (!icu::succeeded(status) || (info.errors & ~kIgnoredIdnaErrors) != 0) return std::nullopt;
    out.resize(static_cast<size_t>(len));
    return out;
  }
  return std::nullopt;
}

// An all-ASCII domain is only lowercased, even with malformed "xn--" labels: the
// URL Standard runs UTS #46 on it for validation errors alone, never for failure.
std::optional<std::string> domain_to_ascii(std::string_view domain) {
  std::optional<std::string> out;
  if (is_ascii(domain)) {
    out.emplace(domain);
    for (char& c : *out) c = ascii_lower(c);
  } else {
    out = uts46_to_ascii(domain);
  }
  if (!out || out->empty()) return std::nullopt;
  return out;
}

// The common case, an ASCII host without escapes, lowercased in one pass. Returns
// false, leaving `out` unspecified, when the host needs decoding or IDNA.
bool lowercase_plain_ascii(std::string_view input, std::string& out) {
  out.resize(input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    if (static_cast<unsigned char>(c) >= 0x80 || c == '%') return false;
    out[i] = ascii_lower(c);
  }
  return true;
}

std::optional<std::string> parse_domain_or_ipv4(std::string_view input) {
  std::optional<std::string> ascii(std::in_place);
  if (!lowercase_plain_ascii(input, *ascii)) {
    std::string decoded = percent_decode(input);
    if (!is_valid_utf8(decoded)) decoded = replace_invalid_utf8(decoded);
    ascii = domain_to_ascii(decoded);
  }
  if (!ascii) return std::nullopt;
  for (char c : *ascii) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  if (ends_in_a_number(*ascii)) {
    const auto ipv4 = parse_ipv4(*ascii);
    if (!ipv4) return std::nullopt;
    return serialize_ipv4(*ipv4);
  }
  return ascii;
}

std::optional<std::string> parse_opaque_host(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (char c : input) {
    const auto b = static_cast<unsigned char>(c);
    if (is_forbidden_host_code_point(b)) return std::nullopt;
    append_encoded(out, b, kC0ControlSet);
  }
  return out;
}

}  // namespace

std::optional<std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::nullopt;
    const auto address = Ipv6Parser(input.substr(1, input.size() - 2)).run();
    if (!address) return std::nullopt;
    return serialize_ipv6(*address);
  }
  if (is_opaque) return parse_opaque_host(input);
  return parse_domain_or_ipv4(input);
}

}  // namespace url::detail
