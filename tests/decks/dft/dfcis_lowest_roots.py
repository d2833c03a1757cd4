#!/usr/bin/env python3
# deck test: deck.dfcis_lowest_roots timeout=600 release -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
# deck test: deck.dfcis_lowest_roots.np2 processors=2 timeout=600 release -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --np 2
"""DFCIS asked for n states gives the n lowest: n = 1..6 against the lowest of a many-state run.

No other program computes this model, and it has no matrix to diagonalise (each state minimises
twice its mixed less its triplet frozen-orbital energy, orthogonal to the states below it), so the
reference is the same word asked for many states, whose start vectors hold every configuration
that the lowest states lead with. The n states must be its n lowest to 1e-7 Eh (printed with 8
decimals, gradients converged to 1e-7). Molecules whose states differ in symmetry: N2 cc-pVDZ,
whose degenerate pairs used not to converge within the default 32 iterations (n >= 3), and
formaldehyde cc-pVDZ, whose state at -114.0359 Eh n = 3 and 4 used to skip, its leading configuration
in no start vector; the nearest wrong answers lie 1e-3 Eh off (its states 5 and 6 at -114.01386531 and
-113.99305475 were saddles taken where they stood, now -114.01612280 and -114.00090088).
The status: with `iterations` enough for N2 n = 3 (the joint iterations and each state's Newton
steps), the run ends with status 0 and the same states; with 4, too few for either, it ends non-zero
naming the states not converged, without a state line. On two processes formaldehyde only (N2's
two-process runs agree too, but cost more than the faster runs save). N2's states 3 and 4
(pi->pi*, one orbital-energy difference) used to end on a saddle held by symmetry at
-109.04274304 Eh, hole and particle orientations aligned, where the gradient along their relative
turn is zero; the lowest is -109.04278868 Eh, the two orientations turned against each other (long
runs of plain steps from perturbed starts), and states 5 and 6 at -109.01583012 Eh, where plain
preconditioned steps without DIIS settle after 400 iterations from either orientation of the
molecule, on 1 and 2 processes, the saddle of the turn within their pair 0.019 Eh above.
Acetylene cc-pVDZ on two processes, n = 2, its atoms in the order H, C, C, H against the order
C, C, H, H (the same molecule, the same grid): the grid's orientation of a state ripples its
energy by ~2e-5 Eh as the state turns about the axis, and the H, C, C, H run used to end in the
ripple's minimum 1.8e-6 Eh above the lowest (-76.95363212 against -76.95363387 Eh).
CH3F cc-pVDZ (exact C3v, two E pairs of orbitals), n = 1 on one process and on two: state 1
has two minima 2.75e-5 Eh apart, and the Newton solve from the lowest start alone used to end in the
higher (-139.21251300 Eh) for every count up to 8 on either process count, while starts from more
candidates reach -139.21254051; that state 5 (the first of an E pair) used to be skipped for n = 5
and 6 but not 8 is the same fault, too dear to run here (60 and 70 s on one process).
P2 cc-pVDZ n = 6 on one process and on two, against the six lowest of its 12-state run on one
process (taken from that run, the same on two: 34 s, too dear to run here beside the n = 6 one),
three exact pairs: the SCF leaves each degenerate orbital pair at an angle of its own, which one
process and two did not share, so the unit start vectors were other physical states and the two
counts ended in different sets (state 3 -682.22996730 on one process, -682.23015697 on two, and
one process's n = 6 ended its sixth state at -682.06063965, its 12-state run at -682.21919319).
CF2 6-31G (exact C2v) n = 5 on one process, against the five lowest of its 12-state run (taken from
that run, 25 s; main's 12- and 16-state runs and a generic orientation's agree): the start that
leads to the fifth state lay 0.049 Eh above the lowest start, outside the window of starts solved,
once states 3 and 4 had been solved, and n = 5 to 7 ended state 5 at -236.95808420 (the sixth).
BF STO-3G n = 3 on one process, against the three lowest of its 16-state run (taken from that run, 34 s;
the molecule turned end over end and to a generic orientation gives the same): state 3 (-122.23170892)
is reached only from starts 0.05 Eh above the lowest, stationary as the joint iterations left them,
where mixing with their partners has a curvature of -0.2 that their gradient does not show, and n = 3
to 6 ended state 3 at -122.17448098, the minimum the lowest start leads to.
Ketene distorted to C1, 6-31G (no degenerate orbitals, so plain steps), n = 3 on one process, against
its first two states from the same deck run to 1e-9 with 128 iterations (taken from that run) and its
third from the Newton route's lowest end over all its starts, the same in the 3-, 4- and 5-state runs:
the third state (excitation 0.306 Eh) crawled at 0.9 a step among configurations of differences 0.35
to 0.40 Eh, the steps divided by the differences (shifted) rather than by their distance above the
state, and the run ended at the default limit of 32 with no result (it converged in 45); then the
plain steps ended it on a saddle of its energy (curvature -2.3e-2) at -152.05332774 Eh, 2.5e-3 Eh
above the minimum, and n = 4 stopped at the limit with its fourth crawling above that saddle. The
grid at accuracy 1e-6 keeps the row at 4 s (at the default grid it crawls the same).
Formaldehyde's plain state 2 (-114.04353125 Eh) was such a saddle too (curvature -3.5e-2); its
n = 1 to 6 rows hold against the 12-state run with every state from the saddle on solved by Newton
steps.
HNC 6-31G (linear) n = 3 on one process, against the three lowest of its 6-state run (taken from that run):
its states 3 and 4, a Pi pair, are reached only from a pair of starts 0.10 Eh above the lowest start, on a
saddle whose soft curvature (-0.06) predicts a fall of 0.016 Eh where they fall 0.13, and n = 3 to 5 ended
state 3 in a minimum 2.4e-2 Eh higher (-92.89501746 at this grid); at the default grid n = 3 gives
-92.91757471, which the 6-state run reached without the steep-saddle rule too (restarted from its sixth
state). The grid at accuracy 1e-3 keeps the row at 3 s (1e-6: 8 s, the default grid: 20 s); no smaller
basis (STO-3G, 3-21G) nor other linear molecule tried (CO, CS, N2, BF, SiO, HF, LiH, HCN, HCP 6-31G, n = 4)
shows the fault. Its Pi pair of states 1 and 2 at -92.96683368 Eh was a saddle too (curvature -1.2e-2 along
the other candidates), found once state 2's start, state 1's image, stationary, was probed: they end at
-92.96745148, and states 3 and 4 (-92.92436165, -92.92204614), orthogonal to them, are no set any more.
Hydrazine with N-N stretched to 2.00 A (gauche), 6-31G, n = 3 on one process, against the 3-state run on two
(main's before the mend): there the joint steps end state 3 on a saddle (-111.35164122 Eh) that the probe finds
and the Newton route takes down to -111.36146091; on one process the same steps, their sums in another order,
crawled near the saddle past the limit of 32 (gradient 3e-4 to 1e-3), unprobed, status 1. The first state not
converged at the limit is probed now. At grids 1e-3 and 1e-6 both counts end on the saddle, so the row keeps the
default grid (13 s).
A degenerate set cut at n is solved whole, only n printed (the shared guard's rule): where the reference's
states n and n + 1 are one set (1e-5 Eh), the run's Newton solve of state n + 1 must match the reference's.
N2 n = 3 and 5 and HNC n = 3 used to solve state n alone, its partner never reached (the joint states,
ranked to a gradient of 1e-2, do not show the pair). Where the molecule is not linear (no momenta, so no
rotation known to map a state onto its partner) energies decide: CH4 STO-3G at grid accuracy 1e-3, n = 2,
against the four lowest of its 8-state run (taken from that run): its t2 orbitals split into a pair and one
(1.8e-5 Eh), and its states 1 to 4 lie within 2e-6 Eh (-39.23198241 twice, -39.23198041 twice); n = 2 used to
solve states 1 and 2 alone. The E pairs of CH3F and NH3 lie 2.7e-4 to 1.7e-3 Eh apart (the model's energy
varies along a pair's turn), no set at 1e-5 Eh.
Stretched hydrazine's fifth state at grid accuracy 1e-3, n = 5 on one process, against the 5-state run on
two (main's before the mend): its start pauses convex and is resumed a saddle, whose two sides end in two
minima 7e-8 Eh apart (2.2e-7 at the default grid, where one process and two differed too). Only a start's
first step was solved down both sides, and only where they differed by 1e-5 Eh: one process took the
higher (-111.32267842), two the lower. The row's tolerance is 2e-8 (the other states agree to 1e-10).
SiF2 6-31G at grid accuracy 1e-5, n = 3 on one process, against states 1 and 2 of its 3- and 4-state runs
before the mend (state 2 a saddle both found and solved on) and state 3 of its 3-, 4- and 6-state runs: the
Newton route, entered at state 2's saddle, took state 3 where the joint steps left it (-488.49257002 Eh,
stationary, "in 0 steps"), a saddle of curvature -5.9e-2 that the plain route's probe was never run on; from
it the solve falls to -488.51307212. A stationary start is probed first now. At the default grid n = 4 to 9
showed it (state 3 -488.49286665, now -488.51230413), 15 s; at grid 1e-3 and 1e-4 state 3 does not start stationary.
SiF2 6-31G at grid accuracy 1e-6, n = 2 on one process, against states 1 and 2 of its 4-state run: state 2 is a
saddle (curvature -9.9e-4) along the configuration of the second smallest denominator, which n >= 4's extra joint
state spans; n = 2 and 3 probed it along the smallest one, state 1's own, and ended it there (-488.53067015 Eh,
9.3e-6 Eh above -488.53067945). The probe takes the smallest configuration the states leave a tenth of now. At
grids 1e-4 and 1e-5 n = 2 is right; the default grid's n = 2 shows it too (1.6e-6 Eh), 6 s.
Methylamine 6-31G at grid accuracy 1e-3, n = 3 on one process, against states 1 to 3 of its 4- and 5-state runs
before the mend: state 3 (-95.32778233 Eh, stationary) is a saddle whose negative curvature n = 4's fourth joint
state and guard states span (-3.7e-2); n = 3's probe (the guard's states, one configuration, the Davidson step)
and n = 6's (three joint states above it) found it convex and ended it there, 5.7e-3 Eh above -95.33345908. The
probe takes 8 configurations now. At the default grid n = 3 shows it too (4.7e-3 Eh), 25 s.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script

N2 = [" 7 0.0 0.0  0.54885", " 7 0.0 0.0 -0.54885"]
H1, C1, C2, H2 = " 1 0.0 0.0  1.6615", " 6 0.0 0.0  0.6015", " 6 0.0 0.0 -0.6015", " 1 0.0 0.0 -1.6615"
ACETYLENE_HCCH, ACETYLENE_CCHH = [H1, C1, C2, H2], [C1, C2, H1, H2]
FORMALDEHYDE = [" 6 0.0  0.0    -0.5296", " 8 0.0  0.0     0.6780", " 1 0.0  0.9359 -1.1173",
                " 1 0.0 -0.9359 -1.1173"]
# name, atoms, states of the reference run on one process and on two (0: not run there); two processes take
# formaldehyde's 8 (its saddle's Newton solves make the 12-state run 46 s on one)
CASES = [("N2", N2, 12, 0), ("formaldehyde", FORMALDEHYDE, 12, 8)]
STATE = re.compile(r"^ state +\d+: E = +(\S+),", re.M)
RESULT = re.compile(r"^eng> E=(\S+)", re.M)
SOLVED = re.compile(r"^ newton: state +(\d+): E = +(\S+) in", re.M)
TOL = 1e-7
# Eh: N2 cc-pVDZ states 3 (long runs from perturbed starts) and 6 (plain preconditioned steps, no DIIS, 400 iterations).
N2_STATE3 = -109.04278868
N2_STATE6 = -109.01583012
# Eh: acetylene cc-pVDZ states 1, 2, the lowest of every run on 1 and 2 processes in both atom orders and of n = 1 to 6.
ACETYLENE_STATE1 = -76.95363387
CH3F = [" 6 0 0 0", " 9 0 0 1.383", " 1 1.02806110 0 -0.34998055", " 1 -0.51403055 0.89032703 -0.34998055",
        " 1 -0.51403055 -0.89032703 -0.34998055"]
# Eh: CH3F cc-pVDZ state 1, the lowest end of Newton solves from every joint and guard state (and the
# images) within 5e-3 Eh of the lowest start, with 8 joint states and more; the other minimum lies at -139.21251300.
CH3F_STATE1 = -139.21254051
P2 = [" 15 0 0 0.945", " 15 0 0 -0.945"]
CF2 = [" 6 0 0 0", " 9 0 1.02997654 0.79318871", " 9 0 -1.02997654 0.79318871"]
# Eh: CF2 6-31G states 1 to 5 of the 12-state run on one process.
CF2_LOWEST = [-237.24169562, -237.02971556, -237.02261191, -237.02162102, -236.99177114]
BF = [" 5 0 0 0", " 9 0 0 1.267"]
# Eh: BF STO-3G states 1 to 3 of the 16-state run on one process.
BF_LOWEST = [-122.52796238, -122.52796238, -122.23170892]
KETENE_C1 = [" 6 0.03 -0.02 0", " 6 0 0.05 1.334", " 8 0.04 0 2.454", " 1 0.06 0.960 -0.540", " 1 -0.05 -0.900 -0.580"]
# Eh: ketene distorted to C1, 6-31G, grid accuracy 1e-6: states 1 and 2 of the 3-state run to 1e-9 (128 iterations),
# state 3 the Newton route's lowest from every start of the 3-, 4- and 5-state runs (they agree); the saddle the plain
# route ended on lies at -152.05332774.
KETENE_C1_LOWEST = [-152.19450229, -152.08673298, -152.05579843]
HNC = [" 1 0 0 -0.995", " 7 0 0 0", " 6 0 0 1.169"]
# Eh: HNC 6-31G, grid accuracy 1e-3, states 1 to 4 of the 6-state run on one process (n = 3 the same; before
# stationary starts were probed, states 1 and 2 ended on the saddle at -92.96683368 and state 3 at -92.91871218).
HNC_LOWEST = [-92.96745148, -92.96745148, -92.92436165, -92.92204614]
N2H4 = [" 7 0 0 0", " 7 0 0 2.0", " 1 0.980487 0 -0.281150", " 1 -0.302987 -0.932498 -0.281150",
        " 1 0 0.980487 2.281150", " 1 -0.932498 -0.302987 2.281150"]
# Eh: hydrazine with N-N stretched to 2.00 A (gauche), 6-31G: states 1 to 3 of the 3-state run on two processes,
# whose joint steps end state 3 on a saddle (-111.35164122, curvature -4.1e-2) and the Newton route takes it to its
# minimum; on one process the joint steps crawled near that saddle past the limit of 32, status 1.
N2H4_LOWEST = [-111.50785671, -111.45744934, -111.36146091]
# Eh: the same, grid accuracy 1e-3: states 1 to 5 of the 5-state run on two processes, its fifth the lower of the
# two minima the sides of its saddle lead to (one process ended it in the other, at -111.32267842).
N2H4_GRID3_LOWEST = [-111.51376643, -111.46230418, -111.36265441, -111.36217059, -111.32267849]
N2H4_GRID3_TOL = 2e-8
CH4 = [" 6 0 0 0", " 1 0.62758 0.62758 0.62758", " 1 -0.62758 -0.62758 0.62758", " 1 -0.62758 0.62758 -0.62758",
       " 1 0.62758 -0.62758 -0.62758"]
# Eh: CH4 STO-3G, grid accuracy 1e-3, states 1 to 4 of the 8-state run on one process (one set at 1e-5 Eh).
CH4_LOWEST = [-39.23198241, -39.23198241, -39.23198041, -39.23198041]
SIF2 = [" 14 0 0 0", " 9 1.2251 0 1.0134", " 9 -1.2251 0 1.0134"]
# Eh: SiF2 6-31G, grid accuracy 1e-5: states 1 and 2 of the 3- and 4-state runs, state 3 of the 3-, 4- and 6-state
# runs once a stationary start is probed (the saddle taken before lies at -488.49257002).
SIF2_GRID5_LOWEST = [-488.63789144, -488.52951130, -488.51307212]
# Eh: the same at grid accuracy 1e-6: states 1 and 2 of the 4-state run (state 2 a saddle it finds and solves on;
# n = 2 and 3 ended state 2 on it, at -488.53067015).
SIF2_GRID6_LOWEST = [-488.63732507, -488.53067945]
CH3NH2 = [" 6 0 0 0", " 7 0 0 1.465", " 1 0.998505 0 -0.444563", " 1 -0.533846 -0.888469 -0.346814",
          " 1 -0.533846 0.888469 -0.346814", " 1 0.508306 0.797881 1.818709", " 1 0.508306 -0.797881 1.818709"]
# Eh: methylamine 6-31G, grid accuracy 1e-3: states 1 to 3 of the 4- and 5-state runs before the mend (state 3 a
# saddle both find and solve on; n = 3 and 6 ended state 3 on it, at -95.32778233).
CH3NH2_GRID3_LOWEST = [-95.40613936, -95.35115202, -95.33345908]
# Eh: P2 cc-pVDZ states 1 to 6 of the 12-state run on one process (the same on two).
P2_LOWEST = [-682.23015736, -682.23015736, -682.22996730, -682.22996730, -682.21919319, -682.21919319]


def deck(atoms, n, iterations="", units="", basis="cc-pVDZ&cc-pVDZ-JKFIT", grid=()):
    return ["DFCIS lowest roots", "$control task=energy theory=dfcis basis=basis.lib state=1,%d $end" % n,
            "$molecule", "%s cartesian" % units, " set = %s" % basis] + atoms + [
            "$end", "$scf convergence=1e-7%s $end" % iterations] + list(grid) + ["$integral invert=0 $end"]


def run(args, lines):
    """Status and report of the deck on args.np processes."""
    with deck_script.scratch(args.data, "dfroots") as (work, env):
        cmd = [os.path.abspath(args.binary)]
        if args.np > 1:
            cmd = [args.mpiexec, "-n", str(args.np)] + cmd
        return deck_script.status_in(cmd, work, env, lines, timeout=300)[:2]


def states(args, lines, label, solved=None):
    """The printed states; solved (a dict) given: the last Newton end of each state solved."""
    status, report = run(args, lines)
    if status != 0:
        sys.exit("%s: status %d\n%s" % (label, status, report[-3000:]))
    if solved is not None:
        solved.update((int(k), float(e)) for k, e in SOLVED.findall(report))
    energies = [float(v) for v in STATE.findall(report)]
    # Every run asks state=1,n: the result block is state 1's (the table prints 8 decimals).
    result = RESULT.findall(report)
    if not energies or len(result) != 1 or abs(float(result[0]) - energies[0]) > 6e-9:
        sys.exit("%s: result block %s against state 1 %s" % (label, result, energies[:1]))
    return energies


def partner_gap(n, lowest, solved):
    """Where the reference's states n and n+1 are one degenerate set (1e-5 Eh), how far the partner
    solved beside the n printed lies from the reference's state n+1 (inf: not solved); else 0."""
    if len(lowest) <= n or lowest[n] - lowest[n - 1] >= 1e-5:
        return 0.0
    return abs(solved[n + 1] - lowest[n]) if n + 1 in solved else float("inf")



