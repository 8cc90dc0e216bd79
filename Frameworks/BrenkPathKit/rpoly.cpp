// Jenkins-Traub real-polynomial root finder: stage one (no-shift K polynomials), stage two
// (fixed quadratic shifts, rotated 94 degrees between attempts) and stage three (variable-shift
// iterations for a real root or a quadratic factor), with deflation after every root found.
// All working state lives in one object per call, so calls never share memory.
#include "BrenkPathKit/rpoly.h"

#include <cmath>

namespace {

constexpr int kMaxCoefficients = kRpolyMaxDegree + 1;

// Machine constants for the single-precision range the bounds are computed in.
constexpr double kBase = 2.0;
constexpr double kEta = 2.22e-16;
constexpr double kInfinity = 3.4e38;
constexpr double kSmallest = 1.2e-38;
constexpr double kAre = kEta; // error bound on additions
constexpr double kMre = kEta; // error bound on multiplications
// cos and sin of 94 degrees: the rotation of the shift point between attempts.
constexpr double kCosRotation = -0.069756474;
constexpr double kSinRotation = 0.99756405;

enum class ScalarType { DividedByC = 1, DividedByD = 2, AlmostFactor = 3 };

struct Solver
{
    // p: the polynomial still to solve; qp: its quotient; k, qk: the K polynomial and its
    // quotient; svk: saved K polynomial.
    double p[kMaxCoefficients] = {};
    double qp[kMaxCoefficients] = {};
    double k[kMaxCoefficients] = {};
    double qk[kMaxCoefficients] = {};
    double svk[kMaxCoefficients] = {};
    double sr = 0, si = 0, u = 0, v = 0;
    double a = 0, b = 0, c = 0, d = 0;
    double a1 = 0, a3 = 0, a7 = 0;
    double e = 0, f = 0, g = 0, h = 0;
    double szr = 0, szi = 0, lzr = 0, lzi = 0;
    int n = 0;  // degree still to solve
    int nn = 0; // n + 1 coefficients

    // Divides poly (count coefficients) by the quadratic 1, u, v: quotient into q, remainder
    // into *ra, *rb.
    static void quadraticSyntheticDivision(int count, double u, double v, const double* poly,
                                           double* q, double* ra, double* rb)
    {
        double bb = poly[0];
        q[0] = bb;
        double aa = poly[1] - u * bb;
        q[1] = aa;
        for (int i = 2; i < count; ++i) {
            const double cc = poly[i] - u * aa - v * bb;
            q[i] = cc;
            bb = aa;
            aa = cc;
        }
        *ra = aa;
        *rb = bb;
    }

    // Zeros of qa·z² + b1·z + qc avoiding overflow; the smaller real zero comes from the
    // product of the zeros.
    static void quadratic(double qa, double b1, double qc, double* sr, double* si, double* lr,
                          double* li)
    {
        if (qa == 0) {
            *sr = b1 != 0 ? -qc / b1 : 0;
            *lr = 0;
            *si = 0;
            *li = 0;
            return;
        }
        if (qc == 0) {
            *sr = 0;
            *lr = -b1 / qa;
            *si = 0;
            *li = 0;
            return;
        }
        const double bh = b1 / 2;
        double disc, root;
        if (std::fabs(bh) < std::fabs(qc)) {
            disc = qc < 0 ? -qa : qa;
            disc = bh * (bh / std::fabs(qc)) - disc;
            root = std::sqrt(std::fabs(disc)) * std::sqrt(std::fabs(qc));
        } else {
            disc = 1 - (qa / bh) * (qc / bh);
            root = std::sqrt(std::fabs(disc)) * std::fabs(bh);
        }
        if (disc < 0) {
            // Complex conjugate zeros.
            *sr = -bh / qa;
            *lr = *sr;
            *si = std::fabs(root / qa);
            *li = -*si;
            return;
        }
        if (bh >= 0)
            root = -root;
        *lr = (-bh + root) / qa;
        *sr = *lr != 0 ? (qc / *lr) / qa : 0;
        *si = 0;
        *li = 0;
    }

