// The basic URL parser as a state machine over UTF-8 bytes. Non-ASCII bytes never
// steer a state, so working byte-wise matches working on code points.
#include <cstddef>
#include <cstring>

#include "encoding.h"
#include "host.h"
#include "record.h"

namespace url::detail {

namespace {

constexpr int kEof = -1;
constexpr size_t kNoBuffer = SIZE_MAX;

enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}

bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool is_dot_2e(std::string_view s) {
  return s == "." || (s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] | 0x20) == 'e');
}

bool is_single_dot_segment(std::string_view s) { return is_dot_2e(s); }

bool is_double_dot_segment(std::string_view s) {
  for (size_t split : {size_t{1}, size_t{3}}) {
    if (s.size() > split && is_dot_2e(s.substr(0, split)) && is_dot_2e(s.substr(split))) return true;
  }
  return false;
}

std::string_view first_segment(std::string_view path) {
  if (path.empty()) return {};
  const size_t end = path.find('/', 1);
  return path.substr(1, end == std::string_view::npos ? end : end - 1);
}

void shorten_path(Record& url) {
  if (url.path.empty()) return;
  if (url.scheme == "file" && url.path.size() == 3 && is_normalized_windows_drive_letter(url.path.substr(1)))
    return;
  url.path.resize(url.path.rfind('/'));
}

class Parser {
 public:
  Parser(std::string_view input, const Record* base) : in_(input), base_(base) {}

  std::optional<Record> run() {
    const auto n = static_cast<ptrdiff_t>(in_.size());
    for (p_ = 0;; ++p_) {
      const int c = p_ < n ? static_cast<unsigned char>(in_[p_]) : kEof;
      if (!step(c)) return std::nullopt;
      if (p_ >= n) break;
    }
    return std::move(url_);
  }

 private:
  int next(size_t ahead = 0) const {
    const size_t i = static_cast<size_t>(p_) + 1 + ahead;
    return i < in_.size() ? static_cast<unsigned char>(in_[i]) : kEof;
  }
  // Consumes the current byte and those after it up to (not including) the first one
  // for which stop() holds, leaving the pointer on the last byte consumed.
  template <typename Stop>
  std::string_view take_run(Stop stop) {
    const auto start = static_cast<size_t>(p_);
    size_t end = start + 1;
    while (end < in_.size() && !stop(in_[end])) ++end;
    p_ = static_cast<ptrdiff_t>(end) - 1;
    return in_.substr(start, end - start);
  }
  bool is_slash(int c) const { return c == '/' || (special_ && c == '\\'); }
  bool ends_host(int c) const { return c == kEof || c == '?' || c == '#' || is_slash(c); }
  bool base_is_file() const { return base_ != nullptr && base_->scheme == "file"; }

