"""Every command example of the README that uses the projects in examples/
works as written: each is run by bash from the source folder, with the
built program first on PATH, the simulated board and a home of its own.
A run with --cycle never ends by itself: it is ended by SIGINT, as Ctrl+C
would, and must end with 130 and every output off. An example that starts
the window (no command of the runner) runs offscreen until start-up's All
off has reached the port, and then ends by SIGTERM. Every other example
must succeed. Where the README shows an example's output, the output is
the program's.

    test_readme_examples.py
"""

import os
import re
import signal
import subprocess
import sys

from board import Board, read_trace
import harness

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CYCLE_SECONDS = 3
RUNNER_COMMANDS = ("--check", "--build", "--run", "--all-off", "--help", "--version")


def examples(readme):
    """(command, the output shown under it or None) for each indented code
    block line that names examples/; in a block with "$ " prompts only the
    prompted lines are commands and the lines up to the next are the output."""
    found = []
    blocks = re.findall(r"(?:^(?:    .*)?\n)+", readme, re.M)
    for block in blocks:
        lines = [line[4:] for line in block.splitlines() if line.startswith("    ")]
        prompted = any(line.startswith("$ ") for line in lines)
        for index, line in enumerate(lines):
            if prompted and not line.startswith("$ "):
                continue
            command = line[2:] if prompted else line
            command = re.sub(r"\s+#.*$", "", command).strip()
            if "examples/" not in command:
                continue
            shown = None
            if prompted:
                shown = []
                for after in lines[index + 1:]:
                    if after.startswith("$ "):
                        break
                    shown.append(after)
            found.append((command, shown))
    return found


def run_example(tmp, command, shown):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    trace = os.path.join(tmp, "port.trace")
    if os.path.exists(trace):
        os.remove(trace)
    env.update(PATH=os.path.join(harness.build_dir(), "bin") + os.pathsep + env.get("PATH", ""),
               INPOUT32_PORT="sim", INPOUT32_TRACE=trace, HOME=tmp, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    cycling = "--cycle" in command
    starts_program = re.search(r"(?:^|\s)(?:\S*/)?lpt-channels(?=\s|$)", command)
    window = starts_program and not any(c in command for c in RUNNER_COMMANDS)
    if window:
        env["QT_QPA_PLATFORM"] = "offscreen"
        trace = re.search(r"INPOUT32_TRACE=(\S+)", command).group(1) if "INPOUT32_TRACE=" in command else trace
        if os.path.exists(trace):
            os.remove(trace)
    process = subprocess.Popen(["bash", "-o", "pipefail", "-c", command], env=env, cwd=SOURCE,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               start_new_session=True)
    if window:
        harness.wait_until(lambda: len(read_trace(trace)) >= 13 * 6 or process.poll() is not None, timeout=30,
                           what="the window's start-up All off")
        os.killpg(process.pid, signal.SIGTERM)
    try:
        out, _ = process.communicate(timeout=CYCLE_SECONDS if cycling else 150)
    except subprocess.TimeoutExpired:
        if not cycling:
            raise
        os.killpg(process.pid, signal.SIGINT)
        out, _ = process.communicate(timeout=15)
    out = out.decode()
    want = 130 if cycling else -signal.SIGTERM if window else 0
    assert process.returncode == want, f"{command!r} ended with {process.returncode}, not {want}:\n{out}"
    if os.path.exists(trace):
        latches = Board.decode(read_trace(trace)).latches
        assert latches == [0] * 13, f"{command!r} left the board {latches}"
    if window:
        os.remove(trace)
    if shown is not None and not cycling:
        assert out.splitlines() == shown, f"{command!r} prints\n{out}\nthe README shows\n" + "\n".join(shown)
    print(f"[e2e] ok ({process.returncode}): {command}")


def main():
    if len(sys.argv) != 1:
        sys.exit(__doc__)
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        found = examples(f.read())
    def case(tmp):
        assert len(found) >= 4, f"the README's examples on examples/ were not found: {found}"
        for command, shown in found:
            run_example(tmp, command, shown)

    harness.run_in_folder(f"README examples ({len(found)})", case)


if __name__ == "__main__":
    main()
