/*
 * Gathers product, machine and user data into JSON bodies and sends them to the monitoring server.
 * A due usage record or a committed feedback form fills a body, and both go through one post step
 * that sets the target, remembers the kind and starts the request. The client's finish signal
 * brings the reply back, and the remembered kind decides whether the dialog shows the result or
 * the usage record is marked as done.
 */
#include "rdmonitorpost.h"

#include "rdfeedbackdialog.h"
#include "rdhttpmanager.h"
#include "rdlog.h"
#include "rdservicesettings.h"

#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QSysInfo>
#include <QTimer>

namespace {
const char kUsagePath[] = "/receiveLog";
const char kFeedbackPath[] = "/receiveFeedback";
// How long the success tip stays readable before the feedback dialog closes.
const int kCloseDelayMs = 800;

// The sender's part of both bodies. The device id is empty when getMacID finds no interface, and
// the usage record passes an empty contact.
QJsonObject userInfo(const QString& contact)
{
    return QJsonObject{
        {QStringLiteral("contact"), contact},
        {QStringLiteral("country"), QStringLiteral("CN")},
        {QStringLiteral("deviceId"), RdMonitorPost::getMacID()},
        {QStringLiteral("deviceName"), QHostInfo::localHostName()},
        {QStringLiteral("platform"), RdMonitorPost::platformName(QSysInfo::productVersion())},
    };
}

// The version the monitoring server knows the product by, independent of the program's own.
QJsonObject productInfo()
{
    return QJsonObject{
        {QStringLiteral("product"), QStringLiteral("Fennick")},
        {QStringLiteral("version"), QStringLiteral("1.0.1.5")},
    };
}

// Keys come out in ascending order, without white space.
void writeBody(const QJsonObject& body, QByteArray& out)
{
    out = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // The body holds the contact and the hardware address, so it belongs in this log category and
    // not in lcReader.
    qCDebug(lcHttpBody) << out;
}
}

RdMonitorPost::RdMonitorPost(RdHttpManager* client, RdFeedBackDialog* feedbackDialog, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_feedbackDialog(feedbackDialog)
{
    connect(m_client, &RdHttpManager::sigPostFinish, this, &RdMonitorPost::onPostFinish);
    connect(m_feedbackDialog, &RdFeedBackDialog::sigCommitInfo, this, &RdMonitorPost::onFeedback);
}

QString RdMonitorPost::getMacID()
{
    QString mac;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        // A loopback address does not tell machines apart, so it is passed over like an interface
        // that is down. The search ends at the first match in the order the system lists them.
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack)) {
            mac = interface.hardwareAddress();
            break;
        }
    }
    // Identifies the machine: logged only with the post bodies.
    qCDebug(lcHttpBody) << "Mac:" << mac;
    return mac;
}

QString RdMonitorPost::platformName(const QString& productVersion)
{
    // The whole string must match: "10" becomes "Windows 10", while "10.0" or "22.04" reaches the
    // end unchanged.
    if (productVersion.compare(QLatin1String("10"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Windows 10");
    if (productVersion.compare(QLatin1String("8.1"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Windows 8");
    if (productVersion.compare(QLatin1String("7 SP 1"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Windows 7");
    return productVersion;
}

void RdMonitorPost::SetuserStatParameter(QByteArray& out, const QDateTime& time)
{
    const QJsonObject body{
        {QStringLiteral("bizType"), QStringLiteral("userStat")},
        {QStringLiteral("desc"), QString()},
        {QStringLiteral("level"), QStringLiteral("info")},
        {QStringLiteral("productInfo"), productInfo()},
        {QStringLiteral("time"), time.toString(QStringLiteral("yyyy-MM-dd hh:mm::ss"))},
        {QStringLiteral("type"), QStringLiteral("logReq")},
        {QStringLiteral("userInfo"), userInfo(QString())},
    };
    writeBody(body, out);
}

// The contact goes into the nested userInfo object, not beside desc and msgType.
void RdMonitorPost::SetUserSuggestParameter(QString contact, QString desc, QString msgType, QByteArray& out)
{
    const QJsonObject body{
        {QStringLiteral("desc"), desc},
        {QStringLiteral("msgType"), msgType},
        {QStringLiteral("productInfo"), productInfo()},
        {QStringLiteral("type"), QStringLiteral("feedbackReq")},
        {QStringLiteral("userInfo"), userInfo(contact)},
    };
    writeBody(body, out);
}

void RdMonitorPost::postUsageRecord()
{
    // Success is stored in onPostFinish and not here, so a failed post leaves the record due for
    // the next call.
    if (!RdServiceSettings::isUsageRecordDue())
        return;
    QByteArray body;
    SetuserStatParameter(body);
    post(UsageRecord, QLatin1String(kUsagePath), body);
}

void RdMonitorPost::onFeedback()
{
    QByteArray body;
    SetUserSuggestParameter(m_feedbackDialog->getContact(), m_feedbackDialog->getContent(),
                            m_feedbackDialog->getFeedbackType(), body);
    post(Feedback, QLatin1String(kFeedbackPath), body);
}

void RdMonitorPost::onPostFinish(QByteArray data)
{
    // A reply that is not a JSON object gives an empty object here and logs no message; success is
    // judged from the raw bytes.
    const QJsonObject reply = QJsonDocument::fromJson(data).object();
    if (reply.contains(QLatin1String("msg")))
        qCDebug(lcReader) << "post mesg:" << reply.value(QLatin1String("msg")).toString();
    const bool success = RdHttpManager::isSuccessReply(data);
    // Feedback reports both outcomes to the user, while a failed usage record changes nothing.
    if (m_postKind == Feedback)
        finishFeedback(success);
    else if (success)
        RdServiceSettings::setUsageRecorded();
}

void RdMonitorPost::post(PostKind kind, const QString& path, const QByteArray& body)
{
    // An empty address makes an empty target, which fails without contacting anything.
    const QString server = RdServiceSettings::monitorAddress();
    // The path brings its own leading slash. Without the check an empty address would leave
    // "/receiveLog" as the target.
    m_client->setUrl(server.isEmpty() ? QString() : server + path);
    // Must be set before doPost, because onPostFinish reads it when the reply comes.
    m_postKind = kind;
    m_client->doPost(body);
}

void RdMonitorPost::finishFeedback(bool success)
{
    if (!success) {
        m_feedbackDialog->setTips(tr("Network error, sending failed"), false);
        m_feedbackDialog->commitFinish();
        return;
    }
    m_feedbackDialog->setTips(tr("Sent successfully"), true);
    RdFeedBackDialog* dialog = m_feedbackDialog;
    // The dialog is the timer's context, so the call is dropped if the dialog is destroyed first.
    // The lambda captures the dialog and not this object, which it therefore does not need alive.
    QTimer::singleShot(kCloseDelayMs, dialog, [dialog]() {
        dialog->close();
        dialog->initNormal();
    });
}
