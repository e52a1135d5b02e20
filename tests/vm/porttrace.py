"""QEMU's trace of the emulated parallel port.

With -msg timestamp=on -trace 'parallel_ioport_*' every access is one line:
    PID@SECONDS.MICROS:parallel_ioport_write write [SW] addr 0x02 val 0x0c
The address is the register's offset from the port's base: 0 data, 1 status
(our markers: the board never sees it), 2 control.
"""

import re
from typing import Dict, List, Tuple

from guest import Write

LINE = re.compile(r"@(\d+\.\d+):parallel_ioport_write write \[\w+\] addr 0x([0-9a-f]+) val 0x([0-9a-f]+)")
STATUS = 1


def parse_trace(path: str) -> Tuple[List[Write], List[Tuple[int, int]]]:
    """The data and control writes, and the markers as (value, index of the
    next write)."""
    writes: List[Write] = []
    markers: List[Tuple[int, int]] = []
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
    except FileNotFoundError:
        return writes, markers
    for line in lines:
        match = LINE.search(line)
        if not match:
            continue
        time, register, value = float(match.group(1)), int(match.group(2), 16), int(match.group(3), 16)
        if register == STATUS:
            markers.append((value, len(writes)))
        elif register in (0, 2):
            writes.append(Write(time, register, value))
    return writes, markers


def windows(writes: List[Write], markers: List[Tuple[int, int]]) -> Dict[Tuple[int, int], List[Write]]:
    """The writes between every pair of markers, by (first, second) value.
    A marker value written twice keeps its first place."""
    first: Dict[int, int] = {}
    for value, index in markers:
        first.setdefault(value, index)
    return {(a, b): writes[first[a]:first[b]] for a in first for b in first if first[a] <= first[b]}


def pulse_lengths(writes: List[Write]) -> List[float]:
    """How long control bit 0 or 1 stayed up, for every pulse among `writes`."""
    lengths = []
    raised = {}
    control = 0
    for w in writes:
        if w.register != 2:
            continue
        for bit in (0x01, 0x02):
            if w.value & bit and not control & bit:
                raised[bit] = w.time
            elif not w.value & bit and control & bit and bit in raised:
                lengths.append(w.time - raised.pop(bit))
        control = w.value
    return lengths


def probe_latches(writes: List[Write], markers: List[Tuple[int, int]], until: int) -> List[int]:
    """Before the marker `until`: the data byte on the lines at each rise of
    control bit 1, which a board takes as the number of the latch to copy
    its holding register into."""
    end = next((index for value, index in markers if value == until), len(writes))
    data = 0
    control = 0
    found = []
    for w in writes[:end]:
        if w.register == 0:
            data = w.value
        else:
            if w.value & 0x02 and not control & 0x02:
                found.append(data)
            control = w.value
    return found
