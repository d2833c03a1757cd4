// Kohn-Sham occupation models beside the aufbau SCF: the entry points of the
// folder.
#pragma once

#include "dft/ks_occupation/fractional_occupation.hpp"  // FractionalOccupation, EfoDF: fractional occupations (hartree)
#include "dft/ks_occupation/mbf_block.hpp"  // mbf_block: the "mbf>" block of the tasks MBF, MBF2, VXC, VC, ETEST
#include "dft/ks_occupation/open_shell_singlet.hpp"  // OSDFT, EOSDFa, ExOSDFa: open-shell singlet energy and gradient
#include "dft/ks_occupation/pair_density_response.hpp"  // V2foDF, scfCniCnj: pair-density response matrices
#include "dft/ks_occupation/records.hpp"            // record names of the occupation models
