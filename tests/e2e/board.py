"""The relay board as the port library's trace shows it.

The trace holds one line per Out32 call, "MICROSECONDS ADDRESS VALUE". The
board stores the data register into its holding register when control bit 0
rises, and copies the holding register into latch <data register> when
control bit 1 rises; a latch number beyond 12 is ignored. Decoding the trace
with the same rules tells what the relays were told, independently of the
library's own simulated board.
"""

DATA = 888
CONTROL = 890
LATCHES = 13
PULSE_US = 10000


def read_trace(path):
    """The (microseconds, address, value) triples of a trace file, in order."""
    writes = []
    try:
        with open(path, encoding="ascii") as trace:
            for number, line in enumerate(trace, 1):
                fields = line.split()
                if not fields:
                    continue
                if len(fields) != 3:
                    raise AssertionError(f"{path}:{number}: not 'MICROSECONDS ADDRESS VALUE': {line!r}")
                writes.append(tuple(int(f) for f in fields))
    except FileNotFoundError:
        pass
    return writes


class Board:
    """Thirteen latches fed by the data and control registers."""

    def __init__(self):
        self.latches = [0] * LATCHES
        self.holding = 0
        self.data = 0
        self.control = 0
        # (latch, value, index of the write that copied it) for every copy.
        self.copies = []

    def feed(self, writes, first_index=0):
        for index, (_, address, value) in enumerate(writes, first_index):
            if address == DATA:
                self.data = value & 0xFF
            elif address == CONTROL:
                value &= 0x0F
                rising = value & ~self.control
                self.control = value
                if rising & 1:
                    self.holding = self.data
                if rising & 2 and self.data < LATCHES:
                    self.latches[self.data] = self.holding
                    self.copies.append((self.data, self.holding, index))
        return self

    @classmethod
    def decode(cls, writes):
        return cls().feed(writes)


def latch_write_sequence(latch, value):
    """The (address, value) pairs of one latch write, in their order."""
    return [(DATA, value), (CONTROL, 1), (CONTROL, 0), (DATA, latch), (CONTROL, 2), (CONTROL, 0)]


def check_latch_writes(writes, expected, what="latch writes"):
    """Asserts that writes are exactly the latch writes expected, a list of
    (latch, value), each in the six-write order with both pulses held for
    at least 10 ms."""
    want = [pair for latch, value in expected for pair in latch_write_sequence(latch, value)]
    got = [(address, value) for _, address, value in writes]
    if got != want:
        raise AssertionError(f"{what}: port writes differ\n  expected {want}\n  got      {got}")
    for start in range(0, len(writes), 6):
        block = writes[start:start + 6]
        for rise, fall in ((1, 2), (4, 5)):
            held = block[fall][0] - block[rise][0]
            if held < PULSE_US:
                latch = expected[start // 6][0]
                raise AssertionError(
                    f"{what}: pulse of control bit {rise // 4} for latch {latch} held only {held} us "
                    f"({block[rise]} .. {block[fall]})")
    board = Board.decode(writes)
    if [(latch, value) for latch, value, _ in board.copies] != list(expected):
        raise AssertionError(f"{what}: the board stored {board.copies}, expected {expected}")
    return board


def all_off(latches=LATCHES):
    return [(latch, 0) for latch in range(latches)]
