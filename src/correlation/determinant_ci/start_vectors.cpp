// Start vectors of the CI from a model space: the diagonal of H - E0 block by
// block, the M determinants of lowest diagonal (ties to the earlier one), the
// Hamiltonian over them from the lowering and sideways kernels on unit
// vectors, and its lowest eigenvectors spread out into full vectors.
// The diagonal relative to the reference, per determinant with holes i and
// particles a of each spin (eps = Fock diagonal, G = (pp|qq) - (pq|pq), J = (pp|qq)):
//   sum eps_a - sum eps_i + sum_{i<i'} G + sum_{a<a'} G - sum_{i,a} G   (each spin)
//   + sum J(i,j) - sum J(a,j) - sum J(i,b) + sum J(a,b)                (alpha i, a; beta j, b).
// Checked against the explicit Hamiltonian's diagonal and eigenvalues.
#include <algorithm>
#include <functional>
#include <vector>

#include "correlation/determinant_ci/block_walk.hpp"
#include "correlation/determinant_ci/ci_drivers.hpp"
#include "correlation/determinant_ci/packed_index.hpp"
#include "correlation/determinant_ci/reference_terms.hpp"
#include "correlation/determinant_ci/sigma_kernels.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// The part of one spin's string: orbital energies and same-spin pair terms.
double spin_part(const int16_t* h, const int16_t* p, int k, const double* e, const double* G, int n) {
  // Position x in h and in p numbers a replacement, not a pairing: any order gives the same sum.
  // With k = 0 the loops do nothing and the part is 0.
  double v = 0;
  for (int x = 0; x < k; ++x) {
    v += e[p[x]] - e[h[x]];
    for (int y = 0; y < x; ++y) v += G[h[x] * n + h[y]] + G[p[x] * n + p[y]];
    // This inner loop runs to k, not to x, because each hole meets each particle, the one at its
    // own position included; the loop above stops at x so that a like pair counts once.
    for (int y = 0; y < k; ++y) v -= G[h[x] * n + p[y]];
  }
  return v;
}

// visit(at, d, size) on the master with the diagonal d of each block of t in
// turn (scratch y of MT doubles, the master's), ciEn collective.
void each_diagonal(const CiBlockTable& t, double* y, const double* Fa, const double* Fb, const double* V, int Na,
                   int Nb, int n, const std::function<void(int64_t, const double*, int64_t)>& visit) {
  for (int L = 0; L <= t.K; ++L)
    for (int ib = 0; ib <= L; ++ib) {
      const int ia = L - ib;
      const int64_t size = t.size(ia, ib);
      // Empty blocks are skipped before the collective call, so the processes must agree on the
      // table t.
      if (!size) continue;
      ciEn(y, Fa, Fb, V, Na, Nb, n, ia, ib);
      if (master) visit(t.at(ia, ib), y, size);
    }
}

}  // namespace

