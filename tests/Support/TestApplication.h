#pragma once

// The widget application of a test program, the program's own where its
// tests need it. Qt's headless platform never
// deletes the screen it makes while the application starts; those allocations
// are left out of the leak check here, since their stacks run through Qt's
// frames, which the sanitizer's fast unwinder cannot always follow to a
// suppression.

#include <QApplication>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace ks::test {

template <class Application = QApplication>
class TestApplication {
public:
    TestApplication(int& argc, char** argv) : mApplication(argc, argv) { mPause.End(); }

private:
    // Made before the application, ended once it stands.
    struct LeakCheckPause {
        LeakCheckPause()
        {
#ifdef __SANITIZE_ADDRESS__
            __lsan_disable();
#endif
        }
        void End()
        {
#ifdef __SANITIZE_ADDRESS__
            __lsan_enable();
#endif
        }
    };

    LeakCheckPause mPause;
    Application mApplication;
};

} // namespace ks::test
