/*
 * Builds and installs the SQL script that gives a PostgreSQL server the schema zarquel with its
 * scalar functions, Student t helpers and statistical aggregates. The fixed parts are raw string
 * constants; the overloads and aggregates for the six numeric types are generated by the append_*
 * helpers, which add to one growing string. The order of the parts matters, since SQL-language
 * functions and aggregates are checked against what exists when they are created.
 * install_pg_functions() runs the script in a transaction of its own, and
 * pg_function_search_path_statement() gives the separate statement that lets a session call the
 * functions without naming the schema.
 */
#include "sql/pg_functions.h"

#include "sql/sql_database.h"

// The SQL texts below spell the schema name out instead of using this constant, so a rename has to
// change both, including the search path statement.
const char kPgFunctionSchema[] = "zarquel";

namespace {

// The numeric types every aggregate is defined for.
const char* const kNumericTypes[] = {"smallint", "integer",          "bigint",
                                     "numeric",  "real",             "double precision"};

// The t distribution, step for step the algorithm of sqlite-functions/student_t.cc. PostgreSQL
// raises errors where C gives infinities or zeros (division by zero, ln 0, exp underflow), so
// those cases are kept away explicitly.
const char kStudentT[] = R"SQL(
CREATE OR REPLACE FUNCTION zarquel.t_log1p(x double precision) RETURNS double precision
LANGUAGE plpgsql IMMUTABLE STRICT AS $f$
DECLARE u double precision := 1 + x;
BEGIN
  IF u = 1 THEN RETURN x; END IF;
  RETURN ln(u) * x / (u - 1);
END $f$;

CREATE OR REPLACE FUNCTION zarquel.t_exp(x double precision) RETURNS double precision
LANGUAGE sql IMMUTABLE STRICT AS $f$ SELECT CASE WHEN x < -745 THEN 0 ELSE exp(x) END $f$;

-- ln Gamma(a + 1/2) - ln Gamma(a), a > 0.
CREATE OR REPLACE FUNCTION zarquel.t_log_gamma_half_step(a double precision)
RETURNS double precision LANGUAGE plpgsql IMMUTABLE STRICT AS $f$
DECLARE
  shift double precision := 0;
  r double precision;
  c0 double precision;
  c1 double precision;
BEGIN
  WHILE a < 20 LOOP
    shift := shift + ln(a) - ln(a + 0.5);
    a := a + 1;
  END LOOP;
  r := 1.0 / ((a + 0.5) * (a + 0.5));
  c1 := (1.0 / 12 - r * (1.0 / 360 - r * (1.0 / 1260 - r * (1.0 / 1680 - r * (1.0 / 1188 - r * 691.0 / 360360))))) / (a + 0.5);
  r := 1.0 / (a * a);
  c0 := (1.0 / 12 - r * (1.0 / 360 - r * (1.0 / 1260 - r * (1.0 / 1680 - r * (1.0 / 1188 - r * 691.0 / 360360))))) / a;
  RETURN shift + a * zarquel.t_log1p(0.5 / a) - 0.5 + 0.5 * ln(a) + c1 - c0;
END $f$;

CREATE OR REPLACE FUNCTION zarquel.t_beta_fraction(a double precision, b double precision,
                                                   x double precision)
RETURNS double precision LANGUAGE plpgsql IMMUTABLE STRICT AS $f$
DECLARE
  tiny constant double precision := 1e-300;
  c double precision := 1;
  d double precision;
  h double precision;
  m2 double precision;
  step double precision;
  delta double precision;
BEGIN
  d := 1 - (a + b) * x / (a + 1);
  IF abs(d) < tiny THEN d := tiny; END IF;
  d := 1 / d;
  h := d;
  FOR m IN 1..1000000 LOOP
    m2 := 2.0 * m;
    step := m * (b - m) * x / ((a + m2 - 1) * (a + m2));
    d := 1 + step * d; IF abs(d) < tiny THEN d := tiny; END IF; d := 1 / d;
    c := 1 + step / c; IF abs(c) < tiny THEN c := tiny; END IF;
    h := h * d * c;
    step := -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1));
    d := 1 + step * d; IF abs(d) < tiny THEN d := tiny; END IF; d := 1 / d;
    c := 1 + step / c; IF abs(c) < tiny THEN c := tiny; END IF;
    delta := d * c;
    h := h * delta;
    EXIT WHEN abs(delta - 1) < 1e-16;
  END LOOP;
  RETURN h;
