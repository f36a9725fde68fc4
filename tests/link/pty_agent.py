#!/usr/bin/env python3
"""A target running the link agent, for tests over a pty pair.

Written from the link's wire format alone: frames are A7, the packet with
A6 sent as A6 00 and A7 as A6 01, then the escaped checksum making the
packet's sum 0 mod 256. A packet is [length][command][arguments]; the reply
is [length][command | 0x80][data]. Addresses are three bytes, low first;
0x10000 + p is the I/O port p. Answers identify (5), read (1), write (2),
call (3), byte in (6) and out (7), copies (8, 9) and text (10).
"""
import os
import sys

memory = bytearray(65536)
ports = bytearray(256)
calls = []


def escaped(b):
    if b == 0xA6:
        return bytes([0xA6, 0x00])
    if b == 0xA7:
        return bytes([0xA6, 0x01])
    return bytes([b])


def frame(payload):
    packet = bytes([len(payload)]) + bytes(payload)
    out = bytearray([0xA7])
    for b in packet:
        out += escaped(b)
    out += escaped((-sum(packet)) & 0xFF)
    return bytes(out)


def answer(p):
    cmd = p[1]
    addr = p[2] | p[3] << 8 | p[4] << 16 if len(p) >= 5 else 0
    echo = list(p[2:5])
    if cmd == 1:
        n = p[5]
        return [0x81] + echo + [n] + [memory[(addr + i) & 0xFFFF] for i in range(n)]
    if cmd == 2:
        n = p[5]
        for i in range(n):
            memory[(addr + i) & 0xFFFF] = p[6 + i]
        return [0x82] + echo + [n]
    if cmd == 3:
        calls.append(addr)
        return [0x83] + echo
    if cmd == 5:
        text = "Torvex pty agent calls=%d\r" % len(calls)
        return [0x85] + list(text.encode()) + [0]
    if cmd == 6:
        v = ports[addr & 0xFF] if addr >= 0x10000 else memory[addr & 0xFFFF]
        return [0x86] + echo + [v]
    if cmd == 7:
        if addr >= 0x10000:
            ports[addr & 0xFF] = p[5]
        else:
            memory[addr & 0xFFFF] = p[5]
        return [0x87] + echo
    if cmd in (8, 9):
        src = addr
        dst = p[5] | p[6] << 8 | p[7] << 16
        count = p[8] | p[9] << 8 | p[10] << 16
        step = 1 if cmd == 8 else -1
        for i in range(count):
            memory[(dst + step * i) & 0xFFFF] = memory[(src + step * i) & 0xFFFF]
        return [cmd | 0x80]
    if cmd == 10:
        return [0x8A] + list(p[2:])
    return None


def main():
    fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
    state = "idle"
    escape = False
    packet = []
    while True:
        data = os.read(fd, 4096)
        if not data:
            return
        for b in data:
            if b == 0xA7:
                state, escape, packet = "length", False, []
                continue
            if b == 0xA6:
                escape = True
                continue
            if state == "idle":
                continue
            if escape:
                escape = False
                b = {0: 0xA6, 1: 0xA7}.get(b, b)
            packet.append(b)
            if state == "length":
                state = "body"
            if len(packet) == packet[0] + 2:
                state = "idle"
                body = packet[:-1]
                if sum(packet) & 0xFF == 0 and len(body) >= 2:
                    reply = answer(body)
                    if reply is not None:
                        os.write(fd, frame(reply))


if __name__ == "__main__":
    main()
