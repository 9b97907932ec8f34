#!/usr/bin/env python3
"""Counts the tests of one CTest run from its JUnit report, for scripts/test.sh.

Usage: junit-counts.py REPORT [GTEST_FOLDER]
Prints "total failed skipped" on its first line, then the lines to show under the step: what a
test sums up in a line of its output that starts with "Summary: ", and, where test programs
wrote reports of their own cases (under Wine each program is one CTest test and writes
GTEST_FOLDER/<test>.xml), one line with those cases. Such a program counts as its cases.
"""

import pathlib
import sys
import xml.etree.ElementTree as T


def CaseCounts(Report):
    """(total, failed, skipped) of a GoogleTest JUnit report."""
    Suites = T.parse(Report).getroot()
    Total = int(Suites.get("tests", "0"))
    Failed = int(Suites.get("failures", "0")) + int(Suites.get("errors", "0"))
    Skipped = int(Suites.get("disabled", "0")) + len(
        Suites.findall(".//testcase[@result='skipped']"))
    return Total, Failed, Skipped


def main():
    Report = pathlib.Path(sys.argv[1])
    Cases = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else None
    Total = Failed = Skipped = 0
    Own = [0, 0, 0]
    Lines = []
    try:
        Tests = list(T.parse(Report).getroot().iter("testcase"))
    except (OSError, T.ParseError):
        Tests = []
    for Test in Tests:
        Name = Test.get("name", "")
        Status = Test.get("status", "")
        Output = Test.findtext("system-out") or ""
        Lines += ["  " + Line[len("Summary: "):] for Line in Output.splitlines()
                  if Line.startswith("Summary: ")]
        Own_report = Cases / f"{Name}.xml" if Cases else None
        if Own_report and Own_report.is_file():
            try:
                Counts = CaseCounts(Own_report)
            except T.ParseError:
                Counts = (1, 1, 0)
            # A program that failed without a failed case in its report stopped before it.
            if Status == "fail" and Counts[1] == 0:
                Counts = (Counts[0] + 1, 1, Counts[2])
            Own = [A + B for A, B in zip(Own, Counts)]
            Total, Failed, Skipped = (A + B for A, B in zip((Total, Failed, Skipped), Counts))
            continue
        Total += 1
        # A test not run because a test it needs failed is a failure; one that skipped itself
        # (its skip code or text) or is disabled is skipped.
        Reason = Test.find("skipped").get("message", "") if Test.find("skipped") is not None else ""
        if Status == "fail" or (Status == "notrun" and not Reason.startswith("SKIP_")):
            Failed += 1
        elif Status in ("notrun", "disabled"):
            Skipped += 1
    if Own[0]:
        Lines.append(f"  {Own[0]} test cases under Wine: {Own[0] - Own[1] - Own[2]} passed, "
                     f"{Own[1]} failed, {Own[2]} skipped")
    print(Total, Failed, Skipped)
    print("\n".join(Lines))


if __name__ == "__main__":
    main()