END $f$;

CREATE OR REPLACE FUNCTION zarquel.t_log_inverse_beta(df double precision)
RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $f$
  SELECT zarquel.t_log_gamma_half_step(0.5 * df) - 0.5 * ln(pi())
$f$;

CREATE OR REPLACE FUNCTION zarquel.t_density(t double precision, df double precision)
RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $f$
  SELECT zarquel.t_exp(zarquel.t_log_inverse_beta(df) - 0.5 * ln(df)
                       - 0.5 * (df + 1) * zarquel.t_log1p(t * t / df))
$f$;

-- P(T > t) and P(|T| <= t), t >= 0, the smaller one computed directly.
CREATE OR REPLACE FUNCTION zarquel.t_probabilities(t double precision, df double precision,
                                                   OUT tail double precision,
                                                   OUT central double precision)
LANGUAGE plpgsql IMMUTABLE STRICT AS $f$
DECLARE
  a double precision := 0.5 * df;
  b constant double precision := 0.5;
  t2 double precision := t * t;
  x double precision := df / (df + t * t);
  one_minus_x double precision := t * t / (df + t * t);
  log_x double precision;
  front double precision;
BEGIN
  IF one_minus_x = 0 THEN
    tail := 0.5; central := 0; RETURN;
  END IF;
  IF one_minus_x < 0.5 THEN log_x := zarquel.t_log1p(-one_minus_x); ELSE log_x := ln(x); END IF;
  front := zarquel.t_exp(a * log_x + b * ln(one_minus_x) + zarquel.t_log_inverse_beta(df));
  IF x < (a + 1) / (a + b + 2) THEN
    tail := 0.5 * front * zarquel.t_beta_fraction(a, b, x) / a;
    central := 1 - 2 * tail;
  ELSE
    central := front * zarquel.t_beta_fraction(b, a, one_minus_x) / b;
    tail := 0.5 - 0.5 * central;
  END IF;
END $f$;

-- The t with P(|T| <= t) = level, 0 < level < 1.
CREATE OR REPLACE FUNCTION zarquel.t_critical_value(level double precision, df double precision)
RETURNS double precision LANGUAGE plpgsql IMMUTABLE STRICT AS $f$
DECLARE
  by_tail boolean := level > 0.5;
  target double precision;
  t double precision := 0;
  p record;
  step double precision;
BEGIN
  IF by_tail THEN target := 0.5 * (1 - level); ELSE target := level; END IF;
  FOR i IN 1..1000 LOOP
    p := zarquel.t_probabilities(t, df);
    IF by_tail THEN
      step := (p.tail - target) / zarquel.t_density(t, df);
    ELSE
      step := (target - p.central) / (2 * zarquel.t_density(t, df));
    END IF;
    t := t + step;
    EXIT WHEN abs(step) <= 1e-13 * t;
  END LOOP;
  RETURN t;
END $f$;
)SQL";

// The support functions of the aggregates: the running moments (Welford's update, as in
// varianceStep), the collected values of the order statistics and their final picks.
const char kAggregateSupport[] = R"SQL(
CREATE OR REPLACE FUNCTION zarquel.moments_step(s double precision[], x double precision)
RETURNS double precision[] LANGUAGE sql IMMUTABLE STRICT AS $f$
  SELECT ARRAY[s[1] + 1, s[2] + (x - s[2]) / (s[1] + 1),
               s[3] + (x - (s[2] + (x - s[2]) / (s[1] + 1))) * (x - s[2])]
$f$;

CREATE OR REPLACE FUNCTION zarquel.variance_final(s double precision[])
RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $f$
  SELECT CASE WHEN s[1] > 1 THEN s[3] / (s[1] - 1) ELSE 0 END
$f$;

CREATE OR REPLACE FUNCTION zarquel.stdev_final(s double precision[])
RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $f$
  SELECT CASE WHEN s[1] > 1 THEN sqrt(s[3] / (s[1] - 1)) ELSE 0 END
$f$;

