#include "mainwindow/busyfilesystem.h"

#include <QCursor>
#include <QGuiApplication>

BusyPointer::BusyPointer()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyPointer::~BusyPointer()
{
    QGuiApplication::restoreOverrideCursor();
}

BusyWhenLongFileSystem::BusyWhenLongFileSystem(FileSystem &system) : system_(system) {}

FileSystem::OpenFile BusyWhenLongFileSystem::openForReading(const char *path)
{
    bytesOfThisFile_ = 0;
    return system_.openForReading(path);
}

ssize_t BusyWhenLongFileSystem::read(int fd, void *buffer, std::size_t size)
{
    const ssize_t got = system_.read(fd, buffer, size);
    if (got > 0 && !busy_) {
        bytesOfThisFile_ += std::size_t(got);
        if (bytesOfThisFile_ >= kBusyAfterBytes)
            busy_.emplace();
    }
    return got;
}

int BusyWhenLongFileSystem::close(int fd)
{
    // The file is closed on every way out of a read, before any error box.
    busy_.reset();
    return system_.close(fd);
}