    // Scalars for the next K polynomial and the new quadratic estimate; the type says how they
    // are normalised to avoid overflow.
    ScalarType calculateScalars()
    {
        quadraticSyntheticDivision(n, u, v, k, qk, &c, &d);
        if (std::fabs(c) <= std::fabs(k[n - 1]) * 100 * kEta
            && std::fabs(d) <= std::fabs(k[n - 2]) * 100 * kEta)
            return ScalarType::AlmostFactor;
        if (std::fabs(d) >= std::fabs(c)) {
            e = a / d;
            f = c / d;
            g = u * b;
            h = v * b;
            a3 = (a + g) * e + h * (b / d);
            a1 = b * f - a;
            a7 = (f + u) * a + h;
            return ScalarType::DividedByD;
        }
        e = a / c;
        f = d / c;
        g = u * e;
        h = v * b;
        a3 = a * e + (h / c + g) * b;
        a1 = b - a * (d / c);
        a7 = a + g * d + h * f;
        return ScalarType::DividedByC;
    }

    void nextK(ScalarType type)
    {
        if (type == ScalarType::AlmostFactor) {
            k[0] = 0;
            k[1] = 0;
            for (int i = 2; i < n; ++i)
                k[i] = qk[i - 2];
            return;
        }
        const double temp = type == ScalarType::DividedByC ? b : a;
        if (std::fabs(a1) > std::fabs(temp) * kEta * 10) {
            a7 /= a1;
            a3 /= a1;
            k[0] = qp[0];
            k[1] = qp[1] - a7 * qp[0];
            for (int i = 2; i < n; ++i)
                k[i] = a3 * qk[i - 2] - a7 * qp[i - 1] + qp[i];
            return;
        }
        // a1 nearly zero: the special form of the recurrence.
        k[0] = 0;
        k[1] = -a7 * qp[0];
        for (int i = 2; i < n; ++i)
            k[i] = a3 * qk[i - 2] - a7 * qp[i - 1];
    }

    void newEstimate(ScalarType type, double* uu, double* vv) const
    {
        if (type == ScalarType::AlmostFactor) {
            *uu = 0;
            *vv = 0;
            return;
        }
        double a4, a5;
        if (type == ScalarType::DividedByD) {
            a4 = (a + g) * f + h;
            a5 = (f + u) * c + v * d;
        } else {
            a4 = a + u * b + h * f;
            a5 = c + (u + v * f) * d;
        }
        const double b1 = -k[n - 1] / p[nn - 1];
        const double b2 = -(k[n - 2] + b1 * p[n - 1]) / p[nn - 1];
        const double c1 = v * b2 * a1;
        const double c2 = b1 * a7;
        const double c3 = b1 * b1 * a3;
        const double c4 = c1 - c2 - c3;
        const double temp = a5 + b1 * a4 - c4;
        if (temp == 0) {
            *uu = 0;
            *vv = 0;
            return;
        }
        *uu = u - (u * (c3 + c2) + v * (b1 * a1 + b2 * a7)) / temp;
        *vv = v * (1 + c4 / temp);
    }

    // Stage three for a quadratic factor, starting from z² + uu·z + vv. Answers the number of
    // zeros found (0 or 2).
    int quadraticIteration(double uu, double vv)
    {
        bool tried = false;
        double omp = 0, relstp = 0;
        u = uu;
        v = vv;
        int j = 0;
        for (;;) {
            quadratic(1.0, u, v, &szr, &szi, &lzr, &lzi);
            // Real zeros that are not nearly equal in modulus: not a quadratic factor.
            if (std::fabs(std::fabs(szr) - std::fabs(lzr)) > 0.01 * std::fabs(lzr))
                return 0;
            quadraticSyntheticDivision(nn, u, v, p, qp, &a, &b);
            const double mp = std::fabs(a - szr * b) + std::fabs(szi * b);
            // A rigorous bound on the rounding error of evaluating p.
            const double zm = std::sqrt(std::fabs(v));
            double ee = 2 * std::fabs(qp[0]);
            const double t = -szr * b;
            for (int i = 1; i < n; ++i)
                ee = ee * zm + std::fabs(qp[i]);
            ee = ee * zm + std::fabs(a + t);
            ee = (5 * kMre + 4 * kAre) * ee
                - (5 * kMre + 2 * kAre) * (std::fabs(a + t) + std::fabs(b) * zm)
                + 2 * kAre * std::fabs(t);
            if (mp <= 20 * ee)
                return 2;
            if (++j > 20)
                return 0;
            if (j >= 2 && !(relstp > 0.01 || mp < omp || tried)) {
                // A cluster of zeros seems to stall convergence: take five fixed-shift steps
                // with a quadratic close to the cluster.
                if (relstp < kEta)
                    relstp = kEta;
                relstp = std::sqrt(relstp);
                u -= u * relstp;
                v += v * relstp;
                quadraticSyntheticDivision(nn, u, v, p, qp, &a, &b);
                for (int i = 0; i < 5; ++i)
                    nextK(calculateScalars());
                tried = true;
                j = 0;
            }
            omp = mp;
            nextK(calculateScalars());
            const ScalarType type = calculateScalars();
            double ui, vi;
            newEstimate(type, &ui, &vi);
            if (vi == 0)
                return 0;
            relstp = std::fabs((vi - v) / vi);
            u = ui;
            v = vi;
        }
    }

