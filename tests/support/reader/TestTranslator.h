#ifndef TESTTRANSLATOR_H
#define TESTTRANSLATOR_H

#include <QHash>
#include <QTranslator>

// Chinese for the reader's texts from a table, in place of the compiled translation file. Texts are
// looked up by class context, source text and disambiguation, as the real file does.
class TestTranslator : public QTranslator
{
public:
    void add(const char* context, const char* source, const QString& translation,
             const char* disambiguation = "");
    // The side panel, the signature list and the signature banner.
    void addSignatureUi();

    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override;
    bool isEmpty() const override;

private:
    QHash<QString, QString> m_table;
};

#endif
