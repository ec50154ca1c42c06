#ifndef LOADRECORDER_H
#define LOADRECORDER_H

#include "rdparseofd.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

// Loads one file with its own RdParseOfd and keeps what arrives, in arrival order. Lives on the
// test thread, so every signal of the loader arrives queued. Releases all it received.
class LoadRecorder : public QObject
{
public:
    LoadRecorder();
    ~LoadRecorder() override;

    void start(const QString& path);
    // Until the last page or the failure signal arrived (false on time-out); then deletes the loader
    // and takes in what was still queued.
    bool wait(int timeoutMs = 60000);
    // Ends the load at once (the loader cancels and joins); what is already queued still arrives.
    void deleteLoader();
    // The records of a page, taken over by the caller.
    QList<OfdDrawData*> takeRecords(int page);

    RdParseOfd* loader = nullptr; // owned
    // "progress <value with 2 decimals>", "sign", "incomplete", "page <index>", "failed".
    QStringList events;
    Signatures* signatures = nullptr;
    QString tempPath;
    QSharedPointer<OFD> model;
    QList<PageInfo*> pages; // owned, with their holders and the holders' records
    QList<QList<OfdDrawData*>> records; // owned
    bool failed = false;
    QString failedPath;
    QString failure;
    QString incompleteReason;

private:
    bool finished() const;
};

class RdDocScene;

// Loads the file and puts its first page into the scene, as a tab would; false when the load fails
// or the file has more or fewer pages than one.
bool loadSinglePage(const QString& path, RdDocScene& scene);

// The event text of a progress value.
QString progressEvent(double value);

#endif
