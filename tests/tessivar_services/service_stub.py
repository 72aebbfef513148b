#!/usr/bin/env python3
"""A stand-in for the preset-sharing service on 127.0.0.1, for the tests of the service code (standard library only).

    service_stub.py --port-file F [--log F] [--scenario F] [--tls CERT KEY] [--token-exp S]

Listens on 127.0.0.1 on a free port and writes that port to the port file once it listens. Every request but those
to /__control is logged as one JSON line: arrival time ("time", seconds since the epoch), "method", "path", "headers"
(names in lower case) and "body" (text). A failed TLS handshake is logged as a line {"event": "tls-handshake-failed"}.

Each path answers from its queue of steps, then with its default. Steps come from the scenario file (a JSON object:
path -> list of steps) or at run time from POST /__control with {"path": P, "steps": [...]}; {"reset": true} empties
every queue and the log. A step is a JSON object of:
    status        the status code (default 200)
    headers       answer headers, sent exactly as given: an object, or a list of [name, value] pairs
    body | json   the body as text, or a JSON value to send as text
    content_type  the Content-Type header (none when absent, unless json is given: then application/json)
    delay_s       seconds to wait before the status line
    trickle_bps   send the body at this many bytes per second
    body_bytes    a generated body of this many bytes (instead of body or json)
    close         "before-headers": close without answering; "mid-body": headers and half the body, then close
Defaults: POST /v1/login_v2 -> 201 with "Authorization: Bearer <token>" (an unsigned token whose payload is
{"sub": "u-1", "exp": now + token-exp}) and {"username": "tester"}; POST /v1/usage_reports -> 201 {}; GET /img/<name>
-> 200 with a small PNG; anything else -> 404 with an HTML page. Every answer starts with the "Server" and "Date"
headers and carries Content-Length and "Connection: close".
"""

import argparse
import base64
import collections
import http.server
import json
import os
import socket
import ssl
import struct
import sys
import threading
import time
import zlib


def base64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode("ascii")


def mint_token(lifetime_s):
    header = base64url(json.dumps({"alg": "none", "typ": "JWT"}, separators=(",", ":")).encode())
    payload = base64url(json.dumps({"sub": "u-1", "exp": int(time.time()) + lifetime_s},
                                   separators=(",", ":")).encode())
    return header + "." + payload + "." + base64url(b"sig")


def small_png():
    """A 2 x 2 RGB picture."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + bytes([255, 0, 0, 0, 255, 0]) for _ in range(2))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


NOT_FOUND_PAGE = b"<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>\n"


class Stub:
    def __init__(self, log_path, token_exp):
        self.lock = threading.Lock()
        self.queues = collections.defaultdict(collections.deque)
        self.log_path = log_path
        self.token_exp = token_exp
        if log_path:
            open(log_path, "w").close()

    def log(self, entry):
        if not self.log_path:
            return
        line = json.dumps(entry) + "\n"
        with self.lock:
            with open(self.log_path, "a") as log:
                log.write(line)

    def add_steps(self, path, steps):
        with self.lock:
            self.queues[path].extend(steps)

    def reset(self):
        with self.lock:
            self.queues.clear()
            if self.log_path:
                open(self.log_path, "w").close()

    def next_step(self, method, path):
        with self.lock:
            queue = self.queues.get(path)
            if queue:
                return queue.popleft()
        if method == "POST" and path == "/v1/login_v2":
            return {"status": 201, "headers": {"Authorization": "Bearer " + mint_token(self.token_exp)},
                    "json": {"username": "tester"}}
        if method == "POST" and path == "/v1/usage_reports":
            return {"status": 201, "json": {}}
        if method == "GET" and path.startswith("/img/") and len(path) > 5:
            return {"status": 200, "content_type": "image/png", "png": True}
        return {"status": 404, "content_type": "text/html", "body": NOT_FOUND_PAGE.decode()}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # so that an "Expect: 100-continue" is answered at once

    def log_message(self, *args):
        pass  # nothing on the terminal: the tests search the output for tokens

    def do_GET(self):
        self.serve()

    def do_POST(self):
        self.serve()

    def do_PUT(self):
        self.serve()

    def do_DELETE(self):
        self.serve()

    def serve(self):
        stub = self.server.stub
        arrival = time.time()
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        path = self.path.split("?", 1)[0]
        self.close_connection = True

        if path == "/__control":
            command = json.loads(body.decode() or "{}")
            if command.get("reset"):
                stub.reset()
            if "path" in command:
                stub.add_steps(command["path"], command.get("steps", []))
            self.answer({"status": 200, "json": {}})
            return

        headers = {}
        for name, value in self.headers.items():
            key = name.lower()
            headers[key] = headers[key] + ", " + value if key in headers else value
        stub.log({"time": arrival, "method": self.command, "path": self.path, "headers": headers,
                  "body": body.decode("utf-8", "replace")})
        self.answer(stub.next_step(self.command, path))

    def answer(self, step):
        if step.get("delay_s"):
            time.sleep(float(step["delay_s"]))
        if step.get("close") == "before-headers":
            self.connection.shutdown(socket.SHUT_RDWR)
            return

        content_type = step.get("content_type")
        if step.get("png"):
            data = small_png()
        elif "body_bytes" in step:
            data = (b"0123456789abcdef" * (int(step["body_bytes"]) // 16 + 1))[:int(step["body_bytes"])]
        elif "json" in step:
            data = json.dumps(step["json"]).encode()
            content_type = content_type or "application/json"
        else:
            data = step.get("body", "").encode()

        status = int(step.get("status", 200))
        # "Server" and "Date" come first, as from most servers: JUCE's libcurl backend drops the first header line.
        self.send_response(status)
        given = step.get("headers", {})
        for name, value in (given.items() if isinstance(given, dict) else given):
            self.send_header(name, value)
        if content_type:
            self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.flush()

        try:
            if step.get("close") == "mid-body":
                self.wfile.write(data[:len(data) // 2])
                self.wfile.flush()
                self.connection.shutdown(socket.SHUT_RDWR)
            elif step.get("trickle_bps"):
                rate = float(step["trickle_bps"])
                piece = max(1, int(rate / 20))  # twenty pieces a second
                for start in range(0, len(data), piece):
                    self.wfile.write(data[start:start + piece])
                    self.wfile.flush()
                    time.sleep(piece / rate)
            else:
                self.wfile.write(data)
        except OSError:
            pass  # the client went away


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    tls_context = None

    def finish_request(self, request, client_address):
        if self.tls_context is not None:
            try:
                request = self.tls_context.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError) as error:
                self.stub.log({"time": time.time(), "event": "tls-handshake-failed", "error": str(error)})
                return
        self.RequestHandlerClass(request, client_address, self)

    def handle_error(self, request, client_address):
        pass  # a client that hung up is no error of the stub


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log")
    parser.add_argument("--scenario")
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--token-exp", type=int, default=3600)
    args = parser.parse_args()

    stub = Stub(args.log, args.token_exp)
    if args.scenario:
        with open(args.scenario) as scenario:
            for path, steps in json.load(scenario).items():
                stub.add_steps(path, steps)

    server = Server(("127.0.0.1", 0), Handler)
    server.stub = stub
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls[0], args.tls[1])
        server.tls_context = context

    # Written whole, then renamed, so that a reader never sees half a number.
    partial = args.port_file + ".partial"
    with open(partial, "w") as port_file:
        port_file.write(str(server.server_address[1]))
    os.replace(partial, args.port_file)
    try:
        server.serve_forever(poll_interval=0.05)
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
