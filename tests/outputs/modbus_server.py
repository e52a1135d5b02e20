#!/usr/bin/python3
"""A Modbus TCP relay module for the tests: Debian's pymodbus server on 127.0.0.1.

    modbus_server.py [--port N] [--coils N] [--delay-ms N] [--silent] [--commands] [--log FILE]
                     [--close-after-answer] [--host ADDRESS] [--coils-on]

--port 0 (the default) takes a free port. Once listening it prints
"ready PORT". It runs until SIGTERM, SIGINT or SIGHUP, so it can be left
running in the background of a terminal (`modbus_server.py --port 1502 &`);
pymodbus's own log lines go to --log FILE, and nowhere without it.

--commands makes it answer on standard input, a line per command, and end
when standard input closes, so a test that dies takes its servers with it:

    coils   -> "coils 0110..."   every coil, from address 0
    writes  -> "writes F15 OTHER"  Write Multiple Coils requests served, other writes
    set input N 0|1 -> "set input N 0|1 ok"   the discrete input at address N, in the server's own store
    set coil N 0|1  -> "set coil N 0|1 ok"    the coil at address N

--delay-ms answers every request that much later; --silent accepts
connections and never answers at all (a module that hangs);
--close-after-answer closes the connection after every answer, as some
modules do; --host listens there (::1 for IPv6) instead; --coils-on starts
with every coil on.
"""
import argparse
import asyncio
import logging
import os
import signal
import socket
import sys
import threading

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server.async_io import ModbusConnectedRequestHandler, ModbusTcpServer

WRITE_CODES = {5, 6, 15, 16, 22, 23}
counts = {"f15": 0, "other": 0}


def free_port(host):
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    with socket.socket(family, socket.SOCK_STREAM) as s:
        s.bind((host, 0))
        return s.getsockname()[1]


def handler_class(delay, close_after):
    class Handler(ModbusConnectedRequestHandler):
        def execute(self, request, *addr):
            code = request.function_code
            if code == 15:
                counts["f15"] += 1
            elif code in WRITE_CODES:
                counts["other"] += 1
            super().execute(request, *addr)

        def send(self, message, *addr, **kwargs):
            if delay > 0:
                asyncio.get_event_loop().call_later(delay, lambda: super(Handler, self).send(message, *addr, **kwargs))
            else:
                super().send(message, *addr, **kwargs)

        def _send_(self, data, *addr):
            super()._send_(data, *addr)
            if close_after:
                self.transport.close()

    return Handler


def serve_commands(block, inputs):
    for line in sys.stdin:
        command = line.strip()
        parts = command.split()
        if len(parts) == 4 and parts[0] == "set" and parts[1] in ("input", "coil"):
            target = inputs if parts[1] == "input" else block
            target.setValues(int(parts[2]), [parts[3] == "1"])
            print(command + " ok", flush=True)
        elif command == "coils":
            bits = "".join("1" if v else "0" for v in block.values)
            print("coils " + bits, flush=True)
        elif command == "writes":
            print("writes %d %d" % (counts["f15"], counts["other"]), flush=True)
        else:
            print("unknown " + command, flush=True)
    os._exit(0)


async def silent(host, port):
    async def hold(reader, writer):
        while await reader.read(4096):
            pass
        writer.close()

    server = await asyncio.start_server(hold, host, port, reuse_address=True)
    print("ready %d" % port, flush=True)
    await server.serve_forever()


async def modbus(host, port, coils, delay, commands, close_after, on):
    block = ModbusSequentialDataBlock(0, [on] * coils)
    inputs = ModbusSequentialDataBlock(0, [False] * coils)
    store = ModbusSlaveContext(co=block, di=inputs, zero_mode=True)
    context = ModbusServerContext(slaves=store, single=True)
    if commands:
        threading.Thread(target=serve_commands, args=(block, inputs), daemon=True).start()
    server = ModbusTcpServer(
        context,
        address=(host, port),
        handler=handler_class(delay, close_after),
        allow_reuse_address=True,
        defer_start=False,
    )
    task = asyncio.ensure_future(server.serve_forever())
    await server.serving
    print("ready %d" % port, flush=True)
    await task


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--coils", type=int, default=64)
    parser.add_argument("--delay-ms", type=int, default=0)
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--commands", action="store_true")
    parser.add_argument("--log")
    parser.add_argument("--close-after-answer", action="store_true")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--coils-on", action="store_true")
    args = parser.parse_args()
    # Without a handler of its own, Python would print pymodbus's warnings
    # to the terminal the server was started from.
    handler = logging.FileHandler(args.log) if args.log else logging.NullHandler()
    logging.basicConfig(handlers=[handler], level=logging.INFO, force=True,
                        format="%(asctime)s %(levelname)s %(name)s: %(message)s")
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, lambda *_: os._exit(0))
    port = args.port or free_port(args.host)
    if args.silent:
        if args.commands:
            threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
        asyncio.run(silent(args.host, port))
    else:
        asyncio.run(modbus(args.host, port, args.coils, args.delay_ms / 1000.0, args.commands,
                           args.close_after_answer, args.coils_on))


if __name__ == "__main__":
    main()
