/*
 * Walks a document's lines and finds the directives that run_directives hands to their handlers.
 * next_directive reads a block, echoes it and records where it began; after the handler returns,
 * keep_block_apart reads again from there to check that the block still ends where it did. access_
 * is the limit set on the connection meanwhile.
 */
#include "document/directive_processor.h"

#include "importer/import_data.h"
#include "sql/sql_database.h"
#include "util/interrupt.h"
#include "util/notice.h"

DirectiveProcessor::DirectiveProcessor(const DocumentJob& job, const char* echo_mark)
    : lines(job.lines),
      job_(job),
      echo_mark_(echo_mark),
      access_(job.decisions.trust, job.name),
      lines_read_(job.lines.size()) {
  if (g_db) g_db->limit_access(&access_);
}

DirectiveProcessor::~DirectiveProcessor() {
  // The connection holds a pointer to access_, which ends with this object; it may be one that
  // connect() opened since.
  if (g_db) g_db->limit_access(nullptr);
}

bool DirectiveProcessor::next_directive(Directive& d, size_t& row) {
  while (scan_ln_ < lines.size()) {
    check_interrupt();
    // Every replacement so far lies before the scan position.
    d.line = line_as_read(scan_ln_);
    const size_t begin = scan_ln_;
    if (!job_.comments.collect(lines, scan_ln_, d.text, d.indent)) continue;
    bool warned = false;
    if (!read_directive(d.text, keywords_, d.keyword, d.argument, &warned)) {
      const std::string suggestion = warned ? closest_keyword(d.keyword, keywords_) : "";
      if (!suggestion.empty()) {
        print_remark(name() + ":" + std::to_string(d.line) + ": did you mean " + suggestion + "?");
      }
      continue;
    }
    row = 0;
    while (keywords_[row] != d.keyword) ++row;
    d.ln = scan_ln_;
    block_begin_ = begin;
    // `d.ln` counts from 0 and lies just after the block, so the number printed is the 1-based
    // line where the block now ends.
    print_notice(std::to_string(d.ln) + echo_mark_ + mask_directive(d.text));
    return true;
  }
  return false;
}

void DirectiveProcessor::keep_block_apart(const Directive& d, size_t begin) {
  size_t end = begin;
  std::string text;
  size_t indent = 0;
  job_.comments.collect(lines, end, text, indent);
  // Another end than the scan found means that line d.ln now reads as part of the block.
  if (end == d.ln) return;
  lines.replace(d.ln, d.ln + 1, {" " + std::string(lines[d.ln])},
                "the same line one column to the right");
}

DirectiveFailed DirectiveProcessor::failure_at(size_t line, const std::runtime_error& e) const {
  const auto* refused = dynamic_cast<const AccessRefused*>(&e);
  return DirectiveFailed(refused != nullptr ? refusal_message(name(), line, *refused) : e.what(),
                         line);
}

void DirectiveProcessor::sql(const Directive& d) {
  g_db->query(d.argument);
  print_notice("SQL command successful.");
}

void DirectiveProcessor::connect(const Directive& d) {
  if (!g_db_connect(d.argument, &access_)) data_source_failed(d, "Database connection lost.");
}

void DirectiveProcessor::importdata(const Directive& d) {
  if (import_directive(d.text, access_) != 0) data_source_failed(d, "IMPORT-DATA failed.");
}
