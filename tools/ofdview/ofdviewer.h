#ifndef OFDVIEWER_H
#define OFDVIEWER_H

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class OFD;
class RdDocView;
class RdParseOfd;
class Signatures;
struct OfdDrawData;
struct PageInfo;

// Loads one OFD file with the reader's loader and stacks its pages into a document view as they
// arrive. Seals are not shown: their records are released with each page.
class OfdViewer : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(OfdViewer)
public:
    explicit OfdViewer(RdDocView* view, QObject* parent = nullptr);
    // Joins the loader and removes the working folder.
    ~OfdViewer() override;

    // One file per viewer.
    void open(const QString& path);

signals:
    void loaded(int pageCount);
    void failed(const QString& reason);

private slots:
    void onSendSign(Signatures* sign, const QString& tempPath, const QSharedPointer<OFD>& model);
    void onPageFinish(PageInfo* page, const QList<OfdDrawData*>& list);

private:
    RdDocView* m_view; // not owned
    RdParseOfd* m_loader; // owned; lives on its own thread
    QSharedPointer<OFD> m_model; // kept while the pages are drawn from it
    QString m_tempPath;
};

#endif
