#pragma once

// LibraryClassLoader: the class of a fixture clicked in the library panel,
// handed to the receiver once it is decoded. A class kept in memory or with a
// small stored text comes at once; a large one is decoded on the loader's
// own thread, so the window keeps answering, and comes when it is done (and
// no dialog or menu is open) unless the user moved on first: a newer click,
// or any key pressed or click made in a window of the program meanwhile. What
// the program does by itself (a selection it moves) does not count. The panel
// owns it; the library outlives it.

#include "KSFixtureLib/FixtureStoreIds.h"
#include "KSFixtureLib/StoredClass.h"
#include "util/COMPtr.h"

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace lxe {
class FixtureClass;
class KSFixtureLib;
} // namespace lxe

class LibraryClassLoader : public QObject {
public:
    using Receiver = std::function<void(lxe::FixtureClass*)>;

    // Stored texts from this size on are decoded off the window's thread:
    // about 5 ms of decoding.
    static constexpr int kDecodeAsideBytes = 512 * 1024;

    LibraryClassLoader(lxe::KSFixtureLib* library, Receiver receiver, QObject* parent);
    // Waits for the decoding under way, which ends within its text's decoding time.
    ~LibraryClassLoader() override;

    void Load(lxe::FixtureId id);
    // The user has moved on: a class still to come is not handed on.
    void Drop();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A clicked class is still being decoded, or waits for a dialog to close.
    bool Pending() const { return Decoding() || mWaiting; }
    bool Decoding() const;

protected:
    // The decoding thread has handed a class over.
    void customEvent(QEvent*) override;

private:
    static constexpr int kWaitForDialogMs = 50;

    struct Work {
        std::uint64_t request = 0;
        lxe::StoredClass stored;
    };
    struct Decoded {
        std::uint64_t request = 0;
        COMPtr<IFixtureClass> found;
    };

    void Decode(Work work);
    void RunDecoder();
    void Arrive(std::uint64_t request, COMPtr<IFixtureClass> const& found);
    void Deliver(COMPtr<IFixtureClass> const& found);
    // Watches the user's input while a class is to come.
    void WatchInput(bool watch);

    lxe::KSFixtureLib* mLibrary;
    Receiver mReceiver;
    std::uint64_t mLatest = 0;
    bool mWaiting = false;
    bool mWatching = false;

    // Shared with the decoding thread, under the lock. One thread for the
    // loader's life: its heap and node pool stay warm from click to click.
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::optional<Work> mNext;
    bool mBusy = false;
    std::optional<Decoded> mDecoded;
    bool mStop = false;
    std::thread mThread;
};
