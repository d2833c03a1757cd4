// Internally contracted CI. An operator of class k is fixed by its hole
// string (o orbitals emptied), its particle string and, per spin, the f
// orbitals it empties (E) and fills (F); x = the extra f replacements (0 the
// basic block, 1 a single, 2 a double inside f; singles for ext >= 1, doubles
// for class 0 only). Per spin the changed set U = E u F has d + 2x orbitals,
// d = |no - nv|; the operator's f index is colex rank(U) times the patterns
// plus the pattern, the positions within U of the smaller of E and F (E when
// equal), ranked colex. The base index is hole rank (slower) then the f
// indices (beta slower), and the amplitude index (class offset) + D (block
// offset + base) + particle string, D the particle strings. Any such
// bijection gives the same energies (the iteration uses only dot products
// and combinations from the identity amplitude). The phase of tau_mu|j> is
// the comparison phase of V and j, pads standing for the particles. Proved on
// water against the full-space values in
// tests/correlation/configuration_ci/contracted_ci_test.cpp.
#include "correlation/configuration_ci/contracted_ci.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "correlation/configuration_ci/class_products.hpp"
#include "correlation/configuration_ci/explicit_matrices.hpp"
#include "correlation/configuration_ci/record_broadcast.hpp"
#include "correlation/configuration_ci/records.hpp"
#include "correlation/configuration_ci/virtual_strings.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr int kPasses = 256;
constexpr double kResidual = 1e-5;
constexpr double kMetricFloor = 1e-12;

// The six blocks: extra replacements (alpha, beta) and the smallest ext that allows them.
constexpr int kBlocks = 6;
constexpr int kExtra[kBlocks][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {0, 2}, {1, 1}};
constexpr int kNeedsExt[kBlocks] = {0, 1, 1, 2, 2, 2};

// Patterns of a spin with d and x: the size of the smaller of E and F.
int minority(int d, int x) { return x == 0 ? 0 : d == 0 ? x : 1; }
// f indices of one spin: C(Nf, d + 2x) C(d + 2x, t).
int64_t f_count(int Nf, int d, int x) { return int64_t{ncomb(Nf, d + 2 * x)} * ncomb(d + 2 * x, minority(d, x)); }

// Colex rank of an ascending set relative to base.
int64_t set_rank(const int32_t* s, int n, int base) {
  int64_t r = 0;
  for (int i = 0; i < n; ++i) r += ncomb(s[i] - base, i + 1);
  return r;
}

struct ClassLayout {
  int64_t D, Hs, block[kBlocks], offset[kBlocks + 1];  // offset: in units of D amplitudes
  int da, db;
  int64_t L;
};

ClassLayout layout(const ExcitationClass& x, int No, int Nf, int Nv) {
  ClassLayout c{};
  c.D = int64_t{ncomb(Nv, x.nv_a)} * ncomb(Nv, x.nv_b);
  c.Hs = int64_t{ncomb(No, x.no_a)} * ncomb(No, x.no_b);
  c.da = std::abs(x.no_a - x.nv_a);
  c.db = std::abs(x.no_b - x.nv_b);
  c.offset[0] = 0;
  for (int b = 0; b < kBlocks; ++b) {
    c.block[b] = x.ext >= kNeedsExt[b] ? f_count(Nf, c.da, kExtra[b][0]) * f_count(Nf, c.db, kExtra[b][1]) : 0;
    c.offset[b + 1] = c.offset[b] + c.Hs * c.block[b];
  }
  c.L = c.D * c.offset[kBlocks];
  return c;
}

// f index of one spin from its emptied and filled f orbitals (ascending).
int64_t f_index(const int32_t* E, int ne, const int32_t* F, int nf, int No, int d, int x) {
  int32_t U[8], pos[4];
  int n = 0, np = 0;
  const bool by_e = ne <= nf;
  for (int i = 0, j = 0; i < ne || j < nf;) {
    const bool take_e = j >= nf || (i < ne && E[i] < F[j]);
    if (take_e == by_e) pos[np++] = n;
    U[n++] = take_e ? E[i++] : F[j++];
  }
  const int t = minority(d, x);
  return set_rank(U, n, No) * ncomb(n, t) + set_rank(pos, np, 0);
}