  void set_scheme(std::string_view scheme) {
    url_.scheme = scheme;
    special_ = is_special_scheme(scheme);
  }
  void begin_buffer(State s) {
    state_ = s;
    buffer_start_ = kNoBuffer;
  }
  // The buffer of the authority, host and file host states is a slice of the input.
  std::string_view buffer() {
    if (buffer_start_ == kNoBuffer) buffer_start_ = static_cast<size_t>(p_);
    return in_.substr(buffer_start_, static_cast<size_t>(p_) - buffer_start_);
  }
  void start_query() {
    url_.query.emplace();
    state_ = State::kQuery;
  }
  void start_fragment() {
    url_.fragment.emplace();
    state_ = State::kFragment;
  }
  void copy_base_authority() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }

  bool step(int c) {
    switch (state_) {
      case State::kSchemeStart:
        return scheme_start(c);
      case State::kScheme:
        return scheme(c);
      case State::kNoScheme:
        return no_scheme(c);
      case State::kSpecialRelativeOrAuthority:
        if (c == '/' && next() == '/') {
          state_ = State::kSpecialAuthorityIgnoreSlashes;
          ++p_;
        } else {
          state_ = State::kRelative;
          --p_;
        }
        return true;
      case State::kPathOrAuthority:
        if (c == '/') {
          begin_buffer(State::kAuthority);
        } else {
          state_ = State::kPath;
          --p_;
        }
        return true;
      case State::kRelative:
        return relative(c);
      case State::kRelativeSlash:
        return relative_slash(c);
      case State::kSpecialAuthoritySlashes:
        state_ = State::kSpecialAuthorityIgnoreSlashes;
        if (c == '/' && next() == '/') {
          ++p_;
        } else {
          --p_;
        }
        return true;
      case State::kSpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          begin_buffer(State::kAuthority);
          --p_;
        }
        return true;
      case State::kAuthority:
        return authority(c);
      case State::kHost:
        return host(c);
      case State::kPort:
        return port(c);
      case State::kFile:
        return file(c);
      case State::kFileSlash:
        return file_slash(c);
      case State::kFileHost:
        return file_host(c);
      case State::kPathStart:
        return path_start(c);
      case State::kPath:
        return path(c);
      case State::kOpaquePath:
        return opaque_path(c);
      case State::kQuery:
        if (c == '#') {
          start_fragment();
        } else if (c != kEof) {
          append_encoded(*url_.query, take_run([](char ch) { return ch == '#'; }),
                         special_ ? kSpecialQuerySet : kQuerySet);
        }
        return true;
      case State::kFragment:
        if (c != kEof) append_encoded(*url_.fragment, take_run([](char) { return false; }), kFragmentSet);
        return true;
    }
    return false;
  }

  bool scheme_start(int c) {
    if (c != kEof && is_ascii_alpha(static_cast<char>(c))) {
      url_.scheme += ascii_lower(static_cast<char>(c));
      state_ = State::kScheme;
    } else {
      state_ = State::kNoScheme;
      --p_;
    }
    return true;
  }

  bool scheme(int c) {
    const auto is_scheme_char = [](char ch) {
      return is_ascii_alpha(ch) || is_ascii_digit(ch) || ch == '+' || ch == '-' || ch == '.';
    };
    if (c != kEof && is_scheme_char(static_cast<char>(c))) {
      for (char ch : take_run([&](char ch) { return !is_scheme_char(ch); })) url_.scheme += ascii_lower(ch);
    } else if (c == ':') {
      special_ = is_special_scheme(url_.scheme);
      if (url_.scheme == "file") {
        state_ = State::kFile;
      } else if (special_ && base_ != nullptr && base_->scheme == url_.scheme) {
        state_ = State::kSpecialRelativeOrAuthority;
      } else if (special_) {
        state_ = State::kSpecialAuthoritySlashes;
      } else if (next() == '/') {
        state_ = State::kPathOrAuthority;
        ++p_;
      } else {
        url_.opaque_path = true;
        state_ = State::kOpaquePath;
      }
    } else {
      url_.scheme.clear();
      state_ = State::kNoScheme;
      p_ = -1;
    }
    return true;
  }

  bool no_scheme(int c) {
    if (base_ == nullptr || (base_->opaque_path && c != '#')) return false;
    if (base_->opaque_path) {
      set_scheme(base_->scheme);
      url_.path = base_->path;
      url_.opaque_path = true;
      url_.query = base_->query;
      start_fragment();
    } else {
      state_ = base_->scheme == "file" ? State::kFile : State::kRelative;
      --p_;
    }
    return true;
  }

  bool relative(int c) {
    set_scheme(base_->scheme);
    if (is_slash(c)) {
      state_ = State::kRelativeSlash;
      return true;
    }
    copy_base_authority();
    url_.path = base_->path;
    url_.query = base_->query;
    if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    } else if (c != kEof) {
      url_.query.reset();
      shorten_path(url_);
      state_ = State::kPath;
      --p_;
    }
    return true;
  }

  bool relative_slash(int c) {
    if (special_ && (c == '/' || c == '\\')) {
      state_ = State::kSpecialAuthorityIgnoreSlashes;
    } else if (c == '/') {
      begin_buffer(State::kAuthority);
    } else {
      copy_base_authority();
      state_ = State::kPath;
      --p_;
    }
    return true;
  }

  bool authority(int c) {
    const std::string_view buf = buffer();
    if (c == '@') {
      // A second '@' means the first was part of the credentials.
      if (at_sign_seen_) (password_token_seen_ ? url_.password : url_.username) += "%40";
      at_sign_seen_ = true;
      for (char ch : buf) {
        if (ch == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        append_encoded(password_token_seen_ ? url_.password : url_.username, static_cast<unsigned char>(ch),
                       kUserinfoSet);
      }
      buffer_start_ = static_cast<size_t>(p_) + 1;
    } else if (ends_host(c)) {
      if (at_sign_seen_ && buf.empty()) return false;
      p_ = static_cast<ptrdiff_t>(buffer_start_) - 1;
      begin_buffer(State::kHost);
    } else {
      take_run([this](char ch) { return ch == '@' || ends_host(static_cast<unsigned char>(ch)); });
    }
    return true;
  }

  bool host(int c) {
    const std::string_view buf = buffer();
    if (c == ':' && !inside_brackets_) {
      if (buf.empty()) return false;
      url_.host = parse_host(buf, !special_);
      if (!url_.host) return false;
      state_ = State::kPort;
    } else if (ends_host(c)) {
      --p_;
      if (special_ && buf.empty()) return false;
      url_.host = parse_host(buf, !special_);
      if (!url_.host) return false;
      state_ = State::kPathStart;
    } else {
      if (c == '[') inside_brackets_ = true;
      if (c == ']') inside_brackets_ = false;
      take_run([this](char ch) {
        return ch == '[' || ch == ']' || (ch == ':' && !inside_brackets_) ||
               ends_host(static_cast<unsigned char>(ch));
      });
    }
    return true;
  }

  bool port(int c) {
    if (c != kEof && is_ascii_digit(static_cast<char>(c))) {
      for (char digit : take_run([](char ch) { return !is_ascii_digit(ch); })) {
        port_value_ = std::min<uint32_t>(port_value_ * 10 + static_cast<uint32_t>(digit - '0'), 100000);
      }
      port_digits_seen_ = true;
    } else if (ends_host(c)) {
      if (port_digits_seen_) {
        if (port_value_ > 65535) return false;
        if (default_port(url_.scheme) == port_value_) {
          url_.port.reset();
        } else {
          url_.port = static_cast<uint16_t>(port_value_);
        }
      }
      state_ = State::kPathStart;
      --p_;
    } else {
      return false;
    }
    return true;
  }

  bool file(int c) {
    set_scheme("file");
    url_.host.emplace();
    if (c == '/' || c == '\\') {
      state_ = State::kFileSlash;
    } else if (base_is_file()) {
      url_.host = base_->host;
      url_.path = base_->path;
      url_.query = base_->query;
      if (c == '?') {
        start_query();
      } else if (c == '#') {
        start_fragment();
      } else if (c != kEof) {
        url_.query.reset();
        if (!starts_with_windows_drive_letter(in_.substr(static_cast<size_t>(p_)))) {
          shorten_path(url_);
        } else {
          url_.path.clear();
        }
        state_ = State::kPath;
        --p_;
      }
    } else {
      state_ = State::kPath;
      --p_;
    }
    return true;
  }

  bool file_slash(int c) {
    if (c == '/' || c == '\\') {
      begin_buffer(State::kFileHost);
      return true;
    }
    if (base_is_file()) {
      url_.host = base_->host;
      const std::string_view base_drive = first_segment(base_->path);
      if (!starts_with_windows_drive_letter(in_.substr(static_cast<size_t>(p_))) &&
          is_normalized_windows_drive_letter(base_drive)) {
        url_.path += '/';
        url_.path += base_drive;
      }
    }
    state_ = State::kPath;
    --p_;
    return true;
  }

  bool file_host(int c) {
    const std::string_view buf = buffer();
    if (!(c == kEof || c == '/' || c == '\\' || c == '?' || c == '#')) return true;
    --p_;
    if (is_windows_drive_letter(buf)) {
      // The drive letter becomes the first path segment, not a host.
      pending_segment_ = buf;
      state_ = State::kPath;
    } else if (buf.empty()) {
      url_.host.emplace();
      state_ = State::kPathStart;
    } else {
      url_.host = parse_host(buf, false);
      if (!url_.host) return false;
      if (*url_.host == "localhost") url_.host->clear();
      state_ = State::kPathStart;
    }
    return true;
  }

  bool path_start(int c) {
    if (special_) {
      state_ = State::kPath;
      if (c != '/' && c != '\\') --p_;
    } else if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    } else if (c != kEof) {
      state_ = State::kPath;
      if (c != '/') --p_;
    }
    return true;
  }

  bool path(int c) {
    if (!segment_open_) {
      segment_start_ = url_.path.size();
      url_.path += '/';
      url_.path += pending_segment_;
      pending_segment_ = {};
      segment_open_ = true;
    }
    if (!ends_host(c)) {
      append_encoded(url_.path,
                     take_run([this](char ch) { return ends_host(static_cast<unsigned char>(ch)); }),
                     kPathSet);
      return true;
    }
    close_segment(is_slash(c));
    if (c == '?') start_query();
    if (c == '#') start_fragment();
    return true;
  }

  void close_segment(bool more_follow) {
    segment_open_ = false;
    const std::string_view segment = std::string_view(url_.path).substr(segment_start_ + 1);
    if (is_double_dot_segment(segment)) {
      url_.path.resize(segment_start_);
      shorten_path(url_);
      if (!more_follow) url_.path += '/';
    } else if (is_single_dot_segment(segment)) {
      url_.path.resize(segment_start_);
      if (!more_follow) url_.path += '/';
    } else if (url_.scheme == "file" && segment_start_ == 0 && is_windows_drive_letter(segment)) {
      url_.path[segment_start_ + 2] = ':';
    }
  }

  bool opaque_path(int c) {
    if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    } else if (c == ' ') {
      // Encoded when a query or fragment follows, so the space survives a round trip.
      const int n = next();
      url_.path += (n == '?' || n == '#') ? "%20" : " ";
    } else if (c != kEof) {
      append_encoded(url_.path, take_run([](char ch) { return ch == '?' || ch == '#' || ch == ' '; }),
                     kC0ControlSet);
    }
    return true;
  }

  std::string_view in_;
  const Record* base_;
  Record url_;
  bool special_ = false;
  State state_ = State::kSchemeStart;
  ptrdiff_t p_ = 0;
  size_t buffer_start_ = kNoBuffer;
  bool at_sign_seen_ = false;
  bool password_token_seen_ = false;
  bool inside_brackets_ = false;
  uint32_t port_value_ = 0;
  bool port_digits_seen_ = false;
  bool segment_open_ = false;
  size_t segment_start_ = 0;
  std::string_view pending_segment_;
};

bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

struct InputScan {
  bool has_tab_or_newline = false;
  bool has_non_ascii = false;
};

// Every parse pays for this, so it leans on memchr and word-wide checks.
InputScan scan_input(std::string_view s) {
  if (s.empty()) return {};  // an empty view may carry a null pointer, which memchr must not get
  const auto has = [s](char c) { return std::memchr(s.data(), c, s.size()) != nullptr; };
  return {has('\t') || has('\n') || has('\r'), !is_ascii(s)};
}

}  // namespace

std::optional<Record> basic_parse(std::string_view input, const Record* base) {
  while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
  const InputScan scan = scan_input(input);
  std::string cleaned;
  if (scan.has_tab_or_newline) {
    cleaned.reserve(input.size());
    for (char c : input) {
      if (!is_tab_or_newline(c)) cleaned += c;
    }
    input = cleaned;
  }
  if (scan.has_non_ascii && !is_valid_utf8(input)) {
    cleaned = replace_invalid_utf8(input);
    input = cleaned;
  }
  return Parser(input, base).run();
}

}  // namespace url::detail
