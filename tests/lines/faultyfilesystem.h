// SPDX-License-Identifier: MIT
#pragma once

#include "lines/filesystem.h"

#include <cerrno>

// The failures that the reader's tests put into a file system's calls: opens
// and reads interrupted by a signal (EINTR), an open that fails, a close that
// fails after it closed. The class that derives does the calls themselves and
// asks here first whether each is to fail.
class FaultyFileSystem : public lines::FileSystem {
public:
    int openInterruptions = 0;   // so many opens are interrupted first
    int openErrno = 0;           // then every open fails with this errno; 0: none
    int interruptReadsEvery = 0; // every so many reads are interrupted; 0: none
    int closeErrno = 0;          // every close fails with this errno; 0: none
    int opens = 0;
    int reads = 0;
    int closes = 0;

protected:
    // Counts an open; true, with errno set, when it is to fail.
    bool openFails()
    {
        ++opens;
        if (opens <= openInterruptions) {
            errno = EINTR;
            return true;
        }
        if (openErrno != 0) {
            errno = openErrno;
            return true;
        }
        return false;
    }

    // Counts a read; true, with errno set, when it is to be interrupted.
    bool readInterrupted()
    {
        ++reads;
        if (interruptReadsEvery != 0 && reads % interruptReadsEvery == 0) {
            errno = EINTR;
            return true;
        }
        return false;
    }

    // Counts a close that has released its descriptor with the given result;
    // what the close answers.
    int closed(int result)
    {
        ++closes;
        if (closeErrno != 0) {
            errno = closeErrno;
            return -1;
        }
        return result;
    }
};
