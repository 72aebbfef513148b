#!/usr/bin/env python3
"""Checks the service stub (service_stub.py) with http.client alone, so that a broken stub fails on its own."""

import base64
import http.client
import json
import os
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def start(folder, *extra):
    port_file = os.path.join(folder, "port")
    log = os.path.join(folder, "log")
    process = subprocess.Popen([sys.executable, "-B", os.path.join(HERE, "service_stub.py"), "--port-file", port_file,
                                "--log", log, *extra])
    deadline = time.monotonic() + 10
    while not os.path.exists(port_file):
        assert process.poll() is None, "the stub ended"
        assert time.monotonic() < deadline, "no port file"
        time.sleep(0.01)
    with open(port_file) as f:
        return process, int(f.read()), log


def request(port, method, path, body=None, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    connection.request(method, path, body=body, headers=headers or {})
    answer = connection.getresponse()
    data = answer.read()
    connection.close()
    return answer, data


def control(port, command):
    answer, _ = request(port, "POST", "/__control", json.dumps(command), {"Content-Type": "application/json"})
    assert answer.status == 200


def log_lines(log):
    with open(log) as f:
        return [json.loads(line) for line in f]


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def main():
    with tempfile.TemporaryDirectory() as folder:
        scenario = os.path.join(folder, "scenario.json")
        with open(scenario, "w") as f:
            json.dump({"/v1/usage_reports": [{"status": 204}]}, f)
        process, port, log = start(folder, "--scenario", scenario, "--token-exp", "100")
        try:
            # Defaults: the login's token and name, the scenario's step then the default, images, 404 pages.
            before = int(time.time())
            answer, data = request(port, "POST", "/v1/login_v2", b"", {"authorization": "Bearer acc"})
            check(answer.status == 201, "login status")
            check(json.loads(data) == {"username": "tester"}, "login body")
            check(answer.getheader("Content-Length") == str(len(data)), "content length")
            check(answer.getheader("Connection") == "close", "connection close")
            token = answer.getheader("Authorization")
            check(token.startswith("Bearer "), "bearer")
            parts = token[7:].split(".")
            check(len(parts) == 3 and not any("=" in p for p in parts), "token parts")
            decode = lambda p: json.loads(base64.urlsafe_b64decode(p + "=" * (-len(p) % 4)))
            check(decode(parts[0]) == {"alg": "none", "typ": "JWT"}, "token header")
            payload = decode(parts[1])
            check(payload["sub"] == "u-1" and before + 100 <= payload["exp"] <= int(time.time()) + 100, "payload")
            check(base64.urlsafe_b64decode(parts[2] + "=" * (-len(parts[2]) % 4)) == b"sig", "signature")

            answer, _ = request(port, "POST", "/v1/usage_reports", b"[1]")
            check(answer.status == 204, "scenario step")
            answer, data = request(port, "POST", "/v1/usage_reports", b"[2]")
            check(answer.status == 201 and json.loads(data) == {}, "usage default")
            answer, data = request(port, "GET", "/img/a.png")
            check(answer.status == 200 and data.startswith(b"\x89PNG\r\n\x1a\n"), "image")
            answer, data = request(port, "GET", "/nothing")
            check(answer.status == 404 and answer.getheader("Content-Type") == "text/html" and b"<html>" in data, "404")

            lines = log_lines(log)
            check([(l["method"], l["path"]) for l in lines] == [
                ("POST", "/v1/login_v2"), ("POST", "/v1/usage_reports"), ("POST", "/v1/usage_reports"),
                ("GET", "/img/a.png"), ("GET", "/nothing")], "log order")
            check(lines[0]["headers"]["authorization"] == "Bearer acc", "logged header, lower-cased name")
            check(lines[1]["body"] == "[1]", "logged body")
            check(all(isinstance(l["time"], float) for l in lines), "arrival time")

            # Control: steps with exact headers, generated bodies, delays; a reset empties queues and log.
            control(port, {"path": "/x", "steps": [
                {"status": 201, "headers": [["AUTHORIZATION", "bearer T"]], "body": "<p>", "content_type": "text/html"},
                {"status": 200, "body_bytes": 100000},
                {"status": 200, "delay_s": 0.3, "body": "late"},
                {"status": 200, "trickle_bps": 2000, "body_bytes": 400}]})
            answer, data = request(port, "GET", "/x")
            check(answer.status == 201 and answer.getheader("AUTHORIZATION") == "bearer T" and data == b"<p>", "step 1")
            check(("AUTHORIZATION", "bearer T") in answer.getheaders(), "header case kept")
            answer, data = request(port, "GET", "/x")
            check(len(data) == 100000, "body_bytes")
            start_time = time.monotonic()
            answer, data = request(port, "GET", "/x")
            check(data == b"late" and time.monotonic() - start_time >= 0.3, "delay")
            start_time = time.monotonic()
            answer, data = request(port, "GET", "/x")
            check(len(data) == 400 and time.monotonic() - start_time >= 0.15, "trickle")
            answer, _ = request(port, "GET", "/x")
            check(answer.status == 404, "queue used up")

            control(port, {"path": "/y", "steps": [{"status": 500}]})
            control(port, {"reset": True})
            check(log_lines(log) == [], "reset log")
            answer, _ = request(port, "GET", "/y")
            check(answer.status == 404, "reset queues")

            # Closing: before the headers, and in the middle of the body.
            control(port, {"path": "/c", "steps": [{"close": "before-headers"}, {"close": "mid-body", "body_bytes": 1000}]})
            try:
                request(port, "GET", "/c")
                check(False, "an answer before headers")
            except (http.client.RemoteDisconnected, ConnectionError):
                pass
            try:
                request(port, "GET", "/c")
                check(False, "a whole body")
            except http.client.IncompleteRead as error:
                check(len(error.partial) == 500, "half the body")

            # "Expect: 100-continue" is answered at once.
            with socket.create_connection(("127.0.0.1", port), timeout=5) as raw:
                raw.sendall(b"POST /v1/usage_reports HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n"
                            b"Expect: 100-continue\r\n\r\n")
                check(raw.recv(100).startswith(b"HTTP/1.1 100"), "100 continue")
                raw.sendall(b"[3]")
                check(b" 201 " in raw.recv(1000), "answer after 100 continue")
        finally:
            process.kill()
            process.wait()

        # TLS: a client that does not trust the certificate makes the stub log a failed handshake and nothing else.
        if subprocess.run(["openssl", "version"], capture_output=True).returncode == 0:
            tls_folder = os.path.join(folder, "tls")
            os.mkdir(tls_folder)
            cert, key = os.path.join(tls_folder, "cert.pem"), os.path.join(tls_folder, "key.pem")
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                            "/CN=localhost", "-keyout", key, "-out", cert], check=True, capture_output=True)
            process, port, log = start(tls_folder, "--tls", cert, key)
            try:
                import ssl
                try:
                    connection = http.client.HTTPSConnection("127.0.0.1", port, timeout=5,
                                                             context=ssl.create_default_context())
                    connection.request("GET", "/img/a.png")
                    check(False, "an untrusted certificate accepted")
                except ssl.SSLError:
                    pass
                context = ssl.create_default_context(cafile=cert)
                context.check_hostname = False
                connection = http.client.HTTPSConnection("127.0.0.1", port, timeout=5, context=context)
                connection.request("GET", "/img/a.png")
                check(connection.getresponse().status == 200, "TLS answer")
                deadline = time.monotonic() + 5
                while len(log_lines(log)) < 2 and time.monotonic() < deadline:
                    time.sleep(0.01)
                lines = log_lines(log)
                check(sorted(str(l.get("event")) for l in lines) == ["None", "tls-handshake-failed"], "TLS log")
            finally:
                process.kill()
                process.wait()
    print("service stub: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
