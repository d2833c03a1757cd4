// Fitted two-electron elements of an atom pair.
//
// In the pair's local frame the elements depend on r alone: the overlap of
// the pair basis from the s keys (one value per |m| of each shell pair, the
// atoms' own blocks the unit matrix), the two-centre elements from the 55 g
// keys (each a four-index container block of its four sets), and each
// atom's one-centre elements from its AmOneCentre classes. The pair
// elements are the one- and two-centre elements transformed by the split
// orthogonalisation of the pair basis, less the untransformed one-centre
// elements (added once per atom by the model's matrices). In the molecular
// frame every shell index turns by the T_l of the pair axis, new_q = sum_p
// old_p T_l(p, q); its derivatives add the turn's derivative to the radial
// one, d/dX_k = (rotation derivative) + (X_k/r) (rotated d/dr).
// Tests: tests/models/am/am_fitted_pair_test.cpp (central differences in r
// and in Ra, rigid rotations, the cancellations of an empty pair block).
#include "models/am/scf/am_fitted_pair.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "integrals/auxiliary/harmonic_rotation.hpp"
#include "integrals/auxiliary/pair_frame.hpp"
#include "models/am/integrals/am_data.hpp"
#include "models/am/integrals/am_radial.hpp"
#include "models/am/integrals/am_transforms.hpp"
#include "models/am/local_frame/axial_blocks.hpp"
#include "models/am/local_frame/four_index_blocks.hpp"
#include "models/am/scf/am_split_orthogonalisation.hpp"
#include "numlib/numerics/block_transfer.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// This bounds the local buffers for rotation matrices and for one shell's row, 2 * 3 + 1 = 7
// entries wide; raising it also means enlarging store in am_pVSiijj.
constexpr int kMaxDegree = 3;
constexpr int kGKeys = 55;
// The displacement of the central differences in the test routines; the factor 0.5 / kStep is then
// 5000.
constexpr double kStep = 1e-4;

int nset(int L) { return L < 0 ? 0 : (L + 1) * (L + 1); }

// The four sets of the pair basis: occupied(a), occupied(b), virtual(a), virtual(b).
struct PairBasis {
  // A set number is 2 for virtual plus 1 for atom b, the code that g_key and the s and f key
  // lookups build from the key letters. m counts the occupied and u the virtual functions, with n
  // = m + u.
  int L[4];
  int off[4];
  int n, m, u;
};

PairBasis pair_basis(int Lo_a, int Lo_b, int Lv_a, int Lv_b) {
  PairBasis p{{Lo_a, Lo_b, Lv_a, Lv_b}, {0, 0, 0, 0}, 0, 0, 0};
  // For degrees 1, 1, 0, -1 the set sizes are 4, 4, 1, 0, which gives offsets 0, 4, 8, 9 with m =
  // 8, u = 1 and n = 9. An absent set keeps an offset but has no functions.
  for (int g = 1; g < 4; ++g) p.off[g] = p.off[g - 1] + nset(p.L[g - 1]);
  p.m = nset(Lo_a) + nset(Lo_b);
  p.u = nset(Lv_a) + nset(Lv_b);
  p.n = p.m + p.u;
  return p;
}

int64_t packed4(int n) { return packed_size(packed_size(n)); }

void clear(double* x, int64_t n) {
  for (int64_t i = 0; i < n; ++i) x[i] = 0.0;
}

// A dense block (first index fastest) to or from its place in the packed V.
void move_block(double* V, double* block, const int* off, const int* N, int dir) {
  // A dir of 0 writes the block into V and 1 reads it from V, the same sense as in submat4.
  submat4(V, block, off[0], off[1], off[2], off[3], N[0], N[1], N[2], N[3], dir);
}

// Radial values (or r-derivatives) of count records.
void radial_values(double* out, const unsigned char* records, int count, double r, int deriv, bool tail) {
  // Each record is evaluated for both the value and the slope and one of them is kept. The tail
  // switch selects am_uvij, which the callers use for keys of the form ii|jj.
  for (int k = 0; k < count; ++k) {
    const AmPairFit fit = am_pair_fit(records + amd::kFitBytes * k);
    double f, df;
    if (tail)
      am_uvij(&f, &df, fit, r);
    else
      am_ufij(&f, &df, fit, r);
    out[k] = deriv != 0 ? df : f;
  }
}

}  // namespace

