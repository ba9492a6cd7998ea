// What a document may reach beyond the database that its run was given.
//
// A document comes from anywhere: a co-author, a template, a student. Unless
// the run says --trust, its directives may
// - make or change files (SQLite databases of CONNECT, ATTACH, VACUUM INTO)
//   only below the working directory or the document's own directory, and
//   none that is hidden or lies in a hidden directory below them;
// - read files (IMPORT-DATA) only when they are regular files, neither
//   hidden nor in a hidden directory; "../results.txt" is fine;
// - connect only to the PostgreSQL server that the run's own connection
//   reached (same host and port), any database on it.
// What the command line names (-D, the documents, -o, the import
// sub-command) is the user's own choice and is never limited.
//
// Paths are decided on what they resolve to: symbolic links of the part that
// exists are followed first (realpath), relative names start at the working
// directory, as the engines open them.
#ifndef ZARQUEL_UTIL_DOCUMENT_ACCESS_H_
#define ZARQUEL_UTIL_DOCUMENT_ACCESS_H_

#include <optional>
#include <stdexcept>
#include <string>

// Where a connection to a database server went, as the client library
// reports it: host (a name, an address or a socket directory), port, and the
// numeric address it connected to (empty for a socket).
struct ServerAddress {
  std::string host;
  std::string port;
  std::string hostaddr;
};

// The run's decision about its documents, made by the driver from the command
// line and handed down to every document's processing.
struct DocumentTrust {
  // --trust: the documents are the user's own, nothing is limited.
  bool trusted = false;
  // The server that the run's connection (-D or the default) reached; none
  // when it is no server connection.
  std::optional<ServerAddress> run_server;
};

// The limits for one document. Copyable; holds the resolved working
// directory and document directory, taken when it is made.
class DocumentAccess {
 public:
  // `document` names the document as the run has it; "stdin" (standard
  // input) has the working directory as its directory.
  DocumentAccess(const DocumentTrust& trust, const std::string& document);

  bool trusted() const { return trust_.trusted; }
  const std::optional<ServerAddress>& run_server() const { return trust_.run_server; }

  // Empty when the document may make or change the file `path`; otherwise
  // why not ("outside the document's directory", "a hidden file or
  // directory"). Always empty for a trusted document.
  std::string write_refusal(const std::string& path) const;

  // Empty when the document may read the file `path`; otherwise why not ("not
  // a regular file", "a hidden file or directory"). A path that does not
  // exist is not refused: opening it fails on its own. Always empty for a
  // trusted document.
  std::string read_refusal(const std::string& path) const;

 private:
  DocumentTrust trust_;
  std::string working_dir_;   // resolved
  std::string document_dir_;  // resolved
};

// A document's request that its run refuses. what() is "WHAT (WHY; --trust
// allows it)", e.g. "ATTACH of '/x.db' (outside the document's directory;
// --trust allows it)"; the document layer adds where the request was made.
class AccessRefused : public std::runtime_error {
 public:
  AccessRefused(const std::string& what, const std::string& why)
      : std::runtime_error(what + " (" + why + "; --trust allows it)") {}
};

// "Refused in NAME:LINE: " + the refusal's text: the one form of every
// refusal's message.
std::string refusal_message(const std::string& document, size_t line, const AccessRefused& e);

// `path` made absolute against the working directory, with symbolic links
// of its longest existing prefix resolved and ".", ".." and repeated slashes
// of the rest taken away by their names.
std::string resolved_path(const std::string& path);

#endif  // ZARQUEL_UTIL_DOCUMENT_ACCESS_H_
