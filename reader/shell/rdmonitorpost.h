#ifndef RDMONITORPOST_H
#define RDMONITORPOST_H

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

class RdFeedBackDialog;
class RdHttpManager;

// The main window's posts to the monitoring server: the usage record at start and the user's
// feedback. Builds the JSON bodies, posts them through the window's client and acts on the replies:
// a reply counts as success only when it is a JSON object whose "code" is 0 or absent. GUI thread only.
class RdMonitorPost : public QObject
{
    Q_OBJECT
public:
    enum PostKind { Feedback = 0, UsageRecord = 1 };

    // Neither the client nor the dialog is owned; both must outlive this object.
    RdMonitorPost(RdHttpManager* client, RdFeedBackDialog* feedbackDialog, QObject* parent = nullptr);

    // The first interface that is up, running and not loopback; empty without one.
    static QString getMacID();
    // "10", "8.1" and "7 SP 1" (in any case) become Windows names; other versions stay as they are.
    static QString platformName(const QString& productVersion);
    static void SetuserStatParameter(QByteArray& out, const QDateTime& time = QDateTime::currentDateTime());
    static void SetUserSuggestParameter(QString contact, QString desc, QString msgType, QByteArray& out);

    // Only while "setting.ini" asks for it (Info/buserStat "0"); a success stores "1" there.
    void postUsageRecord();

public slots:
    void onFeedback();

private slots:
    void onPostFinish(QByteArray data);

private:
    void post(PostKind kind, const QString& path, const QByteArray& body);
    void finishFeedback(bool success);

    RdHttpManager* m_client;
    RdFeedBackDialog* m_feedbackDialog;
    // The kind of the post started last: a reply is evaluated with the kind current when it arrives.
    PostKind m_postKind = Feedback;
};

#endif
