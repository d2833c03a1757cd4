// Three-body charge transfers, serial form: the triples and functions of the
// distributed form (charge_walk.cpp), with the vertex derivatives from the
// translation invariance of f1 and f2 (d/dxc = -(d/dxa + d/dxb)).
// Tests: tests/models/mm/force_field/charges_test.cpp.
#include "models/mm/force_field/triple_charges.hpp"

#include "models/mm/force_field/charge_walk.hpp"
#include "models/mm/force_field/hessian_blocks.hpp"

namespace qv {

namespace {

// The Hessian of x F over its three atoms from its triple block.
void add_triple(double* H, const double* F, int second, int first, int u, double x) {
  // F holds 28 doubles: the value, two 3-vectors of first derivatives (second, then first), the
  // packed second-second block at 7, the full second-first block at 13 and the packed first-first
  // block at 22.
  const double* A = F + 7;
  const double* X = F + 13;
  const double* B = F + 22;
  mm_add6c(H, A, second, second, x);
  mm_add6c(H, B, first, first, x);
  // With d/du = -(d/dsecond + d/dfirst), the u-u block gathers A, B and the cross block with plus
  // signs, while the blocks pairing u with one arm carry a minus.
  mm_add6c(H, A, u, u, x);
  mm_add6c(H, B, u, u, x);
  mm_add9c(H, X, u, u, x);
  mm_add9c(H, X, second, first, x);
  mm_add6c(H, A, second, u, -x);
  mm_add9c(H, X, second, u, -x);
  mm_add6c(H, B, first, u, -x);
  mm_add9c(H, X, u, first, -x);
}

}  // namespace

void mm_Q0c(double* q, double* dq, double* g, double* H, const double* v, const MmSystem& s) {
  if (s.block->nV <= 0 || s.N < 1) return;
  const int order = H ? 2 : (dq || g) ? 1 : 0;
  // 64-bit because dq has 3N x N elements: N = 30000 gives 2.7e9, beyond a 32-bit int.
  const int64_t N = s.N;
  for (int u = 0; u < s.N; ++u)
    mm_charge_triples(s, u, [&](const MmChargeTriple& t) {
      double f1[28], f2[28];
      mm_charge_functions(f1, f2, t, s, order);
      if (q) {
        // The h term is antisymmetric, so it moves charge between the two arms and leaves their
        // sum unchanged.
        q[t.second] += t.ws * f1[0] + t.h * f2[0];
        q[t.first] += t.wf * f1[0] - t.h * f2[0];
        q[t.u] += t.wv * f1[0];
      }
      if (dq) {
        const int atoms[3] = {t.second, t.first, t.u};
        const double c1[3] = {t.ws, t.wf, t.wv}, c2[3] = {t.h, -t.h, 0.0};
        for (int y = 0; y < 3; ++y)
          for (int c = 0; c < 3; ++c) {
            const double da = c1[y] * f1[1 + c] + c2[y] * f2[1 + c], db = c1[y] * f1[4 + c] + c2[y] * f2[4 + c];
            dq[(3 * t.second + c) * N + atoms[y]] += da;
            dq[(3 * t.first + c) * N + atoms[y]] += db;
            dq[(3 * t.u + c) * N + atoms[y]] -= da + db;
          }
      }
      // Leaves only this triple's callback; the walk goes on.
      if (!v) return;
      // This triple adds M f1 + P f2 to v . q, so g and H need just these two scalars, with the
      // weights held constant.
      const double M = t.ws * v[t.second] + t.wf * v[t.first] + t.wv * v[t.u];
      const double P = t.h * (v[t.second] - v[t.first]);
      if (g)
        for (int c = 0; c < 3; ++c) {
          const double ga = M * f1[1 + c] + P * f2[1 + c], gb = M * f1[4 + c] + P * f2[4 + c];
          g[3 * t.second + c] += ga;
          g[3 * t.first + c] += gb;
          g[3 * t.u + c] -= ga + gb;
        }
      if (H) {
        add_triple(H, f1, t.second, t.first, t.u, M);
        if (t.h != 0) add_triple(H, f2, t.second, t.first, t.u, P);
      }
    });
}

}  // namespace qv
