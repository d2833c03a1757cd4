// The term "EFVij" of task AM_INTEGRAL: the interaction quantities of the
// full reference model along the pair distance from the contact distance
// r0 (the energy, the occupied one-electron blocks of each atom and between
// them, the two-electron block with one charge distribution on each atom),
// less those of the separated atoms, written as data files; the
// two-electron values are fitted with their largest multipole term as tail
// and the fits printed. Nothing is stored in the parameter record.
// Tests: tests/decks/model_energies/am_integral_efvij.* (the five files,
// the counts, the tail of s shells, a file that cannot be made).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "models/am/am_integral.hpp"
#include "models/am/integrals/am_data.hpp"
#include "models/am/integrals/am_radial_fits.hpp"
#include "models/am/integrals/am_reference.hpp"
#include "models/am/local_frame/axial_blocks.hpp"
#include "models/am/local_frame/four_index_blocks.hpp"
#include "models/am/scf/am_fragment_expansion.hpp"
#include "numlib/numerics/block_transfer.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// The row count and leading dimension of every table column here: value p at point k sits at k +
// kPoints * p.
constexpr int kPoints = 80;
constexpr double kScale = 10.0;
constexpr double kGridTolerance = 1e-8;
constexpr double kTarget = 0.001;  // of the v fits, fixed
constexpr int kMaxTerms = 15;
constexpr int kScanCount = 48;
// The fragments are built over the doubled basis, so their two-electron
// array holds the integrals with at most one virtual index (the others are
// zero); the occupied blocks, all that is scanned, need no more: the split
// orthogonalisation keeps the occupied functions among themselves.
constexpr int kVmax = 1;

// Functions in one shell of each l from 0 to L, the sum of 2l + 1, so L = 2 gives 1 + 3 + 5 = 9. A
// negative L marks an empty set and gives 0, which lets the offsets below collapse without special
// cases.
int nset(int L) { return L < 0 ? 0 : (L + 1) * (L + 1); }

}  // namespace

// The table is column-major with rows as its leading dimension. The format may use fewer than
// three integers, as printf functions ignore surplus arguments: "h-%02d-%02d.dat" with 1 and 8
// gives h-01-08.dat. A failure is only printed, so the caller goes on to its next file.
void am_dump_vr(const double* R, const double* table, const char* format, int x, int y, int z, int rows, int columns) {
  char name[64];
  std::snprintf(name, sizeof name, format, x, y, z);
  FILE* f = std::fopen(name, "w");
  if (f == nullptr) {
    std::printf(" data file '%s' cannot be written: %s\n", name, std::strerror(errno));
    return;
  }
  for (int k = 0; k < rows; ++k) {
    std::fprintf(f, "%13.10lf", R[k]);
    for (int c = 0; c < columns; ++c) std::fprintf(f, " %13.10lf", table[k + int64_t{rows} * c]);
    std::fprintf(f, "\n");
  }
  // Output is buffered, so a write error such as a full disk may first show when the file is
  // closed.
  if (std::fclose(f) != 0) std::printf(" data file '%s' cannot be written: %s\n", name, std::strerror(errno));
}

