// The companion data file of one gnuplot script.
//
// The data is collected in memory while the script is processed. In normal
// mode open() makes sure beforehand that the file can be written (creating it
// when missing) and commit() then replaces its contents in one step, so a run
// that fails part way leaves the previous data file, or no file, never a
// partial one. In check mode nothing is opened or written; check() compares
// the collected data with the existing file instead.
//
// Only a file that zarquel wrote is ever overwritten: an existing data file
// must begin with the generated header (or be empty), else open() refuses
// it, before anything is written. The file is replaced only if it still
// holds what open() read.
#ifndef ZARQUEL_GNUPLOT_COMPANION_DATAFILE_H_
#define ZARQUEL_GNUPLOT_COMPANION_DATAFILE_H_

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "util/file_batch.h"
#include "util/file_snapshot.h"

class CompanionDatafile {
 public:
  explicit CompanionDatafile(const std::string& name);
  // Removes a file that open() created when nothing was committed to it.
  ~CompanionDatafile();

  CompanionDatafile(const CompanionDatafile&) = delete;
  CompanionDatafile& operator=(const CompanionDatafile&) = delete;

  const std::string& name() const { return name_; }

  // Opens the file for writing without changing it, creating it (empty) when
  // it does not exist. False, with errno set, when that fails. Raises the
  // refusal of refuse_foreign_datafile() for a file that zarquel did not
  // write; `script` names the script it would be the data of.
  bool open(const std::string& script);

  // Writes the header that names the script `script` as the data's source.
  void write_header(const std::string& script);

  // Writes the rule and comment lines that open a data block: `heading` is
  // the text of the directive that wrote it.
  void begin_block(const std::string& heading);

  // Where the data lines go.
  std::ostream& stream() { return data_; }

  // Replaces the file's contents with the collected data. Without `batch`
  // at once, raising "Error writing <name>: <system error text>"; with it,
  // the data joins the batch, which then also removes a file that open()
  // created should the batch not be committed.
  void commit(FileBatch* batch = nullptr);

  // Removes the file if open() created it and commit() has not filled it.
  void discard();

  // Compares the collected data with the file. Equal: prints "Good match to
  // expected output data file <name>". Different: prints the notice and the
  // A/B lines and raises "Mismatch to expected output data file <name>". An
  // unreadable file raises "Error reading <name>: <system error text>".
  void check() const;

 private:
  // The file that open() created.
  const std::string& created_file() const { return created_path_.empty() ? name_ : created_path_; }

  std::string name_;
  std::ostringstream data_;
  bool created_ = false;                 // open() made the file and nothing filled it yet
  std::string created_path_;             // that file, symbolic links resolved
  std::optional<FileSnapshot> as_read_;  // what open() found in the file
};

// Whether `content` is that of a data file that zarquel wrote: it begins with
// the generated header, or is empty.
bool written_by_zarquel(const std::string& content);

// Raises "Error writing NAME, the data file of SCRIPT: zarquel did not write
// it (it lacks the generated header); move it away or rename the script"
// when the regular file `name` exists and was not written by zarquel.
void refuse_foreign_datafile(const std::string& name, const std::string& script);

// Checks the data files of the scripts `scripts` of one run before the
// first is processed: raises "Error writing NAME: A and B would both write
// it as their data file; rename one of them" when two different scripts
// would share one, and refuses foreign data files as above.
void check_datafiles(const std::vector<std::string>& scripts);

#endif  // ZARQUEL_GNUPLOT_COMPANION_DATAFILE_H_
