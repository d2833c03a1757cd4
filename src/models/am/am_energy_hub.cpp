// The AM model hub. One call turns a geometry and the parameter record
// into the model's energy, moments and gradient: count the functions, form
// start orbitals (saved, the user's guess, or the model core Hamiltonian
// over the o functions), select the variant from the header, build its
// matrices, solve, and assemble the moments and the gradient from the
// densities the solver returns. Function order: the o functions of every
// atom, then the v functions of every atom; shells l = 0 .. L in each.
// The variants over the fitted matrices (bf 0) take the fitted pair energy,
// overlap, Fock and two-electron matrices in place of the reference ones and
// start from the orthogonalised fitted Fock matrix.
//
// Tests: tests/models/am/am_energy_hub_test.cpp (a dense Roothaan SCF over
// the same integrals, central differences of the energy, closed forms of
// the counts and the core terms).
#include "models/am/am_hub.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "models/am/am_variants.hpp"
#include "models/am/integrals/am_data.hpp"
#include "models/am/integrals/am_gradients.hpp"
#include "models/am/integrals/am_matrices.hpp"
#include "models/am/integrals/am_two_electron.hpp"
#include "models/am/scf/scf.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

AmCounts am_num(AmEl* atoms, const unsigned char* amd, const int32_t* z, int natom, int* ne, int* offo, int* no,
                int* offv, int* nv) {
  AmCounts c;
  if (offo) offo[0] = 0;
  if (offv) offv[0] = 0;
  for (int a = 0; a < natom; ++a) {
    const int Z = z[a];
    const int slot = Z >= 0 && Z <= amd::kMaxZ ? amd::get_i(amd, amd::kSlot + 4 * Z) : -1;
    const unsigned char* el = slot >= 0 ? amd + amd::element(slot) : nullptr;
    if (!el || amd::get_i(el, amd::kHeader + 12) < 0) {
      std::printf("atom %d\n", Z);
      stop();
    }
    atoms[a] = el;
    const int L = amd::get_i(el, amd::kL);
    int val = 0;
    for (int l = 0; l <= L && l <= amd::kMaxL; ++l) val += amd::get_i(el, amd::kNe + 4 * l);
    const int o = amd::get_i(el, amd::kNo), v = amd::get_i(el, amd::kNv);
    c.Ne += val;
    c.No += o;
    c.Nv += v;
    c.Npair += o * (o + 1) / 2;
    if (ne) ne[a] = val;
    if (no) no[a] = o;
    if (nv) nv[a] = v;
    if (offo) offo[a + 1] = offo[a] + o;
    if (offv) offv[a + 1] = offv[a] + v;
  }
  return c;
}

namespace {

// What every variant shares: the geometry, the counts, the orbitals and the
// caller's outputs.
struct Hub {
  const unsigned char* amd;
  const double* xyz;
  const int32_t* z;
  const AmEl* atoms;
  const int* offs;
  const double* field;
  int natom, No, Nv, n, Na, Nb;
  int64_t nh;
  AmHeader h;
  double* C;
  double* e;
  double* energy;
  double* gradient;
  double* moments;
  double* g0;
  int* nfail;
  int maxit, mode, print;
  bool from_saved;
  const FunctionalDescriptor* xc;  // the model's functional with df, else null
  int limit1() const { return natom == 1 ? 1 : maxit; }  // the o-only solvers' limit
};

const double kNoField[3] = {0.0, 0.0, 0.0};
constexpr double kGridTolerance = 1e-8;  // of the model grid's terms

// The model's functional: PBE with the program's small-density thresholds
// for it (2^-17, 2^-14), as the DFT input sets them.
FunctionalDescriptor model_functional() {
  FunctionalDescriptor f{};
  f.rho_floor = kRhoFloor;
  f.zero[0] = 0x1p-17;
  f.zero[1] = 0x1p-14;
  xcname(&f, "PBE");
  return f;
}

// H -= F . r
void field_term(double* H, const double* R, const double* field, int64_t nh) {
  for (int k = 0; k < 3; ++k) add(H, R + k * nh, nh, -field[k]);
}

// The o-block start in the leading No x No of C becomes the n x n start
// with the unit matrix over the v functions.
void guess_frame(Hub& w) {
  if (w.from_saved) return;
  const int No = w.No, n = w.n;
  double* o = arena_alloc<double>(int64_t{No} * No + 1);
  copy(o, w.C, int64_t{No} * No);
  clear(w.C, int64_t{n} * n, 0.0);
  for (int i = 0; i < n; ++i) w.C[i + int64_t{n} * i] = 1.0;
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < No; ++i) w.C[i + int64_t{n} * j] = o[i + int64_t{No} * j];
  arena_free(o);
}

// gradient = core-core, moments = nuclear, then the dipole of D.
void moment_traces(Hub& w, const double* D, const double* R) {
  am_Uxqq_1p(w.gradient, w.moments, w.xyz, nullptr, w.atoms, w.natom);
  for (int k = 0; k < 3; ++k) w.moments[k] -= trace(D, R + k * w.nh, w.n, kStorePacked, kStorePacked);
}