// The separated atoms are accumulated once with weight -1, and each distance starts from a copy of
// that and adds the pair with weight +1, so every tabulated value is already an interaction part.
// Functions are ordered occupied a, occupied b, virtual a, virtual b throughout.
void am_intEFVij(double r0, AmEl a, AmEl b) {
  const int Za = amd::get_i(a, amd::kZ), Zb = amd::get_i(b, amd::kZ);
  std::printf("(%d|%d)\n", Za, Zb);
  const int La = amd::get_i(a, amd::kL), Lb = amd::get_i(b, amd::kL);
  const int Lva = amd::get_i(a, amd::kLv), Lvb = amd::get_i(b, amd::kLv);
  const int noa = nset(La), nob = nset(Lb), m = noa + nob, n = m + nset(Lva) + nset(Lvb);
  // V is a packed triangle whose two indices are themselves packed pairs of functions: 2 functions
  // give 3 pairs and 6 stored values.
  const int64_t nh = packed_size(n), P4 = packed_size(nh);
  // Counts of the four reductions.
  int Nii, Njj, Nij, Niijj;
  {
    // The reductions return how many values they produce, so running them on zeros yields the
    // counts needed to size the tables. Their arguments must stay the same as in the scan below,
    // or the columns would no longer match these counts.
    double* zero = arena_alloc<double>(2 * 65536);
    for (int i = 0; i < 2 * 65536; ++i) zero[i] = 0.0;
    Nii = am_ullij(zero, zero, nullptr, La, La, 2 * La, 0);
    Njj = am_ullij(zero, zero, nullptr, Lb, Lb, 2 * Lb, 0);
    Nij = am_ullij(zero, zero, nullptr, La, Lb, -1, 1);
    Niijj = am_ullllij(zero, zero, La, La, Lb, Lb, 2 * La + 2 * Lb, 0, 0, 1);
    arena_free(zero);
  }
  std::printf(" Nii=%d Njj=%d Nij=%d Niijj=%d\n", Nii, Njj, Nij, Niijj);
  // K is the number of multipole powers, row k belonging to 1/R^(k+1). Two atoms with only s
  // shells have K = 1, while La = Lb = 1 gives K = 5. The leading 1 in ncol is the energy column.
  const int K = 2 * La + 2 * Lb + 1, ncol = 1 + Nii + Njj + Nij + Niijj;
  // nb * nb is enough for each of the three two-index blocks (aa, bb and ab), which share one
  // buffer; big is the unpacked size of the (aa|bb) block.
  const int nb = std::max(noa, nob), big = noa * noa * nob * nob;
  // One allocation holds all the arrays, carved up by the pointers that follow, and it is released
  // through Fref alone. A changed array size has to be changed both here and in the pointer after
  // it; the factor 15 is kMaxTerms, the coefficients kept per fit.
  double* Fref = arena_alloc<double>(2 * nh + 2 * P4 + int64_t{kPoints} * (ncol + 3) + int64_t{K} * Niijj +
                                     int64_t{K} * big + 2 * big + nb * nb + 3 * Niijj + 15 * int64_t{Niijj} + 64);
  double* F = Fref + nh;
  double* Vref = F + nh;
  double* V = Vref + P4;
  double* table = V + P4;  // e, h of a, h of b, f, v columns
  double* R = table + int64_t{kPoints} * ncol;
  double* r = R + kPoints;
  double* w = r + kPoints;
  double* poles = w + kPoints;
  double* Q = poles + int64_t{K} * Niijj;
  double* block = Q + int64_t{K} * big;
  double* values = block + big;
  double* small = values + big;
  double* errors = small + nb * nb;
  double* exponents = errors + Niijj;
  double* coefs = exponents + Niijj;
  // These alias consecutive column groups of table, so the printing loop can walk columns 1 to
  // ncol - 1 without knowing the groups.
  double *eh_a = table + kPoints, *eh_b = eh_a + int64_t{kPoints} * Nii, *ef = eh_b + int64_t{kPoints} * Njj;
  double* ev = ef + int64_t{kPoints} * Nij;
  // The separated atoms, with weight -1.
  double Eref = 0.0;
  for (int64_t i = 0; i < nh; ++i) Fref[i] = 0.0;
  for (int64_t i = 0; i < P4; ++i) Vref[i] = 0.0;
  const double origin[3] = {0.0, 0.0, 0.0};
  // Each atom is computed alone at the origin and placed at its own offsets in the pair order.
  // With noa = 4, nob = 1 and nine virtuals on a, atom a uses offsets 0 and 5, and atom b uses 4
  // and 14. Elements between the atoms stay zero in the reference.
  for (int atom = 0; atom < 2; ++atom) {
    AmEl el = atom == 0 ? a : b;
    const int offs[2] = {atom == 0 ? 0 : noa, atom == 0 ? m : m + nset(Lva)};
    const int sizes[2] = {atom == 0 ? noa : nob, atom == 0 ? nset(Lva) : nset(Lvb)};
    am_VSijkl(&Eref, Fref, Vref, origin, &el, nullptr, -1.0, kGridTolerance, offs, sizes, 1, kVmax, 1);
  }
  // Multipole table of the v values.
  am_Qiijj(Q, a, b, 0, 0, 0, 0);
  // Row k of Q is one complete (aa|bb) block. It is reduced with the same arguments as the scanned
  // block, so poles column p describes the same parameter as ev column p.
  for (int k = 0; k < K; ++k) {
    for (int e = 0; e < big; ++e) block[e] = Q[k + int64_t{K} * e];
    am_ullllij(values, block, La, La, Lb, Lb, 2 * La + 2 * Lb, 0, 0, 1);
    for (int p = 0; p < Niijj; ++p) poles[int64_t{K} * p + k] = values[p];
    std::printf("nr=%d  ", k + 1);
    prmat(values, 1, Niijj, 0);
  }
  // The scan.
  const AmEl atoms[2] = {a, b};
  const int offs[4] = {0, noa, m, m + nset(Lva)};
  const int sizes[4] = {noa, nob, nset(Lva), nset(Lvb)};
  for (int k = 0; k < kPoints; ++k) {
    // t runs from 1/81 to 80/81 and never reaches 0 or 1, so the logarithm stays finite. The
    // points then run from r of about 0.00002 to about 33.1.
    const double t = (k + 1.0) / (kPoints + 1.0);
    r[k] = -kScale * std::log(1.0 - t * t * t);
    // This is the step 1/81 times dr/dt times r^2. The r here is the displacement from the contact
    // distance, not R, so points close to r0 count very little in the fits.
    w[k] = kScale / (kPoints + 1.0) * 3.0 * t * t / (1.0 - t * t * t) * r[k] * r[k];
    R[k] = r0 + r[k];
    const double X[6] = {0.0, 0.0, R[k] / 2, 0.0, 0.0, -R[k] / 2};
    double E = Eref;
    // F and V are accumulated into, so both must be reset to the reference at every point;
    // otherwise the previous distances would add up.
    for (int64_t i = 0; i < nh; ++i) F[i] = Fref[i];
    for (int64_t i = 0; i < P4; ++i) V[i] = Vref[i];
    am_VSijkl(&E, F, V, X, atoms, nullptr, 1.0, kGridTolerance, offs, sizes, 2, kVmax, 1);
    table[k] = E;
    submat(F, small, n, n, 0, 0, 0, noa, noa, 1);
    am_ullij(values, small, nullptr, La, La, 2 * La, 0);
    for (int p = 0; p < Nii; ++p) eh_a[k + kPoints * p] = values[p];
    submat(F, small, n, n, 0, noa, noa, nob, nob, 1);
    am_ullij(values, small, nullptr, Lb, Lb, 2 * Lb, 0);
    for (int p = 0; p < Njj; ++p) eh_b[k + kPoints * p] = values[p];
    submat(F, small, n, n, 0, 0, noa, noa, nob, 1);
    am_ullij(values, small, nullptr, La, Lb, -1, 1);
    for (int p = 0; p < Nij; ++p) ef[k + kPoints * p] = values[p];
    // The offsets 0, 0, noa, noa select the block with both functions of the first pair on a and
    // both of the second on b.
    submat4(V, block, 0, 0, noa, noa, noa, noa, nob, nob, 1);
    am_ullllij(values, block, La, La, Lb, Lb, 2 * La + 2 * Lb, 0, 0, 1);
    for (int p = 0; p < Niijj; ++p) ev[k + kPoints * p] = values[p];
    std::printf("%12.9lf  %14.9lf  ", R[k], E);
    for (int c = 1; c < ncol; ++c) std::printf(" %13.10lf", table[k + int64_t{kPoints} * c]);
    std::printf("\n");
  }
  am_dump_vr(R, table, "e-%02d-%02d.dat", Za, Zb, 0, kPoints, 1);
  am_dump_vr(R, eh_a, "h-%02d-%02d.dat", Za, Zb, 0, kPoints, Nii);
  // The charges are swapped so that the name starts with the atom whose block is in the file.
  am_dump_vr(R, eh_b, "h-%02d-%02d.dat", Zb, Za, 0, kPoints, Njj);
  am_dump_vr(R, ef, "f-%02d-%02d.dat", Za, Zb, 0, kPoints, Nij);
  am_dump_vr(R, ev, "v-%02d-%02d.dat", Za, Zb, 0, kPoints, Niijj);
  // The v fits.
  for (int p = 0; p < Niijj; ++p) {
    const double* pole = poles + int64_t{K} * p;
    int mm = 0;
    // The strict comparison keeps the lowest power on a tie. If all terms are zero, mm stays 0 and
    // the tail coefficient is 0.
    for (int k = 1; k < K; ++k)
      if (std::abs(pole[k]) > std::abs(pole[mm])) mm = k;
    const double q = pole[mm];
    std::printf("i=%2d m=%d cm=%13.10lf\n", p, mm, q);
    double* c = coefs + kMaxTerms * p;
    // Terms are added one at a time until the error is at most kTarget. If that never happens, the
    // 15-term fit is the one kept. The tail power passed is mm + 1, since mm counts from zero.
    for (int nt = 1; nt <= kMaxTerms; ++nt) {
      double err, alpha = 0.0;
      am_rafit(&err, &alpha, c, ev + int64_t{kPoints} * p, R, w, r0, q, 0.5, 4.0, mm + 1, kScanCount, kPoints, nt, 1);
      std::printf("N=%2d e=%12.10lf a=%10.8lf c=", nt, err, alpha);
      prmat(c, 1, nt, 0);
      errors[p] = err;
      exponents[p] = alpha;
      // Clearing the unused coefficients keeps the final matrix print, which shows all kMaxTerms
      // rows, free of undefined values.
      for (int i = nt; i < kMaxTerms; ++i) c[i] = 0.0;
      if (err <= kTarget) break;
    }
  }
  std::printf("e:\n");
  prmat(errors, 1, Niijj, 0);
  std::printf("a:\n");
  prmat(exponents, 1, Niijj, 0);
  std::printf("c:\n");
  prmat(coefs, kMaxTerms, Niijj, 0);
  arena_free(Fref);
}

