// Student's t distribution: the upper tail probability and the critical value of a two-sided
// confidence interval, computed (not tabled) for any positive number of degrees of freedom.
//
// The tail comes from the regularized incomplete beta function, evaluated by its continued
// fraction; the critical value solves the tail equation by Newton steps started left of the root,
// where the convexity of the tail keeps every step on that side. Both are accurate to about
// 1e-12 relative up to 1e5 degrees of freedom for levels from 1e-9 to 1 - 1e-12; the rounding of
// the continued fraction grows with the degrees of freedom, to about 1e-10 at 1e6. The same
// algorithm, step for step, is the PL/pgSQL version that `zarquel install-functions` puts on a
// PostgreSQL server.
#ifndef ZARQUEL_SQLITE_FUNCTIONS_STUDENT_T_H_
#define ZARQUEL_SQLITE_FUNCTIONS_STUDENT_T_H_

// P(T > t) for t >= 0 and `df` > 0 degrees of freedom.
double student_t_upper_tail(double t, double df);

// The t with P(|T| <= t) = `level`, for 0 < `level` < 1 and `df` > 0: the factor that turns a
// standard error into the half-width of the two-sided `level` confidence interval.
double student_t_critical_value(double level, double df);

#endif  // ZARQUEL_SQLITE_FUNCTIONS_STUDENT_T_H_
