#!/usr/bin/python3
"""Relay boards on an RS-485 bus for the tests: Debian's pymodbus serial server (RTU).

    rtu_server.py --device PATH [--baud N] [--parity N|E|O] [--stopbits 1|2]
                  --unit BOARD [--unit BOARD ...] [--commands] [--log FILE]

PATH is one end of a pseudo-terminal pair (socat pty,raw,echo=0,link=A
pty,raw,echo=0,link=B); the program under test opens the other. Each
--unit is a board on the bus: its address, then options after colons:

    3            64 coils and 64 holding registers, all off
    3:slow=150   answers every request 150 ms late
    3:small      only 4 coils and 4 registers: a wider write is answered
                 with exception 2 (illegal data address)

An address no --unit names is a board that does not answer. Once the
device is open it prints "ready". It runs until SIGTERM, SIGINT or SIGHUP,
so it can be left running in the background of a terminal; pymodbus's own
log lines go to --log FILE, and nowhere without it.

--commands makes it answer on standard input, a line per command, and end
when standard input closes, so a test that dies takes its server with it:

    coils U      -> "coils U 0110..."      unit U's coils from address 0
    registers U  -> "registers U 0100..."  its holding registers, 1 for non-zero
    writes U     -> "writes U N"           write requests unit U served
    input U A V  -> "input U A V ok"       unit U's discrete input A set to V (0 or 1)
    coil U A V   -> "coil U A V ok"        its coil A set to V, as a button wired to it
"""
import argparse
import asyncio
import logging
import os
import signal
import sys
import threading
import time

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server.async_io import ModbusSerialServer
from pymodbus.transaction import ModbusRtuFramer

writes = {}


class Block(ModbusSequentialDataBlock):
    """A bank that counts its writes and answers as late as its board."""

    def __init__(self, unit, size, delay):
        super().__init__(0, [0] * size)
        self.unit = unit
        self.delay = delay

    def getValues(self, address, count=1):
        if self.delay:
            time.sleep(self.delay)
        return super().getValues(address, count)

    def setValues(self, address, values):
        if self.delay:
            time.sleep(self.delay)
        writes[self.unit] = writes.get(self.unit, 0) + 1
        super().setValues(address, values)


def parse_unit(board):
    parts = board.split(":")
    unit, size, delay = int(parts[0]), 64, 0.0
    for option in parts[1:]:
        if option == "small":
            size = 4
        elif option.startswith("slow="):
            delay = int(option[5:]) / 1000.0
        else:
            raise SystemExit("unknown unit option " + option)
    return unit, Block(unit, size, delay), Block(unit, size, delay), ModbusSequentialDataBlock(0, [0] * size)


def serve_commands(stores):
    for line in sys.stdin:
        parts = line.split()
        if len(parts) == 2 and parts[0] in ("coils", "registers") and int(parts[1]) in stores:
            coils, registers, _ = stores[int(parts[1])]
            block = coils if parts[0] == "coils" else registers
            bits = "".join("1" if v else "0" for v in block.values)
            print("%s %s %s" % (parts[0], parts[1], bits), flush=True)
        elif len(parts) == 4 and parts[0] in ("input", "coil") and int(parts[1]) in stores:
            coils, _, inputs = stores[int(parts[1])]
            block = inputs if parts[0] == "input" else coils
            # Straight into the store: not a write the unit served.
            ModbusSequentialDataBlock.setValues(block, int(parts[2]), [int(parts[3]) != 0])
            print("%s ok" % line.strip(), flush=True)
        elif len(parts) == 2 and parts[0] == "writes":
            print("writes %s %d" % (parts[1], writes.get(int(parts[1]), 0)), flush=True)
        else:
            print("unknown " + line.strip(), flush=True)
    os._exit(0)


async def serve(args, context):
    server = ModbusSerialServer(
        context,
        ModbusRtuFramer,
        port=args.device,
        baudrate=args.baud,
        bytesize=8,
        parity=args.parity,
        stopbits=args.stopbits,
        ignore_missing_slaves=True,
    )
    await server.start()
    print("ready", flush=True)
    await asyncio.Event().wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--device", required=True)
    parser.add_argument("--baud", type=int, default=9600)
    parser.add_argument("--parity", default="N")
    parser.add_argument("--stopbits", type=int, default=1)
    parser.add_argument("--unit", action="append", default=[])
    parser.add_argument("--commands", action="store_true")
    parser.add_argument("--log")
    args = parser.parse_args()
    handler = logging.FileHandler(args.log) if args.log else logging.NullHandler()
    logging.basicConfig(handlers=[handler], level=logging.DEBUG if args.log else logging.INFO, force=True,
                        format="%(asctime)s %(levelname)s %(name)s: %(message)s")
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, lambda *_: os._exit(0))
    stores = {}
    slaves = {}
    for board in args.unit:
        unit, coils, registers, inputs = parse_unit(board)
        stores[unit] = (coils, registers, inputs)
        slaves[unit] = ModbusSlaveContext(co=coils, hr=registers, di=inputs, zero_mode=True)
    context = ModbusServerContext(slaves=slaves, single=False)
    if args.commands:
        threading.Thread(target=serve_commands, args=(stores,), daemon=True).start()
    asyncio.run(serve(args, context))


if __name__ == "__main__":
    main()
