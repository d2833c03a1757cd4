// The explicit H0 model Hessian: a sum of non-negative multiples of outer
// products, one per stretch, bend, out-of-plane and torsion term found among
// atoms within the stretch cut-off of each other; the shorter cut-offs of the
// other kinds act through the kernels' weights. Each bend, out-of-plane
// triple and torsion is visited once whatever the numbering of the atoms.
//
// Tests: tests/geometry/model_hessian/explicit_model_hessian_test.cpp
// (symmetry, rigid translations, positive semidefinite, renumbering, one and
// two atoms, the theory word).
#include "geometry/model_hessian/explicit_model_hessian.hpp"

#include <cstdint>

#include "geometry/model_hessian/h0_kernels.hpp"
#include "geometry/model_hessian/neighbour_lists.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

// The ten blocks come row by row: (0,0), (0,1), (1,1), (0,2) and so on. B[0], B[2], B[5] and B[9]
// are therefore symmetric blocks of six numbers and the others full blocks of nine; the kernels
// must fill them in this order.
void add_four(double* H, double* const* B, const int* t, double K) {
  int b = 0;
  for (int p = 0; p < 4; ++p) {
    for (int q = 0; q < p; ++q) mm_add9c(H, B[b++], t[q], t[p], K);
    mm_add6c(H, B[b++], t[p], t[p], K);
  }
}

}  // namespace

// S holds a symmetric 3 x 3 block as xx, xy, yy, xz, yz, zz. On the diagonal only c <= r is added,
// because the packed matrix stores each off-diagonal element once and a full loop would add it
// twice.
void mm_add6c(double* H, const double* S, int a, int b, double x) {
  const int64_t ra = 3 * static_cast<int64_t>(a), rb = 3 * static_cast<int64_t>(b);
  const double s[3][3] = {{S[0], S[1], S[3]}, {S[1], S[2], S[4]}, {S[3], S[4], S[5]}};
  if (a == b) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c <= r; ++c) H[packed_index(ra + r, ra + c)] += x * s[r][c];
    return;
  }
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) H[packed_index(ra + r, rb + c)] += x * s[r][c];
}

// Rows of P belong to atom b and columns to atom a, so swapping a and b would add the transposed
// block.
void mm_add9c(double* H, const double* P, int a, int b, double x) {
  const int64_t ra = 3 * static_cast<int64_t>(a), rb = 3 * static_cast<int64_t>(b);
  if (a == b) {
    // With both atoms equal, the block and its transpose fall on the same place, so their sum is
    // added and a diagonal element receives 2 x P_rr.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c <= r; ++c) H[packed_index(ra + r, ra + c)] += x * (P[3 * r + c] + P[3 * c + r]);
    return;
  }
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) H[packed_index(rb + r, ra + c)] += x * P[3 * r + c];
}

