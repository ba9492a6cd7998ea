#include "document/directive.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(ReadDirective, KeywordsAndArguments) {
  // A keyword must match as a whole word: "CONNECTION x" begins with CONNECT, yet it is reported
  // as unknown.
  const std::vector<std::string> known = {"SQL", "TEXTTABLE", "IMPORT-DATA", "CONNECT"};
  struct Case {
    std::string text;
    std::string keyword, argument;  // Both empty: not a directive.
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"SQL SELECT 1", "SQL", "SELECT 1", ""},
      {"SQL\tSELECT 1", "SQL", "SELECT 1", ""},
      {"SQL  two", "SQL", " two", ""},  // Only one character goes.
      {"SQL", "SQL", "", ""},
      {"SQL:x", "SQL", "x", ""},
      {"IMPORT-DATA a.csv", "IMPORT-DATA", "a.csv", ""},
      {"TEXTTABLE(", "TEXTTABLE", "", ""},
      // A known keyword that goes on as a word is prose.
      {"SQLite is fast", "", "", ""},
      {"SQL1", "", "", ""},
      {"SQL\xc3\xa9", "", "", ""},
      // Unknown keywords: a warning for one of four characters or more, unless it begins with '-'.
      {"SQL_X 1", "", "", "? maybe unknown keyword SQL_X\n"},
      {"CONNECTION x", "", "", "? maybe unknown keyword CONNECTION\n"},
      {"TEXT TABLE", "", "", "? maybe unknown keyword TEXT\n"},
      {"FOO x", "", "", ""},
      {"-SQLX", "", "", ""},
      {"----------", "", "", ""},
      {"sql select 1", "", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    // Markers make a true return that leaves an output unassigned fail below. After a false return
    // the outputs are not compared, so their contents are left open.
    std::string keyword = "(unset)", argument = "(unset)";
    testing::internal::CaptureStderr();
    const bool found = read_directive(c.text, known, keyword, argument);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning) << c.text;
    EXPECT_EQ(found, !c.keyword.empty()) << c.text;
    if (found) {
      EXPECT_EQ(keyword, c.keyword) << c.text;
      EXPECT_EQ(argument, c.argument) << c.text;
    }
  }
}

TEST(DirectiveKeyword, AsReadDirectiveReadsItWithoutWarnings) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"SQL SELECT 1", "SQL"},
      {"IMPORT-DATA a.csv", "IMPORT-DATA"},
      {"VALUE", "VALUE"},
      {"TABLE(", "TABLE"},
      {"UNKNOWN_WORD x", "UNKNOWN_WORD"},  // known or not is the caller's question
      {"SQLite is fast", ""},
      {"VALUE1", ""},
      {"VALUE\xc3\xa9", ""},  // a UTF-8 letter goes on as a word too
      {"sql", ""},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(directive_keyword(text), expected) << text;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << text;
  }
}

TEST(ClosestKeyword, WithinTwoEditsTheFirstOnATie) {
  const std::vector<std::string> known = {"SQL",       "IMPORT-DATA", "CONNECT",
                                          "TEXTTABLE", "PLOT",        "MULTIPLOT",
                                          "TABULAR",   "TABTABLE",    "DEFMACRO"};
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"DEFMARCO", "DEFMACRO"},   // two letters swapped: two replacements
      {"PLOTS", "PLOT"},          // one letter more
      {"MULTIPLT", "MULTIPLOT"},  // one letter less
      {"IMPORT_DATA", "IMPORT-DATA"},
      {"TABULER", "TABULAR"},
      {"TABTABL", "TABTABLE"},
      {"CONECTT", "CONNECT"},  // one removed, one inserted
      {"SQ", "SQL"},
      {"TEXTTABLES", "TEXTTABLE"},
      {"TABLTABLE", "TABTABLE"},
      {"PLOT", ""},     // a keyword itself gets no suggestion
      {"PLOTXYZ", ""},  // three edits away
      {"CONNECTION", ""},
      {"FOOBAR", ""},
      {"", ""},
  };
  for (const auto& [word, expected] : cases)
    EXPECT_EQ(closest_keyword(word, known), expected) << word;
  // Ties go to the keyword listed first.
  EXPECT_EQ(closest_keyword("ABCF", {"ABCD", "ABCE"}), "ABCD");
  EXPECT_EQ(closest_keyword("ABCF", {"ABCE", "ABCD"}), "ABCE");
  EXPECT_EQ(closest_keyword("ABXF", {"ABCD", "ABCF"}), "ABCF") << "the closest wins over the first";
  EXPECT_EQ(closest_keyword("PLOT", {}), "");
}

// Masking depends on the first word being exactly CONNECT, so the same password text stays visible
// after CONNECT_X or SQL. The separator, space or tab, is kept as written.
TEST(MaskDirective, ConnectSpecificationsOnly) {
  const std::vector<std::pair<std::string, std::string>> directives = {
      {"CONNECT pg:password=x", "CONNECT pg:password=***"},
      {"CONNECT\tpgsql:postgresql://u:p@h/d", "CONNECT\tpgsql:postgresql://u:***@h/d"},
      {"CONNECT postgresql://u:sec@/db", "CONNECT postgresql://u:***@/db"},
      {"CONNECT", "CONNECT"},
      {"CONNECT lite", "CONNECT lite"},
      {"CONNECT_X pg:password=x", "CONNECT_X pg:password=x"},
      {"SQL SELECT 'pg:password=x'", "SQL SELECT 'pg:password=x'"},
  };
  for (const auto& [text, shown] : directives) EXPECT_EQ(mask_directive(text), shown) << text;
}

}  // namespace