CREATE OR REPLACE FUNCTION zarquel.sem_final(s double precision[])
RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $f$
  SELECT CASE WHEN s[1] > 1 THEN sqrt(s[3] / (s[1] - 1) / s[1]) END
$f$;

CREATE OR REPLACE FUNCTION zarquel.ci95_final(s double precision[])
RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $f$
  SELECT CASE WHEN s[1] > 1
              THEN zarquel.t_critical_value(0.95, s[1] - 1) * sqrt(s[3] / (s[1] - 1) / s[1]) END
$f$;

-- ci: the moments followed by the level of the first counted row.
CREATE OR REPLACE FUNCTION zarquel.ci_step(s double precision[], x double precision,
                                           level double precision)
RETURNS double precision[] LANGUAGE plpgsql IMMUTABLE AS $f$
BEGIN
  IF level IS NULL THEN RETURN s; END IF;
  IF NOT (level > 0 AND level < 1) THEN
    RAISE EXCEPTION 'ci(): the confidence level must lie strictly between 0 and 1';
  END IF;
  IF x IS NULL THEN RETURN s; END IF;
  IF s[1] = 0 THEN s[4] := level; END IF;
  RETURN zarquel.moments_step(s[1:3], x) || s[4];
END $f$;

CREATE OR REPLACE FUNCTION zarquel.ci_final(s double precision[])
RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $f$
  SELECT CASE WHEN s[1] > 1
              THEN zarquel.t_critical_value(s[4], s[1] - 1) * sqrt(s[3] / (s[1] - 1) / s[1]) END
$f$;

-- quantile: the fraction of the first counted row, then the values. (The other order
-- statistics collect with array_append, which grows its array in place; a function of two
-- arguments copies the array at every row.)
CREATE OR REPLACE FUNCTION zarquel.quantile_step(s double precision[], x double precision,
                                                 fraction double precision)
RETURNS double precision[] LANGUAGE sql IMMUTABLE AS $f$
  SELECT CASE WHEN x IS NULL OR fraction IS NULL THEN s
              WHEN cardinality(s) = 0 THEN ARRAY[fraction, x]
              ELSE s || x END
$f$;

-- The value whose run of equal values covers position `pos` of the sorted values; on the
-- border between two runs both, averaged. NULL when none does.
CREATE OR REPLACE FUNCTION zarquel.position_pick(v double precision[], pos double precision)
RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $f$
  SELECT avg(value) FROM (
    SELECT value, c, sum(c) OVER (ORDER BY value) - c AS passed
    FROM (SELECT value, count(*) AS c FROM unnest(v) AS value GROUP BY value) runs) r
  WHERE passed <= pos AND passed + c >= pos
$f$;

-- The finals of the values that array_append collected, NULLs among them.
CREATE OR REPLACE FUNCTION zarquel.median_final(v double precision[])
RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $f$
  SELECT zarquel.position_pick(w, cardinality(w) * 0.5) FROM array_remove(v, NULL) AS w
$f$;

CREATE OR REPLACE FUNCTION zarquel.lower_quartile_final(v double precision[])
RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $f$
  SELECT zarquel.position_pick(w, cardinality(w) * 0.25) FROM array_remove(v, NULL) AS w
$f$;

CREATE OR REPLACE FUNCTION zarquel.upper_quartile_final(v double precision[])
RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $f$
  SELECT zarquel.position_pick(w, (cardinality(w) * 3) * 0.25) FROM array_remove(v, NULL) AS w
$f$;

CREATE OR REPLACE FUNCTION zarquel.quantile_final(s double precision[])
RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $f$
  SELECT CASE WHEN cardinality(s) > 1
              THEN zarquel.position_pick(s[2:], (cardinality(s) - 1) * s[1]) END
$f$;

-- The most frequent value; NULL when several share the highest count.
CREATE OR REPLACE FUNCTION zarquel.mode_final(v double precision[])
RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $f$
  SELECT CASE WHEN count(*) = 1 THEN min(value) END FROM (
    SELECT value, c, max(c) OVER () AS top
    FROM (SELECT value, count(*) AS c FROM unnest(v) AS value WHERE value IS NOT NULL
          GROUP BY value) runs) r
  WHERE c = top
$f$;
)SQL";

