#!/usr/bin/env python3
"""What hostile clients cost nv serve: peak and remaining memory of the server process (VmHWM and
VmRSS from /proc) for a 1 GB POST, a head of 10^6 headers and 16 parallel GETs of a 300 MB score,
and how long a normal request waits while 8 slow clients hold connections. Each measure runs
against a fresh server.

    bench/serve_hostile.py --nv build/nv --bundle build-web/dist
"""

import argparse
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time


def memory(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            name, _, value = line.partition(":")
            if name in ("VmHWM", "VmRSS"):
                fields[name] = int(value.split()[0]) // 1024
    return fields


class Server:
    def __init__(self, nv, bundle, scores):
        self.process = subprocess.Popen([nv, "serve", scores, "--port", "0", "--bundle", bundle],
                                        stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        self.port = int(re.search(r"127\.0\.0\.1:(\d+)", line).group(1))
        self.host = f"Host: 127.0.0.1:{self.port}\r\n"

    def connect(self):
        return socket.create_connection(("127.0.0.1", self.port), timeout=120)

    def stop(self):
        self.process.terminate()
        self.process.wait()


def send_until_refused(connection, data, total):
    sent = 0
    try:
        while sent < total:
            sent += connection.send(data[: min(len(data), total - sent)])
    except OSError:
        pass
    return sent


def big_post(server):
    connection = server.connect()
    total = 1 << 30
    connection.sendall(f"POST /index.html HTTP/1.1\r\n{server.host}Content-Length: {total}\r\n\r\n".encode())
    sent = send_until_refused(connection, b"\0" * (1 << 20), total)
    connection.close()
    time.sleep(0.5)
    return f"sent {sent >> 20} MiB of the body"


def many_headers(server):
    connection = server.connect()
    head = b"GET / HTTP/1.1\r\n" + server.host.encode() + b"X-A: b\r\n" * 1_000_000 + b"\r\n"
    sent = send_until_refused(connection, head, len(head))
    connection.close()
    time.sleep(0.5)
    return f"sent {sent >> 10} KiB of {len(head) >> 10} KiB"


def parallel_gets(server):
    received = []

    def get():
        connection = server.connect()
        connection.sendall(f"GET /scores/big.nvd HTTP/1.1\r\n{server.host}\r\n".encode())
        count = 0
        while True:
            block = connection.recv(1 << 20)
            if not block:
                break
            count += len(block)
        received.append(count)
        connection.close()

    threads = [threading.Thread(target=get) for _ in range(16)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    time.sleep(0.5)
    return f"received {sum(received) >> 20} MiB"


def slow_clients(server):
    slow = [server.connect() for _ in range(8)]
    stop = threading.Event()

    def trickle():
        for connection in slow:
            try:
                connection.send(b"GET / HTTP/1.1\r\n")
            except OSError:
                pass
        while not stop.wait(1):
            for connection in slow:
                try:
                    connection.send(b"X")
                except OSError:
                    pass

    thread = threading.Thread(target=trickle)
    thread.start()
    time.sleep(1)
    started = time.monotonic()
    connection = server.connect()
    connection.sendall(f"GET /index.html HTTP/1.1\r\n{server.host}Connection: close\r\n\r\n".encode())
    first = connection.recv(100)
    waited = time.monotonic() - started
    connection.close()
    stop.set()
    thread.join()
    for connection in slow:
        connection.close()
    return f"a normal request waited {waited:.3f} s ({first[:12]!r})"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nv", required=True)
    parser.add_argument("--bundle", required=True)
    options = parser.parse_args()
    with tempfile.TemporaryDirectory() as scores:
        with open(os.path.join(scores, "big.nvd"), "wb") as big:
            big.truncate(300 << 20)
        for name, measure in (("1 GB POST", big_post), ("10^6 headers", many_headers),
                              ("16 GETs of 300 MB", parallel_gets), ("8 slow clients", slow_clients)):
            server = Server(options.nv, options.bundle, scores)
            before = memory(server.process.pid)
            note = measure(server)
            after = memory(server.process.pid)
            server.stop()
            print(f"{name}: peak {after['VmHWM']} MiB, after {after['VmRSS']} MiB (at start {before['VmRSS']} MiB); {note}")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
