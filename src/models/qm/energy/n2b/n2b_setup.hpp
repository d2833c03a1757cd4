// Set-up of the hybrid-orbital SCF on all processes: function and electron
// counts, the division of the atoms into processes and of every process's
// atoms into its own domains, the atom pair list within the sum of the "r0"
// radii, its domain-pair pattern and owners, this process's owned pair
// patterns G (j <= i) and M (both triangles), and the fixed terms before any
// orbital: the zeroth-order energy and the one-electron blocks.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "models/qm/energy/n2/n2_setup.hpp"  // QmN2Pattern
#include "models/qm/parameters/records.hpp"

namespace qv {

struct SparseBlockMatrix;

struct QmN2bSetup {
  int n = 0;                       // atoms
  int N = 0, N1 = 0, N2 = 0;       // functions of shell sets 0, 1, 2
  int Ne = 0, Na = 0, Nb = 0;      // neutral valence electrons; occupied counts
  int mc = 0, per_process = 0, nd = 0;
  int nt = 0;                      // rotation angles of all hybrid transforms
  double b0 = 0.0, b1 = 0.0, z = 0.0;  // z: "cut", at most "convergence" for purification
  // The screen of the block products, z/32. The products run on domain
  // blocks and screen them by their norms, so that what a screen drops
  // depends on the division into domains, that is on the number of
  // processes; a driver whose result must not sets 0.
  double screen = 0.0;
  int nb = 0, nmax = 0, option = 1;
  std::vector<int32_t> off0, off1, off2, weights;  // n + 1 offsets each; set-0 block sizes
  std::vector<int32_t> process, porder, pstart;    // atom -> process; atoms by process; Nproc + 1
  std::vector<int32_t> domain, order, dstart;      // atom -> domain; atoms by domain; nd + 1
  std::vector<int32_t> dproc;                      // domain -> process
  std::vector<double> r0;                          // "r0" per atom
  QmN2Pattern rr;                                  // pairs within r0_i + r0_j, diagonal included
  QmN2Pattern bb;                                  // domain pairs holding an atom pair
  std::vector<int32_t> obb, orr;                   // owner of every domain pair and atom pair
  QmN2Pattern G, M;                                // this process's owned pairs: j <= i; all
};

// The closed-shell check of the theory word: one line naming it and the
// multiplicity when it is not 1 (collective stop), before any work.
void qm_n2b_closed_shell(const char* word, int mult);

// The set-up lines each word prints. hybrid: " bh=", one " Nr= Nrr= nr="
// line under the "rr" timer, " Nbb= nb="; hybrid_pairs: the same with
// " Nr=" and " Nrr= nr=" on two lines; purification: no " bh=", " NI="
// (the "nf" history, at least 1) after " z=", the two pair lines,
// " Ncch= nch="; orbitals: " bh=", the two pair lines without the "rr"
// timer, " Ncc= nc=".
enum class QmN2bHeader { hybrid, hybrid_pairs, purification, orbitals };

// Fills s on every process (collective); the master prints the counts and
// the lists. xyz in bohr; ctrl the controls of "scf".
void qm_n2b_setup(QmN2bSetup* s, const char* word, const double* xyz, const int32_t* Z, const char* qmdata,
                  const qm_rec::QmControl& ctrl, int n, int charge, int mult, QmN2bHeader header = QmN2bHeader::hybrid);

// The fixed one-electron terms. E0 and the dipole on the master only (zero
// elsewhere): the zeroth-order energy with the core dipole in the field
// (read on the master, broadcast here). On this process's pairs: H00 on G
// (term 0, neighbour potentials, field), H02 and H01 on M (set-2 and set-1
// columns, the latter with its potentials and field). Heff = H00 +
// H02 diag(f2) H02^T off the atoms, over the domains (blocks not above z
// dropped, products below z/32 skipped), plus on its diagonal the r^-6
// potential a of the reference occupations (E0 less a . Z0 / 2). The
// one-centre tensors of the owned atoms (terms 0 and 1). Hb: the blocks of
// Heff above b1 (Frobenius norm) in whole rows over the domains. The
// matrices lie on the arena from H00 on, with work copies between them;
// freeing H00 frees them all.
struct QmN2bFixed {
  double E0 = 0.0, dipole[3] = {}, field[3] = {};
  std::vector<double> Z0;   // reference occupations per set-0 function
  std::vector<double> f01;  // set-0 then set-1 diagonal values
  std::vector<double> f2;   // set-2 values
  std::vector<double> a6;   // r^-6 potential per set-0 function, on every process
  std::vector<double> R0, R1;        // one-centre tensors of the owned atoms
  std::vector<double*> pR0, pR1;     // every atom's start (empty when not owned)
  SparseBlockMatrix *H00 = nullptr, *H02 = nullptr, *H01 = nullptr, *Heff = nullptr, *Hb = nullptr;
};
// couplings 0: Hb is not made (a driver that forms it from another matrix).
void qm_n2b_fixed_terms(QmN2bFixed* f, const QmN2bSetup& s, const double* field, const double* xyz,
                        const int32_t* Z, const char* qmdata, int couplings = 1);
// The coupling matrix of a set-0 Hamiltonian H stored by half: its blocks
// above b1 (Frobenius norm) in whole rows over the domains, a new matrix on
// the arena above a work copy (collective).
SparseBlockMatrix* qm_n2b_couplings(const SparseBlockMatrix* H, const QmN2bSetup& s);

}  // namespace qv