    // Stage three for a real zero, starting at *s. Answers the number of zeros found (0 or 1);
    // *almostDouble is set when a cluster of zeros near the real axis calls for a quadratic
    // iteration instead, with *s its last iterate.
    int realIteration(double* sss, bool* almostDouble)
    {
        double s = *sss;
        double omp = 0, t = 0;
        *almostDouble = false;
        int j = 0;
        for (;;) {
            double pv = p[0];
            qp[0] = pv;
            for (int i = 1; i < nn; ++i) {
                pv = pv * s + p[i];
                qp[i] = pv;
            }
            const double mp = std::fabs(pv);
            const double ms = std::fabs(s);
            double ee = (kMre / (kAre + kMre)) * std::fabs(qp[0]);
            for (int i = 1; i < nn; ++i)
                ee = ee * ms + std::fabs(qp[i]);
            if (mp <= 20 * ((kAre + kMre) * ee - kMre * mp)) {
                szr = s;
                szi = 0;
                return 1;
            }
            if (++j > 10)
                return 0;
            if (j >= 2 && std::fabs(t) <= 0.001 * std::fabs(s - t) && mp > omp) {
                *almostDouble = true;
                *sss = s;
                return 0;
            }
            omp = mp;
            double kv = k[0];
            qk[0] = kv;
            for (int i = 1; i < n; ++i) {
                kv = kv * s + k[i];
                qk[i] = kv;
            }
            if (std::fabs(kv) > std::fabs(k[n - 1]) * 10 * kEta) {
                t = -pv / kv;
                k[0] = qp[0];
                for (int i = 1; i < n; ++i)
                    k[i] = t * qk[i - 1] + qp[i];
            } else {
                k[0] = 0;
                for (int i = 1; i < n; ++i)
                    k[i] = qk[i - 1];
            }
            kv = k[0];
            for (int i = 1; i < n; ++i)
                kv = kv * s + k[i];
            t = std::fabs(kv) > std::fabs(k[n - 1]) * 10 * kEta ? -pv / kv : 0;
            s += t;
        }
    }