// Fills d with the diagonal of one block. The processes share the pairs of hole sets, and their
// partial arrays are summed into the master's d. Fa, Fb, V and d are read or written on the master
// only.
void ciEn(double* d, const double* Fa, const double* Fb, const double* V, int Na, int Nb, int n, int ia, int ib) {
  const ci::LevelSets A = ci::level_sets(Na, n, ia), B = ci::level_sets(Nb, n, ib);
  const int64_t size = int64_t{A.H} * A.P * B.H * B.P;
  if (size == 0) return;
  // One allocation holds ea, eb, G and J; off the master it also has room for the block, since d
  // is not used there. For n = 4 the tables take 8 + 32 = 40 doubles.
  double* tab = arena_alloc<double>(2 * n + 2 * int64_t{n} * n + (master ? 0 : size));
  double *ea = tab, *eb = ea + n, *G = eb + n, *J = G + int64_t{n} * n;
  if (master)
    for (int p = 0; p < n; ++p) {
      ea[p] = Fa[ci::pair(p, p)];
      eb[p] = Fb[ci::pair(p, p)];
      for (int q = 0; q < n; ++q) {
        J[p * n + q] = V[ci::vi(p, p, q, q)];
        G[p * n + q] = J[p * n + q] - V[ci::vi(p, q, p, q)];
      }
    }
  // The message covers only the tables, not the result space that follows them off the master.
  mpi_message(tab, 2 * n + 2 * int64_t{n} * n, kMsgDouble, 0, 'b');
  double* out = master ? d : J + int64_t{n} * n;
  // Elements of tasks done elsewhere must stay zero, or the final sum would count them wrongly.
  std::fill(out, out + size, 0.0);
  const std::vector<int16_t>&pa = A.particles, &pb = B.particles;  // as orbitals
  // One-spin parts are formed once per string, which leaves only the alpha-beta terms for the loop
  // over determinants.
  std::vector<double> va(int64_t{A.H} * A.P), vb(int64_t{B.H} * B.P);
  for (int64_t s = 0; s < int64_t{A.H} * A.P; ++s)
    va[s] = spin_part(A.holes.data() + s * ia, pa.data() + s * ia, ia, ea, G, n);
  for (int64_t s = 0; s < int64_t{B.H} * B.P; ++s)
    vb[s] = spin_part(B.holes.data() + s * ib, pb.data() + s * ib, ib, eb, G, n);
  int64_t task = 0, at = 0;
  for (int32_t bh = 0; bh < B.H; ++bh)
    for (int32_t ah = 0; ah < A.H; ++ah, ++task) {
      if (task % Nproc != Iproc) {
        // A skipped task still moves the position on by its A.P * B.P elements. The order is alpha
        // particles fastest, then beta particles, alpha holes, beta holes: with A.P = 3, B.P = 2,
        // A.H = 2, the element ap = 2, bp = 1, ah = 1, bh = 1 lies at 2 + 3 * (1 + 2 * (1 + 2)) =
        // 23.
        at += int64_t{A.P} * B.P;
        continue;
      }
      for (int32_t bp = 0; bp < B.P; ++bp) {
        const int64_t b = bp + int64_t{B.P} * bh;
        const int16_t *hb = B.holes.data() + b * ib, *qb = pb.data() + b * ib;
        for (int32_t ap = 0; ap < A.P; ++ap, ++at) {
          const int64_t a = ap + int64_t{A.P} * ah;
          const int16_t *ha = A.holes.data() + a * ia, *qa = pa.data() + a * ia;
          double v = va[a] + vb[b];
          for (int x = 0; x < ia; ++x)
            for (int y = 0; y < ib; ++y)
              v += J[ha[x] * n + hb[y]] - J[qa[x] * n + hb[y]] - J[ha[x] * n + qb[y]] + J[qa[x] * n + qb[y]];
          out[at] = v;
        }
      }
    }
  mpi_message(out, size, kMsgDouble, 0, '+');
  arena_free(tab);
}

// Hands the diagonal to visit block by block, on the master, with the block's offset in the full
// vector. The array passed is scratch that the next block overwrites, so visit must copy what it
// wants to keep. E0 is computed on the way and dropped.
void ciDn(const char* one, const char* two, int Na, int Nb, int n, int K,
          const std::function<void(int64_t, const double*, int64_t)>& visit) {
  const CiBlockTable t = ciNT(Na, Nb, n, K);
  double E0 = 0;
  const CiPassBlock w = ci_pass_block(one, two, t.MT, 1, &E0, Na, Nb, n);
  each_diagonal(t, w.chunk[0], w.Fa, w.Fb, w.V, Na, Nb, n, visit);
  if (master) arena_free(w.block);
  arena_free(t.base);
}

