// The note on a fit-metric eigenvalue near the shift of the regularised
// inverse. Reference: tridiagonal forms with known spectra (a diagonal
// matrix, whose eigenvalues are its elements, and the order-2 form
// [[a, b], [b, a]] with eigenvalues a - b and a + b): the note at an
// eigenvalue just below 100 v, none just above, none without a shift.
#include "integrals/two_electron/fit_shift_note.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "two_electron_fixture.hpp"

namespace qv {
namespace {

constexpr double kShift = 1.52587890625e-05;  // 2^-16, the default vcut

struct Case {
  const char* name;
  std::vector<double> d, e;  // e[0] unused
  double v;
  double lowest;
  bool note;
};

class FitShiftNote : public TwoElectron {};

TEST_F(FitShiftNote, NotesAnEigenvalueWithinAFactor100OfTheShift) {
  const Case cases[] = {
      {"diagonal, lowest 99 v", {1.0, 99.0 * kShift, 0.5}, {0.0, 0.0, 0.0}, kShift, 99.0 * kShift, true},
      {"diagonal, lowest 101 v", {1.0, 101.0 * kShift, 0.5}, {0.0, 0.0, 0.0}, kShift, 101.0 * kShift, false},
      {"diagonal, lowest below v", {0.25 * kShift, 2.0}, {0.0, 0.0}, kShift, 0.25 * kShift, true},
      {"order 2, a - b = 50 v", {1.0, 1.0}, {0.0, 1.0 - 50.0 * kShift}, kShift, 50.0 * kShift, true},
      {"order 2, a - b = 200 v", {1.0, 1.0}, {0.0, 1.0 - 200.0 * kShift}, kShift, 200.0 * kShift, false},
      {"no shift", {1.0, 1e-9}, {0.0, 0.0}, 0.0, 1e-9, false},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    const double lowest = note_fit_shift(c.d.data(), c.e.data(), static_cast<int>(c.d.size()), 2, c.v);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NEAR(lowest, c.lowest, 1e-12 * (1.0 + c.lowest)) << c.name;
    EXPECT_EQ(out.find("invert=2: the smallest fit-metric eigenvalue") != std::string::npos, c.note) << c.name;
    EXPECT_EQ(out.find("invert=0 fits exactly") != std::string::npos, c.note) << c.name;
  }
}

}  // namespace
}  // namespace qv
