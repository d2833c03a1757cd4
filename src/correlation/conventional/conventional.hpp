// Conventional correlated methods on the record store.
//
// The folder holds correlated methods on stored integrals: orbital slices over the processes and sliced record
// names, the first and second quarter transformations (`RnnnoI`, `RnnooI`) and the back-transformation onto the
// integral record (`PnnnoI`), closed-shell and unrestricted MP2 pair energies with densities, Lagrangians and
// two-particle densities (`E2cNNNoI`, `E2uNNNoI`), restricted open-shell energies in seven classes (`E2rNNNoI`,
// `E2rNNN`) and with their density, Lagrangian, shift derivatives and two-particle density (`E2rNNNo`, `E2rNNNj`),
// Fock builds and two-particle density updates over the stored shell quadruples (`FK22I`, `DK22I`, `mFK22`,
// `mDK22`), the relaxed MP2 densities (`DMP2I`, restricted open shell `DMP2rI`), the MP2 driver (`EMP2I`), subspace
// eigen steps and single-excitation start data (`SecEq1`, `T0CISu`), CIS on stored integrals with relaxed state
// densities and the report of the states (`ECISI`), exchange-only CIS by the subspace eigen solver (`ECISM`,
// closed-shell triplets), integral-direct closed-shell MP2 over half-transformed pairs sorted by orbital pair
// (`EMP2oo`, `dirRnono`, `sortRnnoo`, `dumpnnoo`, `E2cNNoo`) and LMP2 (`ELMP2`), MP2 on a density-functional Fock
// matrix with the check of its parameter derivatives (`EMP2DF`, `EMP2DF_param`), the closed-shell energy split by an
// inner virtual set (`E2nnooc`), the doubles records' algebra (`setvvooc`, `addvvooc`, `mulvvooc`, `symvvooc`,
// `addvvoou`, `mulvvoou`, their `uI` forms, `dumpRvvooI`), amplitude updates and the doubles density (`Tvvooc`,
// `Tvvoou`, `TvvoouI`, `DTvvooc`), the orbital blocks of the doubles methods (`Rvvooc`, `Rvvoou`, `RvvoouI`,
// `Rvvvvc`), the hole-hole ladder and its density (`TRooooc`, `TRoooou`, `TRoooouI`, `TPooooc`, `TPoooou`), the ring
// and MO particle-particle terms with their densities (`TRvvooc`, `TRvvoou`, `TRvvoouI`, `TPvvooc`, `TRvvvvc`,
// `TPvvvvc`), the basis-function ladder with its Lagrangian and density shares (`TRnnnnc`, `TRnnnnu`, `TRnnnnuI`,
// `YRnnnnc`, `TPnnnnc`), the density back-transformations (`Pvvooc`, `Pnnooc`, `YRnnnoc`), the quadratic CCD terms
// (`Qooooc`, `TQooooc`, `Qvvooc`, `TQvvooc`), CID (`ECIDI`: closed shell with its gradient densities, unrestricted)
// and closed-shell CCD (`ECCDI`) over their shared doubles iteration, the rotations of an optimised virtual space
// (`ociCnv`, `ociAuv`, `ociGuv`, `ociX1uv`, `ociG1uv`, `ociXuv`) and MP2 and CID over it (`EOMP2`, `EOCID`), the
// orbital-range transformations and contractions (`RnoooI`, `RooooI`, `RooooI1`, `PooooI1`, `PooooI`, `PnoooI`,
// `PnnooI`, `FnnooI`, `GnoooI`, `dumpNNoo`), the core Fock matrix over a range (`mcHooI`), CISPT2 (`ECISPT2`).
#pragma once

