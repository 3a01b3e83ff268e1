"""An HTTPS release feed on 127.0.0.1: serves the JSON document in argv[3] at /latest.json with
the certificate argv[1] and key argv[2] on port argv[4]; prints "ready"."""

import http.server
import ssl
import sys

cert, key, document, port = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])


class Feed(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path != "/latest.json":
            self.send_error(404)
            return
        body = document.encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", port), Feed)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print("ready", flush=True)
server.serve_forever()
