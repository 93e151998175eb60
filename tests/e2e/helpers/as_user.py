#!/usr/bin/env python3
"""Runs a command as an ordinary user (uid and gid 65534) in a user namespace of the caller's (who is
root), giving that user $HOME first.

  as_user.py [--no-user-namespaces] COMMAND...

--no-user-namespaces: inside, no user may make a user namespace of its own, as on a system where
unprivileged user namespaces are turned off. The limit is the namespace's own: the machine's stays."""
import ctypes
import os
import sys

CLONE_NEWUSER = 0x10000000
USER = 65534


def child(command, no_namespaces, go_on):
    os.read(go_on, 1)  # the maps are written
    if no_namespaces:
        with open("/proc/sys/user/max_user_namespaces", "w", encoding="ascii") as limit:
            limit.write("0")
    home = os.environ["HOME"]
    for folder, dirs, files in os.walk(home):
        for name in [folder] + [os.path.join(folder, n) for n in dirs + files]:
            os.lchown(name, USER, USER)
    os.setgroups([])
    os.setgid(USER)
    os.setuid(USER)
    os.execvp(command[0], command)


def main(arguments):
    no_namespaces = arguments[:1] == ["--no-user-namespaces"]
    command = arguments[1:] if no_namespaces else arguments
    libc = ctypes.CDLL(None, use_errno=True)
    unshared_r, unshared_w = os.pipe()
    go_on_r, go_on_w = os.pipe()
    pid = os.fork()
    if pid == 0:
        if libc.unshare(CLONE_NEWUSER) != 0:
            # In a chroot, for one, no process may make a user namespace.
            print(f"as_user.py: no user namespace: {os.strerror(ctypes.get_errno())}", file=sys.stderr)
            os._exit(126)
        os.write(unshared_w, b".")
        child(command, no_namespaces, go_on_r)
    os.close(unshared_w)  # the child's end alone: its exit ends the wait below
    if not os.read(unshared_r, 1):
        return os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
    # Every user and group maps to itself: files keep their owners inside and out.
    for name, content in (("uid_map", "0 0 65536"), ("setgroups", "allow"), ("gid_map", "0 0 65536")):
        with open(f"/proc/{pid}/{name}", "w", encoding="ascii") as out:
            out.write(content)
    os.write(go_on_w, b".")
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
