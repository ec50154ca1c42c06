#ifndef RDSIGNATUREPAGE_H
#define RDSIGNATUREPAGE_H

#include "signatriggertype.h"

#include <QMap>
#include <QStringList>
#include <QWidget>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TreeItem;

// The side panel's list of the document's signatures. Presses on the area and "Certificate details"
// lines, and the menu of an entry's top line, ask the document tab to act on that signature.
class RdSignaturePage : public QWidget
{
    Q_OBJECT
public:
    explicit RdSignaturePage(QWidget* parent = nullptr);

    // texts: signer, status, "Signature details", check time, area, integrity, identity, timestamp,
    // "Certificate details". page and index come back unchanged in sigItemClicked.
    void addSigInfo(const QStringList& texts, const QString& iconPath, int page, int index);

signals:
    void sigItemClicked(SignaTriggerType type, int page, int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void onItemPressed(QTreeWidgetItem* item, int col);
    void onActionClicked();

private:
    void initUi();
    void addAction(const QString& text, SignaTriggerType type);
    TreeItem* addLine(QTreeWidgetItem* parent, const QString& text);
    void addActingLine(QTreeWidgetItem* parent, const QString& text, SignaTriggerType type, int page, int index);

    QTreeWidget* m_tree;
    QMenu* m_menu;
    QMap<TreeItem*, SignaTriggerType> m_rows;
    QMap<QAction*, SignaTriggerType> m_actions;
    int m_lastPage = 0;
    int m_lastIndex = 0;
};

#endif
