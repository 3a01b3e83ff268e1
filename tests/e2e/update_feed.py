"""An HTTPS release feed on 127.0.0.1: serves the JSON document in argv[3] at /latest.json with
the certificate argv[1] and key argv[2] on port argv[4]; prints "ready", then "asked" as each request
arrives. argv[5], when given, holds the delays in seconds (comma-separated) before the answers to
the first requests."""

import http.server
import ssl
import sys
import threading
import time

cert, key, document, port = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
delays = [float(d) for d in sys.argv[5].split(",")] if len(sys.argv) > 5 else []
delays_lock = threading.Lock()


class Feed(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path != "/latest.json":
            self.send_error(404)
            return
        with delays_lock:
            delay = delays.pop(0) if delays else 0
            print("asked", flush=True)
        time.sleep(delay)
        body = document.encode()
        try:
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        except OSError:
            pass  # the client gave up waiting

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Feed)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print("ready", flush=True)
server.serve_forever()