// The one-shot procedure: M (destroyed) diagonalised into C and e, the
// energy E0 + 2 sum closed + sum open orbital energies, P the density.
void one_shot(Hub& w, double* M, double* P, bool jacobi) {
  const int n = w.n;
  if (jacobi)
    jacdiag(M, w.C, w.e, n, 0);
  else
    diagm(M, w.C, w.e, n);
  double E = *w.energy;
  for (int i = 0; i < w.Nb; ++i) E += 2.0 * w.e[i];
  for (int i = w.Nb; i < w.Na; ++i) E += w.e[i];
  *w.energy = E;
  clear(P, w.nh, 0.0);
  mulmm(w.C, w.C, P, n, w.Nb, n, 2.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  if (w.Na > w.Nb)
    mulmm(w.C + int64_t{n} * w.Nb, w.C + int64_t{n} * w.Nb, P, n, w.Na - w.Nb, n, 1.0, 1.0, kStoreFull,
          kStoreTransposed, kStorePacked);
  if (w.print) {
    std::printf("e:\n");
    prmat(w.e, 1, n, 0);
    std::printf("C:\n");
    prmat(w.C, n, n, 0);
  }
}

// Four-index SCF over the o functions (vo 0) or the split SCF over o and v
// functions (vo 4) in the Gaussian basis.
void four_index_scf(Hub& w, bool split) {
  const int n = w.n, f = split ? 1 : 0, vmax = split ? 4 : 0;
  const int64_t nh = w.nh;
  double *S, *H, *V4, *R, *D, *W;
  double* p[6];
  double* block = arena_carve(p, 6, [&](int k) -> int64_t { return k == 2 ? packed_size(nh) : k == 3 ? 3 * nh : nh; });
  S = p[0], H = p[1], V4 = p[2], R = p[3], D = p[4], W = p[5];
  *w.energy = 0.0;
  am_Uqq_1p(w.energy, w.xyz, w.field, w.atoms, w.natom);
  am_Snn_1p(S, w.xyz, w.atoms, w.natom, f);
  am_Tnn_1p(H, w.xyz, w.atoms, w.natom, f);
  am_Vnn_1p(H, w.xyz, w.atoms, w.natom, f);
  am_Vnnnn_1p(V4, w.xyz, w.atoms, w.natom, vmax);
  // With df the exchange-correlation terms about the atoms' reference
  // density: on the molecule's grid, or (o functions only) expanded over
  // fragments of nr[1] atoms.
  const bool fragments = !split && w.h.nr1 != 0;
  if (w.xc && fragments)
    am_VSnnnn_1p(w.energy, H, V4, w.xyz, w.atoms, w.xc, kGridTolerance, w.natom, w.h.nr1, 4, -1);
  else if (w.xc)
    am_V_df_1p(w.energy, H, V4, w.xyz, w.atoms, w.xc, kGridTolerance, w.natom);
  am_Srnn_1p(R, w.xyz, w.atoms, w.natom, f);
  field_term(H, R, w.field, nh);
  if (split) {
    guess_frame(w);
    am_C01(w.C, w.C, S, w.No, w.Nv);
  }
  am_EscfN4_1p(S, H, V4, W, D, w.C, w.e, w.energy, w.g0, w.offs, w.nfail, w.Na, w.Nb, n, w.natom, w.h.df,
               split ? w.maxit : w.limit1(), 1, w.print);
  moment_traces(w, D, R);
  if (w.mode >= 2) {
    am_SxDnn_1p(W, w.gradient, w.xyz, w.atoms, w.natom, f);
    am_TxDnn_1p(D, w.gradient, w.xyz, w.atoms, w.natom, f);
    am_VxDnn_1p(D, w.gradient, w.xyz, w.atoms, w.natom, f);
    am_VxDnnnn_1p(V4, w.gradient, w.xyz, w.atoms, w.natom, vmax);
    if (w.xc && fragments)
      am_VSxDnnnn_1p(D, V4, w.gradient, w.xyz, w.atoms, w.xc, kGridTolerance, w.natom, w.h.nr1, 4, -1);
    else if (w.xc)
      am_Vx_df_1p(D, V4, w.gradient, w.xyz, w.atoms, w.xc, kGridTolerance, w.natom);
  }
  arena_free(block);
}

// Three-index SCF over the o functions, with the polarisability on
// request. Its tensor builders stop the run today, and the header is
// refused at input before this is reached.
void three_index_scf(Hub& w, double* response) {
  const int n = w.n;
  const int64_t nh = w.nh, nv3 = am_npair3(w.offs, w.natom) * nh;
  double* p[7];
  const int64_t sizes[7] = {nh, nh, nv3, nv3, 3 * nh, nh, nh};
  double* block = arena_carve(p, 7, [&](int k) { return sizes[k]; });
  double *S = p[0], *H = p[1], *V3 = p[2], *G3 = p[3], *R = p[4], *D = p[5], *W = p[6];
  *w.energy = 0.0;
  am_Uqq_1p(w.energy, w.xyz, w.field, w.atoms, w.natom);
  am_Snn_1p(S, w.xyz, w.atoms, w.natom, 0);
  am_Tnn_1p(H, w.xyz, w.atoms, w.natom, 0);
  am_Vnn_1p(H, w.xyz, w.atoms, w.natom, 0);
  am_Vnn1nn_1p(V3, w.xyz, w.atoms, w.natom);
  am_Srnn_1p(R, w.xyz, w.atoms, w.natom, 0);
  field_term(H, R, w.field, nh);
  am_EscfN3_1p(S, H, V3, W, D, G3, w.C, w.e, w.energy, w.g0, w.offs, w.Na, w.Nb, n, w.natom, w.limit1(), w.print);
  if (response) am_AscfN3_1p(S, R, V3, w.C, w.e, response, w.offs, w.Na, w.Nb, n, w.natom, w.print);
  moment_traces(w, D, R);
  if (w.mode >= 2) {
    am_SxDnn_1p(W, w.gradient, w.xyz, w.atoms, w.natom, 0);
    am_TxDnn_1p(D, w.gradient, w.xyz, w.atoms, w.natom, 0);
    am_VxDnn_1p(D, w.gradient, w.xyz, w.atoms, w.natom, 0);
    am_VxDnn1nn_1p(G3, w.gradient, w.xyz, w.atoms, w.natom);
  }
  arena_free(block);
}

// Four-index SCF over the o functions with the occupied-virtual
// correction of the v functions (vo 1: the zeroth-order form with F0; 2:
// the v functions; 3, 5 and up: also the o-space virtual orbitals), then
// the orbital response for the relaxed density.
void four_index_corrected(Hub& w) {
  const int n = w.n, No = w.No, Nv = w.Nv, vo = w.h.vo;
  const bool zeroth = vo == 1;
  const int vmax = zeroth ? 1 : 2;
  const int64_t nh = w.nh, nn = int64_t{n} * n;
  double* p[12];
  const int64_t sizes[12] = {nh, nh, packed_size(nh), 3 * nh, nh, nh, nh, nh, nn, nn, int64_t{No} * No,
                             zeroth ? 2 * nh : 1};
  double* block = arena_carve(p, 12, [&](int k) { return sizes[k]; });
  double *S = p[0], *H = p[1], *V4 = p[2], *R = p[3], *D = p[4], *Da = p[5], *Db = p[6], *W = p[7], *X = p[8],
         *Wv = p[9], *Z = p[10], *F0 = p[11], *D0 = p[11] + nh;
  *w.energy = 0.0;
  am_Uqq_1p(w.energy, w.xyz, w.field, w.atoms, w.natom);
  am_Snn_1p(S, w.xyz, w.atoms, w.natom, 1);
  am_Tnn_1p(H, w.xyz, w.atoms, w.natom, 1);
  am_Vnn_1p(H, w.xyz, w.atoms, w.natom, 1);
  if (zeroth) am_F0nn_1p(F0, w.xyz, w.atoms, 1, w.natom, 1, 1.0);
  am_Vnnnn_1p(V4, w.xyz, w.atoms, w.natom, vmax);
  am_Srnn_1p(R, w.xyz, w.atoms, w.natom, 1);
  field_term(H, R, w.field, nh);
  am_S12_1p(X, S, No, Nv);
  // The SCF over the leading o-function parts of S, H and V4.
  am_EscfN4_1p(S, H, V4, nullptr, nullptr, w.C, w.e, w.energy, nullptr, w.offs, w.nfail, w.Na, w.Nb, No, w.natom, 0,
               w.limit1(), 0, w.print);
  if (zeroth)
    am_Evo0N4_1p(H, V4, F0, X, w.C, Da, Db, D0, Wv, Z, w.energy, w.nfail, w.Na, w.Nb, No, Nv, w.print);
  else if (vo == 2)
    am_Evo1N4_1p(H, V4, X, w.C, Da, Db, Wv, Z, w.energy, w.nfail, w.Na, w.Nb, No, Nv, w.print);
  else
    am_EvoN4_1p(H, V4, X, w.C, Da, Db, Wv, Z, w.energy, w.nfail, w.Na, w.Nb, No, Nv, w.print);
  am_DscfN4_1p(H, V4, D, X, w.C, w.e, Da, Db, Wv, Z, w.Na, w.Nb, No, Nv, w.print);
  am_W12_1p(W, S, Wv, No, Nv);
  moment_traces(w, D, R);
  if (w.mode >= 2) {
    am_SxDnn_1p(W, w.gradient, w.xyz, w.atoms, w.natom, 1);
    am_TxDnn_1p(D, w.gradient, w.xyz, w.atoms, w.natom, 1);
    am_VxDnn_1p(D, w.gradient, w.xyz, w.atoms, w.natom, 1);
    if (zeroth) am_F0xDnn_1p(D0, w.gradient, w.xyz, w.atoms, 1, w.natom, 1.0, 1);
    am_VxDnnnn_1p(V4, w.gradient, w.xyz, w.atoms, w.natom, vmax);
  }
  arena_free(block);
}

// The reference SCF over the fragment-expanded matrices of order nr[0] in
// the orthogonalised basis (unit metric): over the o functions (vo 0) or
// the split SCF over o and v functions (vo 4).
void reference_scf(Hub& w, bool split) {
  const int n = w.n, f = split ? 1 : 0, order = w.h.nr0;
  const int64_t nh = w.nh;
  double* p[5];
  const int64_t sizes[5] = {nh, nh, packed_size(nh), nh, nh};
  double* block = arena_carve(p, 5, [&](int k) { return sizes[k]; });
  double *I = p[0], *H = p[1], *V4 = p[2], *D = p[3], *W = p[4];
  am_VSnnnn_1p(w.energy, H, V4, w.xyz, w.atoms, w.xc, kGridTolerance, w.natom, order, 4, 0);
  clear(I, nh, 0.0);
  for (int i = 0; i < n; ++i) I[packed_index(i, i)] = 1.0;
  if (split) guess_frame(w);
  am_EscfN4_1p(I, H, V4, W, D, w.C, w.e, w.energy, w.g0, w.offs, w.nfail, w.Na, w.Nb, n, w.natom, w.h.df,
               split ? w.maxit : w.limit1(), 1, w.print);
  am_Uxqq_1p(w.gradient, w.moments, w.xyz, nullptr, w.atoms, w.natom);
  am_SrDnn_1p(D, w.moments, w.xyz, w.atoms, w.natom, f, 0);
  if (w.mode >= 2) am_VSxDnnnn_1p(D, V4, w.gradient, w.xyz, w.atoms, w.xc, kGridTolerance, w.natom, order, 4, 0);
  arena_free(block);
}

// One diagonalisation of the atoms' reference Fock matrix of the fragment
// expansion of order 2: E = E0 + the occupied orbital energies.
void reference_one_shot(Hub& w) {
  const int64_t nh = w.nh;
  double* p[2];
  double* block = arena_carve(p, 2, [&](int) { return nh; });
  double *H = p[0], *P = p[1];
  am_VSnnnn_1p(w.energy, H, nullptr, w.xyz, w.atoms, w.xc, kGridTolerance, w.natom, 2, 4, 1);
  one_shot(w, H, P, false);
  if (w.mode >= 2) am_VSxDnnnn_1p(P, nullptr, w.gradient, w.xyz, w.atoms, w.xc, kGridTolerance, w.natom, 2, 4, 1);
  arena_free(block);
}

// With df: the model's exchange-correlation part added to E0 and F0 (first
// order: no tensor), expanded over fragments of nr[1] atoms or on the
// molecule's grid; and its gradient with the weight D of F0.
void add_xc_part(Hub& w, double* F0) {
  if (w.h.nr1 != 0)
    am_VSnnnn_1p(w.energy, F0, nullptr, w.xyz, w.atoms, w.xc, kGridTolerance, w.natom, w.h.nr1, 4, -1);
  else
    am_V_df_1p(w.energy, F0, nullptr, w.xyz, w.atoms, w.xc, kGridTolerance, w.natom);
}
void add_xc_gradient(Hub& w, const double* D) {
  if (w.h.nr1 != 0)
    am_VSxDnnnn_1p(D, nullptr, w.gradient, w.xyz, w.atoms, w.xc, kGridTolerance, w.natom, w.h.nr1, 4, -1);
  else
    am_Vx_df_1p(D, nullptr, w.gradient, w.xyz, w.atoms, w.xc, kGridTolerance, w.natom);
}

// The orthogonalised SCF: the zeroth-order Fock matrix F0 and the split
// (vo 4, 1) or plain (vo 0) orthogonalisation X, the fragment-expanded
// two-electron array of order nr[0] and the SCF about the atoms' reference
// density in the orthonormal basis; vo 1 adds the zeroth-order correction
// of the v functions to the SCF over the o functions.
void orthogonalised_scf(Hub& w) {
  const int n = w.n, No = w.No, Nv = w.Nv, vo = w.h.vo, order = w.h.nr0;
  const int f = vo == 0 ? 0 : 1, m = vo == 1 ? 1 : 4;
  // With df the functional replaces the reference-charge terms (c = 0) and,
  // over o functions with pair fragments, the three-centre terms of F0.
  const bool df = w.xc != nullptr;
  const double c = df ? 0.0 : 1.0;
  const int t = df && vo == 0 && w.h.nr1 == 2 ? 0 : 1;
  const int64_t nh = w.nh, nn = int64_t{n} * n;
  double* p[16];
  const int64_t sizes[16] = {packed_size(nh), nh, nh, nh, nh, nh, nh, nh, nh, n, nn, nn, nh, nh, nh,
                             int64_t{No} * No};
  double* block = arena_carve(p, 16, [&](int k) { return sizes[k]; });
  double *V4 = p[0], *S = p[1], *F0 = p[2], *Hx = p[3], *Dref = p[4], *Ptot = p[5], *Gsum = p[6], *D = p[7],
         *W = p[8], *d0 = p[9], *X = p[10], *Y = p[11], *Da = p[12], *Db = p[13], *D0 = p[14], *Z = p[15];
  if (vo == 4) guess_frame(w);
  am_Uqq_1p(w.energy, w.xyz, nullptr, w.atoms, w.natom);
  am_V0qq_1p(w.energy, w.xyz, w.atoms, w.natom, c);
  am_Snn_1p(S, w.xyz, w.atoms, w.natom, f);
  am_F0nn_1p(F0, w.xyz, w.atoms, t, w.natom, f, c);
  if (df) add_xc_part(w, F0);
  am_VSnnnn_1p(nullptr, nullptr, V4, w.xyz, w.atoms, w.xc, kGridTolerance, w.natom, order, m, 0);
  am_D0n(d0, w.atoms, w.natom, n);
  if (vo == 0)
    am_S12_1p(X, S, n, 0);
  else
    am_S12_1p(X, S, No, Nv);
  am_H12_1p(Hx, Dref, S, F0, d0, X, n);
  if (vo == 1) {
    am_EscfN4s_1p(V4, Hx, Dref, Ptot, Gsum, w.C, w.e, w.energy, nullptr, w.offs, w.nfail, w.Na, w.Nb, No, w.natom,
                  w.h.df, w.limit1(), 0, w.print);
    am_Evo0N4s_1p(V4, Hx, Dref, w.C, Da, Db, D0, Z, w.energy, w.nfail, w.Na, w.Nb, No, Nv, w.h.df, w.print);
    am_DscfN4s_1p(V4, Hx, Dref, Ptot, Da, Db, Gsum, Z, w.C, w.e, w.Na, w.Nb, No, Nv, w.h.df, w.print);
    add(Ptot, D0, nh, 1.0);
  } else {
    am_EscfN4s_1p(V4, Hx, Dref, Ptot, Gsum, w.C, w.e, w.energy, vo == 0 ? w.g0 : nullptr, w.offs, w.nfail, w.Na,
                  w.Nb, n, w.natom, w.h.df, vo == 4 ? w.maxit : w.limit1(), 1, w.print);
  }
  am_D12_1p(D, S, F0, Y, X, Ptot, Dref, Gsum, n);
  if (vo == 0)
    am_W12_1p(W, S, Y, n, 0);
  else
    am_W12_1p(W, S, Y, No, Nv);
  am_Uxqq_1p(w.gradient, w.moments, w.xyz, nullptr, w.atoms, w.natom);
  am_V0xqq_1p(w.gradient, w.xyz, w.atoms, w.natom, c);
  if (vo == 0) {
    clear(w.moments, 9, 0.0);
    add(Ptot, Dref, nh, -2.0);
    am_SrDnn_1p(Ptot, w.moments, w.xyz, w.atoms, w.natom, 0, 0);
  } else {
    am_SrDnn_1p(D, w.moments, w.xyz, w.atoms, w.natom, 1, 1);
  }
  if (w.mode >= 2) {
    am_SxDnn_1p(W, w.gradient, w.xyz, w.atoms, w.natom, f);
    am_F0xDnn_1p(D, w.gradient, w.xyz, w.atoms, t, w.natom, c, f);
    if (df) add_xc_gradient(w, D);
    am_VSxDnnnn_1p(nullptr, V4, w.gradient, w.xyz, w.atoms, w.xc, kGridTolerance, w.natom, order, m, 0);
  }
  arena_free(block);
}

// One diagonalisation of the orthogonalised zeroth-order Fock matrix over
// the o functions: E = E0 + the occupied orbital energies.
void orthogonalised_one_shot(Hub& w) {
  const int n = w.n;
  const int64_t nh = w.nh, nn = int64_t{n} * n;
  double* p[10];
  const int64_t sizes[10] = {nh, nh, nh, nh, nh, nh, nh, n, nn, nn};
  double* block = arena_carve(p, 10, [&](int k) { return sizes[k]; });
  double *S = p[0], *F0 = p[1], *Hx = p[2], *Dref = p[3], *Ptot = p[4], *Z = p[5], *D = p[6], *d0 = p[7], *X = p[8],
         *Y = p[9];
  const bool df = w.xc != nullptr;
  const double c = df ? 0.0 : 1.0;
  const int t = df && w.h.nr1 == 2 ? 0 : 1;
  *w.energy = 0.0;
  am_Uqq_1p(w.energy, w.xyz, nullptr, w.atoms, w.natom);
  am_V0qq_1p(w.energy, w.xyz, w.atoms, w.natom, c);
  am_D0n(d0, w.atoms, w.natom, n);
  am_Snn_1p(S, w.xyz, w.atoms, w.natom, 0);
  am_F0nn_1p(F0, w.xyz, w.atoms, t, w.natom, 0, c);
  if (df) add_xc_part(w, F0);
  am_S12_1p(X, S, n, 0);
  am_H12_1p(Hx, Dref, S, F0, d0, X, n);
  // The one-shot procedure on a copy of Hx; Ptot in the orthonormal basis.
  copy(Z, Hx, nh);
  one_shot(w, Z, Ptot, w.natom == 1);
  clear(Z, nh, 0.0);
  am_D12_1p(D, S, F0, Y, X, Ptot, Dref, Z, n);
  am_W12_1p(Z, S, Y, n, 0);  // Z now holds W
  add(Ptot, Dref, nh, -2.0);
  am_Uxqq_1p(w.gradient, w.moments, w.xyz, nullptr, w.atoms, w.natom);
  am_V0xqq_1p(w.gradient, w.xyz, w.atoms, w.natom, c);
  clear(w.moments, 9, 0.0);
  am_SrDnn_1p(Ptot, w.moments, w.xyz, w.atoms, w.natom, 0, 0);
  if (w.mode >= 2) {
    am_SxDnn_1p(Z, w.gradient, w.xyz, w.atoms, w.natom, 0);
    am_F0xDnn_1p(D, w.gradient, w.xyz, w.atoms, t, w.natom, c, 0);
    if (df) add_xc_gradient(w, D);
  }
  arena_free(block);
}

// The fitted one-shot: one diagonalisation of the fitted Fock matrix, E =
// the fitted pair energy + the occupied orbital energies.
void fitted_one_shot(Hub& w) {
  const int64_t nh = w.nh;
  double* p[2];
  double* block = arena_carve(p, 2, [&](int) { return nh; });
  double *F = p[0], *P = p[1];
  am_pEqq_1p(w.energy, w.xyz, w.z, w.amd, w.natom);
  am_pFnn_1p(F, w.xyz, w.z, w.amd, w.natom);
  one_shot(w, F, P, false);
  am_pExqq_1p(w.gradient, w.xyz, w.z, w.amd, w.natom);
  am_pFxDnn_1p(P, w.gradient, w.xyz, w.z, w.amd, w.natom);
  arena_free(block);
}

// The fit comparison: the fitted overlap and Fock matrices beside the
// reference ones, with the largest differences; no energy.
void fit_comparison(Hub& w) {
  const int n = w.n;
  double* p[2];
  double* block = arena_carve(p, 2, [&](int) { return w.nh; });
  double *A = p[0], *B = p[1];
  const auto difference = [&]() {
    double dmax = 0.0;
    for (int64_t i = 0; i < w.nh; ++i) {
      B[i] -= A[i];
      dmax = std::max(dmax, std::abs(B[i]));
    }
    std::printf("max=%12.10lf:\n", dmax);
    prmat(B, n, 0, 0);
  };
  am_Snn_1p(A, w.xyz, w.atoms, w.natom, 1);
  std::printf("S:\n");
  prmat(A, n, 0, 0);
  am_pSnn_1p(B, w.xyz, w.z, w.amd, w.natom);
  difference();
  am_F0nn_1p(A, w.xyz, w.atoms, 1, w.natom, 0, w.xc != nullptr ? 0.0 : 1.0);
  std::printf("H:\n");
  prmat(A, n, 0, 0);
  am_pFnn_1p(B, w.xyz, w.z, w.amd, w.natom);
  difference();
  arena_free(block);
}

// The fitted SCF: the orthogonalised SCF over the fitted overlap, Fock and
// two-electron matrices (vo 0 over all functions, vo 4 split, vo 1 over the
// o functions with the zeroth-order correction), started from the
// orthogonalised fitted Fock matrix; its moments are zero. The tensor's
// derivative weights are formed only for a gradient.
void fitted_scf(Hub& w) {
  const int n = w.n, No = w.No, Nv = w.Nv, vo = w.h.vo;
  const int64_t nh = w.nh, nn = int64_t{n} * n;
  double* p[16];
  const int64_t sizes[16] = {packed_size(nh), nh, nh, nh, nh, nh, nh, nh, nh, n, nn, nn, nh, nh, nh, int64_t{No} * No};
  double* block = arena_carve(p, 16, [&](int k) { return sizes[k]; });
  double *V4 = p[0], *S = p[1], *F = p[2], *Hx = p[3], *Dref = p[4], *Ptot = p[5], *Gsum = p[6], *D = p[7], *W = p[8],
         *d0 = p[9], *X = p[10], *Y = p[11], *Da = p[12], *Db = p[13], *D0 = p[14], *Z = p[15];
  am_pEqq_1p(w.energy, w.xyz, w.z, w.amd, w.natom);
  am_D0n(d0, w.atoms, w.natom, n);
  am_pSnn_1p(S, w.xyz, w.z, w.amd, w.natom);
  am_pFnn_1p(F, w.xyz, w.z, w.amd, w.natom);
  am_pVSnnnn_1p(V4, w.xyz, w.z, w.amd, w.natom);
  int32_t* atom = arena_alloc<int32_t>(n);
  am_pAn(atom, w.z, w.amd, w.natom);
  if (vo == 0)
    am_S12_1p(X, S, n, 0);
  else
    am_S12_1p(X, S, No, Nv);
  am_H12_1p(Hx, Dref, S, F, d0, X, n);
  // Start orbitals: the eigenvectors of Hx (vo 0) or of its o block.
  copy(Da, Hx, nh);
  if (vo == 0) {
    diagm(Da, w.C, w.e, n);
  } else if (vo == 4) {
    diagm(Da, Z, w.e, No);
    clear(w.C, nn, 0.0);
    for (int i = 0; i < n; ++i) w.C[i + int64_t{n} * i] = 1.0;
    for (int j = 0; j < No; ++j)
      for (int i = 0; i < No; ++i) w.C[i + int64_t{n} * j] = Z[i + int64_t{No} * j];
  } else {
    diagm(Da, w.C, w.e, No);
  }
  if (vo == 1) {
    am_EscfN4s_1p(V4, Hx, Dref, Ptot, Gsum, w.C, w.e, w.energy, nullptr, w.offs, w.nfail, w.Na, w.Nb, No, w.natom,
                  w.h.df, w.limit1(), 0, w.print, atom);
    am_Evo0N4s_1p(V4, Hx, Dref, w.C, Da, Db, D0, Z, w.energy, w.nfail, w.Na, w.Nb, No, Nv, w.h.df, w.print);
    am_DscfN4s_1p(V4, Hx, Dref, Ptot, Da, Db, Gsum, Z, w.C, w.e, w.Na, w.Nb, No, Nv, w.h.df, w.print);
    add(Ptot, D0, nh, 1.0);
  } else {
    am_EscfN4s_1p(V4, Hx, Dref, Ptot, Gsum, w.C, w.e, w.energy, vo == 0 ? w.g0 : nullptr, w.offs, w.nfail, w.Na, w.Nb,
                  n, w.natom, w.h.df, vo == 4 ? w.maxit : w.limit1(), w.mode >= 2 ? 1 : 0, w.print, atom);
  }
  am_D12_1p(D, S, F, Y, X, Ptot, Dref, Gsum, n);
  if (vo == 0)
    am_W12_1p(W, S, Y, n, 0);
  else
    am_W12_1p(W, S, Y, No, Nv);
  arena_free(atom);
  clear(w.moments, 9, 0.0);
  if (w.mode >= 2) {
    am_pExqq_1p(w.gradient, w.xyz, w.z, w.amd, w.natom);
    am_pSxDnn_1p(W, w.gradient, w.xyz, w.z, w.amd, w.natom);
    am_pFxDnn_1p(D, w.gradient, w.xyz, w.z, w.amd, w.natom);
    am_pVSxDnnnn_1p(V4, w.gradient, w.xyz, w.z, w.amd, w.natom);
  }
  arena_free(block);
}

// Start orbitals of the SCF variants in the leading No x No of C.
// The run of each variant of am_variants.hpp: the energy, its gradient and
// moments (and the response of the three-index form).
struct AmRun {
  AmVariant variant;
  void (*run)(Hub& w, double* response);
};
constexpr AmRun kRuns[] = {
    {AmVariant::kFourIndexScf, [](Hub& w, double*) { four_index_scf(w, false); }},
    {AmVariant::kFourIndexSplitScf, [](Hub& w, double*) { four_index_scf(w, true); }},
    {AmVariant::kReferenceScf, [](Hub& w, double*) { reference_scf(w, false); }},
    {AmVariant::kOrthogonalisedScf, [](Hub& w, double*) { orthogonalised_scf(w); }},
    {AmVariant::kOrthogonalisedSplitScf, [](Hub& w, double*) { orthogonalised_scf(w); }},
    {AmVariant::kOrthogonalisedZerothOrderScf, [](Hub& w, double*) { orthogonalised_scf(w); }},
    {AmVariant::kReferenceSplitScf, [](Hub& w, double*) { reference_scf(w, true); }},
    {AmVariant::kReferenceOneShot, [](Hub& w, double*) { reference_one_shot(w); }},
    {AmVariant::kFourIndexCorrectedScf, [](Hub& w, double*) { four_index_corrected(w); }},
    {AmVariant::kFourIndexZerothOrderScf, [](Hub& w, double*) { four_index_corrected(w); }},
    {AmVariant::kOrthogonalisedOneShot, [](Hub& w, double*) { orthogonalised_one_shot(w); }},
    {AmVariant::kThreeIndexScf, [](Hub& w, double* response) { three_index_scf(w, response); }},
    {AmVariant::kFittedOneShot, [](Hub& w, double*) { fitted_one_shot(w); }},
    {AmVariant::kFitComparison, [](Hub& w, double*) { fit_comparison(w); }},
    {AmVariant::kFittedOrthogonalisedScf, [](Hub& w, double*) { fitted_scf(w); }},
    {AmVariant::kFittedSplitScf, [](Hub& w, double*) { fitted_scf(w); }},
    {AmVariant::kFittedZerothOrderScf, [](Hub& w, double*) { fitted_scf(w); }},
};

const AmRun* run_of(AmVariant v) {
  for (const AmRun& r : kRuns)
    if (r.variant == v) return &r;
  return nullptr;
}

void start_orbitals(Hub& w, const double* guess, const int32_t* order) {
  const int No = w.No;
  bool any = false;
  for (int i = 0; i < No && !any; ++i) any = guess[i] != 0.0;
  if (any) {
    am_C0(w.C, guess, w.atoms, w.z, w.natom);
  } else if (w.h.bf != 0) {
    double* H0 = arena_alloc<double>(packed_size(No));
    am_H0nn_1p(H0, w.xyz, w.atoms, w.natom);
    if (w.natom == 1)
      jacdiag(H0, w.C, w.e, No, 0);
    else
      diagm(H0, w.C, w.e, No);
    if (order) {
      ordv(w.e, order, 1, No);
      ordv(w.C, order, No, No);
    }
    arena_free(H0);
  } else {
    // No guess the model can form: the unit matrix.
    clear(w.C, int64_t{No} * No, 0.0);
    for (int i = 0; i < No; ++i) w.C[i + int64_t{No} * i] = 1.0;
  }
}

}  // namespace

