/*
 * Registers the SQL functions on one connection by walking two constant tables, scalars first,
 * then aggregates. Each row gives the SQL name, the argument count and the callbacks, so adding a
 * function takes a row here besides its implementation.
 */
#include "sqlite-functions/extension_functions.h"

#include <sqlite3.h>

#include "sqlite-functions/aggregate_functions.h"
#include "sqlite-functions/confidence_functions.h"
#include "sqlite-functions/math_functions.h"
#include "sqlite-functions/string_functions.h"

namespace {

// Also the type of an aggregate's step, since SQLite calls both with the same signature.
typedef void (*ScalarCallback)(sqlite3_context*, int, sqlite3_value**);
typedef void (*FinalCallback)(sqlite3_context*);

struct ScalarRow {
  const char* name;
  int argc;
  ScalarCallback function;
};

struct AggregateRow {
  const char* name;
  int argc;
  ScalarCallback step;
  FinalCallback final;
};

// SQLite tells entries apart by name and argument count, so log(x) reaches logFunc and log(b, x)
// reaches logFunc2, while both forms of charindex share one callback that gets the count in argc.
const ScalarRow kScalarRows[] = {
    {"acos", 1, acosFunc},
    {"asin", 1, asinFunc},
    {"atan", 1, atanFunc},
    {"atn2", 2, atn2Func},
    {"atan2", 2, atn2Func},
    {"acosh", 1, acoshFunc},
    {"asinh", 1, asinhFunc},
    {"atanh", 1, atanhFunc},
    {"difference", 2, differenceFunc},
    {"degrees", 1, rad2degFunc},
    {"radians", 1, deg2radFunc},
    {"cos", 1, cosFunc},
    {"sin", 1, sinFunc},
    {"tan", 1, tanFunc},
    {"cot", 1, cotFunc},
    {"cosh", 1, coshFunc},
    {"sinh", 1, sinhFunc},
    {"tanh", 1, tanhFunc},
    {"coth", 1, cothFunc},
    {"exp", 1, expFunc},
    {"log", 1, logFunc},
    {"log", 2, logFunc2},
    {"ln", 1, logFunc},
    {"log10", 1, log10Func},
    {"power", 2, powerFunc},
    {"sign", 1, signFunc},
    {"sqrt", 1, sqrtFunc},
    {"square", 1, squareFunc},
    {"ceil", 1, ceilFunc},
    {"floor", 1, floorFunc},
    {"pi", 0, piFunc},
    {"replicate", 2, replicateFunc},
    {"charindex", 2, charindexFunc},
    {"charindex", 3, charindexFunc},
    {"leftstr", 2, leftFunc},
    {"rightstr", 2, rightFunc},
    {"reverse", 1, reverseFunc},
    {"proper", 1, properFunc},
    {"padl", 2, padlFunc},
    {"padr", 2, padrFunc},
    {"padc", 2, padcFunc},
    {"strfilter", 2, strfilterFunc},
};

// Step and final of a row must agree on the layout of the aggregate context: varianceStep fills a
// VarianceState and so serves four finals, but ciFinal reads a ConfidenceState and needs ciStep.
const AggregateRow kAggregateRows[] = {
    {"stdev", 1, varianceStep, stdevFinal},
    {"variance", 1, varianceStep, varianceFinal},
    {"mode", 1, modeStep, modeFinal},
    {"median", 1, orderStep, medianFinal},
    {"lower_quartile", 1, orderStep, lowerQuartileFinal},
    {"upper_quartile", 1, orderStep, upperQuartileFinal},
    {"quantile", 2, orderStepArg, quantileFinal},
    {"sem", 1, varianceStep, semFinal},
    {"ci95", 1, varianceStep, ci95Final},
    {"ci", 2, ciStep, ciFinal},
};

}  // namespace

int RegisterExtensionFunctions(sqlite3* db) {
  for (const ScalarRow& row : kScalarRows) {
    sqlite3_create_function(db, row.name, row.argc, SQLITE_UTF8, nullptr, row.function, nullptr,
                            nullptr);
  }
  for (const AggregateRow& row : kAggregateRows) {
    // The scalar slot stays null here, as step and final do in the loop above; SQLite refuses a
    // registration that mixes the two forms.
    sqlite3_create_function(db, row.name, row.argc, SQLITE_UTF8, nullptr, nullptr, row.step,
                            row.final);
  }
  return 0;
}