// The operator of class x (layout c) that links reference configuration ref
// to o+f configuration v: its base index (in units of the particle strings),
// or -1 when none does; sign the comparison phase. pv: 4 (La + Lb) scratch.
int64_t operator_of(const ClassLayout& c, const ExcitationClass& x, const int32_t* v, const int32_t* ref, int32_t* pv,
                    int No, int Nf, int La, int Lb, int* sign) {
  const int W = La + Lb;
  const int Aa = std::max(x.no_a, x.nv_a), Ab = std::max(x.no_b, x.nv_b);
  int ka = 0, kb = 0, sa = 1, sb = 1;
  // V's entries missing from j (created) and j's missing from V (emptied), per spin.
  int32_t *cv_a = pv, *ej_a = pv + W, *cv_b = pv + 2 * W, *ej_b = pv + 3 * W;
  cicmp(v, ref, cv_a, ej_a, &ka, &sa, La);
  const int xa = ka - Aa;
  if (xa < 0 || xa > 2) return -1;
  cicmp(v + La, ref + La, cv_b, ej_b, &kb, &sb, Lb);
  const int xb = kb - Ab;
  if (xb < 0 || xb > 2) return -1;
  int block = -1;
  for (int b = 0; b < kBlocks; ++b)
    if (kExtra[b][0] == xa && kExtra[b][1] == xb && x.ext >= kNeedsExt[b]) block = b;
  if (block < 0) return -1;
  // Per spin: holes (emptied o), emptied f, filled f (created entries below the pads).
  auto split = [&](const int32_t* created, const int32_t* emptied, int n, int32_t* holes, int* nh, int32_t* Ef,
                   int* ne, int32_t* Ff, int* nf) {
    *nh = *ne = *nf = 0;
    for (int i = 0; i < n; ++i) {
      if (emptied[i] < No)
        holes[(*nh)++] = emptied[i];
      else
        Ef[(*ne)++] = emptied[i];
      if (created[i] < No + Nf) Ff[(*nf)++] = created[i];
    }
  };
  int32_t ha[4], Ea[4], Fa[4], hb[4], Eb[4], Fb[4];
  int nha, nea, nfa, nhb, neb, nfb;
  split(cv_a, ej_a, ka, ha, &nha, Ea, &nea, Fa, &nfa);
  split(cv_b, ej_b, kb, hb, &nhb, Eb, &neb, Fb, &nfb);
  const int64_t hole = set_rank(hb, nhb, 0) * ncomb(No, x.no_a) + set_rank(ha, nha, 0);
  const int64_t fb_count = f_count(Nf, c.db, xb);
  const int64_t fidx = f_index(Ea, nea, Fa, nfa, No, c.da, xa) * fb_count + f_index(Eb, neb, Fb, nfb, No, c.db, xb);
  const int64_t base = c.offset[block] + hole * c.block[block] + fidx;
  if (base >= c.offset[kBlocks])
    stop_together("ioo=%d ivv=%d L=%d,%d\n", x.no_b + (x.no_a + x.no_b) * (x.no_a + x.no_b + 1) / 2, gci_kind(x), ka,
                  kb);
  *sign = sa * sb;
  return base;
}