// Returns the row i of packed position k, with i (i + 1) / 2 <= k. At a row start 8 k + 1 is the
// perfect square (2 i + 1)^2; using 2 in place of 1 keeps the root above it, so rounding cannot
// drop to the row before. k = 2 gives 1 and k = 3 gives 2.
int ijsqrt(int k) { return static_cast<int>((std::sqrt(8.0 * k + 2.0) - 1.0) / 2.0); }

// Fills the packed overlap, or its r-derivative, in the pair's local frame. The atoms' own blocks
// are constant, so for a derivative the diagonal stays 0 along with the rest of those blocks.
void am_pSijr(double* S, const unsigned char* pair, int Lo_a, int Lo_b, int Lv_a, int Lv_b, double r, int deriv) {
  const PairBasis pb = pair_basis(Lo_a, Lo_b, Lv_a, Lv_b);
  clear(S, packed_size(pb.n));
  if (deriv == 0)
    for (int i = 0; i < pb.n; ++i) S[packed_index(i, i)] = 1.0;
  // sooij, svoij, sovij, svvij: (set of a, set of b).
  const int rows[4] = {0, 2, 0, 2}, cols[4] = {1, 1, 3, 3};
  // Here k is both the key number and the index into rows and cols; k = 1 is the virtual set of a
  // against the occupied set of b.
  for (int k = 0; k < 4; ++k) {
    const int La = pb.L[rows[k]], Lb = pb.L[cols[k]];
    if (La < 0 || Lb < 0) continue;
    const int count = amd::get_i(pair, amd::kPairCounts + 4 * k);
    const int na = nset(La), nb = nset(Lb);
    // The value area has the key's full capacity and is cleared, so a key with fewer records than
    // am_vllij reads supplies zeros.
    double* values = arena_alloc<double>(amd::kPairKey[k].capacity + na * nb);
    double* block = values + amd::kPairKey[k].capacity;
    clear(values, amd::kPairKey[k].capacity);
    radial_values(values, pair + amd::region(k), count, r, deriv, false);
    am_vllij(block, values, La, Lb, -1, 1);
    for (int q = 0; q < nb; ++q)
      for (int p = 0; p < na; ++p) S[packed_index(pb.off[rows[k]] + p, pb.off[cols[k]] + q)] = block[p + na * q];
    arena_free(values);
  }
}

void am_pv1ijr(double* V, const unsigned char* records, int i0, int j0, int k0, int l0, double r, int La, int Lb,
               int Lc, int Ld, int flag1, int flag2, int flag3, int kind, int count, int deriv) {
  // An empty key or an absent set leaves V as it is, which is why the caller clears V beforehand.
  if (count < 1 || La < 0 || Lb < 0 || Lc < 0 || Ld < 0) return;
  const int N[4] = {nset(La), nset(Lb), nset(Lc), nset(Ld)};
  const int64_t size = int64_t{N[0]} * N[1] * N[2] * N[3];
  // The container reads as many values as the shells need, at most one per
  // entry of the block; a short key leaves zeros.
  double* values = arena_alloc<double>(size + size);
  double* block = values + size;
  clear(values, size + size);
  // The number of records is capped at the block size, the room that values has, even if the key
  // stores more.
  radial_values(values, records, std::min<int64_t>(count, size), r, deriv, kind == 1);
  // For kind 0 the degree limit is passed as -1; the other kinds pass the sum of the four degrees.
  am_vllllij(block, values, La, Lb, Lc, Ld, kind == 0 ? -1 : La + Lb + Lc + Ld, flag1, flag2, flag3);
  const int off[4] = {i0, j0, k0, l0};
  move_block(V, block, off, N, 0);
  arena_free(values);
}

