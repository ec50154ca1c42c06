#include "rdsavequestion.h"

#include <QAbstractButton>
#include <QMessageBox>

RdSaveQuestion::Answer RdSaveQuestion::ask(QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("是否需要保存文件?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.button(QMessageBox::Save)->setText(QStringLiteral("保存"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("不保存"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    // No button at all: the box went away otherwise (the program is ending), which keeps the document.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Save:
        return Save;
    case QMessageBox::Discard:
        return Discard;
    default:
        return Cancel;
    }
}