// The scalar functions, with the SQLite versions' NULL rules and errors.
const char kScalars[] = R"SQL(
CREATE OR REPLACE FUNCTION zarquel.atn2(y double precision, x double precision)
RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $f$ SELECT atan2(y, x) $f$;

CREATE OR REPLACE FUNCTION zarquel.coth(x double precision)
RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $f$
  SELECT CASE WHEN tanh(x) = 0 THEN 'Infinity'::double precision ELSE 1 / tanh(x) END
$f$;

CREATE OR REPLACE FUNCTION zarquel.log(x double precision)
RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $f$ SELECT ln(x) $f$;

CREATE OR REPLACE FUNCTION zarquel.log(x numeric)
RETURNS numeric LANGUAGE sql IMMUTABLE STRICT AS $f$ SELECT ln(x) $f$;

CREATE OR REPLACE FUNCTION zarquel.log(b double precision, x double precision)
RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $f$ SELECT ln(x) / ln(b) $f$;

CREATE OR REPLACE FUNCTION zarquel.square(x bigint)
RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $f$ SELECT x * x $f$;

CREATE OR REPLACE FUNCTION zarquel.square(x integer)
RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $f$ SELECT x::bigint * x $f$;

CREATE OR REPLACE FUNCTION zarquel.square(x double precision)
RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $f$ SELECT x * x $f$;

CREATE OR REPLACE FUNCTION zarquel.round(x double precision, digits integer)
RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $f$
  SELECT round(x::numeric, least(greatest(digits, 0), 30))::double precision
$f$;

CREATE OR REPLACE FUNCTION zarquel.replicate(s text, n bigint)
RETURNS text LANGUAGE plpgsql IMMUTABLE AS $f$
BEGIN
  IF s IS NULL THEN RETURN NULL; END IF;
  IF n < 0 THEN RAISE EXCEPTION 'domain error'; END IF;
  RETURN repeat(s, coalesce(n, 0)::integer);
END $f$;

CREATE OR REPLACE FUNCTION zarquel.charindex(needle text, haystack text, start integer)
RETURNS integer LANGUAGE plpgsql IMMUTABLE AS $f$
DECLARE
  first integer := greatest(coalesce(start, 0), 1);
  found integer;
BEGIN
  IF needle IS NULL OR haystack IS NULL THEN RETURN NULL; END IF;
  IF needle = '' THEN RETURN 0; END IF;
  found := strpos(substr(haystack, first), needle);
  RETURN CASE WHEN found = 0 THEN 0 ELSE found + first - 1 END;
END $f$;

CREATE OR REPLACE FUNCTION zarquel.charindex(needle text, haystack text)
RETURNS integer LANGUAGE sql IMMUTABLE AS $f$ SELECT zarquel.charindex(needle, haystack, 1) $f$;

CREATE OR REPLACE FUNCTION zarquel.leftstr(s text, n integer)
RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $f$
  SELECT CASE WHEN n <= 0 THEN '' ELSE left(s, n) END
$f$;

CREATE OR REPLACE FUNCTION zarquel.rightstr(s text, n integer)
RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $f$
  SELECT CASE WHEN n <= 0 THEN '' ELSE right(s, n) END
$f$;

-- Upper case at the start and after a blank, lower case elsewhere; only a space or tab
-- separates words.
CREATE OR REPLACE FUNCTION zarquel.proper(s text)
RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT AS $f$
DECLARE
  result text := '';
  ch text;
  word_start boolean := true;
BEGIN
  FOR i IN 1..length(s) LOOP
    ch := substr(s, i, 1);
    IF ch = ' ' OR ch = E'\t' THEN
      result := result || ch;
      word_start := true;
    ELSIF word_start OR i = 1 THEN
      result := result || upper(ch);
      word_start := false;
    ELSE
      result := result || lower(ch);
    END IF;
  END LOOP;
  RETURN result;
END $f$;

-- Pads `s` with spaces to `n` characters: all on the left (side 'l'), all on the right ('r'),
-- or half on the left and the rest on the right ('c').
CREATE OR REPLACE FUNCTION zarquel.pad(s text, n bigint, side text)
RETURNS text LANGUAGE plpgsql IMMUTABLE AS $f$
DECLARE
  missing bigint;