// Adds to H without clearing it. Every atom's list has to name all its neighbours, smaller and
// larger, because bends and out-of-plane terms are built from the list of their central atom
// alone.
void mm_H0nn(double* H, const double* xyz, const double* const* rows, const int32_t* columns, const int32_t* offsets,
             int n) {
  double S[6], B[10][9];
  // add_four() takes an array of pointers, which a two-dimensional array does not convert to.
  double* Bp[10];
  for (int k = 0; k < 10; ++k) Bp[k] = B[k];
  auto x = [&](int a) { return xyz + 3 * static_cast<int64_t>(a); };

  for (int i = 0; i < n; ++i) {
    for (int s = offsets[i]; s < offsets[i + 1]; ++s) {
      const int j = columns[s];
      // Keeps one of the two directions of a stretch and also drops an atom's entry for itself.
      if (j >= i) continue;
      mm_h0ij(S, x(j), x(i), h0_alpha(rows[j], rows[i]), h0_cutoff(rows[j], rows[i], kH0Stretch));
      const double K = h0_strength(rows[j], rows[i], 0);
      mm_add6c(H, S, j, j, K);
      mm_add6c(H, S, i, i, K);
      // The minus sign makes the blocks of each row cancel, K - K = 0, so moving both atoms
      // together costs nothing.
      mm_add6c(H, S, j, i, -K);
    }
  }

  for (int j = 0; j < n; ++j) {
    for (int s = offsets[j]; s < offsets[j + 1]; ++s) {
      const int h = columns[s];
      if (h == j) continue;
      // Starting after s takes each pair of arms at centre j once: four neighbours give six bends.
      for (int t = s + 1; t < offsets[j + 1]; ++t) {
        const int a = columns[t];
        if (a == j) continue;
        // The blocks come back as hh, ha, aa, hj, aj, jj, the same row-by-row order as in
        // add_four(), with the central atom last.
        mm_h0ijk(B[0], B[1], B[2], B[3], B[4], B[5], h0_alpha(rows[h], rows[j]), h0_alpha(rows[a], rows[j]),
                 h0_cutoff(rows[h], rows[j], kH0Bend), h0_cutoff(rows[a], rows[j], kH0Bend), x(h), x(a), x(j));
        const double K = h0_strength(rows[h], rows[j], 1) * h0_strength(rows[a], rows[j], 1);
        mm_add6c(H, B[0], h, h, K);
        mm_add9c(H, B[1], h, a, K);
        mm_add6c(H, B[2], a, a, K);
        mm_add9c(H, B[3], h, j, K);
        mm_add9c(H, B[4], a, j, K);
        mm_add6c(H, B[5], j, j, K);
      }
    }
  }

  for (int k = 0; k < n; ++k) {
    for (int s1 = offsets[k]; s1 < offsets[k + 1]; ++s1) {
      const int J = columns[s1];
      if (J == k) continue;
      for (int s2 = s1 + 1; s2 < offsets[k + 1]; ++s2) {
        const int D = columns[s2];
        if (D == k) continue;
        // Increasing positions s1 < s2 < s3 take each triple around k once, so four neighbours
        // give four terms.
        for (int s3 = s2 + 1; s3 < offsets[k + 1]; ++s3) {
          const int a = columns[s3];
          if (a == k) continue;
          mm_h0ijkl(B[0], B[1], B[2], B[3], B[4], B[5], h0_alpha(rows[J], rows[k]), h0_alpha(rows[D], rows[k]),
                    h0_alpha(rows[a], rows[k]), h0_cutoff(rows[J], rows[k], kH0Far), h0_cutoff(rows[D], rows[k], kH0Far),
                    h0_cutoff(rows[a], rows[k], kH0Far), B[6], B[7], B[8], B[9], x(J), x(D), x(a), x(k));
          const double K = h0_strength(rows[J], rows[k], 2) * h0_strength(rows[D], rows[k], 2) *
                           h0_strength(rows[a], rows[k], 2);
          // The order must match the coordinates passed to the kernel, with the centre last, or
          // blocks would land on the wrong atoms.
          const int t[4] = {J, D, a, k};
          add_four(H, Bp, t, K);
        }
      }
    }
  }

  for (int l = 0; l < n; ++l) {
    for (int s = offsets[l]; s < offsets[l + 1]; ++s) {
      const int h = columns[s];
      // The middle bond h-l is taken only with h below l, so a torsion is not met again from its
      // other end. In a chain 0-1-2-3 with only adjacent atoms listed, the single torsion arises
      // at l = 2, h = 1, u = 3, w = 0.
      if (h >= l) continue;
      for (int su = offsets[l]; su < offsets[l + 1]; ++su) {
        const int u = columns[su];
        if (u == l || u == h) continue;
        for (int sw = offsets[h]; sw < offsets[h + 1]; ++sw) {
          const int w = columns[sw];
          // Excluding w = u leaves out three-membered rings, where both ends would be the same
          // atom.
          if (w == h || w == l || w == u) continue;
          mm_h0iklj(B[0], B[1], B[2], B[3], B[4], B[5], h0_alpha(rows[w], rows[h]), h0_alpha(rows[u], rows[l]),
                    h0_alpha(rows[h], rows[l]), h0_cutoff(rows[w], rows[h], kH0Far), h0_cutoff(rows[u], rows[l], kH0Far),
                    h0_cutoff(rows[h], rows[l], kH0Far), B[6], B[7], B[8], B[9], x(w), x(u), x(h), x(l));
          const double K = h0_strength(rows[h], rows[l], 3) * h0_strength(rows[w], rows[h], 3) *
                           h0_strength(rows[u], rows[l], 3);
          // End atoms first, then the middle bond, as in the kernel's coordinate arguments.
          const int t[4] = {w, u, h, l};
          add_four(H, Bp, t, K);
        }
      }
    }
  }
}

void mm_H0_n2(double* H, const double* xyz, const int32_t* Z, int n) {
  // The extra element keeps the request above zero for n = 0. This is the first block taken, and
  // releasing it at the end gives back the later ones too.
  const double** rows = static_cast<const double**>(memm(nullptr, sizeof(double*) * (n + 1), 1));
  double* radii = arena_alloc<double>(3 * static_cast<int64_t>(n) + 1);
  mm_H0p(rows, radii, Z, n);
  int32_t* offsets = arena_alloc<int32_t>(n + 1);
  // The first pass, without a column array, returns the number of entries, which sizes the array
  // for the second pass.
  const int total = Krr_n2(nullptr, offsets, xyz, radii, n);
  int32_t* columns = arena_alloc<int32_t>(total + 1);
  Krr_n2(columns, offsets, xyz, radii, n);
  // Needed because mm_H0nn() only adds. For two atoms the packed triangle has 21 numbers.
  clear(H, packed_size(3 * static_cast<int64_t>(n)), 0.0);
  mm_H0nn(H, xyz, rows, columns, offsets, n);
  arena_free(rows);
}

void EnH0(const char* energy, const char* gradient, const char* hessian, const char* molecule) {
  (void)molecule;  // the structure is always the one in "Molecule"
  // Only the master process reads the molecule and writes the records; the others return at once.
  if (!master) return;
  MoleculeBlock* mol = rdmol(0, rec::kMolecule);
  const int n = mol->natom;
  const int64_t nc = 3 * static_cast<int64_t>(n);
  // One block holds the packed Hessian followed by the gradient.
  double* H = arena_alloc<double>(packed_size(nc) + nc + 1);
  double* G = H + packed_size(nc);
  // The model supplies curvature only, so energy and gradient are written as zeros.
  const double e = 0.0;
  disk_write(energy, 0, &e, sizeof e);
  clear(G, nc, 0.0);
  disk_write(gradient, 0, G, nc * static_cast<int64_t>(sizeof(double)));
  mm_H0_n2(H, mol->xyz, mol->z, n);
  disk_write(hessian, 0, H, packed_size(nc) * static_cast<int64_t>(sizeof(double)));
  // The molecule was taken before H, so releasing it gives back H as well; this has to follow the
  // last write.
  arena_free(mol);
}

}  // namespace qv
