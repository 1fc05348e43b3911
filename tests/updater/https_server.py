#!/usr/bin/python3
"""Loopback HTTPS server for the updater's tests.

Usage: https_server.py FOLDER

Makes a test certificate authority ("ca.pem"), an unrelated one ("other-ca.pem") and a server certificate
for 127.0.0.1 and ::1 signed by the first, all in FOLDER. Serves the scripted paths below on both
addresses, each on a port of its own, and the same paths without TLS on 127.0.0.1, and writes
FOLDER/ports.json ({"v4": port, "v6": port, "plain": port, 0 when that address is missing}) once it listens.
Runs until it is killed.

Paths (every response is HTTP/1.0, so the connection ends with the response):
  /body/N                 200 with N bytes and their Content-Length
  /unannounced/N          200 with N bytes and no Content-Length (the end of the connection ends the body)
  /chunked/N              200 with N bytes in chunks (HTTP/1.1) and the last chunk
  /chunked-cut/N          200 with N bytes in chunks and no last chunk
  /bare/PATH              PATH, then the connection ended without TLS's close_notify
  /status/CODE            that status, no body
  /redirect/N/PATH        N redirects (302, absolute https) and then PATH
  /redirect-with/CODE/PATH  one redirect with that status code to PATH
  /location/KIND          302 to an http, relative, user-information or empty Location
  /location/plain/PATH    302 to PATH on the plain port
  /nolength/PATH          PATH without its Content-Length (the end of the connection ends the body)
  /text/N                 200 with N bytes of text and their Content-Length
  /cut/N/M                Content-Length N, then M bytes and the connection closed
  /drip/N/MS[/P]          Content-Length N, one byte (or P bytes) every MS milliseconds
  /stall/N                Content-Length N, 10 bytes, then nothing for a minute
  /headers                200 with the request's path and headers as the body
  /files/PATH             the file FOLDER/files/PATH
  /announce/N             Content-Length N, then N bytes streamed as fast as the client takes them
  /endless                200 without a length, bytes until the client leaves
  /endless-chunked        200 in chunks, bytes until the client leaves
  /raw/KIND               a broken answer over sound TLS: "flood" (header lines without end), "199" (an
                          interim status and then the end), "negative-length", "no-status-line"
  /gated/GATE/MS/PATH     the file FOLDER/files/PATH with its length, one byte every MS milliseconds until
                          FOLDER/files/GATE exists, then the rest at once; FOLDER/files/GATE.started once
                          it began
"""

import http.server
import json
import os
import socket
import ssl
import subprocess
import sys
import time

folder = sys.argv[1]


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_authority(name):
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", name + ".key", "-out", name + ".pem", "-days", "2", "-subj", "/CN=Kestrovane " + name,
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")


make_authority("ca")
make_authority("other-ca")
with open(os.path.join(folder, "server.ext"), "w") as ext:
    ext.write("subjectAltName=IP:127.0.0.1,IP:::1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
        "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=loopback")
openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
        "-out", "server.pem", "-days", "2", "-extfile", "server.ext")

context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))


def pattern(count):
    return bytes(i % 251 for i in range(count))


# 251 is prime, so a piece of a multiple of it continues the pattern where the last one ended.
PIECE = pattern(251 * 256)

