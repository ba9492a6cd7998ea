/*
 * Checks how values read as text are given column types, how a set of named columns gathers them,
 * and how the set becomes a CREATE TABLE statement. The tests of the value grammar and the type
 * words are tables of input and expected result that need no set. Those of add_field feed values
 * into a set and look at entries(), where the order of the columns and their widened types show.
 * The last group builds statements with g_db and runs some of them, so that the quoting is tested
 * by the database as well as by comparing text.
 */
#include "importer/field_set.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sql/sql_database.h"
#include "unit/test_support.h"

namespace {

// Each row is one value on its own. The form decides first, then the range of integers:
// 9223372036854775807 is an integer and one more is text, while a point or an exponent makes even
// 99999999999999999999.5 and 1e999 doubles.
TEST(FieldSetDetect, ClassifiesValues) {
  const std::vector<std::pair<std::string, FieldSet::fieldtype>> cases = {
      // Integers, a bare sign included.
      {"42", FieldSet::T_INTEGER},
      {"-7", FieldSet::T_INTEGER},
      {"+0", FieldSet::T_INTEGER},
      {"007", FieldSet::T_INTEGER},
      {"+", FieldSet::T_INTEGER},
      {"-", FieldSet::T_INTEGER},
      // The edges of the signed 64-bit range, leading zeros not counting.
      {"9223372036854775807", FieldSet::T_INTEGER},
      {"+9223372036854775807", FieldSet::T_INTEGER},
      {"-9223372036854775808", FieldSet::T_INTEGER},
      {"0000000000000000000000000001", FieldSet::T_INTEGER},
      {"-0009223372036854775808", FieldSet::T_INTEGER},
      {"1000000000000000000", FieldSet::T_INTEGER},
      // Beyond it: text, so that no engine rounds or rejects the value.
      {"9223372036854775808", FieldSet::T_VARCHAR},
      {"-9223372036854775809", FieldSet::T_VARCHAR},
      {"99999999999999999999", FieldSet::T_VARCHAR},
      {"18446744073709551616", FieldSet::T_VARCHAR},
      // Decimal and exponent forms; every digit run may be empty.
      {"3.14", FieldSet::T_DOUBLE},
      {"-.5", FieldSet::T_DOUBLE},
      {"5.", FieldSet::T_DOUBLE},
      {".", FieldSet::T_DOUBLE},
      {"1e10", FieldSet::T_DOUBLE},
      {"1E-7", FieldSet::T_DOUBLE},
      {"2.5e+3", FieldSet::T_DOUBLE},
      {"1e", FieldSet::T_DOUBLE},
      {"1e+", FieldSet::T_DOUBLE},
      {"e", FieldSet::T_DOUBLE},
      {"E5", FieldSet::T_DOUBLE},
      {"-.e", FieldSet::T_DOUBLE},
      {"99999999999999999999.5", FieldSet::T_DOUBLE},
      {"+5", FieldSet::T_INTEGER},
      {".5", FieldSet::T_DOUBLE},
      {"+.", FieldSet::T_DOUBLE},
      {"1e999", FieldSet::T_DOUBLE},
      {"1e99999999999999999999", FieldSet::T_DOUBLE},
      {"+e", FieldSet::T_DOUBLE},
      {"e-", FieldSet::T_DOUBLE},
      // Text.
      {"", FieldSet::T_VARCHAR},
      {" 1", FieldSet::T_VARCHAR},
      {"1 ", FieldSet::T_VARCHAR},
      {"0x10", FieldSet::T_VARCHAR},
      {"1,5", FieldSet::T_VARCHAR},
      {"1e5.3", FieldSet::T_VARCHAR},
      {"1.5e3x", FieldSet::T_VARCHAR},
      {"inf", FieldSet::T_VARCHAR},
      {"nan", FieldSet::T_VARCHAR},
      {"12abc", FieldSet::T_VARCHAR},
      {"--1", FieldSet::T_VARCHAR},
      {"1.2.3", FieldSet::T_VARCHAR},
      {"2.5\r", FieldSet::T_VARCHAR},
      {"\t1", FieldSet::T_VARCHAR},
      {"+-", FieldSet::T_VARCHAR},
      {"-0x10", FieldSet::T_VARCHAR},
      {"0X10", FieldSet::T_VARCHAR},
      {"INF", FieldSet::T_VARCHAR},
      {"-nan", FieldSet::T_VARCHAR},
      {"1ee5", FieldSet::T_VARCHAR},
      {"1e+-5", FieldSet::T_VARCHAR},
      {"1e5e5", FieldSet::T_VARCHAR},
      {"1.5.", FieldSet::T_VARCHAR},
      {std::string("1\0", 2), FieldSet::T_VARCHAR},
  };
  // The last row is built with an explicit length of 2 to keep its NUL byte, which a plain literal
  // would lose, so detect() has to look at the whole length.
  for (const auto& [value, type] : cases) {
    EXPECT_EQ(FieldSet::detect(value), type) << "value '" << value << "'";
  }
}

// Numbers by the grammar of detect(), whatever their range.
TEST(FieldSetIsNumber, TakesTheGrammarWithoutTheRange) {
  // The two integers beyond 64 bits are the rows that differ from detect(), which calls them text;
  // here they count as numbers. An empty string and blanks around a number are refused by both.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"42", true},           {"-9223372036854775809", true}, {"99999999999999999999", true},
      {"+", true},            {"2.5e+3", true},               {".", true},
      {"e", true},            {"", false},                    {" 1", false},
      {"1 ", false},          {"0x10", false},                {"inf", false},
      {"1e5.3", false},       {"--1", false},
  };
  for (const auto& [value, number] : cases) EXPECT_EQ(FieldSet::is_number(value), number) << value;
}

