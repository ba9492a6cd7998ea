#include "markdown/zq_markdown.h"

#include <stdexcept>

void zq_markdown(const DocumentJob& job) { ZqMarkdown scan(job); }

const DirectiveRow<ZqMarkdown> ZqMarkdown::kDirectives[] = {
    {"SQL", &ZqMarkdown::sql_in_order},
    {"IMPORT-DATA", &ZqMarkdown::importdata_in_order},
    {"CONNECT", &ZqMarkdown::connect_in_order},
    {"TABLE", &ZqMarkdown::table},
    {"VALUE", &ZqMarkdown::value},
};

ZqMarkdown::ZqMarkdown(const DocumentJob& job)
    : DirectiveProcessor(job, " <!-- "), lines_read_(job.lines.size()) {
  try {
    values_ahead();
    run_directives(*this, kDirectives);
    values_up_to(lines.size());
  } catch (const ValueFailed& f) {
    throw f.failure;
  }
}

void ZqMarkdown::data_source_failed(const Directive& /*d*/, const std::string& message) {
  throw std::runtime_error(message);
}

void ZqMarkdown::sql_in_order(const Directive& d) {
  values_before(d);
  sql(d);
  values_ahead();
}

void ZqMarkdown::connect_in_order(const Directive& d) {
  values_before(d);
  connect(d);
  values_ahead();
}

void ZqMarkdown::importdata_in_order(const Directive& d) {
  values_before(d);
  importdata(d);
  values_ahead();
}
