/*
 * Holds the table of formats and looks up a document's row by forced name or by file ending.
 */
#include "driver/document_format.h"

#include "gnuplot/companion_datafile.h"
#include "gnuplot/zq_gnuplot.h"
#include "latex/zq_latex.h"
#include "markdown/zq_markdown.h"
#include "util/strings.h"

const std::vector<DocumentFormat>& document_formats() {
  // Built on the first call and constant afterwards, so the row pointers that
  // find_document_format() returns stay valid.
  static const std::vector<DocumentFormat> formats = {
      {"latex", {".tex", ".latex", ".ltx"}, CommentSyntax::line('%'), zq_latex, nullptr},
      {"gnuplot",
       {".gp", ".gpi", ".gnu", ".plt", ".plot", ".gnuplot"},
       CommentSyntax::line('#'),
       zq_gnuplot,
       check_datafiles},
      {"markdown",
       {".md", ".markdown", ".qmd"},
       CommentSyntax::block("<!--", "-->"),
       zq_markdown,
       nullptr},
  };
  return formats;
}

const DocumentFormat* find_document_format(const std::string& filename, const std::string& forced) {
  const DocumentFormat* found = nullptr;
  for (const DocumentFormat& format : document_formats()) {
    // A forced name switches the endings off: an unknown one gives nullptr even for "a.tex", which
    // would otherwise select latex.
    if (!forced.empty()) {
      if (forced == format.name) found = &format;
      continue;
    }
    for (const char* ending : format.endings) {
      if (ends_with(filename, ending)) found = &format;
    }
  }
  return found;
}
