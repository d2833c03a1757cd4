// The BM energy driver. Energy phase: the sums s, so/sa, sb/sc, s8, then the
// terms E0, Eb (+Ebs), Ep, Es, Ec, Ecs, Ey, Ez and the charge matrix; the
// charges minimise 1/2 q^T J q + chi^T q under sum q = Q. Gradient phase: the
// terms' explicit gradients, then the sums back in the order s8, sb/sc,
// so/sa, s, then the charge term at fixed charges. Hessian phase: the terms'
// and sums' explicit parts, D^T M + M^T D per sum, and the charge response.
#include "models/bm/bm_energy.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "models/bm/bm.hpp"
#include "models/bm/bm_atom_terms.hpp"
#include "models/bm/bm_bond_terms.hpp"
#include "models/bm/bm_four_body.hpp"
#include "models/bm/bm_pair_terms.hpp"
#include "models/bm/bm_pair_weights.hpp"
#include "models/bm/bm_sums.hpp"
#include "models/bm/bm_three_body.hpp"
#include "models/bm/records.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr double kKcal = 627.5095515769344;
// Atoms closer than this make the pair derivatives meaningless.
constexpr double kClosest = 1e-3;

// Index into a packed lower triangle, symmetric in its arguments: tri(2, 1) and tri(1, 2) both
// give 3 + 1 = 4.
inline int64_t tri(int64_t a, int64_t b) { return a >= b ? a * (a + 1) / 2 + b : b * (b + 1) / 2 + a; }

}  // namespace

// Stops at the first unknown element and leaves the later entries of el unset, so after -1 only
// the entries up to the first negative one may be read.
int bm_num(int32_t* el, const int32_t* Z, const BmData* B, int n) {
  for (int k = 0; k < n; ++k) {
    el[k] = B->K > 0 ? bm_iq(B, Z[k]) : -1;
    if (el[k] < 0) return -1;
  }
  return 0;
}

// With a null s this prints the bare pair values of bm_pairo. With s given, each value is
// multiplied by the factor P that bm_wbij derives from both atoms' sums, and a line of s and s -
// k3 comes first.
void bm_p_b(const double* s, const double* R, const int32_t* el, const BmData* B, int n) {
  if (s != nullptr) {
    std::printf("s,d:\n");
    for (int i = 0; i < n; ++i) std::printf(" %7.5lf %8.5lf", s[i], s[i] - bm_nrow(B, el[i])[3]);
    std::printf("\n");
  }
  std::printf("\nb:\n");
  for (int i = 1; i < n; ++i) {
    for (int j = 0; j < i; ++j) {
      double o[1];
      bm_pairo(o, R, el, B, i, j, 0);
      double v = o[0];
      if (s != nullptr) {
        double P[1], Q[1];
        bm_wbij(P, Q, bm_oa(B, el[i]), bm_oa(B, el[j]), bm_nrow(B, el[i])[3], bm_nrow(B, el[j])[3], o[0], s[i], s[j],
                bm_ob_k(B, el[i], el[j]), 0);
        v *= P[0];
      }
      std::printf(" %8.6lf", v);
    }
    std::printf("\n");
  }
}

void bm_p_a(const double* s, const double* so, const double* sa, const double* sb, const double* sc, const double* s8,
            const int32_t* el, const BmData* B, int n) {
  std::printf("\n     s        so       sa        sn        sb        sc          s8\n");
  for (int i = 0; i < n; ++i) {
    // The staircase count is not among the stored sums, so it is evaluated again from so for the
    // table.
    double sn[1];
    bm_fasi(sn, bm_ea(B, el[i]), bm_nrow(B, el[i]), 0, 0, so[i]);
    std::printf(" %2d %8.6lf %8.6lf %8.6lf %9.6lf %9.6lf %9.6lf %11.6lf\n", bm_nrow(B, el[i])[0], s[i], so[i], sa[i],
                sn[0], sb[i], sc[i], s8[i]);
  }
}

