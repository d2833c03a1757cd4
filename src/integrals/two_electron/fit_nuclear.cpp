// Nuclear attraction of fit functions, fit atoms round-robin (i mod Nproc)
// and the results summed onto the master. VbqN and VbqxDN work on the fit
// primitives in Hermite form (kDb), whose kernels carry -1/pi^(3/2) per
// primitive: the sums are scaled by 2 pi^(5/2) at the end. The _1 forms use
// the one-centre product data and the potential integrals of unit charges.
//
// Tests: tests/integrals/two_electron/fit_vectors_test.cpp and
// tests/integrals/two_electron/fit_mpi_test.cpp.
#include "integrals/two_electron/fit_nuclear.hpp"

#include <cmath>

#include "integrals/shell_pairs/fit_transforms.hpp"
#include "integrals/shell_pairs/one_centre_coulomb.hpp"
#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "integrals/shell_pairs/point_charges.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

using two_electron::atom_block;
using two_electron::centre;

// 2 pi^(5/2).
const double kScale = 2.0 * std::pow(M_PI, 2.5);

int nf_of(const BasisBlock* F, int a) { return F->fatom[a + 1] - F->fatom[a]; }

// The caller's array is cleared on the master too, so the potential vectors overwrite v, unlike
// the gradients, which add to G.
double* local_vector(double* caller, int64_t n) {
  double* v = master ? caller : arena_alloc<double>(n);
  clear(v, n, 0.0);
  return v;
}

// The caller's G on the master, a cleared copy elsewhere; c broadcast into
// the caller's array or a copy.
struct GradientFrame {
  // Away from the master both pointers lie in one arena block, c directly behind the 3 natom
  // gradient values, so freeing g releases c as well.
  double* g;
  double* c;
};

GradientFrame gradient_frame(double* G, const double* c, const BasisBlock* F, int natom) {
  // The const_cast only lets the broadcast take the pointer; the master is the sending process, so
  // its coefficients keep their values.
  GradientFrame f{G, const_cast<double*>(c)};
  if (!master) {
    f.g = arena_alloc<double>(3 * int64_t{natom} + F->nbf);
    clear(f.g, 3 * int64_t{natom}, 0.0);
    f.c = f.g + 3 * int64_t{natom};
  }
  mpi_message(f.c, F->nbf, kMsgDouble, 0, 'b');
  return f;
}

void close_gradient(GradientFrame& f, int natom) {
  // The master's part still contains what G held on entry and the other parts started from zero,
  // so the sum counts the earlier contents exactly once.
  mpi_message(f.g, 3 * int64_t{natom}, kMsgDouble, 0, '+');
  if (!master) arena_free(f.g);
}

}  // namespace

void VbqN(const MoleculeBlock* M, const BasisBlock* F, double* v) {
  const int64_t Nf = F->nbf;
  double* out = local_vector(v, Nf);
  for (int i = Iproc; i < F->natom; i += Nproc) {
    if (nf_of(F, i) == 0) continue;
    PrimitivePair *prims = nullptr, *far = nullptr;
    int32_t count = 0;
    kDb(&prims, &far, &count, centre(F, i), atom_block(F, i), nullptr, 1);
    // The contributions of all nuclei gather in the primitive list first, so kVb has to transform
    // to the atom's functions only once.
    for (int C = 0; C < M->natom; ++C)
      Vijq(prims, M->xyz + 3 * C, M->nucexp + C, M->charge + C, count, 1, 0);
    kVb(prims, far, atom_block(F, i), out + F->fatom[i], 1);
    arena_free(prims);
  }
  mpi_message(out, Nf, kMsgDouble, 0, '+');
  // Scaling after the reduction applies the factor once, and it is valid on the whole vector
  // because out began at zero.
  if (master)
    scale(out, Nf, kScale);
  else
    arena_free(out);
}

