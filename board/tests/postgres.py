#!/usr/bin/env python3
"""A PostgreSQL server of the tests' own: Debian's, a cluster made in a
temporary folder, answering on a Unix socket in that folder only (no port
taken), run by an unprivileged user (as root: nobody, through runuser).

As a wrapper:  postgres.py -- COMMAND ARG...
starts the server, runs the command with ZEPHRA_BOARD_PG set to the address
of a database of its own (and ZEPHRA_BOARD_PG_RESTART to a command that
restarts the server), stops the server and removes the folder, and exits
with the command's status. A server that cannot start is a failure, never
a skip."""
import glob
import os
import shutil
import subprocess
import sys
import tempfile


def bin_dir():
    found = sorted(glob.glob("/usr/lib/postgresql/*/bin/pg_ctl"))
    if not found:
        sys.exit("postgres.py: no PostgreSQL server is installed (Debian: postgresql; tools/deps.sh test)")
    return os.path.dirname(found[-1])


class Postgres:
    def __init__(self):
        self.bin = bin_dir()
        self.dir = tempfile.mkdtemp(prefix="zephra-board-pg-")
        self.data = os.path.join(self.dir, "data")
        self.user = None
        if os.geteuid() == 0:
            # The server will not run as root: nobody runs it, in a folder of its own.
            self.user = "nobody"
            os.chmod(self.dir, 0o755)
            os.mkdir(self.data, 0o700)
            shutil.chown(self.data, "nobody", "nogroup")
            os.chown(self.dir, 65534, 65534)

    def run(self, *args, check=True):
        cmd = list(args)
        if self.user:
            cmd = ["runuser", "-u", self.user, "--"] + cmd
        return subprocess.run(cmd, check=check, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

    def ctl(self, action):
        opts = f"-c listen_addresses='' -c unix_socket_directories='{self.dir}' -c fsync=on -c max_connections=200"
        r = self.run(os.path.join(self.bin, "pg_ctl"), action, "-D", self.data, "-w", "-t", "60",
                     "-l", os.path.join(self.dir, "server.log"), "-o", opts, "-m", "fast", check=False)
        if r.returncode != 0:
            log = open(os.path.join(self.dir, "server.log")).read() if os.path.exists(os.path.join(self.dir, "server.log")) else ""
            raise RuntimeError(f"pg_ctl {action} failed:\n{r.stdout}\n{log}")

    def start(self):
        r = self.run(os.path.join(self.bin, "initdb"), "-D", self.data, "-U", "zephra", "--auth=trust",
                     "--no-instructions", "-E", "UTF8", "--locale=C", check=False)
        if r.returncode != 0:
            raise RuntimeError("initdb failed:\n" + r.stdout)
        self.ctl("start")
        self.psql("CREATE DATABASE board")

    def psql(self, sql):
        r = subprocess.run([os.path.join(self.bin, "psql"), "-h", self.dir, "-U", "zephra", "-d", "postgres",
                            "-v", "ON_ERROR_STOP=1", "-qc", sql], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           text=True)
        if r.returncode != 0:
            raise RuntimeError("psql failed: " + r.stdout)

    def url(self, db="board"):
        return f"postgresql:///{db}?host={self.dir}&user=zephra"

    def stop(self):
        try:
            self.ctl("stop")
        except RuntimeError as e:
            print(e, file=sys.stderr)
        shutil.rmtree(self.dir, ignore_errors=True)


def main():
    if len(sys.argv) < 3 or sys.argv[1] != "--":
        sys.exit("usage: postgres.py -- COMMAND ARG...")
    pg = Postgres()
    try:
        pg.start()
    except RuntimeError as e:
        pg.stop()
        sys.exit(f"postgres.py: the tests' PostgreSQL did not start: {e}")
    env = dict(os.environ, ZEPHRA_BOARD_PG=pg.url(),
               ZEPHRA_BOARD_PG_ADMIN=pg.url("postgres"),
               ZEPHRA_BOARD_PG_RESTART=" ".join([sys.executable, os.path.abspath(__file__), "--restart", pg.dir]))
    try:
        status = subprocess.call(sys.argv[2:], env=env)
    finally:
        pg.stop()
    sys.exit(status)


def restart(folder):
    pg = Postgres.__new__(Postgres)
    pg.bin = bin_dir()
    pg.dir = folder
    pg.data = os.path.join(folder, "data")
    pg.user = "nobody" if os.geteuid() == 0 else None
    pg.ctl("restart")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--restart":
        restart(sys.argv[2])
    else:
        main()
