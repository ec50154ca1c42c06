#ifndef DOCSEALBLOCK_H
#define DOCSEALBLOCK_H

#include <QLabel>
#include <QPixmap>
#include <QPointF>
#include <QString>

class CT_Provider;
class CT_SealData;
class CT_SignedInfo;
class DocBlock;
class DocLayer;
class DocPage;
class DocPassage;
class QAction;
class QMenu;

// A seal on a page: its picture, the seal record of the signature it stands for (owned), and a
// check that recomputes the digests of the signed files ("验证", "属性").
class DocSealBlock : public QLabel
{
    Q_OBJECT
public:
    explicit DocSealBlock(QWidget* parent = nullptr);
    ~DocSealBlock() override;

    QMenu* getMenu();
    QString getType() const;
    DocBlock* getBlock() const;
    DocPassage* getPassage() const;
    DocPage* getPage() const;
    DocLayer* getLayer() const;
    CT_SealData* getCT_SealData() const;
    CT_SignedInfo* getCTSignedInfo() const;
    CT_Provider* getProvider() const;
    QString getCompany() const;
    QString getFileName() const;
    // The format follows the suffix; false without a picture or when the file was not written.
    bool saveImage(QString path);
    double getRealWidth() const;
    double getRealHeight() const;
    bool isWidthHeightRatioLocked() const;
    // The ratio when locked, else -1.
    double getWidthHeightRatio() const;
    // Shows and hides the picture; its first text is "show sealimg".
    QAction* getToggleAction() const;
    static int GetHashAlgorithm(QString name);
    // True when a signed file changed, or when the record has nothing to check.
    bool VerifySeal(CT_SealData* record);
    // The picture in grey, alpha kept.
    static QPixmap ChangeGray(QString path);
    void addSealIma(QPixmap& pixmap);
    // The signature value the record was read from; "验证" reads it again to judge the signer.
    void setSignedValuePath(QString path);
    // Fills the record from the signature value file and judges its signer as the reader's loader
    // does; the record's signed information gives the signing time.
    static void readSignedValue(const QString& valuePath, CT_SealData* record);
    // Writes the signature list and the new entry's "Signature.xml" into `passage`'s package (the
    // folder of its "OFD.xml") for a seal at `point` on page `pageNo` (one-based), and records the
    // list in the passage. False, with the passage's list as it was, when that could not be done;
    // the caller puts the package folder back.
    bool Signseal(DocPassage* passage, QPointF point, int pageNo);

public slots:
    void setBlock(DocBlock* _block);
    // Takes the record over; null is ignored.
    void setCT_SealData(CT_SealData* pct_sealdata);
    void setCTSignedInfo(CT_SignedInfo* pct_SignedInfo);
    void setProvider(CT_Provider* provider);
    void setCompany(QString companyName);
    void setFileName(QString fileName);
    void setImage(QString filePath);
    void setImage(QPixmap& pixmap);
    // Empty without a record.
    QString getImagePath() const;
    void setWidthHeightRatioLocked(bool flag);
    void imagePropertiesChanged(double new_width, double new_height, double new_x, double new_y, bool ratio_locked);
    void onVerifySeal();
    void customSealSignDialog();
    void hideSealImg(bool bhide);

signals:
    void signals_currrentSealBlock(DocSealBlock* sealBlock);
    void signals_currrentSealInfoShow(CT_SealData* sealinfo);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void initMenu();
    // Failed when a file changed or the signer is not trusted.
    bool sealFails();

    DocBlock* block = nullptr;
    QMenu* menu = nullptr; // owned
    QAction* propertiesAction = nullptr;
    QAction* toggleAction = nullptr;
    QAction* verifyAction = nullptr;
    bool ratioLocked = true;
    double ratio = 0;
    QString fileName;
    QString company;
    CT_Provider* provider = nullptr;     // not owned
    CT_SignedInfo* signedInfo = nullptr; // not owned
    CT_SealData* sealData = nullptr;     // owned
    double realWidth = 0;  // mm
    double realHeight = 0; // mm
    QString signedValuePath;
};

#endif
