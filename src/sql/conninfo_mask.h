// Copies of connection texts that are safe to print: every password they
// carry is replaced by "***". The texts given to the engines stay unchanged.
#ifndef ZARQUEL_SQL_CONNINFO_MASK_H_
#define ZARQUEL_SQL_CONNINFO_MASK_H_

#include <string>

// A PostgreSQL connection text with the value of every "password" setting
// (the key in any letter case: "PASSWORD", "Password") shown as "***": in a
// keyword=value list (quoted or not), and in a "postgresql://" or
// "postgres://" URI both the password of the user part and a "password" query
// parameter. Where a keyword=value list stops being well formed, everything
// from there on is masked, since what follows cannot be told apart from a
// password.
std::string mask_conninfo(const std::string& conninfo);

// `message` (a client library message about `conninfo`) with every piece
// that mask_conninfo would hide replaced by "***".
std::string mask_secrets(const std::string& message, const std::string& conninfo);

// A database specification ("type:parameter") with its connection text
// masked when the type word names PostgreSQL; other specifications unchanged.
std::string mask_db_spec(const std::string& spec);

#endif  // ZARQUEL_SQL_CONNINFO_MASK_H_
