#ifndef RDPAGETOOLWIDGET_H
#define RDPAGETOOLWIDGET_H

#include <QWidget>

class QLabel;
class QLineEdit;
class RdToolBarItem;

// The tool bar's page tool: previous and next page, a page-number entry and "/ count".
// Pages are 0-based in the interface and shown 1-based.
class RdPageToolWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RdPageToolWidget(QWidget* parent = nullptr);

    void setTotalPage(int total);
    // Back to the state without a document.
    void initNormal();
    void setBtnEnable();

public slots:
    // Shows the page without asking for a turn.
    void setCurrentPage(int current);

signals:
    void sigTurnToPage(int page);

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void onLastBtnClicked();
    void onNextBtnClicked();
    void onInputEnter();

private:
    void stepTo(int page);
    void showCurrentPage();

    RdToolBarItem* m_lastBtn;
    RdToolBarItem* m_nextBtn;
    QLabel* m_totalLabel;
    QLineEdit* m_pageEdit;
    int m_totalPage = 0;
    int m_currentPage = 0;
};

#endif
