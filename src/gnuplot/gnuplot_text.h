// Text helpers of the gnuplot processor: the companion data file's name, the
// entries of a plot command that an earlier run wrote, and gnuplot's
// double-quoted strings.
#ifndef ZARQUEL_GNUPLOT_GNUPLOT_TEXT_H_
#define ZARQUEL_GNUPLOT_GNUPLOT_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

// The companion data file of the script `filename`: the name without the
// ending that follows the last dot of its file-name part, then "-data.txt"
// ("plots/speed.gp" gives "plots/speed-data.txt", "v1.2/speed" gives
// "v1.2/speed-data.txt").
std::string datafile_name_for(const std::string& filename);

// Whether `line` reads as one entry of a plot command that an earlier run
// wrote: blanks, 'file' (a quote in the name doubled) index N, an optional
// title " title \"...\"", options and an optional ", \" that continues the
// command, then blanks. Sets `options` to the options, their leading blank
// included (empty for none), `continued` to whether there is the ", \", and
// `*title`, when given, to the title's text between its quotes (none for an
// entry without title).
bool read_plot_entry(std::string_view line, std::string& options, bool& continued,
                     std::optional<std::string>* title = nullptr);

// `text` as a single-quoted gnuplot string: in quotes, each quote doubled
// ("it's" gives 'it''s').
std::string gnuplot_single_quoted(const std::string& text);

// `text` as the inside of a double-quoted gnuplot string that reads back as
// `text`: backslash, double quote, newline and carriage return are escaped
// ("\\", "\042", "\n", "\r"); everything else stays.
std::string gnuplot_quote_escape(const std::string& text);

#endif  // ZARQUEL_GNUPLOT_GNUPLOT_TEXT_H_
