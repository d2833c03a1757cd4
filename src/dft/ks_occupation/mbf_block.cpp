// The molecular-basis-function block of the Kohn-Sham driver. After the
// atom-blocked pass (ttype -4) the functions are the orbitals themselves and
// the block takes their Fock matrix; otherwise the SCF orbitals are projected
// onto the atoms' minimal functions (mbf_projCnn), with the smeared
// occupations when the fractional SCF ran. The pair-density response
// (V2foDF) needs the fit metric's inverse (or with invert=0 its L D L^T
// factor): the fractional SCF leaves it, the aufbau SCF keeps only the
// factor of its own fit equations, so the block makes its own then.
// Tests: tests/decks/dft/mbf_*.in.
#include "dft/ks_occupation/mbf_block.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "dft/grids/records.hpp"
#include "dft/ks_scf/records.hpp"
#include "dft/ks_occupation/pair_density_response.hpp"
#include "dft/ks_occupation/records.hpp"
#include "molbf/projection_analysis.hpp"
#include "molbf/records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "scf/hartree_fock/text_groups.hpp"
#include "scf/kernels/records.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/ri/fit_metric.hpp"
#include "scf/ri/records.hpp"

namespace qv {

namespace {

constexpr int kAtomBlocked = -4;  // ttype of the atom-blocked pass
constexpr int kMbfOnly = -1;      // level of task MBF: no pair response

}  // namespace

void mbf_block(const rec::ScfSettings& scf, const FunctionalDescriptor& functional, int hamiltonian, int level,
               const int* fractional) {
  const int ttype = scf.ttype, restricted = scf.restricted;
  const int na = scf.na, nb = scf.nb;
  const int n = scf.nbf, m = scf.nfit;
  const int invert = scf.invert;
  const double cut = scf.cutoffs[0], vcut = scf.fit_cutoffs[0];
  const bool blocked = ttype == kAtomBlocked, smeared = fractional[0] != 0;
  int nc = 0, no = 0;
  if (blocked) {
    scfFoo(mbf_rec::kFa, nullptr, hf::kFa, hf::kCa, n, n);
    nc = fractional[1];
    no = fractional[2] + fractional[3];
  } else {
    // One set of occupations for both spins after the fractional SCF.
    const char* ecp = scf.necp != 0 ? ks::kEcp : nullptr;
    mbf_projCnn(mbf_rec::kCa, mbf_rec::kCb, mbf_rec::kFa, mbf_rec::kFb, nullptr, hf::kS, smeared ? 0.001 : 0.0, 0.0,
                hf::kSxyz, hf::kCa, hf::kCb, hf::kEa, hf::kEb, smeared ? kso::kOa : nullptr,
                smeared ? kso::kOa : nullptr, rec::kMolecule, ks::kBasis, ecp, &nc, &no,
                smeared ? fractional[0] : na, smeared ? fractional[0] : nb, smeared ? 1 : restricted, 1, 1, 0);
  }
  const bool response = level != kMbfOnly;
  const char* metric = fit::kMetric;
  if (response) {
    if (ttype == 0) {
      metric = kso::kMbfMetric;
      riVmm(metric, nullptr, nullptr, rec::kMolecule, ks::kFitBasis, fit::kInverseSlot, 0.0, 0);
      riVinv(metric, metric, fit::kInverseSlot, m, invert, vcut, false, MetricForm::factor);
    }
    V2foDF(rec::kMolecule, ks::kBasis, ks::kFitBasis, rec::kGridRecord, rec::kGridW, kso::kMbfR2, cut,
           kso::kMbfZ2, blocked ? hf::kCa : mbf_rec::kCa, kso::kTmpD1, metric, ks::kFitDa, kso::kTmpDa1,
           kso::kTmpDb1, kso::kTmpU1, kso::kTmpVa1, kso::kTmpVb1, functional, nc, no, n, m, hamiltonian);
  }
  if (master) {
    const char* tag = "mbf>";
    if (ttype != 0) {
      std::printf("mbf>$mbf kw=%d ew=%10.8lf q=%+11.8lf $end\n", ttype, scf.temperature, scf.fraction);
      std::fflush(stdout);
      print_Ann(kso::kOa, "mbf", "o", nullptr, tag, "%17.15lf", 0.0, nc, no, 1);
    }
    if (fractional[3] > 0) std::printf("mbf>$mbf N=%d,%d $end\n", no, fractional[3]);
    std::fflush(stdout);
    print_Ann(mbf_rec::kFa, "mbf", "Fa", "N", tag, "%11.8lf", 1e-8, nc, no, 0);
    if (restricted == 0) print_Ann(mbf_rec::kFb, "mbf", "Fb", "N", tag, "%11.8lf", 1e-8, nc, no, 0);
    if (response) {
      const int t = int(packed_size(no));
      print_Ann(kso::kMbfR2, "mbf", "R", "M", tag, "%11.8lf", 1e-8, 0, t, 0);
      if (functional.dft_frac != 0.0) print_Ann(kso::kMbfZ2, "mbf", "Z", "M", tag, "%11.8lf", 1e-8, 0, t, 0);
    }
  }
  if (master) {
    if (response) {
      disk_free(kso::kMbfZ2);
      disk_free(kso::kMbfR2);
      if (ttype == 0) disk_free(kso::kMbfMetric);
    }
    if (blocked) {
      disk_free(mbf_rec::kFa);
    } else {
      for (const char* r : {mbf_rec::kFb, mbf_rec::kFa, mbf_rec::kCb, mbf_rec::kCa}) disk_free(r);
    }
  }
}

}  // namespace qv
