#ifndef TESTTRANSLATOR_H
#define TESTTRANSLATOR_H

#include <QHash>
#include <QTranslator>

#include <initializer_list>

// Answers tr() from a table of (class, source text, disambiguation) entries, so that a test sees what
// the Chinese translation shows and catches a text, context or disambiguation that does not match.
class TestTranslator : public QTranslator
{
public:
    struct Entry
    {
        const char* context;
        const char* source;
        const char* disambiguation;
        const char* translation;
    };

    explicit TestTranslator(std::initializer_list<Entry> entries)
    {
        for (const Entry& entry : entries)
            m_table.insert(key(entry.context, entry.source, entry.disambiguation), QString::fromUtf8(entry.translation));
    }

    QString translate(const char* context, const char* source, const char* disambiguation, int) const override
    {
        return m_table.value(key(context, source, disambiguation));
    }

    bool isEmpty() const override
    {
        return false;
    }

private:
    static QByteArray key(const char* context, const char* source, const char* disambiguation)
    {
        return QByteArray(context) + '\x1f' + QByteArray(source) + '\x1f' + QByteArray(disambiguation ? disambiguation : "");
    }

    QHash<QByteArray, QString> m_table;
};

#endif
