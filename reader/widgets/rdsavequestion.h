#ifndef RDSAVEQUESTION_H
#define RDSAVEQUESTION_H

class QWidget;

// The question before a document with unsaved changes closes: "是否需要保存文件?" with the buttons
// 保存 (the default), 不保存 and 取消 (also Escape and closing the box).
class RdSaveQuestion
{
public:
    enum Answer { Save, Discard, Cancel };

    RdSaveQuestion() = delete;

    static Answer ask(QWidget* parent);
};

#endif