// The three phases share one work block: the energy phase fills the sums and their sensitivities,
// the gradient phase passes the sensitivities back through the sums, and the Hessian phase reads
// the result. A Hessian therefore has to be requested together with a gradient.
void bm_energy_1p(double* energy, double* gradient, double* dipole, double* hessian, double* dipolex, double* polar,
                  const double*, const double*, const double* R, const int32_t* Z, const BmData* B, double Q, int n,
                  int print) {
  int32_t* el = arena_alloc<int32_t>(n > 0 ? n : 1);
  if (bm_num(el, Z, B, n) != 0) {
    // Entries before the failing atom are nonnegative and its own is -1, so the scan ends before
    // it reaches unset entries.
    int a = 0;
    while (a < n && el[a] >= 0) ++a;
    std::string have;
    for (int e = 0; e < B->K; ++e) have += (e > 0 ? ", " : "") + std::string(atsymb(bm_nrow(B, e)[0]));
    stopf(" $bmdata has no element %s (Z = %d) for atom %d: its elements are %s\n", atsymb(Z[a]), Z[a], a + 1,
          B->K > 0 ? have.c_str() : "none");
  }
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const double dx = R[3 * i] - R[3 * j], dy = R[3 * i + 1] - R[3 * j + 1], dz = R[3 * i + 2] - R[3 * j + 2];
      // The negated comparison also stops on NaN coordinates, which a plain "less than" would let
      // through.
      if (!(dx * dx + dy * dy + dz * dz >= kClosest * kClosest))
        stopf(" BM: atoms %d and %d are closer than %g bohr\n", j + 1, i + 1, kClosest);
    }
  const bool hess = hessian != nullptr;
  const int64_t N = n, M = 3 * N, tn = N * (N + 1) / 2;
  // Sums, sensitivities, chi, u, q (16N with the charge work), J, its inverse,
  // eigenvectors and values; with a Hessian the twelve 3N x N matrices, dJq
  // and the charge-response work.
  const int64_t plain = 16 * N + N * N + 2 * tn + 1;
  const int64_t extra = hess ? 13 * M * N + M * N + M : 0;
  double* w = arena_alloc<double>(plain + extra);
  // The terms add into the sensitivity and mixed arrays, so these must start at zero.
  std::memset(w, 0, static_cast<size_t>(plain + extra) * sizeof(double));
  double* X[6];
  double* gX[6];
  // Without a Hessian these pointers stay null, and the sum and term calls below receive null for
  // their derivative arrays.
  double* dX[6] = {};
  double* hX[6] = {};
  double* at = w;
  for (int x = 0; x < 6; ++x, at += N) X[x] = at;
  for (int x = 0; x < 6; ++x, at += N) gX[x] = at;
  double *chi = at, *u = at + N, *q = at + 2 * N, *e = at + 3 * N;
  at += 4 * N;
  double *J = at, *Ji = at + tn, *V = at + 2 * tn;
  double *dJq = nullptr, *work = nullptr, *vv = nullptr;
  if (hess) {
    at = w + plain;
    for (int x = 0; x < 6; ++x, at += M * N) dX[x] = at;
    for (int x = 0; x < 6; ++x, at += M * N) hX[x] = at;
    dJq = at;
    work = at + M * N;
    vv = work + M * N;
  }
  double *s = X[0], *so = X[1], *sa = X[2], *sb = X[3], *sc = X[4], *s8 = X[5];
  double *gs = gX[0], *gso = gX[1], *gsa = gX[2], *gsb = gX[3], *gsc = gX[4], *gs8 = gX[5];

  // Energy phase.
  bm_sb(s, dX[0], R, el, B, n);
  bm_sbo(so, sa, dX[1], dX[2], s, dX[0], R, el, B, n);
  bm_sbc(sb, sc, dX[3], dX[4], so, s, dX[1], dX[0], R, el, B, n);
  bm_sb8(s8, dX[5], s, dX[0], R, el, B, n);
  if (print) {
    bm_p_b(nullptr, R, el, B, n);
    bm_p_b(s, R, el, B, n);
    bm_p_a(s, so, sa, sb, sc, s8, el, B, n);
  }
  double E0, Eb, Ep, Es, Ec, Ecs1, Ecs2, Ey, Ez1, Ez2;
  bm_E0(&E0, R, el, B, n);
  bm_Eb(&Eb, gs, s, R, el, B, n);
  // Adds to the Eb just set, so the two calls cannot be swapped.
  bm_Ebs(&Eb, gso, gs, so, s, R, el, B, n);
  bm_Ep(&Ep, gso, hX[1], so, dX[1], el, B, n);
  bm_Es(&Es, gsb, gsc, gso, hX[3], hX[4], hX[1], sb, sc, so, dX[3], dX[4], dX[1], el, B, n);
  bm_Ec(&Ec, gs8, gsa, gso, gs, s8, sa, so, s, R, el, B, n);
  bm_Ecs(&Ecs1, &Ecs2, gso, gs, so, s, R, el, B, n);
  bm_Ey(&Ey, gs, s, R, el, B, n);
  bm_Ez(&Ez1, &Ez2, gso, gs, so, s, R, el, B, n);
  bm_V(J, chi, R, el, B, n);

  // Charge equilibration: J^-1 from the eigenpairs, q = c + lambda u.
  std::memcpy(Ji, J, static_cast<size_t>(tn) * sizeof(double));
  if (n > 0) jacdiag(Ji, V, e, n, 0);
  std::memset(Ji, 0, static_cast<size_t>(tn) * sizeof(double));
  // The charges are the minimum only for a positive definite J; otherwise
  // the gradient at fixed charges would not be the energy's.
  for (int k = 0; k < n; ++k)
    if (!(e[k] > 0)) stopf(" BM: the charge matrix has the eigenvalue %.6e; hardness ua[1] too small\n", e[k]);
  for (int k = 0; k < n; ++k) {
    // Eigenvector k occupies N consecutive doubles. Summing v v^T / e[k] over all k gives J^-1, of
    // which only the lower triangle is stored.
    const double* v = V + N * k;
    const double f = 1 / std::fabs(e[k]);
    for (int a = 0; a < n; ++a)
      for (int b = 0; b <= a; ++b) Ji[tri(a, b)] += f * v[a] * v[b];
  }
  // c = -J^-1 chi ignores the charge constraint, and u = J^-1 1 is the response to a uniform
  // shift. Requiring csum + lambda usum = Q fixes lambda. For J = 1 (2 x 2), chi = (0.2, 0) and Q
  // = 0: c = (-0.2, 0), u = (1, 1), lambda = 0.1 and q = (-0.1, 0.1).
  double csum = 0, usum = 0;
  for (int a = 0; a < n; ++a) {
    double ua = 0, ca = 0;
    for (int b = 0; b < n; ++b) {
      ua += Ji[tri(a, b)];
      ca -= Ji[tri(a, b)] * chi[b];
    }
    u[a] = ua;
    q[a] = ca;
    csum += ca;
    usum += ua;
  }
  // usum is 1^T J^-1 1, positive for the positive definite J ensured above. Without atoms it would
  // be zero, hence the separate case.
  const double kappa = n > 0 ? 1 / usum : 0;
  const double lambda = (Q - csum) * kappa;
  double chiq = 0;
  for (int a = 0; a < n; ++a) {
    q[a] += lambda * u[a];
    chiq += chi[a] * q[a];
  }
  // At the minimum J q = lambda 1 - chi, so q^T J q = lambda Q - chi^T q, and the energy reduces
  // to this form. The example above gives (-0.02 + 0) / 2 = -0.01.
  const double Eq = (chiq + Q * lambda) / 2;
  const double E = E0 + Eb + Ep + Es + Ec + Ecs1 + Ecs2 + Ey + Ez1 + Ez2 + Eq;
  *energy = E;
  if (print) {
    auto line = [](const char* label, double v) { std::printf("%s%15.8lf (%13.6lf)\n", label, v, v * kKcal); };
    line(" E  = ", E);
    line(" E0 = ", E0);
    line(" Eb = ", Eb);
    line(" Ep = ", Ep);
    line(" Es = ", Es);
    line(" Ec = ", Ec);
    line("      ", Ecs1);
    line("      ", Ecs2);
    line(" Ey = ", Ey);
    line(" Ez = ", Ez1);
    line("      ", Ez2);
    line(" Eq = ", Eq);
  }
  if (dipole != nullptr) dipole[0] = dipole[1] = dipole[2] = 0;
  if (polar != nullptr)
    for (int k = 0; k < 6; ++k) polar[k] = 0;

  // Gradient phase.
  if (gradient != nullptr) {
    double* g = gradient;
    for (int64_t k = 0; k < M; ++k) g[k] = 0;
    // These calls add the gradients at fixed sums. The dependence through the sums follows from
    // bm_sb8x onward.
    bm_E0x(g, R, el, B, n);
    bm_Ebx(g, s, R, el, B, n);
    bm_Ebsx(g, so, s, R, el, B, n);
    bm_Ecx(g, s8, sa, so, s, R, el, B, n);
    bm_Ecsx(g, so, s, R, el, B, n);
    bm_Eyx(g, s, R, el, B, n);
    bm_Ezx(g, so, s, R, el, B, n);
    // A sum may be passed back only once its sensitivity is complete. s8, sb and sc still
    // contribute to those of so and s, and so and sa to that of s, so s goes last.
    bm_sb8x(g, gs, gs8, s, R, el, B, n);
    bm_sbcx(g, gso, gs, gsb, gsc, so, s, R, el, B, n);
    bm_sbox(g, gs, gso, gsa, s, R, el, B, n);
    bm_sbx(g, gs, R, el, B, n);
    // No derivative of q is needed: the charges are stationary under a fixed total, so their
    // change has no first-order effect on the energy.
    bm_Vx(g, q, R, el, B, n);
  }

  // Hessian phase.
  if (hess) {
    double* H = hessian;
    for (int64_t k = 0; k < M * (M + 1) / 2; ++k) H[k] = 0;
    bm_E0xx(H, R, el, B, n);
    bm_Ebxx(H, hX[0], s, dX[0], R, el, B, n);
    bm_Ebsxx(H, hX[1], hX[0], so, s, dX[1], dX[0], R, el, B, n);
    bm_Ecxx(H, hX[5], hX[2], hX[1], hX[0], s8, sa, so, s, dX[5], dX[2], dX[1], dX[0], R, el, B, n);
    bm_Ecsxx(H, hX[1], hX[0], so, s, dX[1], dX[0], R, el, B, n);
    bm_Eyxx(H, hX[0], s, dX[0], R, el, B, n);
    bm_Ezxx(H, hX[1], hX[0], so, s, dX[1], dX[0], R, el, B, n);
    // The second derivatives of the sums are weighted by the sensitivities. gso and gs must be the
    // values completed in the gradient phase, not those left by the energy terms.
    bm_sb8xx(H, hX[0], gs8, s, dX[0], R, el, B, n);
    bm_sbcxx(H, hX[1], hX[0], gsb, gsc, so, s, dX[1], dX[0], R, el, B, n);
    bm_sboxx(H, hX[0], gso, gsa, s, dX[0], R, el, B, n);
    bm_sbxx(H, gs, R, el, B, n);
    bm_Vxx(H, dJq, q, R, el, B, n);
    // Runs after all the xx calls because they are still adding to hX until then.
    for (int x : {5, 4, 3, 1, 2, 0}) bm_hsum(H, n, dX[x], hX[x]);
    // Charge response: -dJq J^-1 dJq^T + kappa v v^T, v = dJq u.
    for (int64_t a = 0; a < M; ++a) {
      // Row a of dJq belongs to coordinate a. Wa becomes that row times J^-1, and va its product
      // with u, so the pair loop below needs only one sum over the atoms per element.
      const double* Da = dJq + a * N;
      double* Wa = work + a * N;
      double va = 0;
      for (int l = 0; l < n; ++l) {
        double x = 0;
        for (int k = 0; k < n; ++k) x += Da[k] * Ji[tri(k, l)];
        Wa[l] = x;
        va += Da[l] * u[l];
      }
      vv[a] = va;
    }
    for (int64_t a = 0; a < M; ++a)
      for (int64_t b = 0; b <= a; ++b) {
        const double* Wa = work + a * N;
        const double* Db = dJq + b * N;
        double x = 0;
        for (int l = 0; l < n; ++l) x += Wa[l] * Db[l];
        // The -x part is the charge relaxation without the constraint. The kappa term restores it
        // by keeping the sum of the charge changes at zero.
        H[a * (a + 1) / 2 + b] += kappa * vv[a] * vv[b] - x;
      }
  }
  if (dipolex != nullptr)
    for (int64_t k = 0; k < 9 * N; ++k) dipolex[k] = 0;
  arena_free(el);
}

