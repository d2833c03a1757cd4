#!/usr/bin/env python3
"""Runs every deck of examples/ the way its own text tells a newcomer to.

The examples are copied with a "data" folder beside them (their decks name
../data/basis.lib), each runs in that copy with the environment its text
gives, and must end with the status it says (0 unless noted), with no error
line when it ends well. A deck without an entry here fails the test, so that
a new example is run from the start.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

# name: (environment, run from the clone's top instead of examples/, status,
# text the report must contain[, the example run first in the same copy,
# whose files the deck reads])
EXAMPLES = {
    "am1_h2": ({}, False, 0, "eng> E=-1.12870944"),
    "am1_heh_reference": ({}, False, 0, "eng> E=-2.92360019"),
    "am1_fitted_h2": ({}, False, 0, "eng> E=-9.67775353"),
    "atomic_guess": ({"basis": "data"}, True, 0, "eng> E="),
    "chain_model": ({"energy": "{models}/model_potential mb3"}, False, 0, "PATH>"),
    "dynamics_model": ({"energy": "{models}/model_potential morse3"}, False, 0, " t="),
    "first": ({}, False, 0, "eng> E="),
    "in_memory_cisd_water": ({}, False, 0, "eng> E=-7.501122299"),
    "in_memory_rimp2_water": ({}, False, 0, "eng> E=-7.6204074"),
    "dirac_water": ({}, False, 0, " converged!"),
    "frep_dimer": ({}, False, 0, " > contact_01.in"),
    "frequencies_model": ({"energy": "{models}/model_potential morse3"}, False, 0, ""),
    "irc_model": ({"energy": "{models}/model_potential mb3"}, False, 0, ""),
    "ks_water": ({}, False, 0, "eng> G="),
    "ks_hessian_water": ({}, False, 0, " VIBRATIONAL ANALYSIS"),
    "n4_hessian_water": ({}, False, 0, " VIBRATIONAL ANALYSIS"),
    "fractional_water": ({}, False, 0, " i=  5 e="),
    "le2hf_water": ({}, False, 0, "eng> G="),
    "lj7_cluster": ({}, False, 0, "MOL> Energy =    -16.5053841"),
    "n4_water": ({}, False, 0, "eng> G="),
    "ridft_water": ({}, False, 0, "eng> G="),
    "rihfdf_water": ({}, False, 0, "eng> E="),
    "mbf_water": ({}, False, 0, "bo>   8   1"),
    "molbf_training": ({}, False, 0, "$at_c"),
    "mm_methane_typing": ({"basis": "."}, False, 0, " s:"),
    "bm_methane": ({"basis": "."}, False, 0, " Eq = "),
    "mm0_h0_water": ({}, False, 0, " mode   1, freq=1782.30"),
    "mm0_dynamics": ({"basis": "."}, False, 0, "MOL> E=   0.0000000000"),
    "mm0_dimer": ({"basis": "."}, False, 0, ""),
    "mm0_n2_water_box": ({"basis": "."}, False, 0, "eng> E=-7.636221856188"),
    "bm_ethane_hessian": ({"basis": "."}, False, 0, " ANALYTICAL COMPUTATION OF SECOND DERIVATIVES"),
    "bm_fit_hydrocarbons": ({"basis": "."}, False, 0, " iteration   5: f=0.0127659428"),
    "dm_water": ({"basis": "."}, False, 0, "eng> G="),
    "dm_dd1_methanol": ({"basis": "."}, False, 0, "eng> G="),
    "dm_ddb1_ethene": ({"basis": "."}, False, 0, "eng> G="),
    "dm_fit_water": ({"basis": "."}, False, 0, "ua   8  -0.15000000   0.95000000"),
    "qm_water": ({"basis": "."}, False, 0, "eng> E="),
    "qm_formaldehyde_gradient": ({"basis": "."}, False, 0, "eng> G="),
    "qm_organic_butane": ({"basis": "."}, False, 0, "eng> G="),
    "qm_water_hessian": ({"basis": "."}, False, 0, " Dipole Polarizability:"),
    "qm_dynamics_water": ({"basis": "."}, False, 0, "MOL> E= -58.8728099244"),
    "qm_n2_water": ({"basis": "."}, False, 0, "eng> E= 3.46815134"),
    "qm_n2c0_water": ({"basis": "."}, False, 0, " QM_N2C0: localised orbitals only, no energy"),
    "qm_n2d_methane": ({"basis": "."}, False, 0, "eng> E=-2.08546090"),
    "qm_n3_water": ({"basis": "."}, False, 0, "eng> E=-4.2547611081281e+01"),
    "qm_n2b_water": ({"basis": "."}, False, 0, "eng> G="),
    "qm_n2b3_water": ({"basis": "."}, False, 0, "eng> G="),
    "qm_n2c_water": ({"basis": "."}, False, 0, "eng> E=-5.2504830"),
    "qm_fit_water": ({"basis": "."}, False, 0, " iteration   1: f=43.3301002257"),
    "qm_kind4_water": ({"basis": "."}, False, 0, "eng> G="),
    "qm_kind4_hessian": ({"basis": "."}, False, 0, " Dipole Polarizability:"),
    "qm_kind5_water": ({"basis": "."}, False, 0, "eng> G="),
    "qm_kind5_hessian": ({"basis": "."}, False, 0, " Dipole Polarizability:"),
    "qm_kind15_water": ({"basis": "."}, False, 0, " Eo="),
    "qm_kind8_water": ({"basis": "."}, False, 0, "eng> G="),
    "qm_kind0_water": ({"basis": "."}, False, 0, "eng> G="),
    "qm_kind_m1_water": ({"basis": "."}, False, 0, "eng> G="),
    "qm_kind_m64_water": ({"basis": "."}, False, 0, " -0.40000000  0.00000000  0.00000000"),
    "qm_kind_m128_water": ({"basis": "."}, False, 0, " -0.30000000  0.80000000  0.23333333  0.00000000"),
    "fmtest_methane": ({}, False, 0, "dd:"),
    "qm_bench_d_test": ({}, False, 0, "It= "),
    "qm_bench_fock_powers": ({}, False, 0, "F(8):"),
    "qm_bench_fragments": ({}, False, 0, " E   =    -2.5150629286"),
    "qm_bench_cz_test": ({}, False, 0, "ev:"),
    "qm_bench_cm_test": ({}, False, 0, " n =   1 k =        36, 1.00000 E =      -2.58698091"),
    "qm_bench_do_test": ({}, False, 0, "D0:"),
    "qm_bench_f_test": ({}, False, 0, " E2 ="),
    "qm_bench_far_pairs": ({}, False, 0, " dE =   0.396585510"),
    "qm_bench_c_test": ({}, False, 0, " Atomic Coordinates:"),
    "qm_bench_c0_test": ({}, False, 0, "i,j=  6,  6: e="),
    "qm_bench_cb_test": ({}, False, 0, " dE =   1.440962468"),
    "qm_bench_c1_test": ({}, False, 0, "E= -2.5869809089 g=  0.00000000"),
    "fmtest_a1_model": ({}, False, 0, "oD:  1.00000000  1.00000000  0.00000000"),
    "fmtest_a_model": ({}, False, 0, "oD:  1.00000000  1.00000000  0.00000000"),
    "fmtest_a0_weighted": ({}, False, 0, " dN =      0.00000000"),
    "mpitest": ({}, False, 0, ""),
    "optimize_model": ({"energy": "{models}/model_potential morse3"}, False, 0, ""),
    "path_model": ({}, False, 0, "MOL>"),
    "rihf_water": ({}, False, 0, "eng> E="),
    "rimp2_water": ({}, False, 0, "eng> E="),
    "water_cc0d": ({}, False, 0, "eng> E=-7.62134981"),
    # The MO-basis benches; psi4 1.3.2 (all electrons): CCSD -75.012760017,
    # MP4 - MP3 = -0.004690273; the UHF cation's CCSD correlation -0.051896571.
    "water_r_bench_ccsd": ({}, False, 0, "eng> E=-7.5012760016"),
    "water_s_bench_mp4": ({}, False, 0, " E(4) = -0.0046902727"),
    "water_cation_u_bench_ccsd": ({}, False, 0, " E = -0.05189657, T1="),
    # CISD inside CISDSD: psi4 1.3.2 detci -75.011223000 on the SCF -74.942079928.
    "water_s_bench_cisdsd": ({}, False, 0, " E = -0.06914307, T ="),
    # NWChem 7.0.2 TCE IP-EOM-CCSD: 0.391696990 above the CCSD total, whose
    # correlation energy is psi4 1.3.2's -0.070680088: 0.32101690.
    "water_s_bench_ccsdsdi": ({}, False, 0, " St.  4: E= 0.32101690,"),
    # Psi4 1.3.2 ccenergy bccd (pk, puream, all electrons): -75.012741588.
    "water_rn_cc0d": ({}, False, 0, "eng> E=-7.50127415"),
    # The orthogonal-basis reference is the SCF (psi4 1.3.2: -7.979274171).
    "lih_rn_s12": ({}, False, 0, "E = -7.97927417"),
    # The restricted bench's CC02 on the same orbitals: -74.991463789736.
    "water_sn_cc02": ({}, False, 0, " E(D)= -74.9914637897"),
    # A hydrogen's xx shielding, nwchem 7.0.2 GIAO SCF: 27.0063 ppm = 0.507148 in atomic units.
    "water_rm_hf": ({}, False, 0, "  0.5071"),
    # Spin-orbital CCD&MP2 over psi4 1.3.2's integrals and orbitals: -0.218727729727.
    "water_sn_ccdmp2": ({}, False, 0, " E=-0.218727730, g=0.00000000"),
    # The spin-orbital bench's CC02 from either open-shell start: -74.6982427511.
    "water_cation_un_cc02": ({}, False, 0, " E(D)= -74.6982427511"),
    # The fitted SCF, psi4 1.3.2 DF-RHF (cc-pvdz-jkfit): -75.9897775798.
    "water_ri_r_cis": ({}, False, 0, "eng> E=-7.59897775"),
    "water_ccsdsd": ({}, False, 0, "eng> E=-7.58522958"),
    "water_riccsd": ({}, False, 0, "eng> E=-7.621188"),
    "rilmp2_water": ({}, False, 0, "eng> E="),
    "scalar_relativistic_water": ({}, False, 0, "eng> E=-7.58498816"),
    "silver_hydride_ecp": ({}, False, 0, "eng> E="),
    "thermostat_container": ({"energy": "{models}/model_potential morse3"}, False, 0, "dp:"),
    "unique_structures": ({}, False, 0, " 2 unique"),
    "water_basis": ({}, False, 0, ""),
    "water_bonds": ({}, False, 0, "mos>[Molden Format]"),
    "water_bonds_isodensity": ({}, False, 0, "esp> N=302"),
    "water_casscf": ({}, False, 0, " converged."),
    "water_mcscf": ({}, False, 0, " o:"),
    "water_omp2": ({}, False, 0, " converged!"),
    "water_casscf_average": ({}, False, 0, " converged."),
    # Psi4 1.4 RHF (scf_type pk, puream): -75.952529075448; detci CISD with the
    # O 1s frozen in those orbitals: -76.094178721796.
    "water_rhf_save": ({}, False, 0, " SCF Total Energy =    -75.95252907"),
    "water_cisd_casscf": ({}, False, 0, " SCF Total Energy =    -76.09417872", "water_rhf_save"),
    # Psi4 1.3.2 detci on the same RAS spaces: GCI -76.097318396740; CCI2 over a
    # single reference is CISD, -76.094178721796.
    "water_gci": ({}, False, 0, "eng> E=-7.60973183966", "water_rhf_save"),
    "water_cci2": ({}, False, 0, "eng> E=-7.60941787216", "water_rhf_save"),
    # No peer computes these models; their numbers are checked between runs
    # of the program (dft4_checks.py, osdft_differences.py).
    "osdft_water": ({}, False, 0, " E[M] ="),
    "ks4_water": ({}, False, 0, " converged!"),
    "water_tddft": ({}, False, 0, " Electronic Spectrum:"),
    "water_nmr": ({}, False, 0, " NMR Shielding Tensors:"),
    "water_dynamic_polarizability": ({}, False, 0, " Electric Dipole - Electric Quadrupole:"),
    "water_cis": ({}, False, 0, " dominant configurations:"),
    "water_ccd": ({}, False, 0, " Total Energy ="),
    "water_ccsd_t": ({}, False, 0, "eng> E=-7.62156868"),
    "methylene_uhf_ccsd": ({}, False, 0, "eng> E=-3.90392931"),
    "water_cid_gradient": ({}, False, 0, "eng> G="),
    "water_cation_diis": ({}, False, 0, "eng> E="),
    "water_confine": ({"energy": "./well.sh"}, False, 0, ""),
    "water_gradient": ({}, False, 0, "eng> G="),
    # The guide's two optimisations with frequencies (their peer numbers in the
    # decks): psi4 1.3.2 HF/cc-pVDZ minimum -76.0270535128; B3LYP/cc-pVDZ on its
    # 250 x 974 grid -76.4206270787, which the default grid meets to 4e-6 Eh
    # (VWN5 in place of the RPA VWN, the nearest wrong answer, lies mEh away).
    "water_hf_opt_freq": ({}, False, 0, "MOL> Energy =    -76.0270535"),
    "water_b3lyp_opt_freq": ({}, False, 0, "MOL> Energy =    -76.42062"),
    "water_mp2": ({}, False, 0, " E2(ab) ="),
    "water_r_bench": ({}, False, 0, " No= 5, Nv= 2"),
    # NWChem's EOM-CCSD lowest singlet: 0.323244116 above CCSD.
    "water_s_bench_ccsdsd": ({}, False, 0, "E-E0= 0.32324412"),
    "water_mp2_gradient": ({}, False, 0, "eng> G="),
    "water_tcscf": ({}, False, 0, " Two-Configuration SCF:"),
    "water_guess_kinds": ({}, False, 0, ""),
    "water_minimal": ({}, False, 0, "eng> E="),
    "water_polarisability": ({}, False, 0, "num> A="),
    "water_script": ({"energy": "./well.sh"}, False, 0, ""),
}

# Seconds of the longest examples under the sanitizers (one quiet run); the
# others count one second. The shards take the examples longest first, each
# to the shard with the least time so far, so that every deck runs in exactly
# one shard and no shard waits on the others.
SECONDS = {
    "n4_hessian_water": 17.0, "ks_hessian_water": 11.9, "water_tddft": 8.5, "dirac_water": 7.5,
    "water_dynamic_polarizability": 7.1, "n4_water": 4.8, "fractional_water": 4.2,
    "water_cid_gradient": 3.3, "ridft_water": 3.2, "atomic_guess": 2.9, "water_ccd": 2.7, "ks_water": 2.5,
}


def shard_of(decks, shards):
    """The shard of each deck: greedy longest first, ties by name."""
    load = [0.0] * shards
    where = {}
    for name in sorted(decks, key=lambda d: (-SECONDS.get(d, 1.0), d)):
        k = min(range(shards), key=lambda i: (load[i], i))
        where[name] = k
        load[k] += SECONDS.get(name, 1.0)
    return where


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--examples", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--models", required=True)
    ap.add_argument("--shards", type=int, default=1)
    ap.add_argument("--shard", type=int, default=0)
    args = ap.parse_args()
    if args.shards < 1 or not 0 <= args.shard < args.shards:
        print(f"bad shard {args.shard} of {args.shards}")
        return 2
    decks = sorted(f[:-3] for f in os.listdir(args.examples) if f.endswith(".in"))
    failures = []
    missing = [d for d in decks if d not in EXAMPLES]
    if missing and args.shard == 0:
        failures.append("no entry for the example(s): " + ", ".join(missing))
    where = shard_of(decks, args.shards)
    mine = [d for d in decks if where[d] == args.shard]
    for name in mine:
        if name not in EXAMPLES:
            continue
        env_add, from_top, status, text = EXAMPLES[name][:4]
        first = EXAMPLES[name][4] if len(EXAMPLES[name]) > 4 else None
        with tempfile.TemporaryDirectory() as top:
            shutil.copytree(args.examples, os.path.join(top, "examples"))
            os.symlink(os.path.abspath(args.data), os.path.join(top, "data"))
            env = dict(os.environ)
            env["TMPDIR"] = top
            for k, v in env_add.items():
                env[k] = v.format(models=os.path.abspath(args.models))
            cwd = top if from_top else os.path.join(top, "examples")
            deck = os.path.join("examples", name + ".in") if from_top else name + ".in"
            if first is not None:
                subprocess.run([os.path.abspath(args.binary), first + ".in"], cwd=cwd, env=env,
                               capture_output=True, text=True, timeout=240)
            run = subprocess.run([os.path.abspath(args.binary), deck], cwd=cwd, env=env,
                                 capture_output=True, text=True, timeout=240)
            out = run.stdout + run.stderr
            if run.returncode != status:
                failures.append(f"{name}: status {run.returncode}, expected {status}:\n{out[-1500:]}")
            elif status == 0 and any(line.lstrip().startswith("***") for line in out.splitlines()):
                failures.append(f"{name}: an error line in the report:\n{out[-1500:]}")
            elif text and text not in run.stdout:
                failures.append(f"{name}: the report lacks {text!r}:\n{out[-1500:]}")
    for f in failures:
        print(f)
    ran = sum(1 for d in mine if d in EXAMPLES)
    print(f"{ran} examples run (shard {args.shard} of {args.shards}), {len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