void am_energy_1p(const MoleculeBlock* mol, const unsigned char* amd, const double* field, double* energy,
                  double* gradient, double* moments, double* response, double* g0, double** saved,
                  const double* guess, const int32_t* order, int* nfail, int maxit, int mode, int print) {
  const int natom = mol->natom;
  const AmHeader head = am_header(amd);
  // The saved block is taken first and outlives the call; at most 16 o and
  // 16 v functions per atom.
  const bool from_saved = saved && *saved;
  if (saved && !*saved) *saved = arena_alloc<double>(int64_t{32} * natom * 32 * natom);
  AmEl* atoms = arena_alloc<AmEl>(natom);
  int* offs = arena_alloc<int>(natom + 1);
  const AmCounts cnt = am_num(atoms, amd, mol->z, natom, nullptr, offs, nullptr, nullptr, nullptr);
  const int charge = mol->fragcharge[0], mult = mol->fragmult[0];
  Hub w{};
  w.amd = amd;
  w.xyz = mol->xyz;
  w.z = mol->z;
  w.atoms = atoms;
  w.offs = offs;
  w.field = field ? field : kNoField;
  w.natom = natom;
  w.No = cnt.No;
  w.Nv = cnt.Nv;
  w.n = cnt.No + cnt.Nv;
  w.Nb = (cnt.Ne - charge - mult + 1) / 2;
  w.Na = w.Nb + mult - 1;
  w.nh = packed_size(w.n);
  w.h = head;
  const FunctionalDescriptor xc = model_functional();
  w.xc = head.df != 0 ? &xc : nullptr;
  w.energy = energy;
  w.gradient = gradient;
  w.moments = moments;
  w.g0 = g0;
  w.nfail = nfail;
  w.maxit = maxit;
  w.mode = mode;
  w.print = print;
  const AmVariant v = mode == 0 ? AmVariant::kStop : am_variant_check(head, cnt.Nv);
  am_fitted_check(v, atoms, natom);
  const int64_t nn = int64_t{w.n} * w.n;
  w.from_saved = from_saved;
  w.C = arena_alloc<double>(nn + w.n);
  w.e = w.C + nn;
  clear(w.C, nn + w.n, 0.0);
  if (nfail) *nfail = 0;
  if (head.eq != 0 && mode != 0) {
    if (w.from_saved)
      copy(w.C, *saved, nn);
    else
      start_orbitals(w, guess, order);
  }
  clear(moments, 9, 0.0);
  clear(gradient, 3 * int64_t{natom}, 0.0);
  if (g0) clear(g0, nn, 0.0);
  if (response) clear(response, 9, 0.0);
  if (print) {
    std::printf("\n Natom=%d\n Na=%d Nb=%d Nf=%d+%d NH=%lld NR=%lld\n", natom, w.Na, w.Nb, w.No, w.Nv,
                static_cast<long long>(w.nh), static_cast<long long>(packed_size(w.nh)));
    std::fflush(stdout);
  }
  if (mode == 0) {
    if (head.bf == 0) {
      am_pEqq_1p(energy, w.xyz, w.z, amd, natom);
      am_pExqq_1p(gradient, w.xyz, w.z, amd, natom);
    } else {
      *energy = 0.0;
      am_Uqq_1p(energy, w.xyz, nullptr, atoms, natom);
      am_Uxqq_1p(gradient, moments, w.xyz, nullptr, atoms, natom);
    }
  } else {
    const AmRun* run = run_of(v);
    if (run == nullptr) not_available("the AM1 %s variant", am_variant_name(v));
    run->run(w, response);
    if (mode == 1) clear(gradient, 3 * int64_t{natom}, 0.0);
  }
  if (saved && !w.from_saved) copy(*saved, w.C, nn);
  arena_free(w.C);
  arena_free(offs);
  arena_free(atoms);
}

}  // namespace qv
