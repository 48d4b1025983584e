#pragma once

// account::AccountFileWriter writes the signed-in address into the account
// file on a thread of its own, so that signing in or out never waits for the
// disk: one write after another, in the order asked, each with a settings
// object of its own. Until a file's writes have ended, what they will leave
// in it is answered instead of what the file holds now. Process-wide: every
// service on the same file sees the same writes.

#include <QString>

#include <functional>

namespace account {

// The key of the address in the account file.
constexpr char kEmailKey[] = "email";

class AccountFileWriter {
public:
    // Keeps the address in the file (owner-only), or forgets it when empty.
    static void Write(QString const& file, QString const& email);
    // Whether writes to the file are due or under way, and the address they
    // leave (empty when they forget it).
    static bool Pending(QString const& file, QString& email);
    // Blocks until every write asked for has ended: the service's end and the
    // program's endings wait, so that none is cut short.
    static void WaitForWrites();
    // Runs on the writer's thread before each write: lets a test hold one under way.
    static void SetBeforeWrite(std::function<void()> hook);
};

} // namespace account