// The metric of the operator space, per class: tau_mu Psi0 and tau_nu Psi0
// overlap only when they share the class and the particle string, so S is
// block diagonal, S_k (x) 1_D with S_k over the base indices (n_k = L_k / D).
// The master gets S_k and its pseudo-inverse Q_k (directions with eigenvalues
// below kMetricFloor of the largest of all classes dropped), each n_k x n_k at
// metric + at[k]. Collective; the arena block is the caller's to free.
double* class_metrics(const char* C0, const char* Ko, const int32_t* NTo, const ClassLayout* lay,
                      const ExcitationClass* classes, int nclass, int No, int Nf, int La, int Lb, int r,
                      std::vector<int64_t>& at) {
  const int W = La + Lb, NT0 = NTo[1];
  const int64_t nto = NTo[nclass];
  at.assign(nclass + 1, 0);
  for (int k = 0; k < nclass; ++k) at[k + 1] = at[k] + 2 * lay[k].offset[kBlocks] * lay[k].offset[kBlocks];
  double* metric = arena_alloc<double>(std::max<int64_t>(at[nclass], 1));
  int32_t* list = arena_alloc<int32_t>(nto * W + 4 * W);
  int32_t* pv = list + nto * W;
  double* c0 = arena_alloc<double>(std::max(NT0, 1));
  std::vector<int64_t> col(std::max(NT0, 1));
  std::vector<double> val(std::max(NT0, 1));
  gci_broadcast(Ko, list, nto * W);
  if (master && NT0 > 0) disk_read(C0, 8 * int64_t{r} * NT0, c0, 8 * int64_t{NT0});
  mpi_message(c0, NT0, kMsgDouble, 0, 'b');
  for (int k = 0; k < nclass; ++k) {
    const int64_t n = lay[k].offset[kBlocks];
    double* S = metric + at[k];
    std::fill(S, S + n * n, 0.0);
    // Row V of the base map holds sign c0_j at the operator linking j to V.
    for (int64_t V = NTo[k]; V < NTo[k + 1]; ++V) {
      if (V % Nproc != Iproc) continue;
      int m = 0;
      for (int j = 0; j < NT0; ++j) {
        int sign = 0;
        const int64_t b =
            operator_of(lay[k], classes[k], list + V * W, list + int64_t{j} * W, pv, No, Nf, La, Lb, &sign);
        if (b < 0) continue;
        col[m] = b;
        val[m++] = sign * c0[j];
      }
      for (int p = 0; p < m; ++p)
        for (int q = 0; q < m; ++q) S[col[p] * n + col[q]] += val[p] * val[q];
    }
    mpi_message(S, n * n, kMsgDouble, 0, '+');
  }
  arena_free(c0);
  arena_free(list);
  if (!master) return metric;
  double top = 0;
  std::vector<std::vector<double>> vecs(nclass), vals(nclass);
  for (int k = 0; k < nclass; ++k) {
    const int64_t n = lay[k].offset[kBlocks];
    if (n == 0) continue;
    const double* S = metric + at[k];
    std::vector<double> A(packed_size(n));
    for (int64_t p = 0; p < n; ++p)
      for (int64_t q = 0; q <= p; ++q) A[packed_size(p) + q] = S[p * n + q];
    vecs[k].resize(n * n);
    vals[k].resize(n);
    diagm(A.data(), vecs[k].data(), vals[k].data(), static_cast<int>(n));
    top = std::max(top, vals[k][n - 1]);
  }
  for (int k = 0; k < nclass; ++k) {
    const int64_t n = lay[k].offset[kBlocks];
    double* Q = metric + at[k] + n * n;
    std::fill(Q, Q + n * n, 0.0);
    for (int64_t i = 0; i < n; ++i) {
      if (!(vals[k][i] > kMetricFloor * top)) continue;
      const double f = 1 / vals[k][i];
      const double* u = vecs[k].data() + i * n;
      for (int64_t p = 0; p < n; ++p)
        for (int64_t q = 0; q < n; ++q) Q[p * n + q] += f * u[p] * u[q];
    }
  }
  return metric;
}