// Leaves in *U the energy from am_VSijkl plus the sum of F's diagonal times the reference
// occupations. When r is not positive the two atoms are computed separately, so F has no elements
// between them.
void am_EFS0r(double* U, AmEl a, AmEl b, double r) {
  const int noa = nset(amd::get_i(a, amd::kL)), nob = nset(amd::get_i(b, amd::kL));
  const int nva = nset(amd::get_i(a, amd::kLv)), nvb = nset(amd::get_i(b, amd::kLv));
  const int m = noa + nob, n = m + nva + nvb;
  const int Ne = amd::get_i(a, amd::kNeTot) + amd::get_i(b, amd::kNeTot);
  const int64_t nh = packed_size(n);
  double* F = arena_alloc<double>(nh + 3 * n + int64_t{n} * n);
  double* o = F + nh;
  double* e = o + n;
  double* C = e + n;
  *U = 0.0;
  for (int64_t i = 0; i < nh; ++i) F[i] = 0.0;
  const AmEl atoms[2] = {a, b};
  am_D0n(o, atoms, 2, n);
  // Virtual functions are given zero occupation, so only the first m diagonal elements enter fo.
  for (int i = m; i < n; ++i) o[i] = 0.0;
  if (r > 0.0) {
    const double X[6] = {0.0, 0.0, r / 2, 0.0, 0.0, -r / 2};
    const int offs[4] = {0, noa, m, m + nva}, sizes[4] = {noa, nob, nva, nvb};
    am_VSijkl(U, F, nullptr, X, atoms, nullptr, 1.0, kGridTolerance, offs, sizes, 2, kVmax, 1);
  } else {
    const double origin[3] = {0.0, 0.0, 0.0};
    for (int atom = 0; atom < 2; ++atom) {
      const int offs[2] = {atom == 0 ? 0 : noa, atom == 0 ? m : m + nva};
      const int sizes[2] = {atom == 0 ? noa : nob, atom == 0 ? nva : nvb};
      am_VSijkl(U, F, nullptr, origin, &atoms[atom], nullptr, 1.0, kGridTolerance, offs, sizes, 1, kVmax, 1);
    }
  }
  std::printf("r=%12.10lf\n", r);
  std::printf("U=%15.10lf\n", *U);
  std::printf("o:\n");
  prmat(o, 1, n, 0);
  std::printf("F:\n");
  prmat(F, n, 0, 0);
  // The sum needs F in the original basis, so it is taken before F is handed to the
  // diagonalisation.
  double fo = 0.0;
  for (int i = 0; i < n; ++i) fo += F[packed_index(i, i)] * o[i];
  jacdiag(F, C, e, n, 0);
  double eo = 0.0;
  // Two electrons go into each of the first Ne / 2 orbitals and an odd one into the next: Ne = 5
  // gives 2e[0] + 2e[1] + e[2]. The printed eo - fo is the change against the fixed reference
  // occupations.
  for (int i = 0; i < Ne / 2; ++i) eo += 2 * e[i];
  if (Ne % 2 != 0) eo += e[Ne / 2];
  *U += fo;
  std::printf("E=%15.10lf fo=%13.10lf eo-fo=%13.10lf\n", *U, fo, eo - fo);
  std::printf("eo:\n");
  prmat(e, (Ne + 1) / 2, 1, 0);
  std::printf("ev:\n");
  prmat(e + (Ne + 1) / 2, n - (Ne + 1) / 2, 1, 0);
  std::printf("e:\n");
  prmat(e, 1, n, 0);
  std::printf("C:\n");
  prmat(C, n, n, 0);
  arena_free(F);
}

}  // namespace qv
