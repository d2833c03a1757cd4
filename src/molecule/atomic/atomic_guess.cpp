// The atomic guess: each atom of the molecule solved by itself (one-electron
// diagonalisation in a screened potential, then, for density-functional
// theories, the spherical atomic SCF), its orbitals stored in its basis block
// and its density fitted onto the s fit functions.
#include "molecule/atomic/atomic_guess.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/xc/functional_codes.hpp"
#include "molecule/atomic/records.hpp"
#include "molecule/molecule_basis/atom_options.hpp"
#include "molecule/atomic/atomic_orbitals.hpp"
#include "molecule/molecule_basis/atomic_radial.hpp"
#include "molecule/atomic/atomic_scf.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {
namespace {

constexpr const char* kTimerName = "atomic calculations";
constexpr int kVT2Level = 2;  // functional kind the atomic SCF cannot evaluate

// Work storage of one atom, taken from the arena in this order and released
// in reverse: per radial block (l, or spinor block) the orbitals and
// energies, then per l the alpha, beta and per-component occupations, then
// the three integer vectors and the local fit coefficients.
struct AtomWork {
  double* base = nullptr;
  int32_t* ints = nullptr;
  double** C = nullptr;
  double** e = nullptr;
  double** na = nullptr;
  double** nb = nullptr;
  double** occ = nullptr;
  int32_t* nrad = nullptr;  // radial functions per l
  int32_t* NV = nullptr;
  int32_t* NC = nullptr;
  double* fitc = nullptr;
};

// Radial dimension of spinor block k: that of l = (k + 1) / 2.
int spinor_l(int k) { return (k + 1) / 2; }

AtomWork take_work(const AtomicBasisBlock* b, int nfits, bool four) {
  const int L = b->lmax;
  const int nblocks = four ? 2 * L + 1 : L + 1;
  int64_t doubles = 0;
  for (int k = 0; k < nblocks; ++k) {
    const int64_t n = b->nsl[four ? spinor_l(k) : k];
    doubles += n * n + n;
  }
  for (int l = 0; l <= L; ++l) doubles += 3 * static_cast<int64_t>(b->nsl[l]);
  doubles += std::max(nfits, 1);
  AtomWork w;
  w.base = arena_alloc<double>(doubles);
  // Pointer tables: nblocks for C and e, L + 1 for each occupation kind.
  double** ptr = arena_alloc<double*>(2 * nblocks + 3 * (L + 1));
  w.ints = arena_alloc<int32_t>(3 * (L + 1));
  w.C = ptr;
  w.e = ptr + nblocks;
  w.na = ptr + 2 * nblocks;
  w.nb = w.na + (L + 1);
  w.occ = w.nb + (L + 1);
  double* p = w.base;
  for (int k = 0; k < nblocks; ++k) {
    const int64_t n = b->nsl[four ? spinor_l(k) : k];
    w.C[k] = p;
    p += n * n;
    w.e[k] = p;
    p += n;
  }
  for (int l = 0; l <= L; ++l) {
    const int64_t n = b->nsl[l];
    w.na[l] = p;
    w.nb[l] = p + n;
    w.occ[l] = p + 2 * n;
    p += 3 * n;
  }
  w.fitc = p;
  std::fill(w.base, w.base + doubles, 0.0);
  w.nrad = w.ints;
  w.NV = w.ints + (L + 1);
  w.NC = w.ints + 2 * (L + 1);
  for (int l = 0; l <= L; ++l) w.nrad[l] = b->nsl[l];
  return w;
}

void release_work(AtomWork& w) {
  arena_free(w.ints);
  arena_free(w.C);
  arena_free(w.base);
}

// Valence code lv: the highest l with minimal-basis shells among s, p, d, f.
int valence_l(const int32_t* atoms) {
  const int32_t* shells = atoms + atoms_entry::kShells;
  if (shells[1] <= 0) return 0;
  if (shells[2] <= 0) return 1;
  if (shells[3] <= 0) return 2;
  return 3;
}

}  // namespace

// Shells of l are filled in order, each first with up to 2l + 1 alpha and
// then with up to 2l + 1 beta electrons: open shells are high-spin.
void atomic_occupations(double* na, double* nb, double* occ, int nshells, int electrons, int l) {
  const int g = 2 * l + 1;
  int n = electrons;
  for (int k = 0; k < nshells; ++k) {
    const int a = n > 0 ? std::min(n, g) : 0;
    const int b = n > g ? std::min(n - g, g) : 0;
    na[k] = a;
    nb[k] = b;
    occ[k] = static_cast<double>(a + b) / g;
    n = std::max(n - 2 * g, 0);
  }
}