BEGIN
  IF s IS NULL THEN RETURN NULL; END IF;
  IF n < 0 THEN RAISE EXCEPTION 'domain error'; END IF;
  missing := coalesce(n, 0) - length(s);
  IF missing <= 0 THEN RETURN s; END IF;
  IF side = 'l' THEN RETURN repeat(' ', missing::integer) || s; END IF;
  IF side = 'r' THEN RETURN s || repeat(' ', missing::integer); END IF;
  RETURN repeat(' ', (missing / 2)::integer) || s || repeat(' ', (missing - missing / 2)::integer);
END $f$;

CREATE OR REPLACE FUNCTION zarquel.padl(s text, n bigint)
RETURNS text LANGUAGE sql IMMUTABLE AS $f$ SELECT zarquel.pad(s, n, 'l') $f$;
CREATE OR REPLACE FUNCTION zarquel.padr(s text, n bigint)
RETURNS text LANGUAGE sql IMMUTABLE AS $f$ SELECT zarquel.pad(s, n, 'r') $f$;
CREATE OR REPLACE FUNCTION zarquel.padc(s text, n bigint)
RETURNS text LANGUAGE sql IMMUTABLE AS $f$ SELECT zarquel.pad(s, n, 'c') $f$;

CREATE OR REPLACE FUNCTION zarquel.strfilter(s text, keep text)
RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT AS $f$
DECLARE
  result text := '';
  ch text;
BEGIN
  FOR i IN 1..length(s) LOOP
    ch := substr(s, i, 1);
    IF strpos(keep, ch) > 0 THEN result := result || ch; END IF;
  END LOOP;
  RETURN result;
END $f$;

-- The four-character sound code of difference(), byte by byte as in SQLite.
CREATE OR REPLACE FUNCTION zarquel.sound_code(s text)
RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT AS $f$
DECLARE
  bytes bytea := convert_to(s, 'UTF8');
  digits constant text := '01230120022455012623010202';
  code text;
  b integer;
  first integer := 0;
  d text;
BEGIN
  FOR i IN 0..length(bytes) - 1 LOOP
    b := get_byte(bytes, i);
    IF (b BETWEEN 65 AND 90) OR (b BETWEEN 97 AND 122) THEN first := i + 1; EXIT; END IF;
  END LOOP;
  IF first = 0 THEN RETURN '?000'; END IF;
  code := upper(chr(get_byte(bytes, first - 1)));
  FOR i IN first - 1..length(bytes) - 1 LOOP
    EXIT WHEN length(code) >= 4;
    b := get_byte(bytes, i) & 127;
    IF b BETWEEN 97 AND 122 THEN b := b - 32; END IF;
    IF b BETWEEN 65 AND 90 THEN
      d := substr(digits, b - 64, 1);
      IF d <> '0' THEN code := code || d; END IF;
    END IF;
  END LOOP;
  RETURN rpad(code, 4, '0');
END $f$;

CREATE OR REPLACE FUNCTION zarquel.difference(a text, b text)
RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $f$
  SELECT (SELECT count(*)::integer FROM generate_series(1, 4) AS i
          WHERE substr(zarquel.sound_code(a), i, 1) = substr(zarquel.sound_code(b), i, 1))
$f$;
)SQL";

// One aggregate for one input type.
void append_aggregate(std::string& sql, const std::string& name, const std::string& arguments,
                      const std::string& step, const std::string& state, const std::string& final,
                      const std::string& initial) {
  // `step` is inserted as it stands while `final` gets the schema prefix: this lets the caller
  // pass the built-in array_append as well as a qualified step of the schema. Nothing is quoted or
  // escaped, so the arguments must be plain SQL fragments. The median of integers gives
  // zarquel.median(integer) with SFUNC = array_append, STYPE = integer[], FINALFUNC =
  // zarquel.median_final and INITCOND = '{}'.
  sql += "CREATE OR REPLACE AGGREGATE zarquel." + name + "(" + arguments + ") (SFUNC = " + step +
         ", STYPE = " + state + ", FINALFUNC = zarquel." + final + ", INITCOND = '" + initial +
         "');\n";
}

