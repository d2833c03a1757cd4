// Multipole coefficients of the Coulomb interaction between one-centre
// products on two atoms: for atom a at (0, 0, R) and atom b at the origin,
// (s1 s2 | s3 s4) = sum_L C_L R^-(L+1) outside the overlap of the charge
// distributions, L = 0 .. l1 + l2 + l3 + l4. Each product is expanded in
// Hermite Gaussians about its centre (prodqii), the two expansions coupled
// through the derivatives of 1/r at the unit vector (Czijkl).
//
// out[p4][p3][p2][p1][L], L fastest over G = (L_a1 + 1) + L_a2 + L_b1 + L_b2
// slots (the highest l of each set), cleared first. The test compares the
// series with the four-index array at a distance where the distributions
// no longer overlap.
#include <cstring>

#include "integrals/shell_pairs/multipole_interaction.hpp"
#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "models/am/integrals/am_reference.hpp"
#include "models/am/integrals/am_shells.hpp"
#include "runtime/arena.hpp"

namespace qv {

void am_Qiijj(double* out, AmEl ea, AmEl eb, int seta1, int seta2, int setb1, int setb2) {
  const int La1 = am::set_lmax(ea, seta1), La2 = am::set_lmax(ea, seta2);
  const int Lb1 = am::set_lmax(eb, setb1), Lb2 = am::set_lmax(eb, setb2);
  const int n1 = am::set_size(ea, seta1), n2 = am::set_size(ea, seta2);
  const int n3 = am::set_size(eb, setb1), n4 = am::set_size(eb, setb2);
  const int G = (La1 + 1) + La2 + Lb1 + Lb2;
  const int64_t total = int64_t{n1} * n2 * n3 * n4 * G;
  if (total <= 0) return;
  std::memset(out, 0, sizeof(double) * total);
  constexpr int kShell = 2 * amd::kMaxL + 1;
  const int hmax = h3(2 * amd::kMaxL);
  double* X = arena_alloc<double>(2 * int64_t{kShell * kShell} * hmax +
                                  int64_t{kShell * kShell * kShell * kShell} * (4 * amd::kMaxL + 1));
  double* Y = X + kShell * kShell * hmax;
  double* C = Y + kShell * kShell * hmax;
  am::Shell s1, s2, s3, s4;
  for (int l4 = 0; l4 <= Lb2; ++l4) {
    am::set_shell(&s4, eb, setb2, l4);
    for (int l3 = 0; l3 <= Lb1; ++l3) {
      am::set_shell(&s3, eb, setb1, l3);
      prodqii(Y, s3.exps, s4.exps, s3.coefs, s4.coefs, s3.n, s4.n, l3, l4);
      for (int l2 = 0; l2 <= La2; ++l2) {
        am::set_shell(&s2, ea, seta2, l2);
        for (int l1 = 0; l1 <= La1; ++l1) {
          am::set_shell(&s1, ea, seta1, l1);
          prodqii(X, s1.exps, s2.exps, s1.coefs, s2.coefs, s1.n, s2.n, l1, l2);
          const int d1 = 2 * l1 + 1, d2 = 2 * l2 + 1, d3 = 2 * l3 + 1, d4 = 2 * l4 + 1;
          const int nX = d1 * d2, nY = d3 * d4, nd = l1 + l2 + l3 + l4 + 1;
          Czijkl(C, X, Y, l1 + l2, l3 + l4, nX, nY);
          for (int f = 0; f < d4; ++f)
            for (int g = 0; g < d3; ++g)
              for (int b = 0; b < d2; ++b)
                for (int a = 0; a < d1; ++a) {
                  const int64_t at =
                      l1 * l1 + a + n1 * (l2 * l2 + b + int64_t{n2} * (l3 * l3 + g + int64_t{n3} * (l4 * l4 + f)));
                  const double* c = C + (int64_t{g + d3 * f} * nX + a + d1 * b) * nd;
                  for (int L = 0; L < nd; ++L) out[at * G + L] = c[L];
                }
        }
      }
    }
  }
  arena_free(X);
}

}  // namespace qv