void VbqxDN(const MoleculeBlock* M, const BasisBlock* F, const double* c, double* G) {
  GradientFrame f = gradient_frame(G, c, F, M->natom);
  for (int i = Iproc; i < F->natom; i += Nproc) {
    if (nf_of(F, i) == 0) continue;
    PrimitivePair *prims = nullptr, *far = nullptr;
    int32_t count = 0;
    // Passing the atom's slice of c contracts the coefficients into the primitives, so each
    // nucleus yields a few numbers instead of one per function, and no kVb step follows.
    kDb(&prims, &far, &count, centre(F, i), atom_block(F, i), f.c + F->fatom[i], 1);
    for (int C = 0; C < M->natom; ++C) {
      // The array is reset for each nucleus; the three direction components are read from elements
      // 1 to 3 and element 0 is left unused.
      double values[4] = {0.0, 0.0, 0.0, 0.0};
      Vqxij(values, M->xyz + 3 * C, prims, count, 1, M->nucexp[C], M->charge[C]);
      for (int x = 0; x < 3; ++x) {
        // The factor goes on each contribution here, since scaling G at the end would also scale
        // what the caller had already stored in it.
        const double d = kScale * values[1 + x];
        f.g[3 * C + x] += d;
        // Moving nucleus and fit atom together changes nothing, so the fit atom takes the opposite
        // sign: d = 0.5 adds 0.5 to C and -0.5 to i. For C = i the two cancel. Indexing by 3 i
        // requires fit atom i to be atom i of the molecule.
        f.g[3 * i + x] -= d;
      }
    }
    arena_free(prims);
  }
  close_gradient(f, M->natom);
}

void VbqN_1(const MoleculeBlock* M, const BasisBlock* F, double* v) {
  const int64_t Nf = F->nbf;
  double* out = local_vector(v, Nf);
  double* w = arena_alloc<double>(F->nfmax);
  for (int i = Iproc; i < F->natom; i += Nproc) {
    const int nf = nf_of(F, i);
    if (nf == 0) continue;
    PrimitivePair* data = nullptr;
    prodb(&data, centre(F, i), atom_block(F, i));
    for (int C = 0; C < M->natom; ++C) {
      Vbiqj(w, data, atom_block(F, i), M->xyz + 3 * C);
      // w belongs to a unit charge, so a nucleus of charge 8 adds -8 w. The nuclear exponents used
      // by VbqN do not enter, and no final scaling follows.
      add(out + F->fatom[i], w, nf, -M->charge[C]);
    }
    if (data != nullptr) arena_free(data);
  }
  arena_free(w);
  mpi_message(out, Nf, kMsgDouble, 0, '+');
  if (!master) arena_free(out);
}

void VbqxDN_1(const MoleculeBlock* M, const BasisBlock* F, const double* c, double* G) {
  GradientFrame f = gradient_frame(G, c, F, M->natom);
  double* w = arena_alloc<double>(3 * int64_t{F->nfmax});
  for (int i = Iproc; i < F->natom; i += Nproc) {
    const int nf = nf_of(F, i);
    if (nf == 0) continue;
    PrimitivePair* data = nullptr;
    prodb(&data, centre(F, i), atom_block(F, i));
    for (int C = 0; C < M->natom; ++C) {
      Vbiqxj(w, data, atom_block(F, i), M->xyz + 3 * C);
      for (int x = 0; x < 3; ++x) {
        // w holds three consecutive runs of nf values, one per direction; with nf = 5 the y run
        // starts at w + 5. The dot product contracts a run with the atom's coefficients.
        const double d = M->charge[C] * dot(w + x * nf, f.c + F->fatom[i], nf);
        f.g[3 * C + x] += d;
        f.g[3 * i + x] -= d;
      }
    }
    if (data != nullptr) arena_free(data);
  }
  // close_gradient must come last, because f.c is read throughout the loop and shares the block it
  // frees on the other processes.
  arena_free(w);
  close_gradient(f, M->natom);
}

}  // namespace qv
