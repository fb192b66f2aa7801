#!/usr/bin/python3
"""A weaker CalDAV server for the sync tests: a proxy on 127.0.0.1 in front of Radicale.

    weak_server.py UPSTREAM_PORT [OPTION ...]

  --no-etags            no getetag in answers, no ETag header, and If-Match: * refused (412)
  --no-sync             no sync tokens and no sync-collection report
  --omit-new-removals   a sync report leaves out removed members made after its token
  --outside             every REPORT answer also names resources outside the list
  --redirect=PORT       every request is redirected to the same path on PORT
  --huge=length|chunked REPORT answers are endless: 2 GiB announced, or chunks without end
  --stall               a sync report's answer stops before its end and never finishes
  --log=FILE            each request's method and path, a line each

Prints the port it listens on, then serves until it is terminated.
"""
import http.client
import http.server
import re
import sys
import threading
import time

OPTIONS = {}
LOCK = threading.Lock()
CLOCK = [0]
TOKENS = {}   # sync token -> clock when it was handed out
CREATED = {}  # path -> clock when a PUT made it

ETAG = re.compile(rb'<(\w+:|)getetag(?:\s[^>]*)?(?:/>|>.*?</\1getetag>)', re.S)
SYNC_TOKEN = re.compile(rb'<(\w+:|)sync-token(?:\s[^>]*)?(?:/>|>.*?</\1sync-token>)', re.S)
TOKEN_TEXT = re.compile(rb'<(\w+:|)sync-token>(.*?)</\1sync-token>', re.S)
RESPONSE = re.compile(rb'<(\w+:|)response(?:\s[^>]*)?>.*?</\1response>', re.S)
HREF = re.compile(rb'<(\w+:|)href>(.*?)</\1href>', re.S)
STATUS_404 = re.compile(rb'<(\w+:|)status>[^<]*404[^<]*</\1status>')
CLOSE = re.compile(rb'</(\w+:|)multistatus>\s*$')

OUTSIDE_TODO = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//tests//outside//EN\r\n"
                "BEGIN:VTODO\r\nUID:outside-{n}\r\nSUMMARY:Outside {n}\r\n"
                "END:VTODO\r\nEND:VCALENDAR\r\n")


def tick():
    with LOCK:
        CLOCK[0] += 1
        return CLOCK[0]


def outside_hrefs(path):
    user = "/" + path.strip("/").split("/")[0] + "/"
    return ["/abs.ics", user + "other/evil.ics", "../up.ics", "%2E%2E/encoded.ics"]


def outside_responses(path):
    out = b""
    for n, href in enumerate(outside_hrefs(path), 1):
        out += ('<response xmlns="DAV:"><href>%s</href><propstat><prop>'
                '<getetag>"outside-%d"</getetag>'
                '<calendar-data xmlns="urn:ietf:params:xml:ns:caldav">%s</calendar-data>'
                '</prop><status>HTTP/1.1 200 OK</status></propstat></response>'
                % (href, n, OUTSIDE_TODO.format(n=n))).encode()
    return out


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, headers, body):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def endless(self, chunked):
        self.send_response(207)
        self.send_header("Content-Type", "application/xml; charset=utf-8")
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(2 * 1024 ** 3))
        self.end_headers()
        block = b"<!-- " + b"x" * (1024 * 1024 - 9) + b" -->"
        first = b'<?xml version="1.0"?><multistatus xmlns="DAV:">'
        try:
            self.wfile.write(b"%x\r\n%s\r\n" % (len(first), first) if chunked else first)
            for _ in range(4096):  # 4 GiB at most: the client ends it long before
                self.wfile.write(b"%x\r\n%s\r\n" % (len(block), block) if chunked else block)
        except OSError:
            pass
        self.close_connection = True

    def stalled(self, status, headers, body):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        try:
            self.wfile.write(b"%x\r\n%s\r\n" % (len(body), body))
            self.wfile.flush()
            time.sleep(20)  # the last chunk never comes; the client gives up first
        except OSError:
            pass
        self.close_connection = True

    def forward(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        method, path = self.command, self.path
        if "log" in OPTIONS:
            with LOCK, open(OPTIONS["log"], "a") as log:
                log.write("%s %s\n" % (method, path))
        if "redirect" in OPTIONS:
            location = "http://127.0.0.1:%s%s" % (OPTIONS["redirect"], path)
            return self.answer(307, [("Location", location)], b"")
        is_sync_report = method == "REPORT" and b"sync-collection" in body
        if "no-etags" in OPTIONS and self.headers.get("If-Match", "").strip() == "*":
            return self.answer(412, [], b"")
        if "no-sync" in OPTIONS and is_sync_report:
            return self.answer(501, [], b"")
        if "huge" in OPTIONS and method == "REPORT":
            return self.endless(OPTIONS["huge"] == "chunked")

        upstream = http.client.HTTPConnection("127.0.0.1", int(OPTIONS["upstream"]), timeout=60)
        headers = {k: v for k, v in self.headers.items()
                   if k.lower() not in ("host", "connection", "content-length", "accept-encoding")}
        upstream.request(method, path, body=body, headers=headers)
        reply = upstream.getresponse()
        answer = reply.read()
        status = reply.status
        out_headers = [(k, v) for k, v in reply.getheaders()
                       if k.lower() not in ("content-length", "transfer-encoding", "connection")
                       and not ("no-etags" in OPTIONS and k.lower() == "etag")]
        upstream.close()

        if method == "PUT" and status == 201:
            CREATED[path] = tick()
        if status == 207:
            if "omit-new-removals" in OPTIONS and is_sync_report:
                asked = TOKEN_TEXT.search(body)
                since = TOKENS.get(asked.group(2), -1) if asked else -1

                def keep(match):
                    block = match.group(0)
                    href = HREF.search(block).group(2).decode()
                    made = CREATED.get(href, -1)
                    return b"" if STATUS_404.search(block) and made > since else block
                answer = RESPONSE.sub(keep, answer)
            for match in TOKEN_TEXT.finditer(answer):
                TOKENS.setdefault(match.group(2), tick())
            if "no-etags" in OPTIONS:
                answer = ETAG.sub(b"", answer)
            if "no-sync" in OPTIONS:
                answer = SYNC_TOKEN.sub(b"", answer)
            if "outside" in OPTIONS and method == "REPORT":
                answer = CLOSE.sub(lambda m: outside_responses(path) + m.group(0), answer)
            if "stall" in OPTIONS and is_sync_report:
                return self.stalled(status, out_headers, answer)
        self.answer(status, out_headers, answer)

    do_GET = do_PUT = do_DELETE = do_PROPFIND = do_REPORT = forward
    do_MKCALENDAR = do_OPTIONS = do_PROPPATCH = do_HEAD = forward


def main():
    OPTIONS["upstream"] = sys.argv[1]
    for arg in sys.argv[2:]:
        name, _, value = arg.lstrip("-").partition("=")
        OPTIONS[name] = value
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
