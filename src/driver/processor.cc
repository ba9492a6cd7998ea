#include "driver/processor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "document/directive_failed.h"
#include "document/document_skipped.h"
#include "gnuplot/zq_gnuplot.h"
#include "latex/zq_latex.h"
#include "sql/sql_database.h"
#include "util/document_file.h"
#include "util/file_batch.h"
#include "util/global_options.h"
#include "util/interrupt.h"
#include "util/io_error.h"
#include "util/line_diff.h"
#include "util/notice.h"
#include "util/option_parser.h"
#include "util/strings.h"
#include "util/unified_diff.h"
#include "util/version.h"

namespace {

enum OptionId {
  kHelp,
  kLongHelp,
  kVersion,
  kVerbose,
  kFileType,
  kOutput,
  kCheck,
  kDatabase,
  kDiff,
  kWouldChange,
  kQuiet,
};

const std::vector<OptionSpec> kOptions = {
    {kHelp, "-?", OptionSpec::kNone},
    {kHelp, "-h", OptionSpec::kNone},
    {kLongHelp, "--help", OptionSpec::kNone},
    {kVersion, "--version", OptionSpec::kNone},
    {kVerbose, "-v", OptionSpec::kNone},
    {kFileType, "-f", OptionSpec::kValue},
    {kOutput, "-o", OptionSpec::kValue},
    {kCheck, "-C", OptionSpec::kNone},
    {kDatabase, "-D", OptionSpec::kValue},
    {kDiff, "--diff", OptionSpec::kNone},
    {kWouldChange, "--check", OptionSpec::kNone},
    {kQuiet, "-q", OptionSpec::kNone},
};

void print_usage(const char* progname, std::ostream& out) {
  out << "Usage: " << progname << " [options] [files...]" << std::endl
      << std::endl
      << "Options: " << std::endl
      << " import      Call IMPORT-DATA subprogram to load SQL tables." << std::endl
      << "  -v         Increase verbosity." << std::endl
      << "  -f <type>  Force input file type = latex or gnuplot." << std::endl
      << "  -o <file>  Output all processed files to this stream." << std::endl
      << "  -C         Verify that -o output file matches processed data (for tests)." << std::endl
      << "  -D <type>  Select SQL database type and file or database." << std::endl
      << "  -q         Quiet: no directive echo or progress notices." << std::endl
      << "  --diff     Print what would change as a unified diff; write nothing." << std::endl
      << "  --check    Write nothing; name every file that would change (status 1)." << std::endl
      << "  --help     Print this text on standard output." << std::endl
      << "  --version  Print the version." << std::endl
      << std::endl;
}

// Reported once a document and its data file are written.
void report_finished(const std::string& name) {
  print_notice("--- Finished processing " + name + " successfully.");
}

[[noreturn]] void write_failed(const std::string& name) {
  throw std::runtime_error(write_error_message(name, errno));
}

// Raises the write error for `name` once `out` has failed.
void check_written(std::ostream& out, const std::string& name) {
  if (!out.good()) write_failed(name);
}

std::string joined_lines(const TextLines& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

// Compares the check-mode output with the expected file; returns 1 when that
// cannot be read, raises on a mismatch.
int compare_output(const std::string& generated, const std::string& name) {
  std::string content;
  const int error = read_file(name, content);
  if (error != 0) {
    std::cerr << read_error_message(name, error) << std::endl;
    return 1;
  }
  if (content == generated) return 0;
  std::cerr << "Mismatch to expected output file:" << std::endl;
  print_line_diff(generated, content);
  throw std::runtime_error("Mismatch to expected output file " + name);
}

// Runs `work`, the processing and writing of the document `name`. Its
// failure is reported as "--- Failed processing NAME at line N." (without
// the line outside a directive) before its message leaves; a signal leaves
// as Interrupted naming the document.
template <typename Work>
void for_document(const std::string& name, Work&& work) {
  try {
    check_interrupt();
    work();
  } catch (const Interrupted& e) {
    throw Interrupted(e.signal(), name);
  } catch (const DirectiveFailed& e) {
    std::cerr << failed_processing_notice(name, e.line()) << std::endl;
    throw;
  } catch (const std::runtime_error&) {
    std::cerr << failed_processing_notice(name, 0) << std::endl;
    throw;
  }
}

// Reads and processes the document in the file `name`; see process_document.
TextLines process_file(const std::string& name, bool& skipped, FileBatch& batch) {
  std::ifstream in;
  const int error = open_for_reading(name, in);
  if (error != 0) throw std::runtime_error(read_error_message(name, error));
  return process_document(name, in, &skipped, &batch);
}

// --diff and --check: processes the documents as usual, writes nothing, and
// compares what would be written with each document and data file. Returns
// the exit status: 1 when something would change and `check` is set, or
// when a document was skipped; 0 otherwise.
int preview_documents(const std::vector<std::string>& files, bool diff, bool check) {
  bool changed = false;
  bool skipped = false;
  for (const std::string& name : files)
    for_document(name, [&] {
      bool this_skipped = false;
      FileBatch batch;
      const TextLines lines = process_file(name, this_skipped, batch);
      skipped = skipped || this_skipped;
      if (this_skipped) return;

      // The document first, then its data file.
      std::vector<FileBatch::Entry> outputs = batch.release();
      outputs.insert(outputs.begin(), {name, joined_lines(lines)});
      for (const FileBatch::Entry& file : outputs) {
        std::string current;
        const int read = read_file(file.path, current);
        if (read != 0 && read != ENOENT)
          throw std::runtime_error(read_error_message(file.path, read));
        if (current == file.content) continue;
        changed = true;
        if (diff) {
          std::cout << unified_diff(file.path, current, file.content) << std::flush;
          check_written(std::cout, "stdout");
        }
        if (check) std::cerr << "would change: " << file.path << std::endl;
      }
      report_finished(name);
    });
  if (skipped) return check ? 2 : 1;
  return check && changed ? 1 : 0;
}

}  // namespace

TextLines process_document(const std::string& filename, std::istream& in, bool* skipped,
                           FileBatch* batch) {
  TextLines lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  // A signal ends a read blocked on a terminal or pipe: the text is not all there.
  check_interrupt();

  std::string type = gopt_filetype;
  if (type.empty()) {
    for (const char* ending : {".tex", ".latex", ".ltx"}) {
      if (ends_with(filename, ending)) type = "latex";
    }
    for (const char* ending : {".gp", ".gpi", ".gnu", ".plt", ".plot", ".gnuplot"}) {
      if (ends_with(filename, ending)) type = "gnuplot";
    }
  }

  if (type == "latex") {
    zq_latex(filename, lines);
  } else if (type == "gnuplot") {
    try {
      zq_gnuplot(filename, lines, batch);
    } catch (const DocumentSkipped& e) {
      if (skipped == nullptr) throw;
      // The script is left as it was read and still goes to the output.
      std::cerr << e.what() << std::endl;
      *skipped = true;
      check_interrupt();
      return lines;
    }
  } else {
    throw std::runtime_error("--- Error processing " + filename +
                             " : unknown file type, use -f <type>!");
  }
  // The processed lines are not to be written once a signal arrived.
  check_interrupt();
  return lines;
}

int processor_main(int argc, char** argv) {
  std::string database;
  std::string output_name;
  bool diff = false;
  bool check = false;
  // With --check every error ends the run with status 2, also one on the
  // command line before the option.
  const int failed =
      std::find_if(argv + 1, argv + argc,
                   [](const char* arg) { return std::strcmp(arg, "--check") == 0; }) != argv + argc
          ? 2
          : 1;
  gopt_failure_status = failed;

  OptionParser args(argc, argv, kOptions);
  while (args.next()) {
    if (!args.valid()) {
      std::cerr << argv[0] << ": invalid command line argument '" << args.text() << "'"
                << std::endl;
      return failed;
    }
    switch (args.id()) {
      case kHelp:
        print_usage(argv[0], std::cerr);
        return 1;
      case kLongHelp:
        print_usage(argv[0], std::cout);
        return 0;
      case kVersion:
        std::cout << "zarquel " << zq_version() << std::endl;
        return 0;
      case kDiff:
        diff = true;
        break;
      case kWouldChange:
        check = true;
        break;
      case kQuiet:
        gopt_quiet = true;
        break;
      case kVerbose:
        ++gopt_verbose;
        break;
      case kFileType:
        gopt_filetype = args.value();
        break;
      case kOutput:
        output_name = args.value();
        break;
      case kCheck:
        gopt_check_output = true;
        break;
      case kDatabase:
        database = args.value();
        break;
    }
  }

  if (diff || check) {
    gopt_preview = true;
    try {
      if (gopt_check_output || !output_name.empty() || args.files().empty())
        throw std::runtime_error(
            "Fatal: --diff and --check compare named documents with their own files; they go with "
            "neither -o nor -C.");
      if (!g_db_connect(database))
        throw std::runtime_error("Fatal: could not connect to a SQL database");
      const int status = preview_documents(args.files(), diff, check);
      g_db_free();
      return status;
    } catch (const std::runtime_error& e) {
      if (!check) throw;
      std::cerr << e.what() << std::endl;
      return 2;
    }
  }

  if (!g_db_connect(database))
    throw std::runtime_error("Fatal: could not connect to a SQL database");

  // The stream every document goes to, or none: documents are then written
  // back into their own files. Output for the check, and for an -o file
  // that is a regular file, is collected: that file is replaced in one step
  // at the end, and only if its text changes.
  std::ostream* out = nullptr;
  std::unique_ptr<std::ostringstream> collected;
  std::unique_ptr<std::ofstream> file_stream;
  std::string out_name = output_name;
  if (gopt_check_output) {
    if (output_name.empty())
      throw std::runtime_error("Fatal: checking output requires an output filename.");
    collected = std::make_unique<std::ostringstream>();
    out = collected.get();
  } else if (output_name == "-") {
    out = &std::cout;
  } else if (!output_name.empty()) {
    // Made when missing, but not emptied: it keeps its text until replaced.
    file_stream = std::make_unique<std::ofstream>(output_name,
                                                  std::ios::out | std::ios::app | std::ios::binary);
    if (!file_stream->good())
      throw std::runtime_error(std::string("Error opening output stream: ") + std::strerror(errno));
    if (is_regular_file(output_name)) {
      file_stream.reset();
      collected = std::make_unique<std::ostringstream>();
      out = collected.get();
    } else {
      out = file_stream.get();  // A device or a pipe: written as it goes.
    }
  }

  // Set when a document was skipped: the run goes on and ends with status 1.
  bool skipped = false;
  const std::vector<std::string>& files = args.files();
  if (files.empty()) {
    print_notice("Reading text from stdin ...");
    for_document("stdin", [&] {
      FileBatch datafile;
      const TextLines lines = process_document("stdin", std::cin, &skipped, &datafile);
      datafile.commit();
      if (out == nullptr) {
        out = &std::cout;
        out_name = "stdout";
      }
      lines.write_stream(*out);
      check_written(*out, out_name);
      if (!skipped) report_finished("stdin");
    });
  } else {
    for (const std::string& name : files)
      for_document(name, [&] {
        bool this_skipped = false;
        // The document's data file, if any, and the document when it goes
        // back into its own file: written together or not at all.
        FileBatch batch;
        const TextLines lines = process_file(name, this_skipped, batch);
        skipped = skipped || this_skipped;
        if (out != nullptr) {
          batch.commit();
          lines.write_stream(*out);
          check_written(*out, out_name);
        } else if (!this_skipped) {
          batch.add(name, joined_lines(lines));
          batch.commit();
        }
        if (!this_skipped) report_finished(name);
      });
  }

  if (gopt_check_output) {
    if (compare_output(collected->str(), output_name) != 0) return 1;
  } else if (collected != nullptr) {
    replace_file_contents(output_name, collected->str());
  }
  if (file_stream != nullptr) {
    file_stream->close();
    if (file_stream->fail()) write_failed(out_name);
  }
  g_db_free();
  return skipped ? 1 : 0;
}