// The coordinates and the three field components form one vector x of length m = 3n + 3, and the
// gradient and Hessian use the same ordering, so one loop can displace them all.
void bm_test_E_1p(const double* field, const double* R, const int32_t* Z, const BmData* B, double Q, int n) {
  const int64_t K = 3 * int64_t{n}, m = K + 3;
  const int64_t pm = m * (m + 1) / 2, pk = K * (K + 1) / 2;
  double* x = arena_alloc<double>(m + m + pm + m + pm + 2 * m + 6 + 9 * K / 3 + pk);
  double *ga = x + m, *Ha = ga + m, *gn = Ha + pm, *Hn = gn + m, *gp = Hn + pm, *gm = gp + m, *pol = gm + m;
  double *dx = pol + 6, *Hc = dx + 3 * K;
  std::memcpy(x, R, static_cast<size_t>(K) * sizeof(double));
  for (int c = 0; c < 3; ++c) x[K + c] = field != nullptr ? field[c] : 0;
  double E = 0;
  // The dipole output is placed right behind the coordinate gradient, so ga[K..K+2] serves as the
  // derivative by the field.
  bm_energy_1p(&E, ga, ga + K, Hc, dx, pol, nullptr, x + K, x, Z, B, Q, n, 0);
  for (int64_t r = 0; r < m; ++r)
    for (int64_t c = 0; c <= r; ++c) {
      // Joins three outputs into one packed triangle: coordinate rows from Hc, field by coordinate
      // from dx, field by field from pol. With n = 1, K = 3, element (4, 1) is dx[4] and element
      // (5, 4) is pol[4].
      double& h = Ha[r * (r + 1) / 2 + c];
      if (r < K)
        h = Hc[r * (r + 1) / 2 + c];
      else if (c < K)
        h = dx[3 * c + (r - K)];
      else
        h = pol[(r - K) * (r - K + 1) / 2 + (c - K)];
    }
  std::printf("\nE=%18.15lf\n", E);
  // With h = 2^-16 the divisor 2h is 2^-15, so the differences below are multiplied by 32768.
  // Being a power of two, this factor adds no rounding of its own.
  const double h = 0x1p-16;
  for (int64_t k = 0; k < m; ++k) {
    const double x0 = x[k];
    double Ep = 0, Em = 0;
    x[k] = x0 + h;
    bm_energy_1p(&Ep, gp, gp + K, nullptr, nullptr, nullptr, nullptr, x + K, x, Z, B, Q, n, 0);
    x[k] = x0 - h;
    bm_energy_1p(&Em, gm, gm + K, nullptr, nullptr, nullptr, nullptr, x + K, x, Z, B, Q, n, 0);
    // Restored from the saved value, since adding h back could leave a rounding error in the later
    // steps.
    x[k] = x0;
    gn[k] = (Ep - Em) * 32768;
    // Row k of the numerical Hessian comes from the gradients at the two displaced points, so only
    // first derivatives are evaluated there.
    for (int64_t l = 0; l <= k; ++l) Hn[k * (k + 1) / 2 + l] = (gp[l] - gm[l]) * 32768;
    std::printf(" g%c=%13.10lf (%13.10lf)", "xyz"[k % 3], ga[k], ga[k] - gn[k]);
    std::fflush(stdout);
  }
  std::printf("\nH:\n");
  prmat(Ha, static_cast<int>(m), 0, 6);
  double gmax = 0, hmax = 0;
  for (int64_t k = 0; k < pm; ++k) {
    // Hn turns into numerical minus analytic here and is printed in that form. The gradient lines
    // above show analytic minus numerical.
    Hn[k] -= Ha[k];
    hmax = std::fmax(hmax, std::fabs(Hn[k]));
  }
  std::printf("d:\n");
  prmat(Hn, static_cast<int>(m), 0, 6);
  for (int64_t k = 0; k < m; ++k) gmax = std::fmax(gmax, std::fabs(gn[k] - ga[k]));
  std::printf("gmax=%14.12lf\n", gmax);
  std::printf("hmax=%14.12lf\n", hmax);
  arena_free(x);
}