namespace {

// A g key's four sets (by its class and atom letters), its radial kind and
// its symmetry flags.
struct GKey {
  int set[4];
  int kind;
  int flag1, flag2, flag3;
};

// Decodes a key from its name: the letters v and j at one position give 2 + 1 = 3, the virtual set
// of atom b. The block's place, radial form and symmetry all follow from this, so the names in the
// key table carry meaning.
GKey g_key(int key) {
  const char* name = amd::kPairKey[key].name;  // g, four classes, four atoms
  GKey g{};
  for (int x = 0; x < 4; ++x) g.set[x] = (name[1 + x] == 'v' ? 2 : 0) + (name[5 + x] == 'j' ? 1 : 0);
  const bool same_atom = name[5] == name[6] && name[6] == name[7] && name[7] == name[8];
  const bool iijj = name[5] == name[6] && name[7] == name[8] && name[5] != name[7];
  // Kind 1 has both indices of each pair on one atom and the two pairs on different atoms, kind 2
  // has all four on the same atom, and kind 0 is any other distribution.
  g.kind = iijj ? 1 : (same_atom ? 2 : 0);
  g.flag1 = g.set[0] == g.set[1] ? 0 : 1;
  g.flag2 = g.set[2] == g.set[3] ? 0 : 1;
  // A flag is 0 where a symmetry exists: within the first pair, within the second pair, or between
  // the two pairs. It is 1 where the two sides differ.
  g.flag3 = (g.set[0] == g.set[2] && g.set[1] == g.set[3]) ? 0 : 1;
  return g;
}

int two_index_need(int La, int Lb, int mode) {
  if (La < 0 || Lb < 0) return 0;
  int n = 0;
  // Each shell pair needs min(a, b) + 1 values, one per |m|. Mode 0 keeps a <= b, as a set with
  // itself is symmetric. For La = Lb = 1 this gives 4 values in mode 0 and 5 in the other modes.
  for (int b = 0; b <= Lb; ++b)
    for (int a = 0; a <= (mode != 0 ? La : b); ++a) n += std::min(a, b) + 1;
  return n;
}

}  // namespace

// Tells how many records key k must hold for the given degrees, and 0 when one of its sets is
// absent.
int am_pair_key_need(int k, int Lo_i, int Lo_j, int Lv_i, int Lv_j) {
  const PairBasis pb = pair_basis(Lo_i, Lo_j, Lv_i, Lv_j);
  if (k >= amd::kSfKeys) {
    const GKey g = g_key(k);
    int L[4];
    for (int x = 0; x < 4; ++x) L[x] = pb.L[g.set[x]];
    if (*std::min_element(L, L + 4) < 0) return 0;
    const int64_t size = int64_t{nset(L[0])} * nset(L[1]) * nset(L[2]) * nset(L[3]);
    // The count for a g key comes from running the container on zero input and taking its return
    // value, so it cannot drift from what am_vllllij consumes.
    double* zeros = arena_alloc<double>(2 * size);
    clear(zeros, size);
    const int n = am_vllllij(zeros + size, zeros, L[0], L[1], L[2], L[3], g.kind == 0 ? -1 : L[0] + L[1] + L[2] + L[3],
                             g.flag1, g.flag2, g.flag3);
    arena_free(zeros);
    return n;
  }
  // s and f keys: two classes and two atoms.
  const char* name = amd::kPairKey[k].name;
  const int a = (name[1] == 'v' ? 2 : 0) + (name[3] == 'j' ? 1 : 0);
  const int b = (name[2] == 'v' ? 2 : 0) + (name[4] == 'j' ? 1 : 0);
  // Two different atoms give mode 1, one atom with equal classes 0, and one atom with different
  // classes -1. Only 0 cuts the count, because the other two modes have no symmetric half to omit.
  const int mode = name[3] != name[4] ? 1 : (name[1] == name[2] ? 0 : -1);
  return two_index_need(pb.L[a], pb.L[b], mode);
}

