#pragma once

// velmora::Application: the program's QApplication. Qt's containers report a
// shortage of memory by throwing from wherever they run, Qt's network threads
// included, and an exception leaving an event handler ends the program. While
// an upload holds its memory reserve, such a shortage in any event handler
// stops the upload instead, saying what was not sent.

#include <QApplication>

namespace velmora {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace velmora
