#include "source/OwnerOnlyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

void MakeOwnerOnlyFile(QString const& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Created with its rights, so that it never exists with wider ones.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    else
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