int am_triple_key_need(int r, int Lo_i, int Lo_j, int Lv_i, int Lv_j) {
  // The table number r runs oo, vo, ov, vv, so odd values take the virtual set of the first atom
  // and values from 2 the virtual set of the second.
  const int La = (r == 1 || r == 3) ? Lv_i : Lo_i, Lb = r >= 2 ? Lv_j : Lo_j;
  if (La < 0 || Lb < 0) return 0;
  int n = 0;
  for (int b = 0; b <= Lb; ++b)
    for (int a = 0; a <= La; ++a) n += (a + 1) + b * (2 * a + 1);
  return n;
}

// Collects the elements of the g keys, or their r-derivatives. The atoms' one-centre parameters
// are not part of this result; am_pVSijr adds them through am_pVi.
void am_pVijr(double* V, const unsigned char*, const unsigned char*, const unsigned char* pair, int Lo_a, int Lo_b,
              double r, int Lv_a, int Lv_b, int deriv) {
  const PairBasis pb = pair_basis(Lo_a, Lo_b, Lv_a, Lv_b);
  // Keys with no records or with an absent set write nothing, so their elements keep the zeros set
  // here.
  clear(V, packed4(pb.n));
  for (int k = 0; k < kGKeys; ++k) {
    const int key = amd::kSfKeys + k;
    const GKey g = g_key(key);
    am_pv1ijr(V, pair + amd::region(key), pb.off[g.set[0]], pb.off[g.set[1]], pb.off[g.set[2]], pb.off[g.set[3]], r,
              pb.L[g.set[0]], pb.L[g.set[1]], pb.L[g.set[2]], pb.L[g.set[3]], g.flag1, g.flag2, g.flag3, g.kind,
              amd::get_i(pair, amd::kPairCounts + 4 * key), deriv);
  }
}

// Adds x times one class of one-centre elements to V. Unlike am_pv1ijr, which overwrites its
// block, this one reads the block first, so an earlier content survives and x = -1 takes back what
// x = 1 added.
void am_pv1i(double* V, const double* parameters, int i0, int j0, int k0, int l0, double x, int La, int Lb, int Lc,
             int Ld, int flag1, int flag2, int flag3, int count) {
  if (count < 1 || La < 0 || Lb < 0 || Lc < 0 || Ld < 0) return;
  const int N[4] = {nset(La), nset(Lb), nset(Lc), nset(Ld)};
  const int64_t size = int64_t{N[0]} * N[1] * N[2] * N[3];
  double* block = arena_alloc<double>(3 * size);
  double* cls = block + size;
  double* values = cls + size;
  // Clears both the class block and the values behind it; parameters beyond count then enter as 0.
  clear(cls, 2 * size);
  for (int k = 0; k < std::min<int64_t>(count, size); ++k) values[k] = parameters[k];
  const int off[4] = {i0, j0, k0, l0};
  move_block(V, block, off, N, 1);
  am_vlllli(cls, values, La, Lb, Lc, Ld, flag1, flag2, flag3);
  for (int64_t i = 0; i < size; ++i) block[i] += x * cls[i];
  move_block(V, block, off, N, 0);
  arena_free(block);
}

void am_pVi(double* V, const unsigned char* one, int O, int W, int Lo, int Lv, double x) {
  struct Class {
    int key;  // in the AmOneCentre key table
    bool virt[4];
    int f1, f2, f3;
  };
  // The keys 3 to 8 are the classes oooo, vooo, vvoo, vovo, vvvo and vvvv; other index orders are
  // images of these in the packed array. The flags follow the same rule as in g_key, so vovo has
  // 1, 1, 0: unequal within the pairs, equal between them.
  constexpr Class kClasses[] = {{3, {false, false, false, false}, 0, 0, 0}, {4, {true, false, false, false}, 1, 0, 1},
                                {5, {true, true, false, false}, 0, 0, 1},   {6, {true, false, true, false}, 1, 1, 0},
                                {7, {true, true, true, false}, 0, 1, 1},    {8, {true, true, true, true}, 0, 0, 0}};
  for (const Class& c : kClasses) {
    const amd::OneCentreKey& k = amd::kOneCentreKey[c.key];
    const int count = amd::get_i(one, amd::kOneCentreCounts + 4 * c.key);
    double parameters[32];
    for (int i = 0; i < std::min(count, k.capacity); ++i) parameters[i] = amd::get_d(one, k.offset + 8 * i);
    int off[4], L[4];
    // For an atom without a virtual set Lv is negative, and am_pv1i then skips every class except
    // oooo.
    for (int i = 0; i < 4; ++i) off[i] = c.virt[i] ? W : O, L[i] = c.virt[i] ? Lv : Lo;
    am_pv1i(V, parameters, off[0], off[1], off[2], off[3], x, L[0], L[1], L[2], L[3], c.f1, c.f2, c.f3,
            std::min(count, k.capacity));
  }
}

