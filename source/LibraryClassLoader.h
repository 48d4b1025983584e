#pragma once

// LibraryClassLoader: the class of a fixture clicked in the library panel,
// handed to the receiver once it is decoded. A class kept in memory or with a
// small stored text comes at once; a large one is decoded on the loader's
// standing thread, so the window keeps answering, and comes when it is done
// (and no dialog or menu is open) unless the user moved on first: a newer
// click, or any key pressed or click made in a window of the program
// meanwhile, which also stops its decoding. What the program does by itself
// (a selection it moves) does not count. The panel owns it; the library
// outlives it.

#include "KSFixtureLib/FixtureStoreIds.h"
#include "KSFixtureLib/StoredClass.h"
#include "sys/OrderedJobs.h"
#include "util/COMPtr.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace lxe {
class FixtureClass;
class KSFixtureLib;
} // namespace lxe

class QThread;

class LibraryClassLoader : public QObject {
public:
    using Receiver = std::function<void(lxe::FixtureClass*)>;

    // Stored texts from this size on are decoded off the window's thread:
    // about 5 ms of decoding.
    static constexpr int kDecodeAsideBytes = 512 * 1024;

    LibraryClassLoader(lxe::KSFixtureLib* library, Receiver receiver, QObject* parent);
    // Stops the decoding under way at its next step.
    ~LibraryClassLoader() override;

    void Load(lxe::FixtureId id);
    // The user has moved on: a class still to come is not handed on.
    void Drop();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;
    // A clicked class is still being decoded, or waits for a dialog to close.
    bool Pending() const { return Decoding() || mWaiting; }
    bool Decoding() const { return mAwaited != 0; }

private:
    static constexpr int kWaitForDialogMs = 50;

    void Decode(std::uint64_t request, lxe::StoredClass stored);
    // On the thread: the request is still the one wanted.
    bool Wanted(std::uint64_t request) const;
    void TakeDecoded(std::uint64_t request, COMPtr<IFixtureClass> const& found);
    void Arrive(std::uint64_t request, COMPtr<IFixtureClass> const& found);
    void Deliver(COMPtr<IFixtureClass> const& found);
    // Watches the user's input while a class is to come.
    void WatchInput(bool watch);

    lxe::KSFixtureLib* mLibrary;
    Receiver mReceiver;
    QThread* const mHome;
    std::uint64_t mLatest = 0;
    // The request given to the thread whose class has not come yet; 0 for none.
    std::uint64_t mAwaited = 0;
    bool mWaiting = false;
    bool mWatching = false;

    // mLatest, for the thread: a request older than it is no longer decoded.
    std::atomic<std::uint64_t> mWanted{0};
    // Decoded on the thread, until the window's thread takes them.
    std::mutex mDecodedLock;
    std::vector<std::pair<std::uint64_t, COMPtr<IFixtureClass>>> mDecoded;
    // One thread for the loader's life: its heap and node pool stay warm from click to click.
    sys::OrderedJobs mJobs;
};
