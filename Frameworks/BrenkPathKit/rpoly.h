// All roots of a real polynomial by the Jenkins-Traub three-stage method for real
// coefficients. Safe to call from several threads at once.
#pragma once

// op holds degree + 1 coefficients, the highest power first. zeror and zeroi receive the real
// and imaginary parts of the roots found (room for degree values each): the roots at the
// origin first, then the others. Leading zero coefficients lower the degree. Answers the
// number of roots found: fewer than the degree when the iteration does not converge, -1 when
// every coefficient is zero or the degree left to solve exceeds 49. A coefficient that is not
// finite answers 0 roots.
int rpoly(const double* op, int degree, double* zeror, double* zeroi);

// The highest degree rpoly solves after removing leading zeros and roots at the origin.
inline constexpr int kRpolyMaxDegree = 49;
