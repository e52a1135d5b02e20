#!/usr/bin/python3
"""A name server for the tests' own resolv.conf: UDP on ADDRESS port 53.

    fake_dns.py ADDRESS

Names that start with "missing" are answered "no such name" (NXDOMAIN);
every other question gets no answer at all, as from a resolver that hangs.
Prints "ready" once listening; ends when standard input closes.
"""
import os
import socket
import sys
import threading


def question_name(packet):
    labels, at = [], 12
    while at < len(packet) and packet[at] != 0:
        length = packet[at]
        labels.append(packet[at + 1 : at + 1 + length].decode("ascii", "replace"))
        at += 1 + length
    return ".".join(labels), at + 5  # the zero label, QTYPE, QCLASS


def main():
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((sys.argv[1], 53))
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    print("ready", flush=True)
    while True:
        packet, peer = sock.recvfrom(4096)
        if len(packet) < 12:
            continue
        name, end = question_name(packet)
        if not name.startswith("missing"):
            continue
        # The question back, flagged as an answer with RCODE 3 and no records.
        header = packet[:2] + bytes([0x81, 0x83]) + b"\x00\x01\x00\x00\x00\x00\x00\x00"
        sock.sendto(header + packet[12:end], peer)


if __name__ == "__main__":
    main()