// y = (M_k (x) 1_D) x per class, M = S (which 0) or Q (which 1); L doubles.
void apply_metric(const double* metric, const std::vector<int64_t>& at, const ClassLayout* lay, int nclass,
                  int which, const double* x, double* y) {
  int64_t off = 0;
  for (int k = 0; k < nclass; ++k) {
    const int64_t n = lay[k].offset[kBlocks], D = lay[k].D;
    const double* M = metric + at[k] + which * n * n;
    for (int64_t p = 0; p < n; ++p) {
      double* yp = y + off + p * D;
      std::fill(yp, yp + D, 0.0);
      for (int64_t q = 0; q < n; ++q) {
        const double m = M[p * n + q];
        if (m == 0) continue;
        const double* xq = x + off + q * D;
        for (int64_t i = 0; i < D; ++i) yp[i] += m * xq[i];
      }
    }
    off += lay[k].L;
  }
}

}  // namespace

int64_t gci2_CX_count(int64_t* L, const ExcitationClass* classes, int nclass, int No, int Nf, int Nv) {
  L[nclass] = 0;
  for (int k = 0; k < nclass; ++k) L[nclass] += L[k] = layout(classes[k], No, Nf, Nv).L;
  return L[nclass];
}

void gci2_CX(const char* CI, const char* X, const char* C0, const char* Ko, const int32_t* NTo,
             const ExcitationClass* classes, int Nm, int No, int Nf, int La, int Lb, int nclass, int g, int h, int r,
             int direction) {
  if (direction != 1 && direction != -1) stop();
  const int Nv = Nm - No - Nf, W = La + Lb, NT0 = NTo[1];
  std::vector<ClassLayout> lay(nclass);
  std::vector<int64_t> amp(nclass + 1, 0), cio(nclass + 1, 0);
  for (int k = 0; k < nclass; ++k) {
    lay[k] = layout(classes[k], No, Nf, Nv);
    amp[k + 1] = amp[k] + lay[k].L;
    cio[k + 1] = cio[k] + lay[k].D * (NTo[k + 1] - NTo[k]);
  }
  const int64_t L = amp[nclass], NT = cio[nclass], nto = NTo[nclass];
  int32_t* list = arena_alloc<int32_t>(nto * W + 4 * W);
  int32_t* pv = list + nto * W;
  double* c0 = arena_alloc<double>(std::max(NT0, 1));
  gci_broadcast(Ko, list, nto * W);
  if (master && NT0 > 0) disk_read(C0, 8 * int64_t{r} * NT0, c0, 8 * int64_t{NT0});
  mpi_message(c0, NT0, kMsgDouble, 0, 'b');
  for (int k = 0; k < nclass; ++k) {
    const ClassLayout& c = lay[k];
    const ExcitationClass& x = classes[k];
    const int64_t nk = c.D * (NTo[k + 1] - NTo[k]), lk = c.L;
    const int64_t in_len = direction > 0 ? lk : nk, out_len = direction > 0 ? nk : lk;
    double* in = arena_alloc<double>(std::max<int64_t>(in_len + out_len, 1));
    double* out = in + in_len;
    if (master && in_len > 0) {
      if (direction > 0)
        disk_read(X, 8 * (h * L + amp[k]), in, 8 * in_len);
      else
        disk_read(CI, 8 * (g * NT + cio[k]), in, 8 * in_len);
    }
    mpi_message(in, in_len, kMsgDouble, 0, 'b');
    std::fill(out, out + out_len, 0.0);
    for (int64_t V = NTo[k]; V < NTo[k + 1]; ++V) {
      if (V % Nproc != Iproc) continue;
      const int32_t* v = list + V * W;
      for (int j = 0; j < NT0; ++j) {
        int sign = 0;
        const int64_t base = operator_of(c, x, v, list + int64_t{j} * W, pv, No, Nf, La, Lb, &sign);
        if (base < 0) continue;
        const int64_t a = c.D * base;
        const double f = sign * c0[j];
        const int64_t at = (V - NTo[k]) * c.D;
        if (direction > 0)
          for (int64_t p = 0; p < c.D; ++p) out[at + p] += f * in[a + p];
        else
          for (int64_t p = 0; p < c.D; ++p) out[a + p] += f * in[at + p];
      }
    }
    mpi_message(out, out_len, kMsgDouble, 0, '+');
    if (master && out_len > 0) {
      if (direction > 0)
        disk_write(CI, 8 * (g * NT + cio[k]), out, 8 * out_len);
      else
        disk_write(X, 8 * (h * L + amp[k]), out, 8 * out_len);
    }
    arena_free(in);
  }
  arena_free(list);
}