// The final `final` of the values of `type` collected by array_append, when it is not double
// precision: the same on the values cast to double precision.
void append_final_overload(std::string& sql, const std::string& final, const std::string& type) {
  // The double precision version stands in kAggregateSupport. Emitting it here too would replace
  // that function with one of the same signature that only calls itself.
  if (type == "double precision") return;
  // CREATE AGGREGATE accepts no support function that would need a run-time cast of the state, so
  // an integer[] state needs a final declared for integer[]. The cast in the body selects the
  // double precision[] version; NULL elements stay NULL through it and are dropped there.
  sql += "CREATE OR REPLACE FUNCTION zarquel." + final + "(v " + type +
         "[]) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $f$ SELECT zarquel." +
         final + "(v::double precision[]) $f$;\n";
}

// The step function `step` for `type`, when it is not double precision.
void append_step_overload(std::string& sql, const std::string& step, const std::string& type,
                          bool with_argument, bool strict) {
  // As with the finals, the double precision step is already defined and must not be overwritten
  // by a wrapper around itself.
  if (type == "double precision") return;
  // The second aggregate argument, the level of ci or the fraction of quantile, is double
  // precision for each input type; only x varies.
  const std::string extra = with_argument ? ", p double precision" : "";
  // `strict` has to match the wrapped step. With STRICT the server skips rows whose x is NULL and
  // keeps the state; without it, moments_step would return NULL for such a row and lose the
  // moments gathered so far. ci_step and quantile_step handle NULL themselves, and ci_step checks
  // the level before it looks at x, so a row with x NULL and level 2 still raises; a STRICT
  // wrapper would skip that check.
  sql += "CREATE OR REPLACE FUNCTION zarquel." + step + "(s double precision[], x " + type +
         extra + ") RETURNS double precision[] LANGUAGE sql IMMUTABLE" +
         (strict ? " STRICT" : "") + " AS $f$ SELECT zarquel." + step +
         "(s, x::double precision" + (with_argument ? ", p" : "") + ") $f$;\n";
}

}  // namespace

