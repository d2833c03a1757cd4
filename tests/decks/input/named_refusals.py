#!/usr/bin/env python3
# deck test: deck.named_refusals processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""Refusals that name what they refuse, one row each: the molecule group's items and lines, the
basis library's groups, sets and bytes, the deck's bytes and group names, the functional, the
field, the saved orbitals and the QM_N2 penalty. Every row runs twice: with the report on standard
output, which must hold the row's line exactly once, and with the report in a file named on the
command line ("quorvel deck.in out.txt"), where standard output stays empty and standard error
holds the line that ended the run exactly once (the same line, unless the row names its own).
On one process a third run sends standard output to a file as a shell does ("quorvel deck.in >
out.txt"): standard error holds that line once as well. Every run ends with status 1, shows none of
the marks of work and leaves nothing in TMPDIR. Rows marked "1 2" also run on two processes.

  named_refusals.py --binary quorvel --mpiexec mpiexec --data DIR [--only WORD]
"""
import os
import signal
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(HERE))  # the decks' shared modules
import deck_script  # noqa: E402

EXAMPLES = os.path.normpath(os.path.join(HERE, "..", "..", "..", "examples"))

HF = "$control task=energy theory=hf basis=basis.lib $end\n"
ATOMS = " 8  0.0 -0.143225816552 0.0\n 1  1.638036840407 1.136548822547 0.0\n 1 -1.638036840407 1.136548822547 0.0\n"
WATER = "$molecule\n units=b cartesian\n set = STO-3G\n" + ATOMS + "$end\n"
# A minimal library of its own: STO-3G hydrogen and oxygen (as data/basis.lib holds them).
LIBRARY = """$basis
set = STO-3G
1 1
0 3
  3.42525091 0.15432897
  0.62391373 0.53532814
  0.16885540 0.44463454
8 3
0 3
  130.70932 0.15432897
  23.808861 0.53532814
  6.4436083 0.44463454
0 3
  5.0331513 -0.09996723
  1.1695961 0.39951283
  0.3803890 0.70011547
1 3
  5.0331513 0.15591627
  1.1695961 0.60768372
  0.3803890 0.39195739
$end
"""
LIB_HF = HF.replace("basis=basis.lib", "basis=./lib.lib")

# The orbital sets data/basis.lib holds for oxygen, by the first name of each set line.
OXYGEN_SETS = ("STO-3G, 3-21G, 6-31G, 6-31G*, 6-31G**, 6-311G**, cc-pVDZ, cc-pVTZ, aug-cc-pVDZ, def2-SVP, def2-TZVP,"
               " LANL2DZ")
SCF_LIMIT = ' SCF not converged in 2 iterations: no energy is given as a result; raise "iterations" in $scf'

# The in-memory path's spin-orbital words need the unrestricted reference; its fitted words a fit set.
IM_UHF = "$scf restrict=0 $end\n"
IM_FIT = "STO-3G&def2-universal-jkfit"

# The marks of work begun: the guess, the SCF, a result.
WORK = ("Initial Guess", "Hartree-Fock Equations", " it.", "eng>")


def orbitals(n, bad_at, bad):
    """A saved-orbital file of n functions (unit orbitals, energies -1) with one value replaced:
    index bad_at of the alpha coefficients (orbital after orbital)."""
    e = [-1.0] * n
    clean = [1.0 if i % (n + 1) == 0 else 0.0 for i in range(n * n)]
    alpha = clean[:bad_at] + [bad] + clean[bad_at + 1:]
    return struct.pack("<i", n) + struct.pack("<%dd" % (2 * n + 2 * n * n), *(e + alpha + e + clean))


def example_file(name):
    with open(os.path.join(EXAMPLES, name)) as f:
        return f.read()


def qm_fixture():
    return example_file("qm_fixture.qm")


def mol(lines):
    return HF + "$molecule\n" + lines


# dict rows: name, np, deck (text or bytes), line; files {name: text or bytes}; echo: the line
# standard error must hold when the report is a file (default: line); absent: marks of work.
ROWS = [
    # The molecule group: the unit word, a coordinate, the mode word, the end, a set label.
    dict(name="units_word", np="1 2", deck=mol(" units=angstrom cartesian\n" + ATOMS + "$end\n"),
         line="*** error in '$molecule' : line 3: units = 'angstrom' (the code of its first two letters); allowed"
              " A, B, AB or BA (the unit of the input, then of the printed geometry: A angstrom, B bohr)"),
    dict(name="coordinate_typo", np="1", deck=mol(" cartesian\n 8 0 0 0\n 1 0 0.75.7 0.5\n 1 0 -0.75 0.5\n$end\n"),
         line="*** error in '$molecule' : line 5: atom 2: y = '0.75.7'; allowed Z x y z, an atomic number and three"
              " finite numbers"),
    dict(name="no_mode_word", np="1", deck=mol(" set = STO-3G\n" + ATOMS + "$end\n"),
         line="*** error in '$molecule' : line 3: 'set' where the mode word cartesian or z-matrix (after the items"
              " charge, multiplicity, units, symmetry, radius, connect, periodic) is due"),
    dict(name="unclosed_molecule", np="1 2", deck="$molecule\n units=b cartesian\n" + ATOMS + HF,
         line="*** error in '$molecule' : line 6: no $end before '$control' (after 3 atoms)"),
    dict(name="unclosed_at_end", np="1", deck=mol(" units=b cartesian\n" + ATOMS),
         line="*** error in '$molecule' : line 6: no $end: the file ends after 3 atoms"),
    dict(name="set_symbol", np="1", deck=mol(" units=b cartesian\n set(O)=cc-pVDZ\n" + ATOMS + "$end\n"),
         line="*** error in '$molecule' : line 4: set(O): the element is given by atomic number: set(8) for O"),
    dict(name="set_label_long", np="1", deck=mol(" units=b cartesian\n set = " + "x" * (1 << 20) + "\n" + ATOMS +
                                                 "$end\n"),
         line="*** error in '$molecule' : line 4: set = '" + "x" * 40 + "...' (1048576 characters); allowed at"
              " most 31 characters"),
    dict(name="zmatrix_nan", np="1", deck=mol(" z-matrix\n 8\n 1 1 nan\n$end\n"),
         line="*** error in '$molecule' : line 5: atom 2: value 1 = 'nan'; allowed Z, then i r, j angle, k torsion:"
              " whole numbers of earlier atoms (or ^m) and finite numbers"),
    dict(name="zmatrix_inf", np="1 2", deck=mol(" z-matrix\n 8\n 1 1 0.96\n 1 1 0.96 2 inf\n$end\n"),
         line="*** error in '$molecule' : line 6: atom 3: value 2 = 'inf'; allowed Z, then i r, j angle, k torsion:"
              " whole numbers of earlier atoms (or ^m) and finite numbers"),
    # The deck: an abbreviated group, a NUL byte in a group.
    dict(name="group_abbreviated", np="1 2", deck="$contr task=energy theory=hf basis=basis.lib $end\n" + WATER,
         line=" input file 'deck.in': line 1: '$contr' names no group; a group name is written whole: '$control'"),
    dict(name="deck_nul", np="1", deck=(HF.replace("theory=hf", "theory=hf\0x") + WATER).encode(),
         line=" input file 'deck.in': line 1: a NUL byte in group '$control'; allowed text only (a NUL byte only in"
              " a comment, outside the groups)"),
    # The basis library: no group, a NUL byte in a number, a set it lacks.
    dict(name="library_empty", np="1", deck=LIB_HF + WATER, files={"lib.lib": ""},
         line=" basis library './lib.lib': no group '$basis' (an empty file, or none of the groups of a library);"
              " allowed a text file of '$basis' groups, named by $control basis="),
    dict(name="library_binary", np="1 2", deck=LIB_HF + WATER, files={"lib.lib": bytes(range(256)) * 4},
         line=" basis library './lib.lib': no group '$basis' (an empty file, or none of the groups of a library);"
              " allowed a text file of '$basis' groups, named by $control basis="),
    dict(name="library_nul", np="1", deck=LIB_HF + WATER,
         files={"lib.lib": LIBRARY.replace("130.70932", "130.7\0932").encode()},
         line=" basis library './lib.lib': line 10: a NUL byte in group '$basis'; allowed text only (a NUL byte only"
              " in a comment, outside the groups)"),
    dict(name="library_nul_ecp", np="1", deck=LIB_HF + WATER,
         files={"lib.lib": (LIBRARY + "$ecp\n 8\0 2\n$end\n").encode()},
         line=" basis library './lib.lib': line 23: a NUL byte in group '$ecp'; allowed text only (a NUL byte only"
              " in a comment, outside the groups)"),
    dict(name="library_set_missing", np="1", deck=LIB_HF + WATER.replace("STO-3G", "cc-pVQZ"),
         files={"lib.lib": LIBRARY.replace("set = STO-3G", "set = STO-3G|sto-3g")},
         line=" basis library './lib.lib': no data for O (Z = 8) in set 'cc-pVQZ' of group '$basis', nor for H"
              " 'cc-pVQZ'; the library has for O the sets STO-3G",
         echo=" atom 1 (O): 8 electrons and no basis functions in 'Basis' (the library has no data for its set"
              " 'cc-pVQZ'; it has for O the sets STO-3G)"),
    # Sets of other programs' libraries, in the shipped library: its sets for the element, and the set a
    # name in other letters or the other spelling of the Pople polarisation functions meant.
    dict(name="set_upper_case", np="1", deck=HF + WATER.replace("STO-3G", "CC-PVDZ"),
         line=" basis library '{data}/basis.lib': no data for O (Z = 8) in set 'CC-PVDZ' of group '$basis', nor for H"
              " 'CC-PVDZ'; the library has for O the sets " + OXYGEN_SETS + " (set names keep their letter case:"
              " 'cc-pVDZ', not 'CC-PVDZ')",
         echo=" atom 1 (O): 8 electrons and no basis functions in 'Basis' (the library has no data for its set"
              " 'CC-PVDZ'; it has for O the sets " + OXYGEN_SETS + " (set names keep their letter case: 'cc-pVDZ',"
              " not 'CC-PVDZ'))"),
    dict(name="set_pople_parentheses", np="1", deck=HF + WATER.replace("STO-3G", "6-31G(d)"),
         line=" basis library '{data}/basis.lib': no data for O (Z = 8) in set '6-31G(d)' of group '$basis', nor for"
              " H '6-31G(d)'; the library has for O the sets " + OXYGEN_SETS + " (the library names 6-31G(d)"
              " '6-31G*')",
         echo=" atom 1 (O): 8 electrons and no basis functions in 'Basis' (the library has no data for its set"
              " '6-31G(d)'; it has for O the sets " + OXYGEN_SETS + " (the library names 6-31G(d) '6-31G*'))"),
    dict(name="set_not_held", np="1 2", deck=HF + WATER.replace("STO-3G", "def2-TZVPP"),
         line=" basis library '{data}/basis.lib': no data for O (Z = 8) in set 'def2-TZVPP' of group '$basis', nor"
              " for H 'def2-TZVPP'; the library has for O the sets " + OXYGEN_SETS,
         echo=" atom 1 (O): 8 electrons and no basis functions in 'Basis' (the library has no data for its set"
              " 'def2-TZVPP'; it has for O the sets " + OXYGEN_SETS + ")"),
    # The functional, the field, the saved orbitals.
    dict(name="functional_pbe0", np="1", deck=HF.replace("theory=hf", "theory=ridft") + "$dft functional=pbe0 $end\n" +
         WATER,
         line="*** error in '$dft' : functional = PBE0 is no name of the table, with finite numbers in parentheses"
              " where it takes them (PBE0 is functional PBE1); allowed HF, S, S_1, S_2, LSD, VWN, VWN5, B, A, BLYP,"
              " SLYP0, OLYP, PBEX0C, PBE, PBE_1, PBE_2, MPBE, BPBE, RPW86PBE, RPW86PBEVV, RPW86PBEVV2,"
              " RPW86PBEVV2A(...), RPW86PBEVV1(...), PBE1(...), PBE1_1, PBE1_2, AS(...), ASPBE(...), LPBE(...),"
              " LRPBE(...), APBE(...), A1PBE(...), PBEVV(...), LPBEVV(...), LPBEVV2(...), LPBEVV2A(...),"
              " LPBEVV2AC(...), LPBEVV2A1(...), LPBEVV2A3(...), LPBEVV2A4(...), LPBEVVV0, LPBEVV2A4C(...), LPBEVVV,"
              " LPBEVV1(...), LPBEVV2E(...), HF6(...), HFLSD, HFPBE, B2PBE, B3PBE, HFLYP, B1LYP, B2LYP, B3LYP,"
              " B3LYP_PW, VGGA, VGGA#1, VT2"),
    dict(name="field_huge", np="1 2", deck=HF.replace("theory=hf", "theory=hf field=0,0,1e308") + WATER,
         line="*** error in '$control' : field(3) = 1e308; allowed -1 <= field <= 1"),
    dict(name="orbitals_garbage", np="1 2", deck=HF.replace("theory=hf", "theory=hf save=w.orb") + WATER +
         "$guess read=1 $end\n", files={"w.orb": orbitals(7, 11, 3.7e200)},
         line=" error... orbitals from 'w.orb': coefficient 5 of alpha orbital 2 is 3.7e+200; allowed a finite number"
              " of at most 1e+06 in size", absent=("Hartree-Fock Equations", " it.", "eng>")),
    # Groups no reader asks for: the settings would vanish; the nearest group name.
    dict(name="group_optimise", np="1 2", deck=HF.replace("energy", "optimize") + "$optimise steps=1 $end\n" + WATER,
         line=" input file 'deck.in': line 2: no reader takes group '$optimise', whose settings would be lost; the"
              " nearest group name is '$optimize'"),
    dict(name="group_contrl", np="1", deck=HF.replace("$control", "$contrl") + WATER,
         line=" input file 'deck.in': line 1: no reader takes group '$contrl', whose settings would be lost; the"
              " nearest group name is '$control'"),
    dict(name="group_scf_options", np="1", deck=HF + "$scf_options iterations=5 $end\n" + WATER,
         line=" input file 'deck.in': line 2: no reader takes group '$scf_options', whose settings would be lost; the"
              " nearest group name is '$scf'"),
    dict(name="group_far", np="1", deck=HF + "$title\n water\n$end\n" + WATER,
         line=" input file 'deck.in': line 2: no reader takes group '$title', whose settings would be lost; no"
              " group name is near it"),
    # No molecule: an empty deck, comments alone, the atoms in another group.
    dict(name="no_molecule_empty", np="1", deck="",
         line=" no group $molecule in the deck: the atoms go in $molecule ... $end (units=b or a, cartesian, then a"
              " line Z x y z for each atom)"),
    dict(name="no_molecule_comment", np="1", deck="Water, the Hartree-Fock energy.\n",
         line=" no group $molecule in the deck: the atoms go in $molecule ... $end (units=b or a, cartesian, then a"
              " line Z x y z for each atom)"),
    dict(name="no_molecule_geometry", np="1 2", deck=HF + "$geometry\n" + ATOMS + "$end\n",
         line=" no group $molecule in the deck: the atoms go in $molecule ... $end (units=b or a, cartesian, then a"
              " line Z x y z for each atom)"),
    # Other programs' ways: charge and multiplicity as a pair, a set name for
    # the library, a unit behind the memory, keys of other groups or misspelt.
    dict(name="charge_pair", np="1", deck=mol(" units=b cartesian\n charge = 0 1\n set = STO-3G\n" + ATOMS + "$end\n"),
         line="*** error in '$molecule' : line 4: charge = 0 1: the charge and the multiplicity are two items; allowed"
              " charge = 0 multiplicity = 1"),
    dict(name="charge_pair_header", np="1", deck=mol(" charge = 0 1\n units=b cartesian\n set = STO-3G\n" + ATOMS +
                                                     "$end\n"),
         line="*** error in '$molecule' : line 3: charge = 0 1: the charge and the multiplicity are two items; allowed"
              " charge = 0 multiplicity = 1"),
    dict(name="basis_set_name", np="1 2", deck=HF.replace("basis.lib", "cc-pVDZ") + WATER,
         line="*** error in '$control' : basis = cc-pVDZ: no library file '{data}/cc-pVDZ': No such file or"
              " directory; basis names the basis-set library file (basis.lib of the data folder, the variable basis),"
              " and the set goes in $molecule set = cc-pVDZ"),
    dict(name="memory_unit", np="1", deck="$system memory = 2gb $end\n" + HF + WATER,
         line="*** error in '$system' : memory(1) = 2gb; allowed a whole number of MB, without letters behind it"),
    dict(name="memory_unit_apart", np="1", deck="$system memory = 2 GB $end\n" + HF + WATER,
         line="*** error in '$system' : unknown name gb; a unit where a key is due: memory is a whole number of MB,"
              " written without a unit"),
    dict(name="key_maxiter_scf", np="1", deck=HF + "$scf maxiter=100 $end\n" + WATER,
         line="*** error in '$scf' : unknown name maxiter; the key of $scf is iterations"),
    dict(name="key_xc_dft", np="1", deck=HF.replace("hf", "dft") + "$dft xc=b3lyp $end\n" + WATER,
         line="*** error in '$dft' : unknown name xc; the key of $dft is functional"),
    dict(name="key_theroy", np="1", deck=HF.replace("theory", "theroy") + WATER,
         line="*** error in '$control' : unknown name theroy; the nearest key of $control is theory"),
    dict(name="key_maxiter", np="1", deck=HF.replace("$end", "maxiter=50 $end") + WATER,
         line="*** error in '$control' : unknown name maxiter; the key is $scf iterations"),
    dict(name="key_charge", np="1", deck=HF.replace("$end", "charge=1 $end") + WATER,
         line="*** error in '$control' : unknown name charge; the key is $molecule charge"),
    dict(name="key_memory", np="1", deck=HF.replace("$end", "memory=2000 $end") + WATER,
         line="*** error in '$control' : unknown name memory; the key is $system memory (MB)"),
    dict(name="key_grid_in_dft", np="1", deck=HF.replace("hf", "ridft") + "$dft grid=fine $end\n" + WATER,
         line="*** error in '$dft' : unknown name grid; $grid is a group of its own: $grid ... $end"),
    dict(name="value_not_a_number", np="1", deck=HF + "$scf convergence=abc $end\n" + WATER,
         line="*** error in '$scf' reading variable 'convergence' : abc; allowed a number"),
    # The in-memory path on a reference its word does not take.
    dict(name="in_memory_cis_restricted", np="1", deck=HF.replace("hf", "cis") + "$integral direct=-2047 $end\n" +
         WATER,
         line=" theory CIS needs an unrestricted reference on the in-memory path (\"$integral direct=-2047\"): write"
              " \"$scf restrict=0\""),
    # An analysis the word's SCF does not follow with, which would be left out after the work.
    dict(name="print_charges_hf", np="1", deck=HF.replace("$end", "print=charges $end") + WATER,
         line="*** error in '$control' : print key CHARGES with theory HF: the stockholder charges are those of"
              " theory DFT; use theory DFT, or the key CHARGE_N (the charges of the basis partition)"),
    dict(name="print_vdw_rihf", np="1", deck=HF.replace("theory=hf", "theory=rihf print=vdw") +
         WATER.replace("STO-3G", "STO-3G&def2-universal-jkfit"),
         line="*** error in '$control' : print key VDW with theory RIHF: it analyses the fitted density of the"
              " Kohn-Sham SCF; use theory DFT"),
    # An SCF at its limit: the line on standard error too, and no method run on its orbitals (the same
    # decks with 50 iterations converge and print these marks).
    dict(name="scf_limit_mp2", np="1 2", deck=HF.replace("hf", "mp2") + WATER + "$scf iterations=2 $end\n",
         line=SCF_LIMIT, absent=("E2(aa)", "E2     =", "eng>")),
    dict(name="scf_limit_rimp2", np="1", deck=HF.replace("hf", "rimp2") +
         WATER.replace("STO-3G", "STO-3G&def2-universal-jkfit") + "$scf iterations=2 $end\n",
         line=SCF_LIMIT, absent=("E2aa", "E2   =", "eng>")),
    dict(name="scf_limit_ccsd", np="1", deck=HF.replace("hf", "ccsd") + WATER + "$scf iterations=2 $end\n",
         line=SCF_LIMIT, absent=(" CCSD:", "E(CCSD)", "eng>")),
    dict(name="scf_limit_tddft", np="1 2", deck=HF.replace("hf", "tddft") + WATER + "$scf iterations=2 $end\n",
         line=SCF_LIMIT, absent=("state   1: E", "eng>")),
    # Groups the run's theory or task never reads, and values a reader cannot use.
    dict(name="mcscf_in_hf", np="1", deck=HF + WATER + "$mcscf core=1 occupied=2 virtual=2 $end\n",
         line="*** error in '$mcscf' : theory HF has no active space: $mcscf is read by CASSCF,"
              " MCSCF, GSCI, GCI_DISK, GCI, GCI1, GCI2, CCI1, CCI2"),
    dict(name="optimize_in_energy", np="1", deck=HF + WATER + "$optimize steps=3 $end\n",
         line="*** error in '$optimize' : task ENERGY moves no atoms: $optimize is read by the tasks that do"
              " (OPTIMIZE, SCAN, IRC, ...) and by the parameter fits"),
    dict(name="field_text", np="1", deck=HF.replace("hf", "hf field=0.01,x,0") + WATER,
         line="*** error in '$control' reading variable 'field' : 0.01,x,0; allowed a number"),
    dict(name="field_four", np="1", deck=HF.replace("hf", "hf field=0.01,0,0,0.2") + WATER,
         line="*** error in '$control' : field = 0.01,0,0,0.2; allowed 3 values at most"),
    dict(name="scf_restrict_3", np="1", deck=HF + WATER + "$scf restrict=3 $end\n",
         line="*** error in '$scf' : restrict = 3; allowed 0 <= restrict <= 1, or -1 (by the spin)"),
    # The in-memory path's fixed limits, and its report without natural orbitals.
    dict(name="in_memory_scf_iterations", np="1", deck=HF.replace("hf", "cisd") + WATER +
         "$scf restrict=0 iterations=200 $end\n$integral direct=-2047 $end\n",
         line="*** error in '$scf' : iterations = 200: the in-memory path (\"$integral direct=-2047\") has fixed"
              " limits (48 SCF iterations); leave iterations out"),
    dict(name="in_memory_ci_iterations", np="1", deck=HF.replace("hf", "cisd") + WATER +
         "$scf restrict=0 $end\n$integral direct=-2047 $end\n$ci iterations=500 $end\n",
         line="*** error in '$ci' : iterations = 500: the in-memory path (\"$integral direct=-2047\") has fixed"
              " limits (256 iterations of CISD, 64 of CISDT and of CID and CCD, 64 per level of CI(K), 32 of"
              " UCI(K)); leave iterations out"),
    dict(name="in_memory_print_natural", np="1", deck=HF.replace("hf", "cisd print=natural") + WATER +
         "$scf restrict=0 $end\n$integral direct=-2047 $end\n",
         line="*** error in '$control' : print key NATURAL with theory CISD: the in-memory path (\"$integral"
              " direct=-2047\") prints no natural orbitals"),
    # Keys the in-memory path never uses, each refused before the guess (the deck without the key runs).
    *[dict(name="in_memory_" + name, np="1", deck=HF.replace("theory=hf", "theory=" + word + control) +
           WATER.replace("STO-3G", basis_set) + scf + "$integral direct=-2047" + integral + " $end\n" + more,
           files=files, line="*** error in '$%s' : %s is not used by the in-memory path (\"$integral"
                             " direct=-2047\"): %s" % (group, what, why))
      for name, word, control, basis_set, scf, integral, more, files, group, what, why in [
          ("cutij", "cisd", "", "STO-3G", IM_UHF, " cutij=1e-4", "", {}, "integral", "cutij = 0.0001, 0.01",
           "its integrals are every one, screened at 1e-20 alone"),
          ("convergence_2", "cisd", "", "STO-3G", IM_UHF.replace("0 $", "0 convergence=1e-8 1e-7 $"), "", "", {},
           "scf", "convergence(2) = 1e-07", "its SCF ends at its DIIS gradient (1e-6, 1e-9 for RIHF and RIMP2) or a smaller first value"),
          ("vcut", "rihf", "", IM_FIT, "", " vcut=1e-3", "", {}, "integral", "vcut = 0.001, 0.001",
           "its fit is the exact one (invert=0), with no shift"),
          ("invert", "rihf", "", IM_FIT, "", " invert=1", "", {}, "integral", "invert = 1",
           "its fit is the exact one (invert=0)"),
          # A given 2 is the default path's shift, told from invert left out.
          ("invert_2", "rihf", "", IM_FIT, "", " invert=2", "", {}, "integral", "invert = 2",
           "its fit is the exact one (invert=0)"),
          ("fit", "hf", " fit=1", "STO-3G", "", "", "", {}, "control", "fit = 1",
           "theory HF runs there without fit functions (RIHF and RIMP2 fit)"),
          ("a137", "cisd", " a137=new", "STO-3G", IM_UHF, "", "", {}, "control", "a137 = 137.0359992",
           "its Hamiltonian is non-relativistic"),
          ("wavelength", "cisd", " wavelength=500", "STO-3G", IM_UHF, "", "", {}, "control",
           "wavelength (1 given)", "it computes no response to a field"),
          ("ci_ndiis", "cisd", "", "STO-3G", IM_UHF, "", "$ci ndiis=3 $end\n", {}, "ci", "ndiis = 3, 8",
           "its CI and amplitude solvers take no key of $ci"),
          ("ci_v4", "ccd", "", "STO-3G", IM_UHF, "", "$ci v4=1 $end\n", {}, "ci", "v4 = 1",
           "its CI and amplitude solvers take no key of $ci"),
          ("ci_ecut", "ci(2)", "", "STO-3G", IM_UHF, "", "$ci ecut=1e-3 $end\n", {}, "ci", "ecut = 0.001",
           "its CI and amplitude solvers take no key of $ci"),
          ("grid", "hf", "", "STO-3G", "", "", "$grid accuracy=1e-6 $end\n", {}, "grid", "the group",
           "it integrates on no grid"),
          # The default path's SCF keys, refused as the $scf and $integral reader reads them.
          ("ttype", "hf", "", "STO-3G", "$scf temperature=0.05 ttype=1 $end\n", "", "", {}, "scf", "ttype = 1",
           "its SCF occupies the lowest orbitals of each spin"),
          ("occupation", "hf", "", "STO-3G", "$scf occupation=2 2 2 2 1 1 $end\n", "", "", {}, "scf",
           "occupation(5) = 1", "its SCF occupies the lowest orbitals of each spin"),
          ("procedure", "hf", "", "STO-3G", "$scf procedure=nr $end\n", "", "", {}, "scf", "procedure = NR",
           "its SCF is DIIS"),
          ("storage", "hf", "", "STO-3G", "", " storage=2", "", {}, "integral", "storage = 2",
           "its integrals are held in memory"),
          # A key of the Kohn-Sham SCF (n1 and d1small are refused alike), and two no stage of the path reads.
          ("xmax", "hf", "", "STO-3G", "$scf xmax=0.3 $end\n", "", "", {}, "scf", "xmax = 0.3",
           "the Kohn-Sham SCF alone reads it"),
          ("fitxc", "hf", "", "STO-3G", "$scf fitxc=1 $end\n", "", "", {}, "scf", "fitxc = 1",
           "it fits no exchange-correlation potential"),
          ("mab", "hf", "", "STO-3G", "$scf mab=1 1 $end\n", "", "", {}, "scf", "mab = 1, 1", "no stage reads it"),
          ("aw", "hf", "", "STO-3G", "$scf aw=0.5 $end\n", "", "", {}, "scf", "aw = 0.5",
           "it shifts the projections of the print keys MBF0, MBF1, MBF2 and MBF alone"),
          # Its CI words report state k alone and average none: a weight, given at the one-state default too.
          ("weight", "cisd", " state=1 2 weight=1 3", "STO-3G", IM_UHF, "", "", {}, "control", "weight(2) = 3",
           "no word there averages states; it reports state 1 alone")]],
    # A word of one state averages none, on every path: a given weight=1 is refused as well.
    dict(name="one_state_weight", np="1", deck=HF.replace("hf", "hf weight=1") + WATER,
         line="*** error in '$control' : weight(1) = 1 is not used by theory HF: it computes the ground state alone"),
    # Its SCF is RHF or UHF: a restricted open shell (the water cation) is refused before the guess.
    dict(name="in_memory_rohf", np="1",
         deck=HF + WATER.replace("units", "charge=1 multiplicity=2\n units") +
         "$scf restrict=1 $end\n$integral direct=-2047 $end\n",
         line=" $scf restrict=1 with Na=5, Nb=4: the in-memory path (\"$integral direct=-2047\") has no restricted"
              " open-shell SCF, its open shell is UHF: write \"$scf restrict=0\""),
    # The SCF of ttype is restricted whatever the deck asks.
    dict(name="scf_ttype_restrict_0", np="1", deck=HF + WATER + "$scf ttype=1 restrict=0 $end\n",
         line="*** error in '$scf' : restrict = 0 with ttype = 1: the SCF of ttype is restricted; leave restrict out"),
    dict(name="in_memory_four", np="1",
         deck="$control task=energy theory=hf basis=./scalar_relativistic.lib four=1 nucleus=point $end\n"
              "$molecule\n units=b cartesian\n set = even-tempered\n 2 0.0 0.0 0.0\n$end\n"
              "$integral direct=-2047 $end\n",
         files={"scalar_relativistic.lib": example_file("scalar_relativistic.lib")},
         line="*** error in '$control' : four = 1 is not used by the in-memory path (\"$integral direct=-2047\"): its"
              " one-electron integrals are non-relativistic"),
    # "state=k n" with k beyond the n states the word solves: refused before its SCF, not run with the count
    # raised to k (CIS and TDDFT count their excited states from 1, the in-memory CI from the ground state 0).
    *[dict(name="state_above_count_" + name, np="1",
           deck=HF.replace("theory=hf", "theory=%s state=%s" % (word, state)) + WATER.replace("STO-3G", basis_set) + more,
           line=line, absent=("Hartree-Fock Equations", " it.", "eng>"))
      for name, word, state, basis_set, more, line in [
          ("cis", "cis", "5 3", "STO-3G", "", "*** error in '$control' : state = 5 3: theory CIS takes state k of its n"
           " excited states; allowed k 0 to 3"),
          ("tddft", "tddft", "4,3", IM_FIT, "", "*** error in '$control' : state = 4 3: theory TDDFT takes state k of"
           " its n excited states; allowed k 0 to 3"),
          ("cism", "cism", "5 3", "STO-3G", "", " $control state=5 3: theory CISM reports one of its 3 excited states"
           " (0 the reference, 0 to 3)"),
          ("cisdi", "cisdi", "3 2", "STO-3G", "", " $control state=3 2: theory CISDI reports one of its 2 ionised"
           " states (1 to 2)"),
          ("cispt2", "cispt2", "5 3", "STO-3G", "", " $control state=5 3: theory CISPT2 solves 3 states (1 to 3)"),
          ("dfcis", "dfcis", "4 3", IM_FIT, "$integral invert=0 $end\n", " $control state=4 3: theory DFCIS solves 3"
           " states (1 to 3)"),
          ("in_memory_cisd", "cisd", "3 3", "STO-3G", IM_UHF + "$integral direct=-2047 $end\n", " $control state=3 3:"
           " CISD reports one of its 3 states here (0 to 2)"),
          # A given count of 1 is one state; "state=k" alone, the count left out, asks for the k + 1 lowest.
          ("in_memory_uci_1", "uci(2)", "2 1", "STO-3G", IM_UHF + "$integral direct=-2047 $end\n", " $control state=2 1:"
           " UCI(2) reports its one state here (0); \"state=2\" alone gives the 3 lowest")]],
    # CISDI's states are ionised ones, counted from 1: state 0 (the neutral reference) is none of them.
    dict(name="state_zero_cisdi", np="1",
         deck=HF.replace("theory=hf", "theory=cisdi state=0 3") + WATER,
         line=" $control state=0 3: theory CISDI computes ionised states only, counted from 1; allowed k 1 to 3",
         absent=("Hartree-Fock Equations", " it.", "eng>")),
    # "$thermo" is read before the Hessian's first displacement: a bad value, or a list that ends at once.
    *[dict(name="thermo_" + name, np="1",
           deck=HF.replace("task=energy", "task=hessian") + WATER + "$thermo %s $end\n" % value,
           line=line, absent=("Hartree-Fock Equations", " it.", "eng>", "num>"))
      for name, value, line in [
          ("temperature_word", "temperature=300,abc",
           "*** error in '$thermo' reading variable 'temperature' : 300,abc; allowed a number"),
          ("temperature_negative", "temperature=-5", " $thermo temperature: entry 1 is -5 K (above 0 allowed; a"
           " negative entry ends the list, and none is left)")]],
    # A group one task's driver alone reads, under another task (kTaskGroups).
    *[dict(name="task_group_" + group, np="1",
           deck=HF.replace("task=energy", "task=" + task) + WATER + "$%s %s $end\n" % (group, value), line=line)
      for group, task, value, line in [
          ("thermo", "energy", "temperature=500", "*** error in '$thermo' : task ENERGY does not read it: $thermo is"
           " read by tasks HESSIAN, OPTIMIZE+HESSIAN"),
          ("dynamic", "optimize", "t=1", "*** error in '$dynamic' : task OPTIMIZE does not read it: $dynamic is read"
           " by tasks DYNAMIC, DYNAMICN2, DYNAMIC1P, THERMOSTAT")]],
    # Water with no electron left: the oxygen's frozen core has no doubly occupied orbital to take.
    dict(name="charge_below_core", np="1", deck=HF + WATER.replace(" units=b", " charge=10\n units=b"),
         line=" $molecule charge=10 multiplicity=1: 0 doubly occupied orbitals, fewer than the 1 of the atoms' frozen"
              " cores; give \"$scf core\" from 0 to 0"),
    # The QM_N2 penalty.
    dict(name="qm_n2_penalty_huge", np="1 2",
         deck="$control task=energy theory=qm_n2 basis=./qm.qm $end\n$molecule\n charge=2\n units=b cartesian\n"
              " 8 0.0 0.0 0.22\n 1 0.0 1.43 -0.89\n 1 0.0 -1.38 -0.95\n$end\n$scf penalty=1e300 $end\n",
         files={"qm.qm": qm_fixture()},
         line="*** error in '$scf' : penalty(1) = 1e+300: theory QM_N2 needs an idempotency penalty above 0 and at"
              " most 1e+06 hartree", absent=(" time: R", "na=", "it=", "eng>")),
]


def run_redirected(args, work, env, timeout=60):
    """Status, standard output (empty) and standard error of one process on deck.in with standard
    output sent to the file out.txt, as a shell's "> out.txt" does; None where it has not ended."""
    with open(os.path.join(work, "out.txt"), "wb") as out:
        proc = subprocess.Popen([os.path.abspath(args.binary), "deck.in"], cwd=work, env=env, stdout=out,
                                stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, start_new_session=True)
        try:
            _, stderr = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.communicate()
            return None
    return proc.returncode, "", stderr.decode(errors="replace")


def run_once(args, row, np_, mode):
    """The faults of one run of a row; mode "file" names the report on the command line, "shell" sends
    standard output to a file, "" leaves the report on standard output."""
    name = row["name"]
    line = row["line"].replace("{data}", os.path.abspath(args.data))
    echo = row.get("echo", line).replace("{data}", os.path.abspath(args.data))
    to_file = mode != ""
    with deck_script.refusal_scratch("qvnamed.", args.data) as (work, tmp, env):
        for fname, text in [("deck.in", row["deck"])] + list(row.get("files", {}).items()):
            with open(os.path.join(work, fname), "wb") as f:
                f.write(text if isinstance(text, bytes) else text.encode())
        if mode == "shell":
            done = run_redirected(args, work, env)
        else:
            done = deck_script.run_refused(args, np_, work, env, ["out.txt"] if to_file else [])
        if done is None:
            return [f"{name} np={np_}: no end within 60 s"]
        status, stdout, stderr = done
        report = stdout
        if to_file:
            path = os.path.join(work, "out.txt")
            report = open(path, errors="replace").read() if os.path.exists(path) else ""
        errors = [l.rstrip() for l in stderr.splitlines()]
        more = []
        if to_file:
            if stdout.strip():
                more.append("standard output is not empty")
            got = errors.count(echo.rstrip())
            if got != 1:
                more.append(f"the line {echo[:60]!r}... appears {got} times on standard error")
        elif echo.rstrip() in errors:
            more.append("the line is repeated on standard error though the report is standard output")
        where = {"": "", "file": " (report to a file)", "shell": " (standard output to a file)"}[mode]
        return deck_script.refusal_faults(f"{name} np={np_}{where}", status,
                                          [l.rstrip() for l in report.splitlines()], stderr, line,
                                          row.get("absent", WORK), tmp, more=more, tail=8, tail_err=600)


def main():
    args = deck_script.table_arguments()
    runs = [(args, row, int(n), mode) for row in ROWS if args.only in row["name"] for n in row["np"].split()
            for mode in ("", "file", "shell") if mode != "shell" or n == "1"]
    return deck_script.refusal_table(runs, run_once)


if __name__ == "__main__":
    sys.exit(main())
