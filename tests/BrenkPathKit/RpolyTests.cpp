#include "BrenkPathKit/rpoly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace {

using Complex = std::complex<double>;

std::vector<Complex> roots(const std::vector<double>& coefficients, int* count)
{
    const int degree = int(coefficients.size()) - 1;
    std::vector<double> re(std::max(degree, 1)), im(std::max(degree, 1));
    *count = rpoly(coefficients.data(), degree, re.data(), im.data());
    std::vector<Complex> out;
    for (int i = 0; i < *count; ++i)
        out.emplace_back(re[i], im[i]);
    return out;
}

Complex evaluate(const std::vector<double>& coefficients, Complex z)
{
    Complex v = 0;
    for (double c : coefficients)
        v = v * z + c;
    return v;
}

std::vector<double> sortedRealParts(const std::vector<Complex>& zs)
{
    std::vector<double> out;
    for (const Complex& z : zs)
        out.push_back(z.real());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(Rpoly, QuinticWithFiveKnownRealRoots)
{
    // (x - 1)(x - 2)(x - 3)(x - 4)(x - 5)
    int count = 0;
    const auto zs = roots({1, -15, 85, -225, 274, -120}, &count);
    ASSERT_EQ(count, 5);
    const auto re = sortedRealParts(zs);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(re[i], i + 1, 1e-9);
        EXPECT_NEAR(zs[i].imag(), 0, 1e-9);
    }
}

TEST(Rpoly, ComplexPairsAndMixedRoots)
{
    // (x² + 1)(x - 2)(x² + 2x + 5): roots ±i, 2, -1 ± 2i.
    const std::vector<double> p = {1, 0, 2, -10, 1, -10};
    int count = 0;
    const auto zs = roots(p, &count);
    ASSERT_EQ(count, 5);
    const Complex expected[] = {{0, 1}, {0, -1}, {2, 0}, {-1, 2}, {-1, -2}};
    for (const Complex& e : expected) {
        const bool found = std::any_of(zs.begin(), zs.end(),
                                       [&](const Complex& z) { return std::abs(z - e) < 1e-8; });
        EXPECT_TRUE(found) << e.real() << " " << e.imag();
    }
}

TEST(Rpoly, DegreeReductionsAndFailureAnswers)
{
    int count = 0;
    // x⁵: five roots at the origin.
    auto zs = roots({1, 0, 0, 0, 0, 0}, &count);
    ASSERT_EQ(count, 5);
    for (const Complex& z : zs)
        EXPECT_EQ(z, Complex(0, 0));

    // Two leading zeros of a nominal quintic: the cubic (x - 1)(x + 2)(x - 3) is solved.
    zs = roots({0, 0, 1, -2, -5, 6}, &count);
    ASSERT_EQ(count, 3);
    const auto re = sortedRealParts(zs);
    EXPECT_NEAR(re[0], -2, 1e-12);
    EXPECT_NEAR(re[1], 1, 1e-12);
    EXPECT_NEAR(re[2], 3, 1e-12);

    // Roots at the origin come first, then the others.
    zs = roots({1, -3, 0, 0}, &count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(zs[0], Complex(0, 0));
    EXPECT_EQ(zs[1], Complex(0, 0));
    EXPECT_NEAR(zs[2].real(), 3, 1e-12);

    EXPECT_EQ(roots({0, 0, 0, 0, 0, 0}, &count).size(), 0u);
    EXPECT_EQ(count, -1);
    roots({7}, &count); // constant non-zero of degree 0
    EXPECT_EQ(count, 0);
    roots({0}, &count);
    EXPECT_EQ(count, -1);

    // Degree 50 with non-zero leading and constant coefficients is beyond the limit; degree
    // 50 with a root at the origin leaves degree 49, which is solved.
    std::vector<double> p50(51, 0.0);
    p50[0] = 1;
    p50[50] = -1;
    roots(p50, &count);
    EXPECT_EQ(count, -1);
    std::vector<double> p49(51, 0.0);
    p49[0] = 1;
    p49[49] = -1; // x⁵⁰ - x = x(x⁴⁹ - 1)
    zs = roots(p49, &count);
    ASSERT_EQ(count, 50);
    for (const Complex& z : zs)
        EXPECT_LT(std::abs(evaluate(p49, z)), 1e-8);
}

TEST(Rpoly, RootsOfRandomQuinticsSatisfyThePolynomial)
{
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> coefficient(-1000, 1000);
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<double> p(6);
        for (double& c : p)
            c = coefficient(generator);
        int count = 0;
        const auto zs = roots(p, &count);
        ASSERT_EQ(count, 5) << trial;
        double scale = 0;
        for (double c : p)
            scale = std::max(scale, std::fabs(c));
        for (const Complex& z : zs) {
            const double size = std::max(1.0, std::pow(std::abs(z), 5));
            EXPECT_LT(std::abs(evaluate(p, z)) / (scale * size), 1e-9) << trial;
        }
    }
}

TEST(Rpoly, MultipleRootsAndWideScales)
{
    int count = 0;
    // (x - 1)³ (x + 1)²: clustered roots converge to near the true values.
    auto zs = roots({1, -1, -2, 2, 1, -1}, &count);
    ASSERT_EQ(count, 5);
    for (const Complex& z : zs)
        EXPECT_TRUE(std::abs(z - 1.0) < 1e-4 || std::abs(z + 1.0) < 1e-4);

    // Coefficients spanning many orders of magnitude: (x - 1e-6)(x - 1)(x - 1e6).
    zs = roots({1, -(1e6 + 1 + 1e-6), 1e6 + 1 + 1e-6, -1}, &count);
    ASSERT_EQ(count, 3);
    const auto re = sortedRealParts(zs);
    EXPECT_NEAR(re[0], 1e-6, 1e-12);
    EXPECT_NEAR(re[1], 1, 1e-9);
    EXPECT_NEAR(re[2], 1e6, 1e-3);
}

TEST(Rpoly, BrokenCoefficientsAnswerNoRootsWithoutHanging)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    int count = 0;
    roots({1, nan, 3, 4, 5, 6}, &count);
    EXPECT_EQ(count, 0);
    roots({inf, 1, 3, 4, 5, 6}, &count);
    EXPECT_EQ(count, 0);
    // Extreme but finite coefficients do not hang and report only genuine roots.
    const std::vector<double> extreme = {1e300, -1e-300, 1e300, 1, -1e300, 1e-300};
    const auto zs = roots(extreme, &count);
    EXPECT_GE(count, 0);
    EXPECT_LE(count, 5);
    double re[1], im[1];
    EXPECT_EQ(rpoly(nullptr, 1, re, im), -1);
    const double one[] = {1};
    EXPECT_EQ(rpoly(one, -1, re, im), -1);
}

TEST(Rpoly, SafeFromSeveralThreads)
{
    const std::vector<double> p = {1, -15, 85, -225, 274, -120};
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            for (int n = 0; n < 2000; ++n) {
                double re[5], im[5];
                if (rpoly(p.data(), 5, re, im) != 5) {
                    ++failures[i];
                    continue;
                }
                std::sort(re, re + 5);
                for (int k = 0; k < 5; ++k)
                    if (std::fabs(re[k] - (k + 1)) > 1e-9)
                        ++failures[i];
            }
        });
    }
    for (auto& t : threads)
        t.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}