// Adds the one-centre elements, transforms the sum with the orthogonalisation X built from S, then
// subtracts the same elements untransformed. What remains is the change the pair causes. With dV
// given, V and dV are both results; a null dV skips the derivative work.
void am_pVSijr(double* V, double* dV, const unsigned char* one_a, const unsigned char* one_b, const unsigned char* pair,
               int Lo_a, double r, int Lo_b, int Lv_a, int Lv_b) {
  const PairBasis pb = pair_basis(Lo_a, Lo_b, Lv_a, Lv_b);
  const int n = pb.n;
  // One allocation in four parts: S and dS packed, then X and dX as full n x n arrays.
  double* S = arena_alloc<double>(2 * packed_size(n) + 2 * int64_t{n} * n);
  double* dS = S + packed_size(n);
  double* X = dS + packed_size(n);
  double* dX = X + int64_t{n} * n;
  am_pSijr(S, pair, Lo_a, Lo_b, Lv_a, Lv_b, r, 0);
  am_pVijr(V, one_a, one_b, pair, Lo_a, Lo_b, r, Lv_a, Lv_b, 0);
  // The one-centre elements must be in V before the transformation, since the mixing of the two
  // atoms' functions acts on them as well.
  am_pVi(V, one_a, pb.off[0], pb.off[2], Lo_a, Lv_a, 1.0);
  am_pVi(V, one_b, pb.off[1], pb.off[3], Lo_b, Lv_b, 1.0);
  if (dV == nullptr) {
    am_S12ov(X, S, pb.m, pb.u);
    am_Vcccc(V, X, n);
  } else {
    am_pSijr(dS, pair, Lo_a, Lo_b, Lv_a, Lv_b, r, 1);
    am_pVijr(dV, one_a, one_b, pair, Lo_a, Lo_b, r, Lv_a, Lv_b, 1);
    am_S12ovx(X, dX, S, dS, pb.m, pb.u);
    // X depends on r through S, so the derivative of the transformed elements needs dX together
    // with V, not dV alone.
    am_Vccccx(V, dV, X, dX, n);
  }
  // The subtraction concerns V only: the untransformed elements do not change with r, so dV needs
  // no correction.
  am_pVi(V, one_a, pb.off[0], pb.off[2], Lo_a, Lv_a, -1.0);
  am_pVi(V, one_b, pb.off[1], pb.off[3], Lo_b, Lv_b, -1.0);
  arena_free(S);
}

// Turns the last index of a rows x b array, shell by shell, with the matrices T_l. The argument e
// picks the matrix: 0 is the rotation and 1 to 3 are its derivatives by x, y and z, stored one
// after the other.
void am_vnclij(double* out, const double* in, double* const* T, int rows, int L1, int L2, double alpha, double beta,
               int L3, int L4, int e) {
  const int L[4] = {L1, L2, L3, L4};
  int col = 0;
  for (int g = 0; g < 4; ++g)
    for (int l = 0; l <= L[g]; ++l) {
      const int w = 2 * l + 1;
      const double* M = T[l] + int64_t{e} * w * w;
      for (int64_t row = 0; row < rows; ++row) {
        // A full row of the shell is computed before any of it is stored, so results cannot mix
        // with inputs still to be read.
        double t[2 * kMaxDegree + 1];
        for (int q = 0; q < w; ++q) {
          double s = 0.0;
          for (int p = 0; p < w; ++p) s += in[row + int64_t{rows} * (col + p)] * M[p + w * q];
          t[q] = s;
        }
        for (int q = 0; q < w; ++q) {
          double& o = out[row + int64_t{rows} * (col + q)];
          // For beta 0 the old content of out is not read, which allows a fresh buffer as the
          // target.
          o = beta == 0.0 ? alpha * t[q] : alpha * t[q] + beta * o;
        }
      }
      col += w;
    }
}

