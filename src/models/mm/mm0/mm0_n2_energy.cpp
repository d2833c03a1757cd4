// The distributed MM0 energy and gradient (theory MM0_N2): the bonded
// many-body terms and a fixed-charge electrostatics over the bond list and a
// neighbour list within the mean r0, on every process, each its own atoms
// (i mod Nproc). No charge equilibration, charge transfer energy or
// multipoles; the charges are the reference charges with their two- and
// three-centre corrections. Those move with the geometry, so the gradient
// takes their response: with s_a = dE/dq_a = u_a + V_a (V the potential at
// atom a), the gradient of sum_a s_a q_a(R) at fixed s. Terms that every
// process would otherwise count (one-atom energies, reference charges, q.u)
// are the master's alone. Energy and gradient complete on the master.
//
// Tests: tests/models/mm/mm0/mm0_n2_energy_test.cpp, the decks
// tests/decks/model_energies/mm0_n2_*.
#include <cstdio>

#include "geometry/model_hessian/neighbour_lists.hpp"
#include "models/mm/force_field/bond_topology.hpp"
#include "models/mm/mm0/mm0.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

void mm0_n2_energy(double* energy, double* gradient, const double* xyz, const int32_t* z, const char* labels,
                   const int32_t* bonds, const int32_t* bond_orders, const unsigned char* block, int width, int n,
                   int level) {
  const double* rows = mm0_atom_rows(block);
  const int64_t N = n > 0 ? n : 1;
  int32_t* types = arena_alloc<int32_t>(N);
  int32_t* sub = arena_alloc<int32_t>(N);
  mm0_str(types, sub, z, labels, block, n, true);

  int32_t* bond_start = arena_alloc<int32_t>(N + 1);
  const int nb = mm_Kb(nullptr, nullptr, bond_start, nullptr, bonds, bond_orders, width, n);
  int32_t* bond_atom = arena_alloc<int32_t>(nb + 1);
  int32_t* bond_kind = arena_alloc<int32_t>(nb + 1);
  mm_Kb(bond_atom, bond_kind, bond_start, nullptr, bonds, bond_orders, width, n);

  double* radii = arena_alloc<double>(N);
  if (mm0_r0n(radii, types, rows, n) != 0)
    for (int i = 0; i < n; ++i) {
      const double r0 = rows[int64_t{types[i]} * mm0col::kColumns + mm0col::kR0];
      if (r0 < 0.5)
        stop_together(" MM0_N2: atom %d of type %.32s has r0 %g, below 0.5\n", i + 1,
                      mm0_type_name(block, types[i], 0), r0);
    }
  for (int i = 0; i < n; ++i) radii[i] *= 0.5;

  int32_t* near_start = arena_alloc<int32_t>(N + 1);
  const int nn = Krr_n1p(nullptr, near_start, xyz, radii, n, 0);
  int32_t* near_atom = arena_alloc<int32_t>(nn + 1);
  Krr_n1p(near_atom, near_start, xyz, radii, n, 0);
  mm_Kb0(near_atom, near_start, bonds, width, n);

  double E = 0;
  for (int k = 0; k < 3 * n; ++k) gradient[k] = 0;
  if (master) mm0_E0r1(&E, types, rows, n);
  mm_n1_E0r2(&E, gradient, xyz, types, bond_atom, bond_kind, 0.0, bond_start, near_atom, near_start, block, n);
  mm_n1_E0r3(&E, gradient, xyz, types, bond_atom, bond_kind, 0.0, bond_start, near_atom, near_start, block, n);
  mm_n1_E0r4(&E, gradient, xyz, types, bond_atom, bond_kind, 0.0, bond_start, near_atom, near_start, block, n);

  double* q = arena_alloc<double>(N);
  double* u = arena_alloc<double>(N);
  for (int i = 0; i < n; ++i) q[i] = u[i] = 0;
  if (master) mm0_Q0r1(q, u, nullptr, types, sub, rows, n);
  mm_n1_Q0r2(q, nullptr, xyz, types, bond_atom, bond_kind, bond_start, near_atom, near_start, block, n);
  mm_n1_Q0r3(q, nullptr, xyz, types, bond_atom, bond_kind, bond_start, near_atom, near_start, block, n);
  mpi_message(q, n, kMsgDouble, 0, '+');
  mpi_message(q, n, kMsgDouble, 0, 'b');
  if (master)
    for (int i = 0; i < n; ++i) E += q[i] * u[i];

  if (level < 0) mm_n1_V_test(q, xyz, n);

  double* V = arena_alloc<double>(N);
  for (int i = 0; i < n; ++i) V[i] = 0;
  mm_n1_V00b(&E, gradient, V, q, xyz, types, bond_atom, bond_kind, bond_start, near_atom, near_start, block, n);
  mm_n2_V00(&E, gradient, V, q, xyz, n);

  mpi_message(V, n, kMsgDouble, 0, '+');
  if (master)
    for (int i = 0; i < n; ++i) V[i] += u[i];
  mpi_message(V, n, kMsgDouble, 0, 'b');
  mm_n1_Q0r2(V, gradient, xyz, types, bond_atom, bond_kind, bond_start, near_atom, near_start, block, n);
  mm_n1_Q0r3(V, gradient, xyz, types, bond_atom, bond_kind, bond_start, near_atom, near_start, block, n);

  mpi_message(&E, 1, kMsgDouble, 0, '+');
  mpi_message(gradient, 3 * int64_t{n}, kMsgDouble, 0, '+');
  *energy = E;
  arena_free(types);
}

}  // namespace qv
