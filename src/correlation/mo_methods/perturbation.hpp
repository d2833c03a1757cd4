// Restricted Moller-Plesset perturbation theory on the bench's records with
// the full Fock blocks as zeroth order (any orbitals): the energy through
// its order (hartree, relative to the SCF) and the density blocks, the
// derivatives of that energy by the blocks at fixed orbitals.
#pragma once

namespace qv {

// MP3: E(2) + E(3).
void r_E3(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
          const char* Rvvvv, const char* Doo, const char* Dvv, const char* Poooo, const char* Pvvoo, const char* Pvovo,
          const char* Pvvvv, double* E, int No, int Nv);
// MP4 with doubles and quadruples.
void r_E4DQ(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
            const char* Rvvvv, const char* Doo, const char* Dvv, const char* Poooo, const char* Pvvoo,
            const char* Pvovo, const char* Pvvvv, double* E, int No, int Nv);
// MP4 with singles, doubles and quadruples.
void r_E4SDQ(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
             const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Doo,
             const char* Dvo, const char* Dvv, const char* Poooo, const char* Pvooo, const char* Pvvoo,
             const char* Pvovo, const char* Pvvvo, const char* Pvvvv, double* E, int No, int Nv);

}  // namespace qv
