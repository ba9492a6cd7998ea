#include "sqlite-functions/student_t.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

// ln Γ(a + 1/2) − ln Γ(a) for a > 0: the argument is raised to at least 20 by the recurrence
// Γ(x + 1) = x Γ(x), then the difference of the two Stirling series is taken term by term, so
// that no large logarithms cancel for large a.
double log_gamma_half_step(double a) {
  double shift = 0.0;
  while (a < 20.0) {
    shift += std::log(a) - std::log(a + 0.5);
    a += 1.0;
  }
  // Stirling's correction ln Γ(x) − ((x − 1/2) ln x − x + ln √(2π)).
  const auto correction = [](double x) {
    const double r = 1.0 / (x * x);
    return (1.0 / 12 -
            r * (1.0 / 360 - r * (1.0 / 1260 - r * (1.0 / 1680 - r * (1.0 / 1188 - r * 691.0 / 360360))))) /
           x;
  };
  return shift + a * std::log1p(0.5 / a) - 0.5 + 0.5 * std::log(a) + correction(a + 0.5) -
         correction(a);
}

// The continued fraction of the regularized incomplete beta function I_x(a, b), to be multiplied
// by x^a (1 − x)^b / (a B(a, b)); converges fast for x < (a + 1) / (a + b + 2).
double beta_fraction(double a, double b, double x) {
  constexpr double kTiny = 1e-300;
  constexpr double kEpsilon = 1e-16;
  const auto guard = [](double v) { return std::fabs(v) < kTiny ? kTiny : v; };
  double c = 1.0;
  double d = 1.0 / guard(1.0 - (a + b) * x / (a + 1.0));
  double h = d;
  for (int m = 1; m <= 1000000; ++m) {
    const double m2 = 2.0 * m;
    double step = m * (b - m) * x / ((a + m2 - 1.0) * (a + m2));
    d = 1.0 / guard(1.0 + step * d);
    c = guard(1.0 + step / c);
    h *= d * c;
    step = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1.0));
    d = 1.0 / guard(1.0 + step * d);
    c = guard(1.0 + step / c);
    const double delta = d * c;
    h *= delta;
    if (std::fabs(delta - 1.0) < kEpsilon) break;
  }
  return h;
}

// ln of 1 / B(df / 2, 1 / 2).
double log_inverse_beta(double df) { return log_gamma_half_step(0.5 * df) - 0.5 * std::log(kPi); }

// The density of the t distribution at t.
double density(double t, double df) {
  return std::exp(log_inverse_beta(df) - 0.5 * std::log(df) -
                  0.5 * (df + 1.0) * std::log1p(t * t / df));
}

// The two probabilities of t >= 0: `tail` = P(T > t) and `central` = P(|T| <= t) = 1 - 2 tail,
// each from the orientation of the continued fraction that computes the smaller one directly.
struct Probabilities {
  double tail;
  double central;
};

Probabilities probabilities(double t, double df) {
  // P(T > t) = I_x(df / 2, 1 / 2) / 2 and P(|T| <= t) = I_(1 - x)(1 / 2, df / 2),
  // with x = df / (df + t²).
  const double a = 0.5 * df;
  const double b = 0.5;
  const double t2 = t * t;
  const double x = df / (df + t2);
  const double one_minus_x = t2 / (df + t2);
  if (one_minus_x == 0.0) return {0.5, 0.0};
  // ln x^a from whichever of x and 1 - x keeps its precision.
  const double log_x = one_minus_x < 0.5 ? std::log1p(-one_minus_x) : std::log(x);
  const double front = std::exp(a * log_x + b * std::log(one_minus_x) + log_inverse_beta(df));
  if (x < (a + 1.0) / (a + b + 2.0)) {
    const double tail = 0.5 * front * beta_fraction(a, b, x) / a;
    return {tail, 1.0 - 2.0 * tail};
  }
  const double central = front * beta_fraction(b, a, one_minus_x) / b;
  return {0.5 - 0.5 * central, central};
}

}  // namespace

double student_t_upper_tail(double t, double df) { return probabilities(t, df).tail; }

double student_t_critical_value(double level, double df) {
  // Newton steps on the smaller of the two probabilities, from t = 0, the left of the root: the
  // tail is convex and the central probability concave there, so no step passes the root by
  // more than rounding.
  const bool by_tail = level > 0.5;
  const double target = by_tail ? 0.5 * (1.0 - level) : level;
  double t = 0.0;
  for (int i = 0; i < 1000; ++i) {
    const Probabilities p = probabilities(t, df);
    const double step = by_tail ? (p.tail - target) / density(t, df)
                                : (target - p.central) / (2.0 * density(t, df));
    t += step;
    if (std::fabs(step) <= 1e-13 * t) break;
  }
  return t;
}
