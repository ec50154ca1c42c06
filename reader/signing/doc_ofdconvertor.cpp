#include "doc_ofdconvertor.h"

#include "docdatadelegate.h"
#include "rdlog.h"

#include "CT_Provider.h"
#include "CT_Reference.h"
#include "CT_Seal.h"
#include "CT_Signature.h"
#include "CT_SignedInfo.h"
#include "CT_StampAnnot.h"
#include "InvalidValueException.h"
#include "PackagePath.h"
#include "References.h"
#include "SealDo.h"
#include "Signature.h"
#include "Signatures.h"
#include "UnitTool.h"

#include <QDateTime>
#include <QDir>

namespace {
const int kSealSide = 160; // pixels
const int kSm3 = 0;

}

Doc_OFDConvertor::Doc_OFDConvertor(QObject *parent) : QObject(parent) {}

Doc_OFDConvertor::~Doc_OFDConvertor() = default;

void Doc_OFDConvertor::setDocDelegate(DocDataDelegate *delegate)
{
    docDelegate = delegate;
}

void Doc_OFDConvertor::setCtSign(CT_Signature *entry)
{
    ctSignature = entry;
}

void Doc_OFDConvertor::setCTProvider(const QString &version, const QString &company, const QString &providerName)
{
    auto made = std::make_unique<CT_Provider>(QString(""), QString(""), QString(""));
    made->setVersion(version);
    made->setCompany(company);
    made->setProviderName(providerName);
    provider = std::move(made);
}

void Doc_OFDConvertor::setCT_StampAnnot(int id, QPointF point, int page)
{
    auto made = std::make_unique<CT_StampAnnot>();
    made->setID(id);
    made->PageRef = ST_ID(qint64(page) + 1, false);
    const double half = kSealSide / 2;
    made->Boundary = ST_Box(UnitTool::pixelToMM(point.x() - half), UnitTool::pixelToMM(point.y() - half),
                            UnitTool::pixelToMM(kSealSide), UnitTool::pixelToMM(kSealSide));
    stampAnnot = std::move(made);
}

void Doc_OFDConvertor::setSEAL(const QString &sealPath)
{
    seal = std::make_unique<CT_Seal>(sealPath);
}

QFileInfoList Doc_OFDConvertor::GetFileList(const QString &folder)
{
    return listFolder(folder, PackagePath::cleaned(QFileInfo(folder).canonicalFilePath()));
}

QFileInfoList Doc_OFDConvertor::listFolder(const QString &folder, const QString &root)
{
    QFileInfoList found;
    if (root.isEmpty())
        return found;
    const QDir dir(folder);
    const auto inside = [&root](const QFileInfo &info) {
        const QString real = info.canonicalFilePath();
        return !real.isEmpty() && real != root && PackagePath::contains(root, real);
    };
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Unsorted)) {
        if (inside(file))
            found << file;
    }
    fileList += found;
    const QFileInfoList folders =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo &sub : folders) {
        if (inside(sub))
            found += listFolder(sub.absoluteFilePath(), root);
    }
    return found;
}

void Doc_OFDConvertor::setReferences(const QString &checkMethod)
{
    const QString root = docDelegate ? PackagePath::findRoot(docDelegate->getTempPath()) : QString();
    auto made = std::make_unique<References>();
    for (const QFileInfo &file : GetFileList(root)) {
        const QString path = file.absoluteFilePath();
        if (!entryFolder.isEmpty() && PackagePath::contains(entryFolder, path))
            continue;
        const QByteArray digest = SealDo::DigestFile(path, kSm3);
        made->ReferenceList->append(new CT_Reference(path, QString::fromLatin1(digest.constData())));
    }
    made->setCheckMethod(checkMethod);
    references = std::move(made);
}

void Doc_OFDConvertor::updataSignaturedData(CT_SignedInfo *info)
{
    setReferences(QStringLiteral("SM3"));
    info->setReferences(references.release());
}

void Doc_OFDConvertor::updataSignatures(Signatures *model, const QString &signPath)
{
    const Signatures *held = docDelegate ? docDelegate->getSignatures() : nullptr;
    const int n = held ? held->SignatureEntries->size() : 0;
    const QString folder = QStringLiteral("%1\\Signs\\Sign_%2\\").arg(signPath).arg(n);
    entryFolder = PackagePath::cleaned(QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/')));
    auto signature = std::make_unique<Signature>(folder + QStringLiteral("SignedValue.dat"));
    auto *info = new CT_SignedInfo(QString(""), QString(""));
    signature->setSignedInfo(info);
    info->setSignatureMethod(QStringLiteral("SHA1WHITRSA"));
    info->setSignatureDateTime(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ddd")));

    setCTProvider(QStringLiteral("ver1.0"), QStringLiteral("Varnel"), QStringLiteral("Varnel科技"));
    // The signed information refuses a missing part.
    info->setProvider(provider.release());
    updataSignaturedData(info);
    info->setStampAnnot(stampAnnot.release());
    setSEAL(QStringLiteral("Seal.esl"));
    info->setSeal(seal.release());
    if (!ctSignature)
        throw InvalidValueException(QStringLiteral("Invalid Value in CT_Signature in Signatures: null pointer"));

    ctSignature->setSignatureList(new QVector<Signature *>{signature.release()});
    model->SignatureEntries->append(ctSignature);
}

void Doc_OFDConvertor::SignALLXML(Signatures *model, const QString &signPath)
{
    updataSignatures(model, signPath);
    qCDebug(lcReader) << "Sign_into_ofd finished";
}
