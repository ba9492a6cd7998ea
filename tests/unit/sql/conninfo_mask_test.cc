#include "sql/conninfo_mask.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(ConninfoMask, Passwords) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"dbname=test", "dbname=test"},
      {"password=secret", "password=***"},
      {"host=h password=secret dbname=d", "host=h password=*** dbname=d"},
      {"  password = 'a b\\' c'  user=u", "  password = ***  user=u"},
      {"password=a\\ b user=u", "password=*** user=u"},
      {"password=''", "password=***"},
      {"password= host=h", "password= ***"},  // libpq reads "host=h" as the password.
      {"password=one password=two", "password=*** password=***"},
      {"user=password dbname='password=x'", "user=password dbname='password=x'"},
      {"passwords=x password=y", "passwords=x password=***"},
      // The key in any letter case.
      {"host=h PASSWORD=Secr3t", "host=h PASSWORD=***"},
      {"Password = 'a b' user=u", "Password = *** user=u"},
      {"postgresql:///db?PassWord=secret", "postgresql:///db?PassWord=***"},
      // Not well formed: what follows cannot be told apart from a password.
      {"host=h password", "host=h ***"},
      {"host=h password secret", "host=h ***"},
      {"host=h password='never closed", "host=h ***"},
      {"postgresql://user:secret@host/db", "postgresql://user:***@host/db"},
      {"postgres://user:secret@host:5432/db?sslmode=disable",
       "postgres://user:***@host:5432/db?sslmode=disable"},
      {"postgresql://:secret@", "postgresql://:***@"},
      {"postgresql://u:p@ss/w@host/db", "postgresql://u:***@host/db"},
      {"postgresql://user@host:5432/db", "postgresql://user@host:5432/db"},
      {"postgresql://host:5432/db", "postgresql://host:5432/db"},
      {"postgresql://[::1]:5432/db", "postgresql://[::1]:5432/db"},
      {"postgresql:///db?user=u&password=secret&host=/tmp",
       "postgresql:///db?user=u&password=***&host=/tmp"},
      {"postgresql://u:a@h/d?password=b", "postgresql://u:***@h/d?password=***"},
      // A password holding "?" or "/" is masked whole.
      {"postgresql://postgres:p?x@/postgres?host=/tmp/s",
       "postgresql://postgres:***@/postgres?host=/tmp/s"},
      {"postgresql://u:a/b@h/d", "postgresql://u:***@h/d"},
  };
  for (const auto& [conninfo, shown] : cases) EXPECT_EQ(mask_conninfo(conninfo), shown) << conninfo;
}

TEST(ConninfoMask, LibraryMessagesLoseTheSecrets) {
  struct Case {
    std::string message, conninfo, shown;
  };
  const std::vector<Case> cases = {
      {"invalid connection option \"//u:sec@/db?host\"", "//u:sec@/db?host=/x&password=zz",
       "invalid connection option \"//u:***@/db?host\""},
      {"missing \"=\" after \"'s'\" in connection info string", "password='it''s' host=/x",
       "missing \"=\" after \"***\" in connection info string"},
      {"password authentication failed for user \"u\"", "user=u password=u2",
       "password authentication failed for user \"u\""},
      {"no secret here", "host=/x", "no secret here"},
  };
  for (const Case& c : cases) EXPECT_EQ(mask_secrets(c.message, c.conninfo), c.shown) << c.message;
}

TEST(ConninfoMask, Specifications) {
  const std::vector<std::pair<std::string, std::string>> specs = {
      {"pg:password=x", "pg:password=***"},
      {"PostgreSQL:host=h password=x", "PostgreSQL:host=h password=***"},
      {"postgres:postgresql://u:x@h/d", "postgres:postgresql://u:***@h/d"},
      // The URI written straight after the type word.
      {"postgresql://u:sec@/db?host=/tmp/x&password=zz",
       "postgresql://u:***@/db?host=/tmp/x&password=***"},
      {"pgsql:password='a b'", "pgsql:password=***"},
      {"sqlite:password=x.db", "sqlite:password=x.db"},
      {"pg", "pg"},
      {"", ""},
  };
  for (const auto& [spec, shown] : specs) EXPECT_EQ(mask_db_spec(spec), shown) << spec;
}

}  // namespace
