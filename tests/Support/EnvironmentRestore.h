#pragma once

#include <QByteArray>
#include <QtGlobal>

// Puts an environment variable back as it was when the scope ends, unset if
// it was unset: later tests of the same program read the real one.
class EnvironmentRestore {
public:
    explicit EnvironmentRestore(const char* name)
        : mName(name), mWasSet(qEnvironmentVariableIsSet(name)), mValue(qgetenv(name))
    {
    }
    ~EnvironmentRestore()
    {
        if (mWasSet)
            qputenv(mName, mValue);
        else
            qunsetenv(mName);
    }
    EnvironmentRestore(EnvironmentRestore const&) = delete;
    EnvironmentRestore& operator=(EnvironmentRestore const&) = delete;

private:
    const char* mName;
    bool mWasSet;
    QByteArray mValue;
};
