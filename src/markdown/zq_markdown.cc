/*
 * Runs a Markdown document's directives and the VALUE comments between them in document order. The
 * constructor does everything: values ahead of the first directive, then run_directives, then
 * whatever lines remain. The wrappers around the shared handlers keep that order through
 * values_ln_, which values_before and values_ahead move forward.
 */
#include "markdown/zq_markdown.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

#include "document/comment_syntax.h"
#include "document/directive.h"

void zq_markdown(const DocumentJob& job) { ZqMarkdown scan(job); }

const DirectiveRow<ZqMarkdown> ZqMarkdown::kDirectives[] = {
    {"SQL", &ZqMarkdown::sql_in_order},
    {"IMPORT-DATA", &ZqMarkdown::importdata_in_order},
    {"CONNECT", &ZqMarkdown::connect_in_order},
    {"TABLE", &ZqMarkdown::table},
    {"VALUE", &ZqMarkdown::value},
};

ZqMarkdown::ZqMarkdown(const DocumentJob& job)
    : DirectiveProcessor(job, " <!-- ") {
  try {
    values_ahead();
    run_directives(*this, kDirectives);
    values_up_to(lines.size());
  } catch (const ValueFailed& f) {
    throw f.failure;
  }
}

bool ZqMarkdown::starts_directive(size_t ln) const {
  std::string text;
  size_t indent = 0;
  if (!collect_block_comment(lines, "<!--", "-->", ln, text, indent)) return false;
  const std::string keyword = directive_keyword(text);
  // A comment with any other keyword does not stop values_ahead, which reads on past it.
  return !keyword.empty() && std::any_of(std::begin(kDirectives), std::end(kDirectives),
                     [&](const DirectiveRow<ZqMarkdown>& row) { return keyword == row.keyword; });
}

void ZqMarkdown::data_source_failed(const Directive& /*d*/, const std::string& message) {
  throw std::runtime_error(message);
}

void ZqMarkdown::sql_in_order(const Directive& d) {
  // Values above must see the data as it was before this SQL runs, and later ones as it leaves it.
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
