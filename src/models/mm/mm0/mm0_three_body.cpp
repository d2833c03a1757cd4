// The MM0 three-body energy term over the neighbour rows: each arm's radial
// factor takes aoo and roo of its arm row and the cut (r0_I + r0_P)/2, the
// same mean radius that bounds the row, so terms fade at its edge.
//
// Tests: tests/models/mm/mm0/mm0_three_body_test.cpp.
#include "models/mm/mm0/mm0_three_body.hpp"

#include "models/mm/mm0/mm0_angular.hpp"
#include "models/mm/mm0/mm0_tuples.hpp"

namespace qv {

void mm0_E0r3(double* E, double* g, double* H, const double* xyz, const int32_t* types, const int32_t* partners,
              const int32_t* codes, const unsigned char* block, int W, int N) {
  const double* rows = mm0_atom_rows(block);
  auto r0 = [&](int a) { return rows[int64_t{types[a]} * mm0col::kColumns + mm0col::kR0]; };
  double gb[9], B[6][9];
  const double* blocks[6] = {B[0], B[1], B[2], B[3], B[4], B[5]};
  mm0_for_triples(block, 0, types, partners, codes, W, N,
                  [&](int I, int J, int K, const Mm0Arm& aJ, const Mm0Arm& aK, int, int, const double* t) {
                    double e;
                    const bool second = H != nullptr;
                    mm0_fijk(&e, gb, gb + 3, gb + 6, second ? B[0] : nullptr, B[1], aJ.row[mm0bond::kAoo],
                             aK.row[mm0bond::kAoo], aJ.row[mm0bond::kRoo], aK.row[mm0bond::kRoo],
                             0.5 * (r0(I) + r0(J)), 0.5 * (r0(K) + r0(I)), B[2], B[3], B[4], B[5], xyz + 3 * J,
                             xyz + 3 * K, xyz + 3 * I, t);
                    *E += e;
                    if (g != nullptr)
                      for (int k = 0; k < 3; ++k) {
                        g[3 * J + k] += gb[k];
                        g[3 * K + k] += gb[3 + k];
                        g[3 * I + k] += gb[6 + k];
                      }
                    if (second) {
                      const int atoms[3] = {J, K, I};
                      mm0_scatter(H, blocks, atoms, 3, 1.0);
                    }
                  });
}

}  // namespace qv