    // Stage two: up to l2 fixed-shift steps, watching the shift's sequences for convergence and
    // handing over to stage three. Answers the number of zeros found (0, 1 or 2).
    int fixedShift(int l2)
    {
        double betav = 0.25, betas = 0.25;
        double oss = sr, ovv = v, otv = 0, ots = 0;
        quadraticSyntheticDivision(nn, u, v, p, qp, &a, &b);
        ScalarType type = calculateScalars();
        for (int j = 1; j <= l2; ++j) {
            nextK(type);
            type = calculateScalars();
            double ui, vi;
            newEstimate(type, &ui, &vi);
            const double vv = vi;
            const double ss = k[n - 1] != 0 ? -p[nn - 1] / k[n - 1] : 0;
            double tv = 1, ts = 1;
            if (j != 1 && type != ScalarType::AlmostFactor) {
                if (vv != 0)
                    tv = std::fabs((vv - ovv) / vv);
                if (ss != 0)
                    ts = std::fabs((ss - oss) / ss);
                const double tvv = tv < otv ? tv * otv : 1;
                const double tss = ts < ots ? ts * ots : 1;
                const bool vpass = tvv < betav;
                const bool spass = tss < betas;
                if (spass || vpass) {
                    // Save the state, then try the iteration of the faster sequence first.
                    const double svu = u, svv = v;
                    for (int i = 0; i < n; ++i)
                        svk[i] = k[i];
                    double s = ss;
                    bool vtry = false, stry = false;
                    bool tryQuadratic = !(spass && (!vpass || tss < tvv));
                    for (;;) {
                        if (tryQuadratic) {
                            const int nz = quadraticIteration(ui, vi);
                            if (nz > 0)
                                return nz;
                            vtry = true;
                            betav *= 0.25;
                            if (stry || !spass)
                                break;
                            for (int i = 0; i < n; ++i)
                                k[i] = svk[i];
                        }
                        bool almostDouble = false;
                        const int nz = realIteration(&s, &almostDouble);
                        if (nz > 0)
                            return nz;
                        stry = true;
                        betas *= 0.25;
                        if (!almostDouble)
                            break;
                        // Nearly a double real zero: try the quadratic iteration there.
                        ui = -(s + s);
                        vi = s * s;
                        tryQuadratic = true;
                    }
                    u = svu;
                    v = svv;
                    for (int i = 0; i < n; ++i)
                        k[i] = svk[i];
                    if (vpass && !vtry) {
                        // The quadratic sequence converges too and was not tried yet.
                        const int nz = quadraticIteration(ui, vi);
                        if (nz > 0)
                            return nz;
                        betav *= 0.25;
                        u = svu;
                        v = svv;
                        for (int i = 0; i < n; ++i)
                            k[i] = svk[i];
                    }
                    quadraticSyntheticDivision(nn, u, v, p, qp, &a, &b);
                    type = calculateScalars();
                }
            }
            ovv = vv;
            oss = ss;
            otv = tv;
            ots = ts;
        }
        return 0;
    }
};

} // namespace