RAW = {
    "199": b"HTTP/1.1 199 Odd\r\nContent-Length: 0\r\n\r\n",
    "negative-length": b"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n" + pattern(100),
    "no-status-line": b"Content-Length: 100\r\n\r\n" + pattern(100),
}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def origin(self):
        return "https://" + self.headers.get("Host", "")

    no_length = False

    def head(self, status, length=None, extra=()):
        self.send_response(status)
        if length is not None and not self.no_length:
            self.send_header("Content-Length", str(length))
        for key, value in extra:
            self.send_header(key, value)
        self.end_headers()

    def do_GET(self):
        try:
            if self.path.startswith("/bare/"):
                self.route(self.path[len("/bare"):])
                # Ends TCP with TLS left open: the SSL object is dropped first, so no close_notify goes out.
                self.connection.shutdown(socket.SHUT_RDWR)
                self.close_connection = True
            else:
                self.route(self.path)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass

    def chunks(self, count, last):
        self.protocol_version = "HTTP/1.1"
        self.head(200, None, [("Transfer-Encoding", "chunked"), ("Connection", "close")])
        data = pattern(count)
        for start in range(0, count, 300):
            piece = data[start:start + 300]
            self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.flush()
        if last:
            self.wfile.write(b"0\r\n\r\n")
        self.close_connection = True

    def route(self, path):
        parts = path.strip("/").split("/")
        kind, args = parts[0], parts[1:]
        if kind == "body":
            count = int(args[0])
            self.head(200, count)
            self.wfile.write(pattern(count))
        elif kind == "unannounced":
            self.head(200)
            self.wfile.write(pattern(int(args[0])))
        elif kind == "chunked":
            self.chunks(int(args[0]), True)
        elif kind == "chunked-cut":
            self.chunks(int(args[0]), False)
        elif kind == "status":
            self.head(int(args[0]), 0 if int(args[0]) not in (204, 304) else None)
        elif kind == "redirect":
            left = int(args[0])
            rest = "/" + "/".join(args[1:])
            if left == 0:
                self.route(rest)
            else:
                self.head(302, 0, [("Location", self.origin() + "/redirect/%d%s" % (left - 1, rest))])
        elif kind == "redirect-with":
            self.head(int(args[0]), 0, [("Location", self.origin() + "/" + "/".join(args[1:]))])
        elif kind == "location":
            host = self.headers.get("Host", "")
            target = {"http": "http://" + host + "/body/10", "relative": "/body/10",
                      "userinfo": "https://user@" + host + "/body/10", "empty": "",
                      "plain": "http://127.0.0.1:%d/%s" % (ports["plain"], "/".join(args[1:]))}[args[0]]
            self.head(302, 0, [("Location", target)])
        elif kind == "cut":
            self.head(200, int(args[0]))
            self.wfile.write(pattern(int(args[1])))
        elif kind == "drip":
            count, pause = int(args[0]), int(args[1]) / 1000.0
            piece = int(args[2]) if len(args) > 2 else 1
            self.head(200, count)
            data = pattern(count)
            for at in range(0, count, piece):
                self.wfile.write(data[at:at + piece])
                self.wfile.flush()
                time.sleep(pause)
        elif kind == "stall":
            self.head(200, int(args[0]))
            self.wfile.write(pattern(10))
            self.wfile.flush()
            time.sleep(60)
        elif kind == "nolength":
            self.no_length = True
            self.route("/" + "/".join(args))
        elif kind == "text":
            count = int(args[0])
            self.head(200, count)
            self.wfile.write((b"kestrovane " * (count // 11 + 1))[:count])
        elif kind == "announce":
            count = int(args[0])
            self.head(200, count)
            while count > 0:
                piece = PIECE[:count]
                self.wfile.write(piece)
                count -= len(piece)
        elif kind == "endless":
            self.head(200)
            while True:
                self.wfile.write(PIECE)
        elif kind == "endless-chunked":
            self.protocol_version = "HTTP/1.1"
            self.head(200, None, [("Transfer-Encoding", "chunked"), ("Connection", "close")])
            while True:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(PIECE), PIECE))
        elif kind == "raw":
            if args[0] == "flood":
                self.wfile.write(b"HTTP/1.1 200 OK\r\n")
                line = b"X-Flood: " + b"a" * 1000 + b"\r\n"
                while True:
                    self.wfile.write(line * 64)
            self.wfile.write(RAW[args[0]])
            self.close_connection = True
        elif kind == "gated":
            gate, pause = os.path.join(folder, "files", args[0]), int(args[1]) / 1000.0
            with open(os.path.join(folder, "files", *args[2:]), "rb") as f:
                data = f.read()
            open(gate + ".started", "w").close()
            self.head(200, len(data))
            sent = 0
            while sent < len(data) and not os.path.exists(gate):
                self.wfile.write(data[sent:sent + 1])
                self.wfile.flush()
                sent += 1
                time.sleep(pause)
            self.wfile.write(data[sent:])
        elif kind == "hang":
            time.sleep(60)
        elif kind.startswith("headers"):
            body = (self.path + "\n" + str(self.headers)).encode()
            self.head(200, len(body))
            self.wfile.write(body)
        elif kind == "files":
            if any(part in ("", ".", "..") for part in args):
                return self.head(404, 0)
            with open(os.path.join(folder, "files", *args), "rb") as f:
                data = f.read()
            self.head(200, len(data))
            self.wfile.write(data)
        else:
            self.head(404, 0)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, host, family, secure=True):
        self.address_family = family
        self.secure = secure
        super().__init__((host, 0), Handler)

    def finish_request(self, request, client_address):
        if not self.secure:
            return super().finish_request(request, client_address)
        try:
            request = context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return  # a client that does not trust the certificate
        try:
            super().finish_request(request, client_address)
            # A body that the end of the connection ends needs TLS's own end, or the client must take
            # it for a cut connection. Sent without waiting for the client's.
            request.setblocking(False)
            request.unwrap()
        except (ssl.SSLError, OSError, ValueError):
            pass
        finally:
            request.close()

    def handle_error(self, request, client_address):
        pass


def start(host, family, secure=True):
    import threading

    try:
        server = Server(host, family, secure)
    except OSError:
        return 0
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


ports = {}
ports.update({"v4": start("127.0.0.1", socket.AF_INET), "v6": start("::1", socket.AF_INET6),
              "plain": start("127.0.0.1", socket.AF_INET, False)})
with open(os.path.join(folder, "ports.json.part"), "w") as f:
    json.dump(ports, f)
os.rename(os.path.join(folder, "ports.json.part"), os.path.join(folder, "ports.json"))

while True:
    time.sleep(3600)