def lowest_row(args, name, atoms, n, lowest, units, basis=None, grid=(), tol=TOL):
    """One run of n states against the n lowest given (to tol); 1 when it fails (printed either way)."""
    kw = {"units": units, "grid": grid} if basis is None else {"units": units, "basis": basis, "grid": grid}
    solved = {}
    got = states(args, deck(atoms, n, **kw), name, solved)
    ok = len(got) == n and max(abs(a - b) for a, b in zip(got, lowest)) <= tol
    ok = ok and partner_gap(n, lowest, solved) <= tol
    print("%s n=%d: %s against %s %s" % (name, n, " ".join("%.8f" % v for v in got),
                                         " ".join("%.8f" % v for v in lowest[:n]), "ok" if ok else "FAIL"))
    return 0 if ok else 1

def main():
    args = deck_script.arguments()
    failed = 0
    every = {}
    for name, atoms, many, np2 in CASES:
        if args.np > 1:
            if not np2:
                continue
            many = np2
        every[name] = states(args, deck(atoms, many), name)
        if len(every[name]) != many:
            print("%s: %d states of %d FAIL" % (name, len(every[name]), many))
            failed += 1
            continue
        for n in range(1, 7):
            solved = {}
            got = states(args, deck(atoms, n), "%s n=%d" % (name, n), solved)
            gap = max(abs(a - b) for a, b in zip(got, every[name])) if len(got) == n else float("inf")
            gap = max(gap, partner_gap(n, every[name], solved))
            ok = gap <= TOL
            failed += 0 if ok else 1
            print("%s n=%d: %s against %s %s" % (name, n, " ".join("%.8f" % v for v in got),
                                                 " ".join("%.8f" % v for v in every[name][:n]), "ok" if ok else "FAIL"))
    if "N2" in every and len(every["N2"]) >= 6:
        e3, e4, e5, e6 = every["N2"][2:6]
        ok = max(abs(e3 - N2_STATE3), abs(e4 - N2_STATE3), abs(e5 - N2_STATE6), abs(e6 - N2_STATE6)) <= TOL
        failed += 0 if ok else 1
        print("N2 states 3 to 6: %.8f %.8f %.8f %.8f against %.8f, %.8f %s" % (e3, e4, e5, e6, N2_STATE3, N2_STATE6,
                                                                              "ok" if ok else "FAIL"))
    if args.np > 1:
        a = states(args, deck(ACETYLENE_HCCH, 2), "acetylene H,C,C,H n=2")
        b = states(args, deck(ACETYLENE_CCHH, 2), "acetylene C,C,H,H n=2")
        ok = len(a) == 2 and len(b) == 2 and max(abs(e - ACETYLENE_STATE1) for e in a + b) <= TOL
        failed += 0 if ok else 1
        print("acetylene n=2 H,C,C,H: %s against C,C,H,H: %s %s" % (" ".join("%.8f" % v for v in a),
                                                                    " ".join("%.8f" % v for v in b), "ok" if ok else "FAIL"))
    # CH3F's state 1 in its lower minimum, on one process and on two.
    got = states(args, deck(CH3F, 1, units=" units=a"), "CH3F")
    ok = len(got) == 1 and abs(got[0] - CH3F_STATE1) <= TOL
    failed += 0 if ok else 1
    print("CH3F n=%d: %s against %.8f %s" % (len(got), " ".join("%.8f" % v for v in got), CH3F_STATE1,
                                              "ok" if ok else "FAIL"))
    # P2's six lowest, the same on one process and two.
    failed += lowest_row(args, "P2", P2, 6, P2_LOWEST, " units=a")
    # CF2's fifth state, whose start lay far above the lowest, on one process.
    if args.np == 1:
        failed += lowest_row(args, "CF2", CF2, 5, CF2_LOWEST, " units=a", "6-31G&def2-universal-jkfit")
    # BF's third state, whose starts sit on saddles of their partners' mixing, on one process.
    if args.np == 1:
        failed += lowest_row(args, "BF", BF, 3, BF_LOWEST, " units=a", "STO-3G&def2-universal-jkfit")
    # Ketene's third state, which crawled past the limit, on one process.
    if args.np == 1:
        failed += lowest_row(args, "ketene C1", KETENE_C1, 3, KETENE_C1_LOWEST, " units=a",
                             "6-31G&def2-universal-jkfit", ["$grid accuracy=1e-6 $end"])
    # HNC's third state, whose starts sit on a steep saddle far above the lowest, on one process.
    if args.np == 1:
        failed += lowest_row(args, "HNC", HNC, 3, HNC_LOWEST, " units=a", "6-31G&def2-universal-jkfit",
                             ["$grid accuracy=1e-3 $end"])
    # Stretched hydrazine's third state, crawling above a saddle at the limit, on one process.
    if args.np == 1:
        failed += lowest_row(args, "N2H4 stretched", N2H4, 3, N2H4_LOWEST, " units=a", "6-31G&def2-universal-jkfit")
    # Its fifth state, from a saddle shown only once its start was resumed, on one process.
    if args.np == 1:
        failed += lowest_row(args, "N2H4 stretched grid 1e-3", N2H4, 5, N2H4_GRID3_LOWEST, " units=a",
                             "6-31G&def2-universal-jkfit", ["$grid accuracy=1e-3 $end"], N2H4_GRID3_TOL)
    # CH4's set of four cut at 2, decided by energy, on one process.
    if args.np == 1:
        failed += lowest_row(args, "CH4", CH4, 2, CH4_LOWEST, " units=a", "STO-3G&def2-universal-jkfit",
                             ["$grid accuracy=1e-3 $end"])
    # SiF2's third state, a stationary saddle above state 2's, on one process.
    if args.np == 1:
        failed += lowest_row(args, "SiF2", SIF2, 3, SIF2_GRID5_LOWEST, " units=a", "6-31G&def2-universal-jkfit",
                             ["$grid accuracy=1e-5 $end"])
    # SiF2's second state, a saddle along a configuration only n >= 4's joint states spanned, on one process.
    if args.np == 1:
        failed += lowest_row(args, "SiF2 grid 1e-6", SIF2, 2, SIF2_GRID6_LOWEST, " units=a", "6-31G&def2-universal-jkfit",
                             ["$grid accuracy=1e-6 $end"])
    # Methylamine's third state, a saddle along configurations only larger runs' states spanned, on one process.
    if args.np == 1:
        failed += lowest_row(args, "CH3NH2 grid 1e-3", CH3NH2, 3, CH3NH2_GRID3_LOWEST, " units=a",
                             "6-31G&def2-universal-jkfit", ["$grid accuracy=1e-3 $end"])
    # The status tells converged asked states from unconverged ones.
    for iterations, want in ((12, 0), (4, 1)) if args.np == 1 else ():
        status, report = run(args, deck(N2, 3, " iterations=%d" % iterations))
        got = [float(v) for v in STATE.findall(report)]
        if want == 0:
            ok = status == 0 and len(got) == 3 and max(abs(a - b) for a, b in zip(got, every["N2"])) <= TOL
        else:
            ok = status != 0 and "no convergence!" in report and not got
        failed += 0 if ok else 1
        print("N2 n=3 iterations=%d: status %d, %d states %s" % (iterations, status, len(got), "ok" if ok else "FAIL"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
