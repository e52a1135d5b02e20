"""Every command example of the README that uses the projects in examples/
works as written: each is run by bash from the source folder, with the
built program first on PATH, the simulated board and a home of its own.
A run with --cycle never ends by itself: it is ended by SIGINT, as Ctrl+C
would, and must end with 130 and every output off. An example that starts
the window (no command of the runner) runs offscreen until start-up's All
off has reached the port, and then ends by SIGTERM. Every other example
must succeed. Where the README shows an example's output, the output is
the program's. Lines with --outputs need relay modules: they are left to
the module recipe.

The module recipe (`modules`) is the README's block that starts the tests'
Modbus server: its lines are typed one after the other into one bash, as
into a terminal, on a free port and in a folder of the test's own instead of
1502 and /tmp; the line run "from another terminal" runs beside them from
the moment the server is ready until the line that ends the server.

    test_readme_examples.py [modules]
"""

import os
import re
import select
import signal
import socket
import subprocess
import sys
import time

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
            if "examples/" not in command or "--outputs" in command:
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


def module_recipe(readme):
    """The lines of the block that starts the tests' Modbus server."""
    for block in re.findall(r"(?:^(?:    .*)?\n)+", readme, re.M):
        if "modbus_server.py" in block:
            return [line[4:] for line in block.splitlines() if line.startswith("    ")]
    raise AssertionError("the README's module recipe was not found")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Terminal:
    """One bash that is given a line at a time; each line's output and status."""

    def __init__(self, env):
        self.process = subprocess.Popen(["bash"], env=env, cwd=SOURCE, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
        self.output = b""

    def read_until(self, pattern, timeout):
        deadline = time.monotonic() + timeout
        out = self.process.stdout.fileno()
        while not re.search(pattern, self.output):
            left = deadline - time.monotonic()
            assert left > 0 and select.select([out], [], [], left)[0], f"no {pattern!r} in {self.output!r}"
            chunk = os.read(out, 4096)
            assert chunk, f"bash ended: {self.output!r}"
            self.output += chunk
        match = re.search(pattern, self.output)
        before, self.output = self.output[:match.start()], self.output[match.end():]
        return before.decode(), match

    def type(self, line, timeout=60):
        self.process.stdin.write(line.encode() + b"\necho \"@@ $?\"\n")
        self.process.stdin.flush()
        out, match = self.read_until(rb"@@ (\d+)\n", timeout)
        return out, int(match.group(1))

    def close(self):
        os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait(5)


# Bash's own line for the background server once it has ended ("[1]+  Done …"),
# printed before whichever prompt comes first after its end.
JOB_NOTICE = re.compile(r"^\[\d+\][+-]?\s+(Done|Terminated)\b.*\n?", re.M)


def run_module_recipe(tmp, lines):
    port = free_port()
    bin_dir = os.path.join(tmp, "bin")
    os.makedirs(bin_dir)
    # The python3 of the recipe is the one that runs this test (Debian's, with pymodbus).
    os.symlink(sys.executable, os.path.join(bin_dir, "python3"))
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(PATH=os.pathsep.join([os.path.join(harness.build_dir(), "bin"), bin_dir, env.get("PATH", "")]),
               HOME=tmp, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    def own(line):
        return line.replace("1502", str(port)).replace("/tmp/", tmp + "/")
    beside = [own(re.sub(r"\s+#.*$", "", line)) for line in lines if "another terminal" in line]
    typed = [own(line) for line in lines if "another terminal" not in line]
    section = next(re.search(r"\[(.+?)\]", line).group(1) for line in lines if line.startswith("printf"))
    terminal = Terminal(env)
    watchers = []
    said = []
    try:
        for line in typed:
            if line.startswith("kill "):
                for watcher in watchers:
                    os.killpg(watcher.pid, signal.SIGINT)
                    watched, _ = watcher.communicate(timeout=10)
                    # It saw the run switch channel 1 on, and the end switch it off.
                    polls = re.findall(r"\[0\]:\s+(\d)", watched.decode())
                    assert "1" in polls and polls[-1] == "0", f"{watcher.args!r} saw {polls}"
                watchers = []
                # Nothing the run did is left on.
                out = subprocess.run(["mbpoll", "-m", "tcp", "-p", str(port), "-t", "0", "-0", "-r", "0", "-c", "8",
                                      "-1", "127.0.0.1"], capture_output=True, timeout=10, check=True).stdout
                assert re.findall(rb"\]:\s+(\d)", out) == [b"0"] * 8, out
            out, status = terminal.type(line)
            said += out.splitlines()
            print(f"[e2e] {status}: {line}\n{out.rstrip()}")
            assert status == 0, f"{line!r} ended with {status}:\n{out}"
            if line.rstrip().split("#")[0].rstrip().endswith("&"):
                if f"ready {port}\n" not in out:
                    terminal.read_until(rb"ready %d\n" % port, 15)
                watchers = [subprocess.Popen(["bash", "-c", command], env=env, cwd=SOURCE, stdin=subprocess.DEVNULL,
                                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                             start_new_session=True) for command in beside]
            if "--check-outputs" in line:
                # The section's name as the file has it, in UTF-8.
                assert out.startswith(section + ": "), out
                assert out.rstrip().endswith(": доступен"), out
        # The server ended with the line that ends it, and said nothing but that it was ready.
        out, status = terminal.type("wait; jobs")
        out = JOB_NOTICE.sub("", out)
        assert status == 0 and out == "", f"after the recipe: {status} {out!r}"
        assert not terminal.output, terminal.output
        # Nothing of the server's log reached the terminal: every line is the
        # server's "ready", --check-outputs' line or a line of the run.
        stray = [line for line in said
                 if not re.match(rf"ready {port}$|{re.escape(section)}: |Секунда \d+|Стоп$", line) and not JOB_NOTICE.match(line)]
        assert not stray, f"the terminal shows {stray}"
    finally:
        for watcher in watchers:
            os.killpg(watcher.pid, signal.SIGKILL)
            watcher.wait(5)
        terminal.close()


def main():
    if sys.argv[1:] == ["modules"]:
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            lines = module_recipe(f.read())
        harness.run_in_folder("README's module recipe", lambda tmp: run_module_recipe(tmp, lines))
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