namespace {

// The b^3 x b array as b x b^3: the last index becomes the first.
void rotate_indices(double* to, const double* from, int b) {
  const int64_t rest = int64_t{b} * b * b;
  // With b = 2 the element at position i = 5 of column c = 1 moves from 5 + 8 = 13 to 1 + 10 = 11.
  for (int64_t c = 0; c < b; ++c)
    for (int64_t i = 0; i < rest; ++i) to[c + b * i] = from[i + rest * c];
}

int basis_size(int L1, int L2, int L3, int L4) { return nset(L1) + nset(L2) + nset(L3) + nset(L4); }

}  // namespace

// Each round turns the last index and moves it to the front, so after four rounds every index has
// been turned once and the original order is back. The input is unpacked before anything is
// written, so out may be the same array as in.
void am_vccccij(double* out, const double* in, double* const* T, int L1, int L2, int L3, int L4) {
  const int b = basis_size(L1, L2, L3, L4);
  const int64_t b4 = int64_t{b} * b * b * b;
  double* F = arena_alloc<double>(2 * b4);
  double* G = F + b4;
  submat4(const_cast<double*>(in), F, 0, 0, 0, 0, b, b, b, b, 1);
  for (int step = 0; step < 4; ++step) {
    am_vnclij(G, F, T, static_cast<int>(b4 / b), L1, L2, 1.0, 0.0, L3, L4, 0);
    rotate_indices(F, G, b);
  }
  submat4(out, F, 0, 0, 0, 0, b, b, b, b, 0);
  arena_free(F);
}

// Applies the product rule over the four indices. R holds the array with the indices turned so
// far, and D[k] the derivative of that product by coordinate k. The result is three packed arrays
// in a row, and in may be the start of out.
void am_vccccxij(double* out, const double* in, double* const* T, int L1, int L2, int L3, int L4) {
  const int b = basis_size(L1, L2, L3, L4);
  const int64_t b4 = int64_t{b} * b * b * b, P4 = packed4(b);
  const int rows = static_cast<int>(b4 / b);
  double* R = arena_alloc<double>(5 * b4);
  double* D[3] = {R + b4, R + 2 * b4, R + 3 * b4};
  double* t = R + 4 * b4;
  submat4(const_cast<double*>(in), R, 0, 0, 0, 0, b, b, b, b, 1);
  // The first index starts the derivative. R is left unturned here, because the loop below needs
  // it one index behind D.
  for (int k = 0; k < 3; ++k) {
    am_vnclij(t, R, T, rows, L1, L2, 1.0, 0.0, L3, L4, k + 1);
    rotate_indices(D[k], t, b);
  }
  for (int step = 1; step < 4; ++step) {
    // R takes the plain turn of the index that D has already passed, so both stand at the same
    // index before D moves on.
    am_vnclij(t, R, T, rows, L1, L2, 1.0, 0.0, L3, L4, 0);
    rotate_indices(R, t, b);
    for (int k = 0; k < 3; ++k) {
      am_vnclij(t, D[k], T, rows, L1, L2, 1.0, 0.0, L3, L4, 0);
      // With beta = 1 this adds the new index's derivative to the plain turn of D from the line
      // above; the order matters, since that line overwrites t.
      am_vnclij(t, R, T, rows, L1, L2, 1.0, 1.0, L3, L4, k + 1);
      rotate_indices(D[k], t, b);
    }
  }
  for (int k = 0; k < 3; ++k) submat4(out + P4 * k, D[k], 0, 0, 0, 0, b, b, b, b, 0);
  arena_free(R);
}