// EXPECT_STREQ compares the characters, where EXPECT_EQ on two C strings would compare addresses.
// The last three names are also the type words in the statements expected further down.
TEST(FieldSetSqlname, NamesEveryType) {
  EXPECT_STREQ(FieldSet::sqlname(FieldSet::T_NONE), "NONE");
  EXPECT_STREQ(FieldSet::sqlname(FieldSet::T_VARCHAR), "VARCHAR");
  EXPECT_STREQ(FieldSet::sqlname(FieldSet::T_DOUBLE), "DOUBLE PRECISION");
  EXPECT_STREQ(FieldSet::sqlname(FieldSet::T_INTEGER), "BIGINT");
}

// The whole word has to match apart from case: no blanks are trimmed, DOUBLE PRECISION takes
// exactly one blank, and a trailing NUL byte counts as a character. T_NONE is the answer for an
// unknown word, so the word NONE gives it too.
TEST(FieldSetNamedType, TakesTheTypeWordsInAnyCase) {
  const std::vector<std::pair<std::string, FieldSet::fieldtype>> cases = {
      {"BIGINT", FieldSet::T_INTEGER},
      {"bigint", FieldSet::T_INTEGER},
      {"Integer", FieldSet::T_INTEGER},
      {"DOUBLE", FieldSet::T_DOUBLE},
      {"double precision", FieldSet::T_DOUBLE},
      {"DOUBLE PRECISION", FieldSet::T_DOUBLE},
      {"real", FieldSet::T_DOUBLE},
      {"VARCHAR", FieldSet::T_VARCHAR},
      {"Text", FieldSet::T_VARCHAR},
      // Anything else names no type.
      {"", FieldSet::T_NONE},
      {"INT", FieldSet::T_NONE},
      {"FLOAT", FieldSet::T_NONE},
      {"NONE", FieldSet::T_NONE},
      {"PRECISION", FieldSet::T_NONE},
      {"DOUBLE  PRECISION", FieldSet::T_NONE},
      {" BIGINT", FieldSet::T_NONE},
      {"BIGINT ", FieldSet::T_NONE},
      {"VARCHAR(10)", FieldSet::T_NONE},
      {std::string("TEXT\0", 5), FieldSet::T_NONE},
  };
  for (const auto& [word, type] : cases) {
    EXPECT_EQ(FieldSet::named_type(word), type) << "word '" << word << "'";
  }
}

// A column's type moves only from integer towards double and text. The values 1, 2.5, 7 end as
// double because the later 7 does not bring the integer back, and an empty value or an integer
// beyond 64 bits turns an integer column straight into text.
TEST(FieldSetAddField, WidensButNeverNarrows) {
  struct Case {
    std::vector<std::string> values;
    FieldSet::fieldtype type;
  };
  const std::vector<Case> cases = {
      {{"1", "2", "3"}, FieldSet::T_INTEGER},
      {{"1", "2.5", "7"}, FieldSet::T_DOUBLE},
      {{"2.5", "1"}, FieldSet::T_DOUBLE},
      {{"1", "2.5", "abc"}, FieldSet::T_VARCHAR},
      {{"abc", "1"}, FieldSet::T_VARCHAR},
      {{"1", "", "2"}, FieldSet::T_VARCHAR},
      {{"1", "99999999999999999999"}, FieldSet::T_VARCHAR},
  };
  for (const Case& c : cases) {
    FieldSet set;
    for (const std::string& v : c.values) set.add_field("x", v);
    // Values under one name share one entry; the ASSERT also keeps the index in the next line
    // within the vector.
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set.entries()[0].second, c.type) << testing::PrintToString(c.values);
  }
}

