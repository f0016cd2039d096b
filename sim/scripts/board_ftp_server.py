#!/usr/bin/python3
"""The network board's FTP server for the simulated unit and the tests.

Usage: board_ftp_server.py --root DIR (--user NAME | --user-file FILE)
                           --password-file FILE [--port N] [--host 127.0.0.1]

Serves DIR on 127.0.0.1 (port 0: a free one) for one account with full
rights. Prints "port N" once it listens and "received PATH" after each
completed upload, one line each, flushed, so the process that started it can
follow. Ends on SIGTERM or when its stdin closes.
"""
import argparse
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    who = p.add_mutually_exclusive_group(required=True)
    who.add_argument("--user")
    # A file keeps the account off the command line other local users can read.
    who.add_argument("--user-file")
    p.add_argument("--password-file", required=True)
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--host", default="127.0.0.1")
    a = p.parse_args()
    with open(a.password_file, encoding="latin-1") as f:
        password = f.readline().rstrip("\r\n")
    user = a.user
    if a.user_file:
        with open(a.user_file, encoding="latin-1") as f:
            user = f.readline().rstrip("\r\n")

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, a.root, perm="elradfmwMT")

    class Handler(FTPHandler):
        # A refused login answers at once: the tool's own limits decide.
        auth_failed_timeout = 0

        def on_file_received(self, file):
            sys.stdout.write("received %s\n" % file)
            sys.stdout.flush()

    Handler.authorizer = authorizer
    Handler.banner = "network board FTP ready"
    server = FTPServer((a.host, a.port), Handler)
    sys.stdout.write("port %d\n" % server.socket.getsockname()[1])
    sys.stdout.flush()

    # The parent's end of stdin closing (it ended or was killed) ends the server.
    def watch():
        try:
            sys.stdin.read()
        finally:
            os._exit(0)

    threading.Thread(target=watch, daemon=True).start()
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