// Takes the pair from the local frame to the molecular one. For deriv 0 out holds one packed
// array, otherwise three, the derivatives by the coordinates of Ra; those by Rb are their
// negatives.
void am_pVSiijj(double* out, const double* Ra, const double* Rb, const unsigned char* one_a, const unsigned char* one_b,
                const unsigned char* pair, int Lo_a, int Lo_b, int Lv_a, int Lv_b, int deriv) {
  const double X[3] = {Ra[0] - Rb[0], Ra[1] - Rb[1], Ra[2] - Rb[2]};
  const double r = std::sqrt(X[0] * X[0] + X[1] * X[1] + X[2] * X[2]);
  const int nd = deriv != 0 ? 1 : 0, nb = deriv != 0 ? 4 : 1;
  double frame[36];
  Axyz2c(frame, X, nd);
  // The degree is capped at kMaxDegree, the highest for which store has room.
  const int L = std::min(std::max(std::max(Lo_a, Lo_b), std::max(Lv_a, Lv_b)), kMaxDegree);
  double store[4 * (1 + 9 + 25 + 49)];
  double* T[kMaxDegree + 1];
  for (int l = 0, at = 0; l <= kMaxDegree; ++l) {
    T[l] = store + at;
    // Each degree takes one matrix, or four with the three derivatives: for l = 1 that is 9 or 36
    // doubles.
    at += nb * (2 * l + 1) * (2 * l + 1);
  }
  rotCll(T, frame, L, nd);
  const int n = basis_size(Lo_a, Lo_b, Lv_a, Lv_b);
  if (deriv == 0) {
    am_pVSijr(out, nullptr, one_a, one_b, pair, Lo_a, r, Lo_b, Lv_a, Lv_b);
    am_vccccij(out, out, T, Lo_a, Lo_b, Lv_a, Lv_b);
    return;
  }
  const int64_t P4 = packed4(n);
  double* scratch = arena_alloc<double>(P4);
  // V goes to the first third of out and its r-derivative to scratch. Both are still in the local
  // frame and are turned separately below.
  am_pVSijr(out, scratch, one_a, one_b, pair, Lo_a, r, Lo_b, Lv_a, Lv_b);
  am_vccccij(scratch, scratch, T, Lo_a, Lo_b, Lv_a, Lv_b);
  // This replaces V by the three rotation derivatives, so nothing after it can use V itself.
  am_vccccxij(out, out, T, Lo_a, Lo_b, Lv_a, Lv_b);
  for (int k = 0; k < 3; ++k)
    for (int64_t i = 0; i < P4; ++i) out[P4 * k + i] += X[k] / r * scratch[i];
  arena_free(scratch);
}

namespace {

// Prints "max=" with the largest |analytic - difference| and the difference.
void report_difference(const char* title, const double* analytic, double* diff, int64_t n, bool colon, int rows,
                       int cols) {
  double dmax = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    // The difference array is overwritten by its deviation from the analytic one, so the second
    // print shows errors, not derivatives.
    diff[i] -= analytic[i];
    dmax = std::max(dmax, std::abs(diff[i]));
  }
  std::printf("%s\n", title);
  prmat(analytic, rows, cols, 0);
  std::printf(colon ? "max=%12.10lf:\n" : "max=%12.10lf\n", dmax);
  prmat(diff, rows, cols, 0);
}

}  // namespace

// Compares the r-derivatives of S and of the two-centre elements with central differences, before
// orthogonalisation or rotation comes in; an error seen here lies in the fits or the containers.
void am_pVijr_test1(const unsigned char* one_a, const unsigned char* one_b, const unsigned char* pair, int Lo_a,
                    int Lo_b, int Lv_a, double r, int Lv_b) {
  const int n = basis_size(Lo_a, Lo_b, Lv_a, Lv_b);
  const int64_t ns = packed_size(n), P4 = packed4(n);
  double* a = arena_alloc<double>(3 * P4 + 3 * ns);
  double *p = a + P4, *m = p + P4, *sa = m + P4, *sp = sa + ns, *sm = sp + ns;
  std::printf("r=%12.10lf\n", r);
  am_pSijr(sa, pair, Lo_a, Lo_b, Lv_a, Lv_b, r, 1);
  am_pSijr(sp, pair, Lo_a, Lo_b, Lv_a, Lv_b, r + kStep, 0);
  am_pSijr(sm, pair, Lo_a, Lo_b, Lv_a, Lv_b, r - kStep, 0);
  // The quotient (f(r + h) - f(r - h)) / (2 h) is formed in place in sp, which report_difference
  // then takes as its work array.
  for (int64_t i = 0; i < ns; ++i) sp[i] = (sp[i] - sm[i]) * (0.5 / kStep);
  report_difference("S:", sa, sp, ns, true, n, 0);
  am_pVijr(a, one_a, one_b, pair, Lo_a, Lo_b, r, Lv_a, Lv_b, 1);
  am_pVijr(p, one_a, one_b, pair, Lo_a, Lo_b, r + kStep, Lv_a, Lv_b, 0);
  am_pVijr(m, one_a, one_b, pair, Lo_a, Lo_b, r - kStep, Lv_a, Lv_b, 0);
  for (int64_t i = 0; i < P4; ++i) p[i] = (p[i] - m[i]) * (0.5 / kStep);
  report_difference("V:", a, p, P4, true, static_cast<int>(ns), 0);
  arena_free(a);
}

