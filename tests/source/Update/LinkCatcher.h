#pragma once

// Stands in for the desktop's URL handler: records what the program opens.

#include <QList>
#include <QObject>
#include <QUrl>

class LinkCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened << url; }
};
