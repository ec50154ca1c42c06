/*
 * Declares the shared defaults as public fields beside the slots that write them. Reading a field
 * needs no call, but writing one directly bypasses `update` and leaves `changed` alone, so an edit
 * that has to count goes through its slot. The private constructor leaves getInstance as the way
 * to reach the object.
 */
#ifndef GLOBALSETTING_H
#define GLOBALSETTING_H

#include <QObject>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>

// The process-wide defaults of the editor. New documents read the fields directly; the setters raise
// `changed` whenever they store a different value.
class GlobalSetting : public QObject
{
    Q_OBJECT
public:
    // End the instance through DestoryInstance: a bare delete would leave m_instance pointing at a
    // dead object.
    ~GlobalSetting() override;

    static GlobalSetting* getInstance();
    static void DestoryInstance();

    // Leaves filePath, charFormat, blockFormat and `changed` untouched.
    void setDefaultSetting();
    void loadGlobalSetting(QString path);
    void exportGlobalSetting(QString path);

    QString filePath;
    QTextCharFormat charFormat;
    QTextBlockFormat blockFormat;
    bool changed = false;
    QString creator;
    QString creatorVersion;
    QString docType;
    QString docVersion;
    QString viewMode;
    // The constructor replaces this zero with 10, and the one of fontSize with 12.
    int undoSize = 0;
    QString fontFamily;
    double fontSize = 0;
    double physicalWidth = 0;
    double physicalHeight = 0;
    double contentWidth = 0;
    double contentHeight = 0;
    double contentX = 0;
    double contentY = 0;
    QString pageType;
    QString horizontal;
    double paraIndent = 0;
    double firstIndent = 0;
    double spaceBefore = 0;
    double spaceAfter = 0;
    QString lineHeight;
    double lineHeightValue = 0;

public slots:
    // Assigns directly, so a new path does not raise `changed`.
    void setfilePath(QString path);
    void SaveSetting();
    void setCreator(QString creator);
    void setCreatorVersion(QString creatorVersion);
    void setDocType(QString docType);
    void setDocVersion(QString docVersion);
    void setViewMode(QString viewMode);
    void setUndoSize(int undosize);
    void setFontFamily(QString fontFamily);
    void setFontSize(double fontSize);
    void setPhysicalWidth(double physicalWidth);
    void setPhysicalHeight(double physicalHeight);
    void setContentWidth(double contentWidth);
    void setContentHeight(double contentHeight);
    void setContentX(double contentX);
    void setContentY(double contentY);
    void setPageType(QString pageType);
    void setHorizontal(QString horizontal);
    void setParaIndent(double paraIndent);
    void setFirstIndent(double firstIndent);
    void setSpaceBefore(double spaceBefore);
    void setSpaceAfter(double spaceAfter);
    void setLineHeight(QString lineHeight);
    void setLineHeightValue(double lineHeightValue);

private:
    GlobalSetting();
    Q_DISABLE_COPY(GlobalSetting)

    // Stores `value` and raises `changed` when it differs (a NaN always differs).
    template <typename T>
    void update(T& field, const T& value)
    {
        // T is deduced from both arguments, so they must have the same type; doubles are compared
        // exactly, without a tolerance.
        if (field != value) {
            field = value;
            changed = true;
        }
    }

    static GlobalSetting* m_instance;
};

#endif
