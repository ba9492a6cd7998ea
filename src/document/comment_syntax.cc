/*
 * Finds where the comment at a given line ends and returns its text and column. Line comments go
 * to the TextLines template for their mark, block comments to collect_block_comment below. Either
 * way `ln` moves forward, comment or not, so a scan that calls this repeatedly makes progress.
 */
#include "document/comment_syntax.h"

#include <stdexcept>
#include <string_view>

#include "util/strings.h"

bool CommentSyntax::collect(const TextLines& lines, size_t& ln, std::string& text,
                            size_t& indent) const {
  if (kind == Kind::kBlock) return collect_block_comment(lines, open, close, ln, text, indent);
  switch (mark) {
    case '%':
      return lines.collect_comment<'%'>(ln, text, indent);
    case '#':
      return lines.collect_comment<'#'>(ln, text, indent);
    default:
      throw std::logic_error(std::string("no collector for line comments marked ") + mark);
  }
}

bool collect_block_comment(const TextLines& lines, const std::string& open,
                           const std::string& close, size_t& ln, std::string& text,
                           size_t& indent) {
  const std::string_view first = lines[ln];
  const size_t i = leading_blanks(first);
  if (first.compare(i, open.size(), open) != 0) {
    ++ln;
    return false;
  }
  std::string block;
  // The search for the closing mark starts behind the opening one, so the two cannot share
  // characters: in "<!-->" it starts at 4 and finds none. Later lines are searched from 0.
  size_t at = i + open.size();
  for (size_t k = ln; k < lines.size(); ++k, at = 0) {
    const std::string_view line = lines[k];
    const size_t end = line.find(close, at);
    if (end != std::string_view::npos) {
      block.append(line, at, end - at);
      text = trim_spaces(block);
      indent = i;
      ln = k + 1;
      return true;
    }
    block.append(line, at, std::string_view::npos);
    block += '\n';
  }
  // No later line holds the closing mark either, so no comment follows.
  ln = lines.size();
  return false;
}