// Selects the model determinants, builds and diagonalizes H - E0 over them and writes nroot
// full-length vectors to out. The energies are therefore relative to E0. nroot must not exceed m,
// the smaller of M and the CI dimension, because val and vec hold m roots.
void E0CInI(const char* one, const char* two, const char* out, double* E0, double* energies, int Na, int Nb, int n,
            int K, int nroot, int M) {
  const CiBlockTable t = ciNT(Na, Nb, n, K);
  const int m = static_cast<int>(std::min<int64_t>(t.NK, M));
  int32_t* list = arena_alloc<int32_t>(m);
  double *space = nullptr, *vec = nullptr, *val = nullptr, *Hm = nullptr, *diag = nullptr;
  if (master) {
    space = arena_alloc<double>(packed_size(m) + int64_t{m} * m + 2 * int64_t{m});
    vec = space;
    val = vec + int64_t{m} * m;
    Hm = val + m;
    diag = Hm + packed_size(m);
  }
  // Freed with space.
  const CiPassBlock w = ci_pass_block(one, two, t.MT, 2, E0, Na, Nb, n);
  double *y = w.chunk[0], *x = w.chunk[1];
  const double *Fa = w.Fa, *Fb = w.Fb, *V = w.V;
  // -1 marks a free slot. As m is at most t.NK, the master has none left after the scan.
  std::fill(list, list + m, -1);
  each_diagonal(t, y, Fa, Fb, V, Na, Nb, n, [&](int64_t at, const double* d, int64_t size) {
    for (int64_t p = 0; p < size; ++p) {
      const int32_t id = static_cast<int32_t>(at + p);
      const double v = d[p];
      for (int k = 0; k < m; ++k) {
        // The free slot is tested first because diag has no value there yet.
        if (list[k] < 0) {
          list[k] = id;
          diag[k] = v;
          break;
        }
        // Insertion keeps diag ascending and drops the last entry: with m = 3 and diagonals 0, 2,
        // 5, a new 1 gives 0, 1, 2. The strict comparison leaves an equal earlier entry in front.
        if (diag[k] > v) {
          for (int j = m - 1; j > k; --j) {
            list[j] = list[j - 1];
            diag[j] = diag[j - 1];
          }
          list[k] = id;
          diag[k] = v;
          break;
        }
      }
    }
  });
  if (master) {
    std::fill(Hm, Hm + packed_size(m), 0.0);
    // When the model space is the whole space, the list is put back into vector order.
    if (m == t.NK)
      for (int k = 0; k < m; ++k) list[k] = k;
  }
  // All processes need the same list, since it decides which collective kernels are called below.
  mpi_message(list, m, kMsgInt32, 0, 'b');
  auto in_block = [&](int64_t id, int ia, int ib) {
    return id >= t.at(ia, ib) && id < t.at(ia, ib) + t.size(ia, ib);
  };
  struct Cls {
    int da, db;
  };
  // Raising classes are left out: the element between a lower and a higher block is found when the
  // higher one is the source, and Hm stores one triangle.
  const Cls cls[] = {{0, 0}, {-1, 1}, {1, -1}, {-1, 0}, {0, -1}, {-2, 0}, {-1, -1}, {0, -2}};
  for (int L = 0; L <= t.K; ++L)
    for (int ib = 0; ib <= L; ++ib) {
      const int ia = L - ib;
      const int64_t size = t.size(ia, ib);
      if (!size) continue;
      for (int k = 0; k < m; ++k) {
        if (!in_block(list[k], ia, ib)) continue;
        if (master) {
          std::fill(x, x + size, 0.0);
          x[list[k] - t.at(ia, ib)] = 1.0;
        }
        for (int c = 0; c < 8; ++c) {
          const int ta = ia + cls[c].da, tb = ib + cls[c].db;
          if (ta + tb > t.K || ta < 0 || tb < 0 || !t.size(ta, tb)) continue;
          // The kernels add to their target, so it is cleared for each class.
          if (master) std::fill(y, y + t.size(ta, tb), 0.0);
          switch (c) {
            case 0: cin_H00(y, x, Fa, Fb, V, Na, Nb, n, ia, ib); break;
            case 1: cin_Hb0(y, x, V, Na, Nb, n, ia, ib); break;
            case 2: cin_Ha0(y, x, V, Na, Nb, n, ia, ib); break;
            case 3: cin_H1a(y, x, Fa, V, Na, Nb, n, ia, ib); break;
            case 4: cin_H1b(y, x, Fb, V, Na, Nb, n, ia, ib); break;
            case 5: cin_H2aa(y, x, V, Na, Nb, n, ia, ib); break;
            case 6: cin_H2ab(y, x, V, Na, Nb, n, ia, ib); break;
            default: cin_H2bb(y, x, V, Na, Nb, n, ia, ib); break;
          }
          // Only after the collective kernel call may the other processes leave the iteration.
          if (!master) continue;
          for (int l = 0; l < m; ++l)
            if (in_block(list[l], ta, tb)) {
              const int hi = std::max(k, l), lo = std::min(k, l);
              // Row hi, column lo of the packed lower triangle: k = 1, l = 3 goes to 6 + 1 = 7.
              // Pairs on the same level are met from both sides and write the same symmetric
              // element twice.
              Hm[packed_size(hi) + lo] = y[list[l] - t.at(ta, tb)];
            }
        }
      }
    }
  if (master) {
    diagm(Hm, vec, val, m);
    for (int r = 0; r < nroot; ++r) energies[r] = val[r];
    for (int r = 0; r < nroot; ++r)
      for (int L = 0; L <= t.K; ++L)
        for (int ib = 0; ib <= L; ++ib) {
          const int ia = L - ib;
          const int64_t size = t.size(ia, ib);
          if (!size) continue;
          // Determinants outside the model space get coefficient zero, and blocks without any
          // model determinant are still written, so the record holds complete vectors.
          std::fill(y, y + size, 0.0);
          for (int k = 0; k < m; ++k)
            if (in_block(list[k], ia, ib)) y[list[k] - t.at(ia, ib)] = vec[int64_t{r} * m + k];
          // Roots follow one another at a stride of t.NK doubles: with NK = 100, root 1 and block
          // offset 10 start at byte 880.
          disk_write(out, 8 * (int64_t{r} * t.NK + t.at(ia, ib)), y, 8 * size);
        }
    arena_free(space);
  }
  arena_free(list);
  arena_free(t.base);
}

}  // namespace qv
