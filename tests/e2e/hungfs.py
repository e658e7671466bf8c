#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A file system with one file, zorvi.txt, whose reads never answer.

Its size and every other request are answered at once; only read() hangs,
as on a network file system whose server has gone. Runs in the foreground
until it is unmounted (fusermount -u MOUNTPOINT) or killed.

    hungfs.py MOUNTPOINT -f
"""
import errno
import os
import stat
import threading

import fuse

fuse.fuse_python_api = (0, 2)

FILE = '/zorvi.txt'
SIZE = 1 << 20


class HungFileSystem(fuse.Fuse):
    def getattr(self, path):
        info = fuse.Stat()
        if path == '/':
            info.st_mode = stat.S_IFDIR | 0o755
            info.st_nlink = 2
        elif path == FILE:
            info.st_mode = stat.S_IFREG | 0o444
            info.st_nlink = 1
            info.st_size = SIZE
        else:
            return -errno.ENOENT
        return info

    def readdir(self, path, offset):
        for name in ('.', '..', FILE[1:]):
            yield fuse.Direntry(name)

    def open(self, path, flags):
        if path != FILE:
            return -errno.ENOENT
        if flags & (os.O_WRONLY | os.O_RDWR):
            return -errno.EACCES
        return 0

    def read(self, path, size, offset):
        threading.Event().wait()  # never answers


if __name__ == '__main__':
    server = HungFileSystem(dash_s_do='setsingle')
    server.multithreaded = True
    server.parse(errex=1)
    server.main()
