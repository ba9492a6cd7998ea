#include "document/directive_processor.h"

#include "importer/import_data.h"
#include "sql/sql_database.h"
#include "util/interrupt.h"
#include "util/notice.h"

DirectiveProcessor::DirectiveProcessor(const std::string& name, TextLines& document,
                                       const DirectiveSyntax& syntax)
    : lines(document), name_(name), syntax_(syntax), lines_read_(document.size()) {}

bool DirectiveProcessor::next_directive(Directive& d) {
  while (scan_ln_ < lines.size()) {
    check_interrupt();
    // Every replacement so far lies before the scan position.
    d.line = scan_ln_ + lines_read_ - lines.size() + 1;
    const bool comment = syntax_.comment == '%'
                             ? lines.collect_comment<'%'>(scan_ln_, d.text, d.indent)
                             : lines.collect_comment<'#'>(scan_ln_, d.text, d.indent);
    if (!comment) continue;
    bool warned = false;
    if (!read_directive(d.text, syntax_.keywords, d.keyword, d.argument, &warned)) {
      const std::string suggestion = warned ? closest_keyword(d.keyword, syntax_.keywords) : "";
      if (!suggestion.empty()) {
        print_warning(name_ + ":" + std::to_string(d.line) + ": did you mean " + suggestion + "?");
      }
      continue;
    }
    d.ln = scan_ln_;
    print_notice(std::to_string(d.ln) + syntax_.echo_mark + mask_directive(d.text));
    return true;
  }
  return false;
}

void DirectiveProcessor::sql(size_t /*ln*/, size_t /*indent*/, const std::string& query) {
  g_db->query(query);
  print_notice("SQL command successful.");
}

bool DirectiveProcessor::connect(size_t /*ln*/, size_t /*indent*/, const std::string& spec) {
  return g_db_connect(spec);
}

int DirectiveProcessor::importdata(size_t /*ln*/, size_t /*indent*/, const std::string& text) {
  return import_directive(text);
}
