#pragma once

// A small volume of its own for a test that fills the disk: a tmpfs mounted
// in a temporary folder (which needs the right to mount), with a ballast file
// that takes all but a given room and that the test deletes as a user frees
// room.

#include <QString>
#include <QTemporaryDir>

#include <cstdint>

namespace localdb_test {

class SmallVolume {
public:
    explicit SmallVolume(std::uint64_t bytes);
    SmallVolume(SmallVolume const&) = delete;
    SmallVolume& operator=(SmallVolume const&) = delete;
    ~SmallVolume();

    bool Mounted() const { return mMounted; }
    QString Path(char const* name) const;
    // Leaves about this much room free; false when the ballast cannot be written.
    bool Fill(std::uint64_t room);
    void FreeRoom();
    std::uint64_t Room() const;

private:
    QTemporaryDir mDir;
    bool mMounted = false;
};

} // namespace localdb_test