int rpoly(const double* op, int degree, double* zeror, double* zeroi)
{
    if (!op || degree < 0)
        return -1;
    for (int i = 0; i <= degree; ++i)
        if (!std::isfinite(op[i]))
            return 0;

    // Leading zeros lower the degree.
    int first = 0;
    while (degree > 0 && op[first] == 0) {
        ++first;
        --degree;
    }
    if (op[first] == 0)
        return -1; // the zero polynomial

    // Roots at the origin come first.
    int found = 0;
    int n = degree;
    while (n > 0 && op[first + n] == 0) {
        zeror[found] = 0;
        zeroi[found] = 0;
        ++found;
        --n;
    }
    if (n == 0)
        return found;
    if (n > kRpolyMaxDegree)
        return -1;

    Solver solver;
    Solver& S = solver;
    S.n = n;
    S.nn = n + 1;
    for (int i = 0; i < S.nn; ++i)
        S.p[i] = op[first + i];

    constexpr double lo = kSmallest / kEta;
    double xx = 0.70710678;
    double yy = -xx;

    while (S.n > 2) {
        // Scale when there are very large or very small coefficients.
        double maxModulus = 0, minModulus = kInfinity;
        for (int i = 0; i < S.nn; ++i) {
            const double x = std::fabs(S.p[i]);
            if (x > maxModulus)
                maxModulus = x;
            if (x != 0 && x < minModulus)
                minModulus = x;
        }
        double sc = lo / minModulus;
        bool scale = false;
        if (sc > 1) {
            scale = kInfinity / sc >= maxModulus;
        } else if (maxModulus >= 10) {
            if (sc == 0)
                sc = kSmallest;
            scale = true;
        }
        if (scale) {
            const int l = int(std::log(sc) / std::log(kBase) + 0.5);
            const double factor = std::pow(kBase, l);
            if (factor != 1)
                for (int i = 0; i < S.nn; ++i)
                    S.p[i] *= factor;
        }

        // A lower bound on the moduli of the zeros, by Newton's method on the polynomial of the
        // moduli with the constant term negated.
        double pt[kMaxCoefficients];
        for (int i = 0; i < S.nn; ++i)
            pt[i] = std::fabs(S.p[i]);
        pt[S.nn - 1] = -pt[S.nn - 1];
        double x = std::exp((std::log(-pt[S.nn - 1]) - std::log(pt[0])) / S.n);
        if (pt[S.n - 1] != 0) {
            // A Newton step at the origin is better when it is smaller.
            const double xm = -pt[S.nn - 1] / pt[S.n - 1];
            if (xm < x)
                x = xm;
        }
        // Chop the interval (0, x) until ff <= 0. The bound keeps broken input from spinning.
        for (int chop = 0; chop < 2000; ++chop) {
            const double xm = x * 0.1;
            double ff = pt[0];
            for (int i = 1; i < S.nn; ++i)
                ff = ff * xm + pt[i];
            if (!(ff > 0))
                break;
            x = xm;
        }
        double dx = x;
        // Newton iteration until x converges to two decimal places.
        for (int step = 0; step < 1000 && std::fabs(dx / x) > 0.005; ++step) {
            double ff = pt[0];
            double df = ff;
            for (int i = 1; i < S.n; ++i) {
                ff = ff * x + pt[i];
                df = df * x + ff;
            }
            ff = ff * x + pt[S.nn - 1];
            dx = ff / df;
            x -= dx;
        }
        const double bound = x;

        // Stage one: the derivative as the first K polynomial, then five no-shift steps.
        const int nm1 = S.n - 1;
        for (int i = 1; i < S.n; ++i)
            S.k[i] = double(S.nn - i - 1) * S.p[i] / S.n;
        S.k[0] = S.p[0];
        const double aa = S.p[S.nn - 1];
        const double bb = S.p[S.n - 1];
        bool zerok = S.k[S.n - 1] == 0;
        for (int jj = 0; jj < 5; ++jj) {
            const double cc = S.k[S.n - 1];
            if (!zerok) {
                // The scaled recurrence while K at 0 is not zero.
                const double t = -aa / cc;
                for (int i = 0; i < nm1; ++i) {
                    const int j = S.nn - i - 2;
                    S.k[j] = t * S.k[j - 1] + S.p[j];
                }
                S.k[0] = S.p[0];
                zerok = std::fabs(S.k[S.n - 1]) <= std::fabs(bb) * kEta * 10;
            } else {
                for (int i = 0; i < nm1; ++i) {
                    const int j = S.nn - i - 2;
                    S.k[j] = S.k[j - 1];
                }
                S.k[0] = 0;
                zerok = S.k[S.n - 1] == 0;
            }
        }
        double saved[kMaxCoefficients];
        for (int i = 0; i < S.n; ++i)
            saved[i] = S.k[i];

        // Stage two with shifts to a point of modulus `bound`, rotated 94 degrees each attempt.
        int nz = 0;
        for (int cnt = 1; cnt <= 20; ++cnt) {
            const double xxx = kCosRotation * xx - kSinRotation * yy;
            yy = kSinRotation * xx + kCosRotation * yy;
            xx = xxx;
            S.sr = bound * xx;
            S.si = bound * yy;
            S.u = -2 * S.sr;
            S.v = bound;
            nz = S.fixedShift(20 * cnt);
            if (nz != 0)
                break;
            for (int i = 0; i < S.n; ++i)
                S.k[i] = saved[i];
        }
        if (nz == 0)
            return found; // no convergence: report what was found

        // Deflate and store the zero or zeros.
        zeror[found] = S.szr;
        zeroi[found] = S.szi;
        ++found;
        if (nz == 2) {
            zeror[found] = S.lzr;
            zeroi[found] = S.lzi;
            ++found;
        }
        S.nn -= nz;
        S.n = S.nn - 1;
        for (int i = 0; i < S.nn; ++i)
            S.p[i] = S.qp[i];
    }

    if (S.n == 2) {
        Solver::quadratic(S.p[0], S.p[1], S.p[2], &zeror[found], &zeroi[found],
                          &zeror[found + 1], &zeroi[found + 1]);
        found += 2;
    } else if (S.n == 1) {
        zeror[found] = -S.p[1] / S.p[0];
        zeroi[found] = 0;
        ++found;
    }
    return found;
}