namespace {

// The block of the record on every process (a collective).
BmData* read_block(const char* record) {
  // Read in two steps because the length is known only from the header. Every process gets the
  // header, checks it, enlarges its block, and then receives the whole record again from offset 0.
  auto* b = static_cast<BmData*>(memm(nullptr, sizeof(BmData), 1));
  if (master) disk_read(record, 0, b, sizeof(BmData));
  mpi_message(b, sizeof(BmData), kMsgChar, 0, 'b');
  const int32_t size = b->size;
  if (size < static_cast<int32_t>(sizeof(BmData)) || b->K < 0)
    stop_together(" BM: record '%s' holds no parameter block (%d bytes)\n", record, size);
  b = static_cast<BmData*>(memm(b, static_cast<uint64_t>(size), 1));
  if (master) disk_read(record, 0, b, size);
  mpi_message(b, size, kMsgChar, 0, 'b');
  // Must follow the last broadcast, which overwrites the header's addresses along with everything
  // else.
  bm_pmem(b);
  return b;
}

}  // namespace

// level selects the work: 2 or more adds the Hessian, 0 or less prints the tables, and below 0 the
// difference test runs too. Level 1 computes energy and gradient without printing.
void bmEnergy(int level, int mode) {
  if (mode != 0) stop_together(" BM: mode %d of the energy, only 0\n", mode);
  MoleculeBlock* m = rdmol(1, rec::kMolecule);
  // Collective, so it stays outside the master branch; calling it on the master alone would leave
  // the broadcasts unmatched.
  BmData* b = read_block(bm_rec::kBmData);
  if (master) {
    const int N = m->natom;
    const int64_t K = 3 * int64_t{N};
    const bool second = level >= 2;
    double field[3] = {};
    disk_read(rec::kField, 0, field, sizeof field);
    double E = 0, dipole[3];
    // One allocation holds the gradient, the packed Hessian and the dipole derivatives in turn.
    // Two atoms at level 2 need 6 + 21 + 18 doubles, and the extra one keeps the size nonzero
    // without atoms.
    double* g = arena_alloc<double>(K + (second ? K * (K + 1) / 2 + 9 * int64_t{N} : 0) + 1);
    double* H = second ? g + K : nullptr;
    double* dX = second ? g + K + K * (K + 1) / 2 : nullptr;
    const double Q = m->fragcharge[0];
    bm_energy_1p(&E, g, dipole, H, dX, nullptr, nullptr, field, m->xyz, m->z, b, Q, N, level <= 0 ? 1 : 0);
    disk_write(rec::kEnergy, 0, &E, sizeof E);
    disk_write(rec::kDipole, 0, dipole, sizeof dipole);
    disk_write(rec::kGradient, 0, g, K * int64_t{sizeof(double)});
    // Below level 2 this call and the dipole derivative one are still made, with a null pointer
    // and length 0.
    disk_write(rec::kHessian, 0, H, second ? K * (K + 1) / 2 * int64_t{sizeof(double)} : 0);
    disk_write(rec::kDipoleX, 0, dX, second ? 9 * int64_t{N} * int64_t{sizeof(double)} : 0);
    if (level < 0) bm_test_E_1p(field, m->xyz, m->z, b, Q, N);
    arena_free(g);
  }
  arena_free(m);
}

}  // namespace qv
