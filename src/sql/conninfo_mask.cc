#include "sql/conninfo_mask.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

const char kMask[] = "***";

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool starts_with(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// The query part of a URI ("a=1&password=x"), password values masked.
std::string mask_uri_parameters(const std::string& query) {
  std::string out;
  size_t pos = 0;
  while (true) {
    const size_t amp = std::min(query.find('&', pos), query.size());
    const std::string item = query.substr(pos, amp - pos);
    const size_t eq = item.find('=');
    if (eq != std::string::npos && item.compare(0, eq, "password") == 0) {
      out += item.substr(0, eq + 1) + kMask;
    } else {
      out += item;
    }
    if (amp == query.size()) break;
    out += '&';
    pos = amp + 1;
  }
  return out;
}

// "scheme://[user[:password]@]host.../db?params" with both kinds of password
// masked. The user part ends at the last "@" of the text, so a password
// holding "@", "/" or "?" is masked whole (at worst more is masked).
std::string mask_uri(const std::string& uri, size_t prefix) {
  std::string out = uri.substr(0, prefix);
  size_t rest = prefix;
  const size_t at = uri.rfind('@');
  if (at != std::string::npos && at >= prefix) {
    const size_t colon = uri.find(':', prefix);
    if (colon < at) {
      out += uri.substr(prefix, colon + 1 - prefix) + kMask;
      rest = at;
    }
  }
  const size_t question = std::min(uri.find('?', rest), uri.size());
  out += uri.substr(rest, question - rest);
  if (question < uri.size()) out += "?" + mask_uri_parameters(uri.substr(question + 1));
  return out;
}

// End of the value that starts at `pos`: a single-quoted text or a word up to
// the next blank, both with backslash escapes. npos for an unterminated quote.
size_t value_end(const std::string& s, size_t pos) {
  const size_t n = s.size();
  if (pos < n && s[pos] == '\'') {
    for (size_t j = pos + 1; j < n; ++j) {
      if (s[j] == '\\') {
        ++j;
      } else if (s[j] == '\'') {
        return j + 1;
      }
    }
    return std::string::npos;
  }
  size_t j = pos;
  while (j < n && !is_space(s[j])) j += s[j] == '\\' ? 2 : 1;
  return std::min(j, n);
}

// "keyword = value ..." with every password value masked.
std::string mask_keyword_list(const std::string& s) {
  const size_t n = s.size();
  std::string out;
  size_t i = 0;
  while (true) {
    const size_t blank = i;
    while (i < n && is_space(s[i])) ++i;
    out.append(s, blank, i - blank);
    if (i >= n) return out;

    const size_t keyword_start = i;
    while (i < n && s[i] != '=' && !is_space(s[i])) ++i;
    const std::string keyword = s.substr(keyword_start, i - keyword_start);
    size_t j = i;
    while (j < n && is_space(s[j])) ++j;
    if (j >= n || s[j] != '=') return out + kMask;
    ++j;
    while (j < n && is_space(s[j])) ++j;
    const size_t end = value_end(s, j);
    if (end == std::string::npos) return out + kMask;
    out.append(s, keyword_start, j - keyword_start);
    if (keyword == "password") {
      out += kMask;
    } else {
      out.append(s, j, end - j);
    }
    i = end;
  }
}

}  // namespace

std::string mask_conninfo(const std::string& conninfo) {
  if (starts_with(conninfo, "postgresql://")) return mask_uri(conninfo, 13);
  if (starts_with(conninfo, "postgres://")) return mask_uri(conninfo, 11);
  // What "-D postgresql://..." leaves after the type word.
  if (starts_with(conninfo, "//")) return mask_uri(conninfo, 2);
  return mask_keyword_list(conninfo);
}

std::string mask_db_spec(const std::string& spec) {
  const size_t colon = spec.find(':');
  if (colon == std::string::npos) return spec;
  std::string type = spec.substr(0, colon);
  std::transform(type.begin(), type.end(), type.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (type != "postgresql" && type != "postgres" && type != "pgsql" && type != "pg") return spec;
  return spec.substr(0, colon + 1) + mask_conninfo(spec.substr(colon + 1));
}

std::string mask_directive(const std::string& text) {
  static const char kKeyword[] = "CONNECT";
  const size_t length = sizeof kKeyword - 1;
  if (!starts_with(text, kKeyword) || text.size() <= length) return text;
  if (std::strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZ-_", text[length]) != nullptr) return text;
  return text.substr(0, length + 1) + mask_db_spec(text.substr(length + 1));
}
