// Singles into singles: G1 += H T1 with Fock and integral blocks. Optional
// Fock blocks may be null (their terms skipped).
#pragma once

namespace qv {

void sci_H1T1(double* G1, const double* T1, const double* Foo, const double* Fvv, const double* Rvovo, int No,
              int Nv);
void rci_H1T1(double* G1, const double* T1, const double* Foo, const double* Fvv, const double* Rvovo,
              const double* Rvvoo, int No, int Nv);
void rci_h11T(double* G1, const double* T1, const double* Foo, const double* Fvv, int No, int Nv);
void uci_H1T1(double* G1a, double* G1b, const double* T1a, const double* T1b, const double* Fooa, const double* Foob,
              const double* Fvva, const double* Fvvb, const double* Rvovoaa, const double* Rvovobb,
              const double* Rvvooab, int Noa, int Nob, int Nva, int Nvb);
void oci_H1T1(double* Gsd, double* Gvda, double* Gvdb, double* Gvsa, const double* Tsd, const double* Tvda,
              const double* Tvdb, const double* Tvsa, const double* Fdda, const double* Fddb, const double* Fsda,
              const double* Fssa, const double* Fssb, const double* Fvsb, const double* Fvva, const double* Fvvb,
              int Nd, int Ns, int Nv);

}  // namespace qv