// Tvvooc, Tvvoou, TvvoouI, DTvvooc: orbital-energy updates of doubles records, the doubles density
#include "correlation/conventional/amplitude_updates.hpp"
// TRnnnnc, TRnnnnu, TRnnnnuI, YRnnnnc, TPnnnnc: the particle-particle ladder through the basis functions
// (FK22I, DK22I), its share of the orbital Lagrangian and of the two-particle density
#include "correlation/conventional/ao_ladder.hpp"
// ECCDI: CCD on stored integrals, closed shell or unrestricted
#include "correlation/conventional/ccd_driver.hpp"
// ECIDI: CID on stored integrals (closed shell with its response densities, unrestricted)
#include "correlation/conventional/cid_driver.hpp"
// ECISI: CIS on stored integrals, state densities, orbital response and report
#include "correlation/conventional/cis_driver.hpp"
// ECISPT2: CISPT2 over the orbitals after the frozen core
#include "correlation/conventional/cispt2_driver.hpp"
// mcHooI: the core density, core Fock matrix and its energy, the core Fock matrix over an orbital range
#include "correlation/conventional/core_fock.hpp"
// ECISM, cism_h0, cism_Tnn, cism_Gnn: exchange-only CIS (closed-shell triplets) by the subspace eigen solver
#include "correlation/conventional/cis_subspace.hpp"
// Pvvooc, Pvvvvc, Pnnooc, YRnnnoc, YR1vvooc, YR1vvvvc: doubles density blocks back towards the basis
// functions, the orbital Lagrangian and its change with the virtual orbitals
#include "correlation/conventional/density_back_transform.hpp"
// EMP2oo, dirRnono, sortRnnoo, dumpnnoo, no_max: integral-direct closed-shell MP2
#include "correlation/conventional/direct_mp2.hpp"
// Rvvooc, Rvvoou, RvvoouI, Rvvvvc: (vo|vo), (vv|oo), (oo|oo), (vv|vv) blocks over orbitals
#include "correlation/conventional/doubles_integrals.hpp"
// setvvooc, addvvooc, mulvvooc, symvvooc, addvvoou(I), mulvvoou(I), dumpRvvooI: sliced doubles-record algebra
#include "correlation/conventional/doubles_records.hpp"
// RnnnoI, nnnind, nnnmat, nomat, mVCo: (mu nu|la i) slices from the stored integrals
#include "correlation/conventional/first_quarter.hpp"
// TRooooc, TRoooou, TRoooouI, TPooooc, TPoooou: the hole-hole ladder term and its density
#include "correlation/conventional/hole_ladder.hpp"
// EMP2I: the MP2 driver on stored integrals
#include "correlation/conventional/mp2_driver.hpp"
// EMP2DF, EMP2DF_param: MP2 over orbitals semicanonical with a density-functional Fock matrix
#include "correlation/conventional/mp2df_driver.hpp"
// EOMP2, EOCID: MP2 and CID over an optimised virtual space (closed shell)
#include "correlation/conventional/optimised_virtuals.hpp"
// E2rNNNo, E2rNNNj: restricted open-shell energy with its densities, Lagrangian and shift derivatives
#include "correlation/conventional/open_shell_densities.hpp"
// DMP2rI: relaxed restricted open-shell MP2 densities by the orbital response
#include "correlation/conventional/open_shell_relaxed_density.hpp"
// E2rNNNoI, E2rNNN: restricted open-shell energies in seven classes
#include "correlation/conventional/open_shell_energies.hpp"
// exchange_blocks, pair_block: the blocks of one slice shared by the pair-energy kernels
#include "correlation/conventional/pair_blocks.hpp"
// E2cNNNoI, E2cNNN: closed-shell pair energies, density correction, Lagrangian, two-particle density
#include "correlation/conventional/pair_energies.hpp"
// E2cNNoo: the closed-shell MP2 energy of a pair-sorted record of the integral-direct path
#include "correlation/conventional/pair_sorted_energy.hpp"
// RnoooI, RooooI, RooooI1, PooooI1, PooooI, PnoooI, PnnooI, FnnooI, GnoooI, dumpNNoo: one orbital range
// (MCSCF's active orbitals, CISPT2's correlated ones) to and from basis functions
#include "correlation/conventional/range_transforms.hpp"
// record names and the builder of sliced names
#include "correlation/conventional/records.hpp"
// DMP2I: relaxed and energy-weighted MP2 densities by the orbital response
#include "correlation/conventional/relaxed_density.hpp"
// TRvvooc, TRvvoou, TRvvoouI, TPvvooc, TRvvvvc, TPvvvvc: ring and MO particle-particle terms and densities
#include "correlation/conventional/ring_terms.hpp"
// RnnooI: (mu k|la i), (mu nu|k i); PnnnoI, mPCo: back onto the integral record
#include "correlation/conventional/second_quarter.hpp"
// FK22I, DK22I, mFK22, mDK22: Fock builds and density updates over the stored shell quadruples
#include "correlation/conventional/shell_quadruples.hpp"
// walk_quadruples: the chunked walk over the stored quadruples, read only or in place
#include "correlation/conventional/quadruple_stream.hpp"
// Qooooc, TQooooc, Qvvooc, TQvvooc: the quadratic closed-shell CCD terms;
// QoooouI, TQoooouI, QvvoouI, TQvvoouI: the unrestricted ones (three-record form)
#include "correlation/conventional/quadratic_terms.hpp"
// closed_doubles: the closed-shell doubles iteration of CID and CCD
#include "correlation/conventional/closed_doubles.hpp"
// open_blocks, open_doubles: the unrestricted doubles iteration of CID and CCD (three-record form)
#include "correlation/conventional/open_doubles.hpp"
// E2nnooc: the closed-shell MP2 energy split by an inner set of the virtual orbitals
#include "correlation/conventional/split_pair_energy.hpp"
// SecEq1, T0CISu: subspace eigen steps by reverse communication, single-excitation start data
#include "correlation/conventional/subspace_eigen.hpp"
// the dealing of orbital slices over the processes
#include "correlation/conventional/slices.hpp"
// ociCnv, ociAuv, ociGuv, ociX1uv, ociG1uv, ociXuv: rotations of the optimised virtual space
#include "correlation/conventional/virtual_rotations.hpp"
