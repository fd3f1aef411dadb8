#!/usr/bin/python3
"""The layering check fails on back links planted in a small tree, and passes the allowed ones."""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_layering.py")


def run_check(back_links):
    run = subprocess.run([sys.executable, CHECK, os.path.join(HERE, "planted"), back_links],
                         capture_output=True, text=True)
    return run.returncode, run.stdout


def main():
    problems = []
    code, out = run_check(os.devnull)
    expected = [
        "tessaron/geometry/Planted.h:4: #include \"tessaron/core/Font.h\": tessaron/geometry/ may not include tessaron/core/",
        "canvas/planted.cpp:3: #include \"ui/planted.h\": canvas/ may not include ui/",
        "model/storage/planted.h:3: #include \"canvas/planted.h\": model/ may not include canvas/",
    ]
    if code != 1:
        problems.append(f"exit code {code}, expected 1")
    for line in expected:
        if line not in out:
            problems.append(f"missing: {line}")
    # Exactly the planted ones: the allowed includes beside them must pass.
    reported = [l for l in out.splitlines() if ": #include" in l]
    if len(reported) != len(expected):
        problems.append(f"{len(reported)} reported, expected {len(expected)}")
    # A listed include passes; a listed one that is gone fails, so that the list cannot go stale.
    code, listed = run_check(os.path.join(HERE, "planted_back_links.txt"))
    if code != 1 or expected[0] in listed or expected[1] not in listed:
        problems.append("the listed include was not let through, or the others were")
    if "model/storage/gone.h model/object/ovobject.h: listed, but no longer included" not in listed:
        problems.append("the stale entry was not reported")
    if problems:
        print(out)
        print(listed)
        print("\n".join(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
