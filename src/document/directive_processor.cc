#include "document/directive_processor.h"

#include "importer/import_data.h"
#include "sql/sql_database.h"
#include "util/notice.h"

DirectiveProcessor::DirectiveProcessor(TextLines& document, const DirectiveSyntax& syntax)
    : lines(document), syntax_(syntax) {}

bool DirectiveProcessor::next_directive(Directive& d) {
  while (scan_ln_ < lines.size()) {
    const bool comment = syntax_.comment == '%'
                             ? lines.collect_comment<'%'>(scan_ln_, d.text, d.indent)
                             : lines.collect_comment<'#'>(scan_ln_, d.text, d.indent);
    if (!comment || !read_directive(d.text, syntax_.keywords, d.keyword, d.argument)) continue;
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