// Returns the whole script as one text of many statements. It must run inside a transaction block,
// because SET LOCAL lasts only until the transaction ends. It can be run again over an earlier
// installation, within the limits of CREATE OR REPLACE: the server refuses a changed return type
// or a renamed parameter of an existing function, so such an edit needs a DROP first. The script
// drops nothing, hence a function removed from it stays on servers that already have it.
std::string pg_function_definitions() {
  // At level warning the server does not send the notice that the schema exists already, which a
  // repeated installation would otherwise cause.
  std::string sql =
      "SET LOCAL client_min_messages TO warning;\nCREATE SCHEMA IF NOT EXISTS zarquel;\n";
  // Must precede kAggregateSupport, whose ci95_final and ci_final call t_critical_value and are
  // checked when created. That function runs Newton steps from t = 0 and approaches the root from
  // below. For level 0.95 it solves for the tail, target 0.025, because one tail keeps its digits
  // where a central probability near 1 would lose them. With df = 1 the density at 0 is 1/pi, so
  // the first step is (0.5 - 0.025) * pi, about 1.49, on the way to about 12.706.
  sql += kStudentT;
  // position_pick serves the quartiles, median and quantile. For the median of 1, 2, 3, 4 the
  // position is 4 * 0.5 = 2: value 2 covers positions 1 to 2 and value 3 covers 2 to 3, so both
  // match and give 2.5. For 1, 2, 3 the position 1.5 lies inside the run of 2 alone. An empty
  // array matches no run and gives NULL.
  sql += kAggregateSupport;
  // Functions here that are not STRICT give NULL arguments a meaning of their own: replicate and
  // the pad functions take a NULL count as 0, charindex a NULL start as 1. charindex('b', 'abcb',
  // 3) searches 'cb', finds 2 and returns 2 + 3 - 1 = 4. padc('ab', 5) lacks 3 blanks and puts 1
  // on the left and 2 on the right.
  sql += kScalars;
  // Running moments and quantile: a step function per type, a double precision[] state.
  struct Aggregate {
    const char* name;
    // Without the schema, as append_step_overload() is called with the same bare name; the loop
    // below adds the prefix for the aggregate.
    const char* step;
    const char* final;
    // Must fit what the step reads: count, mean and sum of squared deviations for the moments, a
    // fourth slot for the level of ci, and an empty array for quantile, whose step takes
    // cardinality 0 to mean that no row has been counted. As the state is never NULL at the start,
    // the final also runs for a group without rows.
    const char* initial;
    // True where the aggregate takes a second, double precision argument per row.
    bool with_argument;
  };
  // The values 2, 4, 6 take the moments from {0,0,0} through {1,2,0} and {2,3,2} to {3,4,8}, so
  // variance is 8 / 2 = 4 and stdev 2. With fewer than two counted values variance and stdev give
  // 0, while sem, ci95 and ci give NULL. quantile over 10, 20, 30, 40 with fraction 0.25 collects
  // {0.25,10,20,30,40}; position 4 * 0.25 = 1 lies on the border of 10 and 20 and gives 15.
  const Aggregate by_step[] = {
      {"stdev", "moments_step", "stdev_final", "{0,0,0}", false},
      {"variance", "moments_step", "variance_final", "{0,0,0}", false},
      {"sem", "moments_step", "sem_final", "{0,0,0}", false},
      {"ci95", "moments_step", "ci95_final", "{0,0,0}", false},
      {"ci", "ci_step", "ci_final", "{0,0,0,0}", true},
      {"quantile", "quantile_step", "quantile_final", "{}", true},
  };
  // The other order statistics: the values in an array of their own type.
  const char* const by_array[] = {"mode", "median", "lower_quartile", "upper_quartile"};
  // The loop variable is a std::string made from each literal, which the comparison with "double
  // precision" and the concatenations below rely on. Each pass adds ten aggregates, 60 in all.
  for (const std::string type : kNumericTypes) {
    // The step overloads of a type come before its aggregates, because CREATE AGGREGATE looks its
    // step function up at once. They are written once per type, as four aggregates share
    // moments_step.
    append_step_overload(sql, "moments_step", type, false, true);
    append_step_overload(sql, "ci_step", type, true, false);
    append_step_overload(sql, "quantile_step", type, true, false);
    for (const Aggregate& a : by_step) {
      // The state is double precision[] whatever the input type, so these aggregates use the
      // finals of kAggregateSupport directly and need no final overloads.
      append_aggregate(sql, a.name, a.with_argument ? type + ", double precision" : type,
                       std::string("zarquel.") + a.step, "double precision[]", a.final,
                       a.initial);
    }
    // These collect each row with array_append, NULLs included, and leave the NULLs for the final
    // to remove. The state array has the input type, which is why each type needs a final of its
    // own.
    for (const std::string name : by_array) {
      // Has to come before the aggregate that names it; for double precision it adds nothing and
      // the aggregate finds the base version.
      append_final_overload(sql, name + "_final", type);
      append_aggregate(sql, name, type, "array_append", type + "[]", name + "_final", "{}");
    }
  }
  return sql;
}

// Installs everything or nothing. Call it with no transaction open: PostgreSQL does not nest
// BEGIN, so the COMMIT here would end the caller's transaction. BEGIN stands outside the try block
// because there is nothing to roll back when it fails.
void install_pg_functions(SqlDatabase& db) {
  db.execute("BEGIN");
  try {
    // Sent as one text: the function bodies between $f$ marks contain semicolons, so splitting it
    // at semicolons would cut them apart.
    db.execute(pg_function_definitions());
    db.execute("COMMIT");
  } catch (...) {
    // After an error the server refuses further statements until the failed transaction is ended,
    // so the rollback comes before the original exception is passed on.
    db.execute("ROLLBACK");
    throw;
  }
}

// Returns one DO statement that takes no parameters and changes nothing where the schema is not
// installed or the search path already mentions it, so it can be repeated.
std::string pg_function_search_path_statement() {
  // The path "$user", public becomes "$user", public, zarquel, pg_catalog. Naming pg_catalog last
  // matters: when the path leaves it out, PostgreSQL searches it first, and the built-in
  // log(double precision), which is base 10, would win over the natural logarithm of zarquel.log.
  // Schemas already on the path keep their precedence. The final false makes the setting last for
  // the session instead of the current transaction only.
  return "DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = 'zarquel') "
         "AND position('zarquel' in current_setting('search_path')) = 0 THEN "
         "PERFORM set_config('search_path', CASE WHEN current_setting('search_path') = '' "
         "THEN 'zarquel, pg_catalog' ELSE current_setting('search_path') || ', zarquel, "
         "pg_catalog' END, false); END IF; END $$";
}