void atwfn1(AtomicBasisBlock* block, const AtomicBasisBlock* fit, const EcpEntry* ecp, const int32_t* atoms,
            double* target, int Z, double c, double b, FunctionalDescriptor f, int fitxc, int kind) {
  if (Z <= 0) return;
  const int L = block->lmax;
  for (int l = 0; l <= std::min(L, atoms_entry::kLmax); ++l) {
    block->nminl[l] = atoms[atoms_entry::kShells + l];
    block->ncorel[l] = atoms[atoms_entry::kCoreShells + l];
    block->nell[l] = atoms[atoms_entry::kElectrons + l];
  }
  const bool four = kind >= 2;
  const int nfits = fit_s_count(fit);
  AtomWork w = take_work(block, nfits, four);
  for (int l = 0; l <= L; ++l) atomic_occupations(w.na[l], w.nb[l], w.occ[l], w.nrad[l], block->nell[l], l);

  // The atom needs a functional it can evaluate without exact exchange.
  f.dft_frac = 1.0;
  if (f.xcode == xc::kNoExchange || f.level == kVT2Level || f.vgga != 0) {
    f.level = 1;
    f.xcode = xc::kBecke88;
    f.ccode = xc::kNoCorrelation;
    f.p[0] = 0.0;
    f.p[1] = 0.0;
  }

  if (four) {
    atdiag4(w.C, w.e, block, Z, b, c);
    if (fit != nullptr) atdens4(w.C, w.occ, w.fitc, block, fit);
  } else {
    atdiag(w.C, w.e, block, ecp, Z, kind, b, c);
    if (fit != nullptr) atdens(w.C, w.occ, w.fitc, block, fit, kind);
    if (atoms[atoms_entry::kDiagonalize] == 0)
      atomic(Z, kind, ecp, &f, block, fit, b, c, w.na, w.nb, w.C, w.e, fit != nullptr ? w.fitc : nullptr, fitxc);
  }

  const int lv = std::min(valence_l(atoms), L);
  for (int l = 0; l <= L; ++l) {
    if (l <= lv) {
      w.NC[l] = std::max(atoms[atoms_entry::kCoreShells + l], 0);
      w.NV[l] = std::min(atoms[atoms_entry::kShells + l], w.nrad[l]);
    } else {
      w.NC[l] = 0;
      w.NV[l] = 0;
    }
  }
  if (four)
    atC4nn(block, w.C, w.e, w.occ, w.NV, w.NC);
  else
    atCnn(block, w.C, w.e, w.occ, w.NV, w.NC);
  block->lval = atoms[atoms_entry::kValence];

  if (fit != nullptr && target != nullptr) {
    int i = 0;
    for (int s = 0; s < fit->ns; ++s)
      if (fit->lshell[s] == 0) target[fit->fshell[s]] = w.fitc[i++];
  }
  release_work(w);
}

void atwfn(int print) {
  timer(kTimerName, '0');
  timer(kTimerName, '-');
  if (master) {
    MoleculeBlock* m = rdmol(0, rec::kMolecule);
    const int natom = m->natom;
    const int32_t four = disk_read_int32(rec::kFour);
    const int32_t necp = disk_read_int32(basis_rec::kNecp);
    const int32_t fitcode = disk_read_int32(rec::kFit);
    const int32_t fitxc = disk_read_int32(atomic_rec::kFitxc);
    FunctionalDescriptor f;
    disk_read(kFunctionalRecord, 0, &f, sizeof f);
    EcpEntry* ecp = nullptr;
    if (necp != 0) {
      ecp = arena_alloc<EcpEntry>(natom);
      disk_read(basis_rec::kECP, 0, ecp, static_cast<int64_t>(sizeof(EcpEntry)) * natom);
    }
    int32_t* atoms = arena_alloc<int32_t>(static_cast<int64_t>(atoms_entry::kInts) * natom);
    disk_read(basis_rec::kAtoms, 0, atoms, static_cast<int64_t>(atoms_entry::kBytes) * natom);
    BasisBlock* basis = rdbas(0, basis_rec::kBasis, m);
    BasisBlock* fitbasis = nullptr;
    double* fitv = nullptr;
    int nfit = 0;
    if (fitcode != 0) {
      fitbasis = rdbas(0, basis_rec::kBasis2, m);
      nfit = fitbasis->nbf;
      fitv = arena_alloc<double>(std::max(nfit, 1));
      std::fill(fitv, fitv + std::max(nfit, 1), 0.0);
    }

    basis->nmin = 0;
    basis->ncore = 0;
    basis->nval = 0;
    basis->fmin[0] = 0;
    for (int i = 0; i < natom; ++i) {
      AtomicBasisBlock* block = basis->atoms[i];
      const int z = m->z[i];
      atwfn1(block, fitbasis != nullptr ? fitbasis->atoms[i] : nullptr, ecp != nullptr ? ecp + i : nullptr,
             atoms + static_cast<int64_t>(atoms_entry::kInts) * i,
             fitv != nullptr ? fitv + fitbasis->fatom[i] : nullptr, std::abs(z), basis->c, m->nucexp[i], f, fitxc,
             four);
      if (z < 0) {
        block->nmin = 0;
        block->ncore = 0;
        block->lval = -1;
      }
      basis->nmin += block->nmin;
      basis->ncore += block->ncore;
      basis->nval += (block->lval + 1) * (block->lval + 1);
      basis->fmin[i + 1] = basis->fmin[i] + block->nmin;
    }

    wrbas(basis_rec::kBasis, basis);
    if (fitv != nullptr) {
      disk_write(rec::kAtomicD, 0, fitv, 8 * static_cast<int64_t>(nfit));
      scale(fitv, nfit, 0.5);
      disk_write(atomic_rec::kDa, 0, fitv, 8 * static_cast<int64_t>(nfit));
      disk_write(atomic_rec::kDb, 0, fitv, 8 * static_cast<int64_t>(nfit));
    }

    if (print != 0) {
      std::printf(" atomic solutions:\n");
      for (int i = 0; i < natom; ++i) {
        const AtomicBasisBlock* block = basis->atoms[i];
        const int n = four >= 2 ? 2 * block->nf : block->nf;
        std::printf(" %4d %2s\n", i + 1, atsymb(std::abs(m->z[i])));
        prvec(block->orb, block->eorb, n, n);
      }
    }

    if (fitv != nullptr) arena_free(fitv);
    if (fitbasis != nullptr) arena_free(fitbasis);
    arena_free(basis);
    arena_free(atoms);
    if (ecp != nullptr) arena_free(ecp);
    arena_free(m);
  }
  timer(kTimerName, '+');
  timer(kTimerName, 'r');
}

}  // namespace qv
