/*
 * Mounts a tmpfs of a given size on a temporary folder and narrows its free space with a ballast
 * file; the destructor unmounts only when the mount succeeded, and Fill sizes the ballast from
 * Room.
 */
#include "SmallVolume.h"

#include <QFile>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <string>
#include <vector>

namespace localdb_test {

SmallVolume::SmallVolume(std::uint64_t bytes)
{
    const std::string options = "size=" + std::to_string(bytes);
    mMounted = mDir.isValid()
        && ::mount("tmpfs", QFile::encodeName(mDir.path()).constData(), "tmpfs", 0, options.c_str()) == 0;
}

SmallVolume::~SmallVolume()
{
    if (mMounted)
        ::umount2(QFile::encodeName(mDir.path()).constData(), MNT_DETACH);
}

QString SmallVolume::Path(char const* name) const
{
    return mDir.filePath(QString::fromUtf8(name));
}

std::uint64_t SmallVolume::Room() const
{
    struct statvfs status {};
    // A failing statvfs reads as no room at all.
    if (::statvfs(QFile::encodeName(mDir.path()).constData(), &status) != 0)
        return 0;
    return std::uint64_t(status.f_bavail) * status.f_frsize;
}

bool SmallVolume::Fill(std::uint64_t room)
{
    const std::uint64_t free = Room();
    // Already at or below the room asked: nothing to write.
    if (free <= room)
        return true;
    QFile ballast(Path("ballast"));
    if (!ballast.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const std::vector<char> block(4096, 'b');
    // Only whole 4096-byte blocks are written: 10000 bytes too many gives two blocks, leaving 1808
    // above the room asked.
    for (std::uint64_t left = free - room; left >= block.size(); left -= block.size()) {
        if (ballast.write(block.data(), qint64(block.size())) != qint64(block.size()))
            return false;
    }
    return ballast.flush();
}

void SmallVolume::FreeRoom()
{
    QFile::remove(Path("ballast"));
}

} // namespace localdb_test
