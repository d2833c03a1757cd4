# deck test: deck.energy_stage_checks.np1 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --np 1
# deck test: deck.energy_stage_checks.np2 processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --np 2
"""The energy stage of the correlated words whose every run reports the relaxed density.

MP2 on stored integrals, RIMP2, CISD and CCSD(T) (CCSD4T) report the dipole and the natural
orbitals of their relaxed density after every run, so an energy task also solves their
response; what an energy alone costs is the timer line of the energy stage. For each word,
water in cc-pVDZ (frozen O 1s) is run as an energy and as a gradient task, and:

- the energy is the peer's (psi4 1.3.2, the numbers of the word's deck in correlation/) and
  the same in both tasks;
- both print the energy-stage timer and the response stage;
- the relaxed dipole ("eng> D=") is the same in both tasks (where known, the peer's or
  central differences of the energy in a field);
- only the gradient task prints a gradient.

  energy_stage_checks.py --binary B --data D [--mpiexec M --np N]
"""
import re
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402

WATER = ["$molecule", " units=b cartesian", " set = %s", " 8  0.0 -0.143225816552 0.0",
         " 1  1.638036840407 1.136548822547 0.0", " 1 -1.638036840407 1.136548822547 0.0", "$end"]

# word, basis set, extra groups, peer energy, energy-stage timer, response line, relaxed dipole (y) or None
CASES = [
    ("mp2", "cc-pVDZ", ["$scf convergence=1e-8 $end"], -76.2020257798, "MP2 Energy Stage",
     " time: Response Contributions", 0.7946046),
    ("rimp2", "cc-pVDZ&cc-pVDZ-JKFIT", ["$scf convergence=1e-8 $end", "$integral invert=0 $end"], -76.2019564716,
     "RI-MP2 Energy Stage", " CPHF Equations:", 0.794609),
    ("cisd", "cc-pVDZ", ["$scf convergence=1e-10 $end"], -76.2019579120, "Correlation Energy Stage",
     " HF Response Contributions:", None),
    ("ccsd4t", "cc-pVDZ", ["$scf convergence=1e-10 $end"], -76.2156868637, "Correlation Energy Stage",
     " time: CCSD Response", None),
]


def report(args, word, basis, extra, task):
    lines = ["$control task=%s theory=%s basis=basis.lib $end" % (task, word)]
    lines += [x.replace("%s", basis) for x in WATER] + extra
    return deck_script.run(args, lines, "stage_")


def main():
    args = deck_script.arguments()
    failures = []
    for word, basis, extra, peer, stage, response, dipole in CASES:
        runs = {task: report(args, word, basis, extra, task) for task in ("energy", "gradient")}
        e, d = {}, {}
        for task, text in runs.items():
            e[task] = deck_script.energy(text)
            d[task] = [float(v) for v in re.search(r"eng> D=(.*)", text).group(1).split()]
            if abs(e[task] - peer) > 1e-9:
                failures.append("%s %s: E %.10f, the peer's %.10f" % (word, task, e[task], peer))
            if " time: %s " % stage not in text:
                failures.append("%s %s: no timer line of the energy stage (%s)" % (word, task, stage))
            if response not in text:
                failures.append("%s %s: no response stage (%r)" % (word, task, response))
            if ("eng> G=" in text) != (task == "gradient"):
                failures.append("%s %s: a gradient where none was asked for, or none where it was" % (word, task))
            if dipole is not None and abs(d[task][1] - dipole) > 2e-5:
                failures.append("%s %s: relaxed dipole %.7f, the reference %.7f" % (word, task, d[task][1], dipole))
        if abs(e["energy"] - e["gradient"]) > 1e-10:
            failures.append("%s: E of the energy task %.12f, of the gradient task %.12f"
                            % (word, e["energy"], e["gradient"]))
        if max(abs(a - b) for a, b in zip(d["energy"], d["gradient"])) > 1e-8:
            failures.append("%s: the relaxed dipole differs between the tasks: %s, %s" % (word, d["energy"], d["gradient"]))
        print("%-7s E %.10f (peer %.10f)  dipole y %.7f / %.7f  %s" % (word, e["energy"], peer, d["energy"][1],
                                                                      d["gradient"][1], stage))
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