void gci2_ECCI(const char* Fm, const char* Rmm, const char* Ko, const char* T, const char* E, const int32_t* NTo,
               double E0, double /*conv*/, const ExcitationClass* classes, int Nm, int La, int Lb, int No, int Nf,
               int nclass, int nroots) {
  using namespace rec::gci;
  const int Nv = Nm - No - Nf, NT0 = NTo[1];
  std::vector<int64_t> Lk(nclass + 1);
  const int64_t L = gci2_CX_count(Lk.data(), classes, nclass, No, Nf, Nv);
  int64_t NT = 0;
  std::vector<int64_t> NTk(nclass);
  for (int k = 0; k < nclass; ++k) {
    NTk[k] = int64_t{ncomb(Nv, classes[k].nv_a)} * ncomb(Nv, classes[k].nv_b) * (NTo[k + 1] - NTo[k]);
    NT += NTk[k];
  }
  if (master) {
    std::printf("\n");
    for (int k = 0; k < nclass; ++k)
      std::printf(" no=%d,%d nv=%d,%d L=%5lld,%6lld\n", classes[k].no_a, classes[k].no_b, classes[k].nv_a,
                  classes[k].nv_b, static_cast<long long>(Lk[k]), static_cast<long long>(NTk[k]));
    std::printf(" L=%5lld,%6lld\n", static_cast<long long>(L), static_cast<long long>(NT));
    std::fflush(stdout);
  }
  const int K = static_cast<int>(std::min<int64_t>(L, kPasses));
  if (master) {
    disk_alloc(kH0, 8 * packed_size(NT0));
    disk_alloc(kC0, 8 * int64_t{NT0} * NT0);
    disk_alloc(kX, 8 * nroots * L);
    disk_alloc(kXI, 8 * (K + 1) * L);
    disk_alloc(kSX, 8 * (K + 1) * L);
    disk_alloc(kHX, 8 * (K + 1) * L);
    disk_alloc(kT1, 8 * NT);
    disk_alloc(kG1, 8 * NT);
  }
  gci_Hnn(kH0, Fm, Rmm, Ko, Nm, La, Lb, NT0);
  if (master) {
    double* H0 = arena_alloc<double>(packed_size(NT0) + int64_t{NT0} * NT0 + NT0 + L);
    double *C0 = H0 + packed_size(NT0), *e = C0 + int64_t{NT0} * NT0, *x = e + NT0;
    disk_read(kH0, 0, H0, 8 * packed_size(NT0));
    diagm(H0, C0, e, NT0);
    for (int i = 0; i < NT0; ++i) e[i] += E0;
    disk_write(kC0, 0, C0, 8 * int64_t{NT0} * NT0);
    std::printf(" E0:");
    prmat(e, 1, nroots, 0);
    std::printf(" C0:");
    prmat(C0, NT0, nroots, 0);
    std::fill(x, x + L, 0.0);
    x[0] = 1;
    for (int r = 0; r < nroots; ++r) disk_write(kX, 8 * r * L, x, 8 * L);
    arena_free(H0);
  }
  const int64_t KK = K + 1;
  std::vector<ClassLayout> lay(nclass);
  for (int k = 0; k < nclass; ++k) lay[k] = layout(classes[k], No, Nf, Nv);
  for (int r = 0; r < nroots; ++r) {
    std::vector<int64_t> at;
    double* metric = class_metrics(kC0, Ko, NTo, lay.data(), classes, nclass, No, Nf, La, Lb, r, at);
    double *S = nullptr, *Hm = nullptr, *Sc = nullptr, *Vs = nullptr, *s = nullptr, *P = nullptr, *Hp = nullptr,
           *U = nullptr, *u = nullptr, *c = nullptr, *v1 = nullptr, *v2 = nullptr;
    if (master) {
      S = arena_alloc<double>(2 * packed_size(KK) + packed_size(KK) + 3 * KK * KK + packed_size(KK) + 3 * KK + 2 * L);
      Hm = S + packed_size(KK);
      Sc = Hm + packed_size(KK);
      Vs = Sc + packed_size(KK);
      P = Vs + KK * KK;
      U = P + KK * KK;
      Hp = U + KK * KK;
      s = Hp + packed_size(KK);
      u = s + KK;
      c = u + KK;
      v1 = c + KK;  // two vectors of L
      v2 = v1 + L;
      double* x = v1;
      disk_read(kX, 8 * r * L, x, 8 * L);
      disk_write(kXI, 0, x, 8 * L);
    }
    std::vector<double> identity(KK, 0.0);
    for (int k = 0; k < K; ++k) {
      gci2_CX(kT1, kXI, kC0, Ko, NTo, classes, Nm, No, Nf, La, Lb, nclass, 0, k, r, 1);
      gci2_CX(kT1, kSX, kC0, Ko, NTo, classes, Nm, No, Nf, La, Lb, nclass, 0, k, r, -1);
      gci2_HTn(kG1, kT1, Fm, Rmm, Ko, NTo, classes, Nm, La, Lb, No + Nf, nclass, 0, 0);
      gci2_CX(kG1, kHX, kC0, Ko, NTo, classes, Nm, No, Nf, La, Lb, nclass, 0, k, r, -1);
      int flag = 0;
      if (master) {
        disk_read(kXI, 8 * k * L, v1, 8 * L);
        identity[k] = v1[0];
        for (int j = 0; j <= k; ++j) {
          double ds = 0, dh = 0;
          disk_read(kSX, 8 * j * L, v2, 8 * L);
          for (int64_t p = 0; p < L; ++p) ds += v1[p] * v2[p];
          disk_read(kHX, 8 * j * L, v2, 8 * L);
          for (int64_t p = 0; p < L; ++p) dh += v1[p] * v2[p];
          S[packed_size(k) + j] = ds;
          Hm[packed_size(k) + j] = dh;
        }
        const int M = k + 1;
        std::copy(S, S + packed_size(M), Sc);
        diagm(Sc, Vs, s, M);
        // The metric's directions above the floor, scaled to unit metric norm.
        const double top = s[M - 1];
        int m = 0;
        for (int i = 0; i < M; ++i) {
          if (!(s[i] > kMetricFloor * top)) continue;
          const double f = 1 / std::sqrt(s[i]);
          for (int p = 0; p < M; ++p) P[int64_t{m} * M + p] = f * Vs[int64_t{i} * M + p];
          ++m;
        }
        // Hp = P^T (H P), m x m packed; HP in the rows of U until the diagonalisation.
        for (int a = 0; a < m; ++a)
          for (int p = 0; p < M; ++p) {
            double t = 0;
            for (int q = 0; q < M; ++q)
              t += (p >= q ? Hm[packed_size(p) + q] : Hm[packed_size(q) + p]) * P[int64_t{a} * M + q];
            U[int64_t{a} * M + p] = t;
          }
        for (int a = 0; a < m; ++a)
          for (int b = 0; b <= a; ++b) {
            double t = 0;
            for (int p = 0; p < M; ++p) t += P[int64_t{a} * M + p] * U[int64_t{b} * M + p];
            Hp[packed_size(a) + b] = t;
          }
        diagm(Hp, U, u, m);
        // Root 0 the lowest; a later root the pair with the largest weight on the identity amplitude.
        int pick = 0;
        if (r > 0) {
          double best = -1;
          for (int q = 0; q < m; ++q) {
            double w = 0;
            for (int p = 0; p < M; ++p) {
              double cp = 0;
              for (int a = 0; a < m; ++a) cp += P[int64_t{a} * M + p] * U[int64_t{q} * m + a];
              w += cp * identity[p];
            }
            if (std::fabs(w) > best) best = std::fabs(w), pick = q;
          }
        }
        const double En = u[pick];
        for (int p = 0; p < M; ++p) {
          c[p] = 0;
          for (int a = 0; a < m; ++a) c[p] += P[int64_t{a} * M + p] * U[int64_t{pick} * m + a];
        }
        // New amplitudes and the residual sum_j c_j (HX_j - E SX_j).
        std::fill(v1, v1 + 2 * L, 0.0);
        double* w = arena_alloc<double>(L);
        for (int j = 0; j < M; ++j) {
          disk_read(kXI, 8 * j * L, w, 8 * L);
          for (int64_t p = 0; p < L; ++p) v1[p] += c[j] * w[p];
          disk_read(kHX, 8 * j * L, w, 8 * L);
          for (int64_t p = 0; p < L; ++p) v2[p] += c[j] * w[p];
          disk_read(kSX, 8 * j * L, w, 8 * L);
          for (int64_t p = 0; p < L; ++p) v2[p] -= En * c[j] * w[p];
        }
        arena_free(w);
        disk_write(kX, 8 * r * L, v1, 8 * L);
        // The residual in the orthonormalised operator space: its norm is
        // |P (H - E) Psi| (P the projector on the contracted space), and the
        // new direction Q R is the residual there, so that the subspace grows
        // as the Krylov space of the orthonormal basis (R itself would weight
        // each direction by its metric eigenvalue).
        apply_metric(metric, at, lay.data(), nclass, 1, v2, v1);
        double gn = 0;
        for (int64_t p = 0; p < L; ++p) gn += v2[p] * v1[p];
        gn = std::sqrt(std::max(gn, 0.0));
        const double total = En + E0;
        disk_write(E, 8 * int64_t{r}, &total, 8);
        std::printf(" it=%3d: E=%14.10lf g=%12.10lf\n", k + 1, total, gn);
        std::fflush(stdout);
        flag = gn <= kResidual;
        if (!flag) {
          // Metric-orthonormal against the basis (which is so already).
          double* z = arena_alloc<double>(L);
          for (int j = 0; j < M; ++j) {
            disk_read(kSX, 8 * j * L, z, 8 * L);
            double t = 0;
            for (int64_t p = 0; p < L; ++p) t += z[p] * v1[p];
            disk_read(kXI, 8 * j * L, z, 8 * L);
            for (int64_t p = 0; p < L; ++p) v1[p] -= t * z[p];
          }
          apply_metric(metric, at, lay.data(), nclass, 0, v1, z);
          double nn = 0;
          for (int64_t p = 0; p < L; ++p) nn += v1[p] * z[p];
          arena_free(z);
          const double f = nn > 0 ? 1 / std::sqrt(nn) : 0.0;
          for (int64_t p = 0; p < L; ++p) v1[p] *= f;
          disk_write(kXI, 8 * (k + 1) * L, v1, 8 * L);
        }
        if (!flag && k + 1 == K) {
          std::printf(" configuration-list CI: root %d did not converge (g=%12.10lf above %g)\n", r, gn, kResidual);
          stop_at_limit("contracted CI", K, "passes", nullptr, nullptr);
        }
      }
      mpi_message(&flag, 1, kMsgInt32, 0, 'b');
      if (flag) break;
    }
    if (master) arena_free(S);
    arena_free(metric);
  }
  for (int r = 0; r < nroots; ++r) gci2_CX(T, kX, kC0, Ko, NTo, classes, Nm, No, Nf, La, Lb, nclass, r, r, r, 1);
  if (master) {
    for (const char* name : {kG1, kT1, kHX, kSX, kXI, kX, kC0, kH0}) disk_free(name);
  }
}

}  // namespace qv
