"""A local Authenticode time-stamp service for the signing tests, listening on 127.0.0.1 only.

The answer to a request is made by `openssl cms -sign` over the signature value the request
carries, signed with the test service's key and certificate, and sent base64-encoded. Paths
choose misbehaviour: /status500, /garbage, /wrong (stamps other bytes), /redirect-https,
/redirect-same (to /), /headers (a MIME header before the base64).
Usage: ts_responder.py <fixture dir> <port file> [tls]
With "tls" it answers over TLS with the fixture's certificate for 127.0.0.1.
"""
import base64
import http.server
import os
import subprocess
import sys

DIR = sys.argv[1]


def der_items(buf, pos, end):
    while pos < end:
        tag = buf[pos]
        n = buf[pos + 1]
        pos += 2
        if n >= 0x80:
            k = n & 0x7F
            n = int.from_bytes(buf[pos:pos + k], "big")
            pos += k
        yield tag, pos, pos + n
        pos += n


def signature_value(request):
    # SEQUENCE { OID, SEQUENCE { OID, [0] { OCTET STRING value } } }
    (_, s, e), = der_items(request, 0, len(request))
    _, info_s, info_e = list(der_items(request, s, e))[1]
    _, w_s, w_e = list(der_items(request, info_s, info_e))[1]
    (_, v_s, v_e), = der_items(request, w_s, w_e)
    return request[v_s:v_e]


def stamp(value):
    path = os.path.join(DIR, "ts-value.bin")
    with open(path, "wb") as f:
        f.write(value)
    out = subprocess.run(
        ["openssl", "cms", "-sign", "-in", path, "-binary", "-nodetach", "-outform", "DER",
         "-signer", os.path.join(DIR, "tsa.pem"), "-inkey", os.path.join(DIR, "tsa.key"),
         "-md", "sha256", "-nosmimecap"], capture_output=True, check=True).stdout
    with open(os.path.join(DIR, "ts-answer.der"), "wb") as f:
        f.write(out)
    return out


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, status, body, headers=()):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        path = self.path
        if path == "/status500":
            return self.reply(500, b"no")
        if path == "/garbage":
            return self.reply(200, b"this is not base64 at all!")
        if path == "/redirect-https":
            return self.reply(302, b"", [("Location", "https://127.0.0.1:%d/" % self.server.server_port)])
        if path == "/redirect-same":
            return self.reply(307, b"", [("Location", "/")])
        value = signature_value(base64.b64decode(body))
        if path == "/wrong":
            value = bytes(reversed(value))
        text = base64.encodebytes(stamp(value))
        if path == "/headers":
            text = b"Content-Type: application/octet-stream\r\nContent-transfer-encoding: base64\r\n\r\n" + text
        self.reply(200, text)


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
if len(sys.argv) > 3 and sys.argv[3] == "tls":
    import ssl
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(DIR, "tls.pem"), os.path.join(DIR, "tls.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
with open(sys.argv[2] + ".tmp", "w") as f:
    f.write(str(server.server_port))
os.rename(sys.argv[2] + ".tmp", sys.argv[2])
server.serve_forever()
