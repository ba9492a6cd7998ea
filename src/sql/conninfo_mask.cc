#include "sql/conninfo_mask.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "sql/db_spec.h"
#include "util/strings.h"

namespace {

const char kMask[] = "***";

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Whether `key` names the password setting, in any letter case.
bool is_password_key(const std::string& key) { return to_lower_ascii(key) == "password"; }

// The query part of a URI ("a=1&password=x"), password values masked.
std::string mask_uri_parameters(const std::string& query, std::vector<std::string>& secrets) {
  std::string out;
  size_t pos = 0;
  while (true) {
    const size_t amp = std::min(query.find('&', pos), query.size());
    const std::string item = query.substr(pos, amp - pos);
    const size_t eq = item.find('=');
    if (eq != std::string::npos && is_password_key(item.substr(0, eq))) {
      out += item.substr(0, eq + 1) + kMask;
      secrets.push_back(item.substr(eq + 1));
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
std::string mask_uri(const std::string& uri, size_t prefix, std::vector<std::string>& secrets) {
  std::string out = uri.substr(0, prefix);
  size_t rest = prefix;
  const size_t at = uri.rfind('@');
  if (at != std::string::npos && at >= prefix) {
    const size_t colon = uri.find(':', prefix);
    if (colon < at) {
      out += uri.substr(prefix, colon + 1 - prefix) + kMask;
      secrets.push_back(uri.substr(colon + 1, at - colon - 1));
      rest = at;
    }
  }
  const size_t question = std::min(uri.find('?', rest), uri.size());
  out += uri.substr(rest, question - rest);
  if (question < uri.size()) out += "?" + mask_uri_parameters(uri.substr(question + 1), secrets);
  return out;
}

// The malformed rest of a keyword list is a secret, and so is each of its
// words, which the client library's messages may quote.
void add_rest(const std::string& rest, std::vector<std::string>& secrets) {
  secrets.push_back(rest);
  size_t pos = 0;
  while ((pos = rest.find_first_not_of(" \t\r\n", pos)) != std::string::npos) {
    const size_t end = std::min(rest.find_first_of(" \t\r\n", pos), rest.size());
    secrets.push_back(rest.substr(pos, end - pos));
    pos = end;
  }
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
std::string mask_keyword_list(const std::string& s, std::vector<std::string>& secrets) {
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
    if (j >= n || s[j] != '=') {
      add_rest(s.substr(keyword_start), secrets);
      return out + kMask;
    }
    ++j;
    while (j < n && is_space(s[j])) ++j;
    const size_t end = value_end(s, j);
    if (end == std::string::npos) {
      add_rest(s.substr(keyword_start), secrets);
      return out + kMask;
    }
    out.append(s, keyword_start, j - keyword_start);
    if (is_password_key(keyword)) {
      out += kMask;
      secrets.push_back(s.substr(j, end - j));
    } else {
      out.append(s, j, end - j);
    }
    i = end;
  }
}

// `conninfo` masked; what was masked is added to `secrets`.
std::string mask_conninfo(const std::string& conninfo, std::vector<std::string>& secrets) {
  if (starts_with(conninfo, "postgresql://")) return mask_uri(conninfo, 13, secrets);
  if (starts_with(conninfo, "postgres://")) return mask_uri(conninfo, 11, secrets);
  // What "-D postgresql://..." leaves after the type word.
  if (starts_with(conninfo, "//")) return mask_uri(conninfo, 2, secrets);
  return mask_keyword_list(conninfo, secrets);
}

}  // namespace

std::string mask_conninfo(const std::string& conninfo) {
  std::vector<std::string> secrets;
  return mask_conninfo(conninfo, secrets);
}

std::string mask_secrets(const std::string& message, const std::string& conninfo) {
  std::vector<std::string> secrets;
  mask_conninfo(conninfo, secrets);
  std::string out = message;
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    for (size_t at = out.find(secret); at != std::string::npos;
         at = out.find(secret, at + sizeof kMask - 1)) {
      out.replace(at, secret.size(), kMask);
    }
  }
  return out;
}

std::string mask_db_spec(const std::string& spec) {
  const DbSpec parts = split_db_spec(spec);
  if (!parts.has_param || !is_postgresql_type(parts.type)) return spec;
  return spec.substr(0, spec.find(':') + 1) + mask_conninfo(parts.param);
}
