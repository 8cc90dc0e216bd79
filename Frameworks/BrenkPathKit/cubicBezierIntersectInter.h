// Crossings of two cubic Bezier segments, found by subdividing pieces that are monotone in x
// and y and polishing each candidate with Newton's method. Allocates nothing; safe to call
// from several threads at once.
#pragma once

// The largest number of crossings two cubics can have.
inline constexpr int kMaxCubicIntersections = 9;

// xA, yA: the first segment's x and y coordinates (start, first control, second control, end);
// xB, yB: the same for the second. tA and tB (room for 9 each) receive the parameters of the
// crossings on the first and on the second segment, pairwise. When px is given, px and py
// (room for 9 each) receive the crossing points on the first segment. Answers the number of
// crossings, 0 to 9. Every parameter lies in [0, 1) and is a multiple of 1e-8: a crossing at
// the very end of either segment is left to the next segment of a path. Overlapping or
// identical segments, which have no end of candidates, answer 0; overlap, when given, is then set
// (and cleared otherwise).
int cubicBezierIntersectInter(const double* xA, const double* yA, const double* xB,
                              const double* yB, double* tA, double* tB, double* px = nullptr,
                              double* py = nullptr, bool* overlap = nullptr);

// Power-basis form c0 + c1·t + c2·t² + c3·t³ of each coordinate of a segment.
void _convertBezierToMonomial(const double* x, const double* y, double* xm, double* ym);
// Roots of a·t² + b·t + c = 0 (the single root -c / b when a is 0); answers the count.
int _solveQuadratic(double a, double b, double c, double* roots);
// 0, the parameters in (0, 1) where x' or y' vanishes in ascending order, then 1; answers the
// count (2 to 6).
int _findSplittingPoints(const double* xm, const double* ym, double* params);
