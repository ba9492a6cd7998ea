#include "driver/processor.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "document/directive_failed.h"
#include "document/document_job.h"
#include "document/document_skipped.h"
#include "document/run_decisions.h"
#include "driver/document_format.h"
#include "driver/document_sink.h"
#include "driver/output_target.h"
#include "driver/preview_sink.h"
#include "sql/sql_database.h"
#include "util/file_batch.h"
#include "util/file_snapshot.h"
#include "util/global_options.h"
#include "util/interrupt.h"
#include "util/io_error.h"
#include "util/notice.h"
#include "util/option_parser.h"
#include "util/standard_options.h"

namespace {

enum OptionId {
  kVerbose,
  kFileType,
  kOutput,
  kCheck,
  kDatabase,
  kDiff,
  kWouldChange,
  kQuiet,
  kTrust,
  kStrict,
};

const std::vector<OptionSpec> kOptions = with_standard_options({
    {kVerbose, "-v", OptionSpec::kNone},
    {kFileType, "-f", OptionSpec::kValue},
    {kOutput, "-o", OptionSpec::kValue},
    {kCheck, "-C", OptionSpec::kNone},
    {kDatabase, "-D", OptionSpec::kValue},
    {kDiff, "--diff", OptionSpec::kNone},
    {kWouldChange, "--check", OptionSpec::kNone},
    {kQuiet, "-q", OptionSpec::kNone},
    {kTrust, "--trust", OptionSpec::kNone},
    {kStrict, "--strict", OptionSpec::kNone},
});

// The names of the document formats for -f: "a or b", "a, b or c".
std::string format_names() {
  const std::vector<DocumentFormat>& formats = document_formats();
  std::string names;
  for (size_t i = 0; i < formats.size(); ++i) {
    if (i > 0) names += i + 1 == formats.size() ? " or " : ", ";
    names += formats[i].name;
  }
  return names;
}

void print_usage(const std::string& progname, std::ostream& out) {
  out << "Usage: " << progname << " [options] [files...]" << std::endl
      << std::endl
      << "Options: " << std::endl
      << " import      Call IMPORT-DATA subprogram to load SQL tables." << std::endl
      << " install-functions  Put the SQL functions on a PostgreSQL server." << std::endl
      << "  -v         Increase verbosity." << std::endl
      << "  -f <type>  Force input file type = " << format_names() << "." << std::endl
      << "  -o <file>  Output all processed files to this stream." << std::endl
      << "  -C         Verify that -o output file matches processed data (for tests)." << std::endl
      << "  -D <type>  Select SQL database type and file or database." << std::endl
      << "  -q         Quiet: no directive echo or progress notices." << std::endl
      << "  --diff     Print what would change as a unified diff; write nothing." << std::endl
      << "  --check    Write nothing; name every file that would change (status 1)." << std::endl
      << "  --trust    Let documents reach files and servers beyond their own." << std::endl
      << "  --strict   Fail the run (status 1, 2 with --check) when it printed a warning."
      << std::endl
      << "  --help     Print this text on standard output." << std::endl
      << "  --version  Print the version." << std::endl
      << std::endl;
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

// What the command line asks for.
struct ProcessorOptions {
  std::string database;     // -D
  std::string output_name;  // -o
  bool diff = false;        // --diff
  bool check = false;       // --check
  std::vector<std::string> files;
  RunDecisions decisions;
};

// Reads the command line into `options` and the process-wide options.
// Returns the exit status when the run ends here: -h, --help, --version or
// an invalid argument.
std::optional<int> parse_options(int argc, char** argv, ProcessorOptions& options) {
  // With --check every error ends the run with status 2, also one on the
  // command line before the option.
  const bool check = std::find_if(argv + 1, argv + argc, [](const char* arg) {
                       return std::strcmp(arg, "--check") == 0;
                     }) != argv + argc;
  options.decisions.failure_status = check ? 2 : 1;

  OptionParser args(argc, argv, kOptions);
  while (args.next()) {
    if (const std::optional<int> status = answer_standard_option(
            args, argv[0], print_usage, options.decisions.failure_status))
      return status;
    switch (args.id()) {
      case kDiff:
        options.diff = true;
        break;
      case kWouldChange:
        options.check = true;
        break;
      case kQuiet:
        gopt_quiet = true;
        break;
      case kTrust:
        options.decisions.trust.trusted = true;
        break;
      case kStrict:
        options.decisions.strict = true;
        break;
      case kVerbose:
        ++gopt_verbose;
        break;
      case kFileType:
        gopt_filetype = args.value();
        break;
      case kOutput:
        options.output_name = args.value();
        break;
      case kCheck:
        gopt_check_output = true;
        break;
      case kDatabase:
        options.database = args.value();
        break;
      default:
        break;
    }
  }
  options.files = args.files();
  if (gopt_check_output) {
    options.decisions.data_files = DataFileMode::kCompare;
  } else if (options.diff || options.check) {
    options.decisions.data_files = DataFileMode::kPreview;
  }
  return std::nullopt;
}

// Before the first document: the checks that each format makes of all its
// documents of the run together (no two gnuplot scripts share a data file).
void check_documents(const std::vector<std::string>& files) {
  for (const DocumentFormat& format : document_formats()) {
    if (format.check_run == nullptr) continue;
    std::vector<std::string> names;
    for (const std::string& name : files) {
      if (find_document_format(name, gopt_filetype) == &format) names.push_back(name);
    }
    format.check_run(names);
  }
}

// Opens the run's connection from -D (or the default); returns the run's
// decisions with the server it reached, which the documents may reach too.
RunDecisions connect_database(const ProcessorOptions& options) {
  if (!g_db_connect(options.database))
    throw std::runtime_error("Fatal: could not connect to a SQL database");
  RunDecisions decisions = options.decisions;
  decisions.trust.run_server = g_db->server_address();
  return decisions;
}

// Runs the processor of the document's format (by -f or by the name's
// ending) on its `lines`; returns the processed lines. A document that its
// processor skips is reported and returned as read, with `skipped` set. A
// script's new data file joins `batch`.
TextLines process_document(const std::string& name, TextLines lines, const RunDecisions& decisions,
                           bool& skipped, FileBatch& batch) {
  const DocumentFormat* format = find_document_format(name, gopt_filetype);
  if (format == nullptr)
    throw std::runtime_error("--- Error processing " + name +
                             " : unknown file type, use -f <type>!");
  try {
    format->process(DocumentJob{name, lines, format->comments, decisions, &batch});
  } catch (const DocumentSkipped& e) {
    // The document is left as it was read and still goes to the output.
    std::cerr << e.what() << std::endl;
    skipped = true;
  }
  // The processed lines are not to be written once a signal arrived.
  check_interrupt();
  return lines;
}

// Processes the documents `files`, or the one on standard input when there
// are none, in turn, and hands each to `sink`. Returns whether one was
// skipped.
bool process_documents(const std::vector<std::string>& files, const RunDecisions& decisions,
                       DocumentSink& sink) {
  const bool from_stdin = files.empty();
  if (from_stdin) print_notice("Reading text from stdin ...");
  const std::vector<std::string> names = from_stdin ? std::vector<std::string>{"stdin"} : files;
  bool skipped = false;
  for (const std::string& name : names)
    for_document(name, [&] {
      // What was read of a document file, so that its write-back can tell
      // whether it changed since; an interrupted write-back is recovered
      // first. The lines view its text: the document is held once.
      const auto as_read = std::make_shared<FileSnapshot>();
      if (!from_stdin) {
        if (sink.writes_back()) {
          read_for_write_back(name, *as_read);
        } else {
          const int error = read_snapshot(name, *as_read);
          if (error != 0) throw std::runtime_error(read_error_message(name, error));
        }
      }
      TextLines read;
      if (from_stdin) {
        // A signal ends a read that waits on a terminal or pipe.
        std::string text;
        char block[65536];
        for (ssize_t n; (n = read_interruptible(STDIN_FILENO, block, sizeof block)) != 0;) {
          if (n < 0) throw std::runtime_error(read_error_message(name, errno));
          text.append(block, static_cast<size_t>(n));
        }
        read.append_text(std::make_shared<const std::string>(std::move(text)));
      } else {
        read.append_text(std::shared_ptr<const std::string>(as_read, &as_read->content));
      }
      bool this_skipped = false;
      FileBatch batch;
      const TextLines lines =
          process_document(name, std::move(read), decisions, this_skipped, batch);
      skipped = skipped || this_skipped;
      sink.take(name, lines, batch, this_skipped, as_read);
    });
  return skipped;
}

// --diff and --check: processes the named documents and compares what
// would be written with each document and data file. Returns the exit
// status: 1 when something would change and --check is given, or when a
// document was skipped (2 with --check); 0 otherwise. With --check every
// error is reported here and gives 2.
int preview_run(const ProcessorOptions& options) {
  try {
    if (gopt_check_output || !options.output_name.empty() || options.files.empty())
      throw std::runtime_error(
          "Fatal: --diff and --check compare named documents with their own files; they go with "
          "neither -o nor -C.");
    const RunDecisions decisions = connect_database(options);
    check_documents(options.files);
    PreviewSink sink(options.diff, options.check);
    const bool skipped = process_documents(options.files, decisions, sink);
    g_db_free();
    if (skipped) return options.check ? 2 : 1;
    return options.check && sink.changed() ? 1 : 0;
  } catch (const std::runtime_error& e) {
    if (!options.check) throw;
    std::cerr << e.what() << std::endl;
    return 2;
  }
}

// Processes the documents and writes them to their target. Returns 1 when a
// document was skipped or the expected file of -C cannot be read, else 0.
int output_run(const ProcessorOptions& options) {
  const RunDecisions decisions = connect_database(options);
  OutputTarget target(options.output_name, gopt_check_output);
  if (options.files.empty()) target.use_stdout_by_default();
  if (!gopt_check_output) check_documents(options.files);
  bool skipped = false;
  try {
    skipped = process_documents(options.files, decisions, target);
  } catch (...) {
    target.keep_completed(options.files);
    throw;
  }
  if (target.finish() != 0) return 1;
  g_db_free();
  return skipped ? 1 : 0;
}

// The exit status of a run that has ended with `status`: under --strict, a
// run that printed warnings fails once it has done all its work, with a
// line that counts them.
int strict_status(const ProcessorOptions& options, int status) {
  const size_t warnings = warnings_printed();
  if (!options.decisions.strict || warnings == 0) return status;
  print_remark("--- " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings") +
               " (--strict)");
  return std::max(status, options.decisions.failure_status);
}

}  // namespace

int processor_main(int argc, char** argv) {
  ProcessorOptions options;
  if (const std::optional<int> status = parse_options(argc, argv, options)) return *status;
  try {
    return strict_status(
        options, options.diff || options.check ? preview_run(options) : output_run(options));
  } catch (const RunStopped& stopped) {
    return stopped.status();
  }
}