// The second n changes the type of the first entry from integer to double without moving it or
// adding another. Case and blanks count in names, so N and the n with a leading blank are columns
// of their own.
TEST(FieldSetAddField, KeepsFirstAppearanceOrderAndExactNames) {
  FieldSet set;
  set.add_field("n", "1");
  set.add_field("N", "x");
  set.add_field("b", "2.5");
  set.add_field("n", "3.5");
  set.add_field("a", "7");
  set.add_field(" n", "1");
  const std::vector<FieldSet::Entry> expected = {
      {"n", FieldSet::T_DOUBLE},  {"N", FieldSet::T_VARCHAR},  {"b", FieldSet::T_DOUBLE},
      {"a", FieldSet::T_INTEGER}, {" n", FieldSet::T_INTEGER},
  };
  EXPECT_EQ(set.entries(), expected);
}

// A fixture with a name of its own, as googletest does not allow TEST and TEST_F in one suite.
class FieldSetCreate : public InMemoryDatabaseTest {};

TEST_F(FieldSetCreate, BuildsStatementsTheDatabaseAccepts) {
  FieldSet set;
  set.add_field("a", "1");
  set.add_field("b", "x");
  set.add_field("c", "2.5");
  EXPECT_EQ(set.make_create_table(*g_db, "t", false),
            "CREATE TABLE \"t\" (\"a\" BIGINT, \"b\" VARCHAR, \"c\" DOUBLE PRECISION)");
  // The temporary form is only compared as text; the plain one is also executed below.
  EXPECT_EQ(set.make_create_table(*g_db, "t", true),
            "CREATE TEMPORARY TABLE \"t\" (\"a\" BIGINT, \"b\" VARCHAR, \"c\" DOUBLE PRECISION)");
  EXPECT_TRUE(g_db->execute(set.make_create_table(*g_db, "t", false)));
  EXPECT_TRUE(g_db->exist_table("t"));
}

// A double quote inside a name is written twice, so what follows it stays part of the name instead
// of becoming SQL.
TEST_F(FieldSetCreate, QuotesHostileNames) {
  FieldSet set;
  set.add_field("a\"b", "1");
  set.add_field("x); DROP TABLE keep; --", "y");
  const std::string sql = set.make_create_table(*g_db, "t\"; DROP TABLE keep; --", false);
  EXPECT_EQ(sql,
            "CREATE TABLE \"t\"\"; DROP TABLE keep; --\" (\"a\"\"b\" BIGINT, "
            "\"x); DROP TABLE keep; --\" VARCHAR)");
  // The table that the DROP in the names would hit if it ran as a statement of its own; it has to
  // be there before sql is executed and still be there afterwards.
  g_db->execute("CREATE TABLE keep (v)");
  g_db->execute(sql);
  EXPECT_TRUE(g_db->exist_table("keep"));
  EXPECT_TRUE(g_db->exist_table("t\"; DROP TABLE keep; --"));
  // The table's name is bound as a parameter, so this lookup does not depend on the quoting under
  // test. Sorting by cid gives the columns in the order of the statement.
  const SqlQueryRef q = g_db->query("SELECT name FROM pragma_table_info($1) ORDER BY cid",
                                    {"t\"; DROP TABLE keep; --"});
  q->read_complete();
  // Exactly two rows show that neither name was split into further columns.
  ASSERT_EQ(q->num_rows(), 2u);
  EXPECT_EQ(q->text(0, 0), "a\"b");
  EXPECT_EQ(q->text(1, 0), "x); DROP TABLE keep; --");
}

// With no columns the parentheses stay and are empty; the text is compared but not executed. The
// set is const, so building a statement must not need to change it.
TEST_F(FieldSetCreate, EmptySetGivesEmptyColumnList) {
  const FieldSet set;
  EXPECT_EQ(set.make_create_table(*g_db, "t", false), "CREATE TABLE \"t\" ()");
  EXPECT_EQ(set.make_create_table(*g_db, "t", true), "CREATE TEMPORARY TABLE \"t\" ()");
}

}  // namespace