// The same comparison for the orthogonalised elements. The displaced values come from calls with a
// null dV, so the path without derivatives is checked against the one with them.
void am_pVSijr_test1(const unsigned char* one_a, const unsigned char* one_b, const unsigned char* pair, int Lo_a,
                     int Lo_b, int Lv_a, double r, int Lv_b) {
  const int n = basis_size(Lo_a, Lo_b, Lv_a, Lv_b);
  const int64_t P4 = packed4(n);
  double* v = arena_alloc<double>(4 * P4);
  double *dv = v + P4, *p = dv + P4, *m = p + P4;
  std::printf("r=%12.10lf\n", r);
  am_pVSijr(v, dv, one_a, one_b, pair, Lo_a, r, Lo_b, Lv_a, Lv_b);
  am_pVSijr(p, nullptr, one_a, one_b, pair, Lo_a, r + kStep, Lo_b, Lv_a, Lv_b);
  am_pVSijr(m, nullptr, one_a, one_b, pair, Lo_a, r - kStep, Lo_b, Lv_a, Lv_b);
  for (int64_t i = 0; i < P4; ++i) p[i] = (p[i] - m[i]) * (0.5 / kStep);
  report_difference("Vr:", dv, p, P4, true, static_cast<int>(packed_size(n)), 0);
  arena_free(v);
}

// Checks the full Cartesian derivatives, rotation part included, by displacing one coordinate of
// Ra at a time while Rb stays fixed.
void am_pVSiijj_test1(const unsigned char* one_a, const unsigned char* one_b, const unsigned char* pair,
                      const double* Ra, const double* Rb, int Lo_a, int Lo_b, int Lv_a, int Lv_b) {
  const int n = basis_size(Lo_a, Lo_b, Lv_a, Lv_b);
  const int64_t P4 = packed4(n);
  double* d = arena_alloc<double>(5 * P4);
  double *p = d + 3 * P4, *m = p + P4;
  am_pVSiijj(d, Ra, Rb, one_a, one_b, pair, Lo_a, Lo_b, Lv_a, Lv_b, 1);
  const char axis[3] = {'x', 'y', 'z'};
  for (int k = 0; k < 3; ++k) {
    double R[3] = {Ra[0], Ra[1], Ra[2]};
    R[k] += kStep;
    am_pVSiijj(p, R, Rb, one_a, one_b, pair, Lo_a, Lo_b, Lv_a, Lv_b, 0);
    // R[k] already stands at +h, so twice the step leads to -h; R is copied afresh for each axis.
    R[k] -= 2 * kStep;
    am_pVSiijj(m, R, Rb, one_a, one_b, pair, Lo_a, Lo_b, Lv_a, Lv_b, 0);
    for (int64_t i = 0; i < P4; ++i) p[i] = (p[i] - m[i]) * (0.5 / kStep);
    char title[8];
    std::snprintf(title, sizeof title, "V%c:", axis[k]);
    report_difference(title, d + P4 * k, p, P4, false, static_cast<int>(packed_size(n)), 0);
  }
  arena_free(d);
}

}  // namespace qv
