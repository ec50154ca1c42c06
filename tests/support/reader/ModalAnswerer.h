#ifndef MODALANSWERER_H
#define MODALANSWERER_H

#include <QObject>
#include <QStringList>

// Answers the modal dialogs that come up while it lives and keeps what they said, in order:
// "title|text" for message boxes (pressing their first button), "input|label" for input dialogs
// (typing the next queued answer and accepting, or cancelling when the answers ran out or the next
// one is null), and "dialog|class name" for any other dialog (rejected).
class ModalAnswerer : public QObject
{
public:
    ModalAnswerer();

    QStringList answers;
    QStringList seen;

protected:
    void timerEvent(QTimerEvent* event) override;
};

#endif
