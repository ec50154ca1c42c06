/*
 * Adds one seal's entry to an unpacked OFD package: prepares the signature list, builds signed
 * information over digests of the package's files, writes the entry's own file and then signs it.
 * writeSealEntry drives the writing through setCT_StampAnnot, SignALLXML and updataSignatures;
 * signLastEntry comes after it and works on the entry just appended. setDocDelegate and setCtSign
 * have to come first, as the package folder and the entry are taken from them. Finished parts wait
 * in unique_ptr members until the signed information takes them, and entryFolder tells
 * setReferences which files to leave out.
 */
#include "doc_ofdconvertor.h"

#include "docdatadelegate.h"
#include "rdlog.h"

#include "CT_Provider.h"
#include "CT_Reference.h"
#include "CT_SealData.h"
#include "CT_Seal.h"
#include "CT_Signature.h"
#include "CT_SignedInfo.h"
#include "CT_StampAnnot.h"
#include "InvalidValueException.h"
#include "OFDWriter.h"
#include "PackagePath.h"
#include "PackageXml.h"
#include "References.h"
#include "SealDo.h"
#include "Signature.h"
#include "Signatures.h"
#include "UnitTool.h"

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>

#include <climits>

namespace {
const int kSealSide = 160; // pixels
// Passed to DigestFile for each reference; updataSignaturedData names the method as the text
// "SM3", so the two change together.
const int kSm3 = 0;
const int kFirstAnnotId = 21;
const int kLaterAnnotId = 20;

QString entryLocation(int n)
{
    return QStringLiteral("/Sign_%1/Signature.xml").arg(n);
}

// The document folder of an entry: its location up to the first "/Signs" inside the package, so
// that a working folder named after a file such as "Signs.ofd" is not cut.
QString entryDocumentFolder(const CT_Signature &entry)
{
    const QString path = PackagePath::cleaned(entry.BaseLoc.absolutePath);
    const QString root = PackagePath::findRoot(QFileInfo(path).path());
    // With the root "/tmp/Signs.ofd", the path "/tmp/Signs.ofd/Doc_0/Signs/Sign_0/Signature.xml"
    // is searched from "/Doc_0" on and gives "/tmp/Signs.ofd/Doc_0".
    const int cut = path.indexOf(QLatin1String("/Signs"), root.size());
    return cut < 0 ? path : path.left(cut);
}

// The signature list named by the first DocBody of the package's "OFD.xml"; empty when none.
QString listFile(const QString &root)
{
    QFile file(root + QStringLiteral("/OFD.xml"));
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !PackageXml::load(file.readAll(), document))
        return QString();
    const QString name = document.firstChildElement(QStringLiteral("ofd:OFD"))
                             .firstChildElement(QStringLiteral("ofd:DocBody"))
                             .firstChildElement(QStringLiteral("ofd:Signatures"))
                             .text()
                             .trimmed();
    return name.isEmpty() ? QString() : PackagePath::cleaned(root + QLatin1Char('/') + name);
}

// The package folder for the first entry of an empty list: the folder above its "Signs".
bool listFolderOf(QString &folder)
{
    const QString list = listFile(PackagePath::findRoot(folder));
    const QString tail = QStringLiteral("/Signs/Signatures.xml");
    // An empty name from listFile fails this test too, and `folder` then stays as it was. A list
    // at "/tmp/p/Doc_0/Signs/Signatures.xml" gives "/tmp/p/Doc_0".
    if (!list.endsWith(tail)) {
        qCWarning(lcReader).noquote() << "The signature list is not in a Signs folder:" << list;
        return false;
    }
    folder = list.left(list.size() - tail.size());
    return true;
}
}

int Doc_OFDConvertor::nextEntryId(const Signatures &model)
{
    if (model.SignatureEntries->isEmpty())
        return 2;
    // Only the last entry is looked at, so IDs are expected to rise along the list: a last ID of 7
    // gives 8. The range is checked before the narrowing to int.
    const qint64 next = model.SignatureEntries->last()->ID.id + 1;
    if (next < 0 || next > INT_MAX)
        throw InvalidValueException(QStringLiteral("Invalid Value in ID in CT_Signature: ") + QString::number(next));
    return int(next);
}

Doc_OFDConvertor::Doc_OFDConvertor(QObject *parent) : QObject(parent) {}

// Defaulted here rather than in the header, because the unique_ptr members need their complete
// types to delete them.
Doc_OFDConvertor::~Doc_OFDConvertor() = default;

void Doc_OFDConvertor::setDocDelegate(DocDataDelegate *delegate)
{
    docDelegate = delegate;
}

void Doc_OFDConvertor::setCtSign(CT_Signature *entry)
{
    ctSignature.reset(entry);
}

CT_Provider *Doc_OFDConvertor::getCTProvider() const
{
    return provider.get();
}

void Doc_OFDConvertor::setCTProvider(const QString &version, const QString &company, const QString &providerName)
{
    // Built aside and moved in at the end, so a setter that throws leaves the earlier provider in
    // place.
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
    // A click at (200, 300) gives a square from (120, 220) with sides of 160 pixels, converted to
    // millimetres. The zero-based page 0 is referred to as 1.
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
    // The canonical root is fixed once for the whole walk; it is empty for a folder that does not
    // exist, and listFolder then lists nothing.
    return listFolder(folder, PackagePath::cleaned(QFileInfo(folder).canonicalFilePath()));
}

QFileInfoList Doc_OFDConvertor::listFolder(const QString &folder, const QString &root)
{
    QFileInfoList found;
    if (root.isEmpty())
        return found;
    const QDir dir(folder);
    // Both paths are compared in canonical form, so a name that resolves to somewhere outside the
    // root, or to the root itself, is dropped.
    const auto inside = [&root](const QFileInfo &info) {
        const QString real = info.canonicalFilePath();
        return !real.isEmpty() && real != root && PackagePath::contains(root, real);
    };
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Unsorted)) {
        if (inside(file))
            found << file;
    }
    // Only this level's own files go to fileList; each recursive call adds its own. Appending
    // `found` after the recursion would enter the deeper files twice.
    fileList += found;
    const QFileInfoList folders =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo &sub : folders) {
        if (inside(sub))
            found += listFolder(sub.absoluteFilePath(), root);
    }
    return found;
}

QString Doc_OFDConvertor::packageFolder() const
{
    return PackagePath::findRoot(docDelegate ? docDelegate->getTempPath() : passageFolder);
}

void Doc_OFDConvertor::setReferences(const QString &checkMethod)
{
    const QString root = packageFolder();
    auto made = std::make_unique<References>();
    for (const QFileInfo &file : GetFileList(root)) {
        const QString path = file.absoluteFilePath();
        // The new entry's own files are written after the digests are taken, so a reference to one
        // of them would not match its final content.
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
    // Counted before the append, so n is the index the new entry will have. It has to agree with
    // the n of writeSealEntry, which counts `model`.
    const Signatures *held = docDelegate ? docDelegate->getSignatures() : signatures;
    const int n = held ? held->SignatureEntries->size() : 0;
    const QString folder = QStringLiteral("%1\\Signs\\Sign_%2\\").arg(signPath).arg(n);
    // The signature's path is built with backslashes, while the listed files come from Qt with
    // forward slashes; without the replacement the test in setReferences would not recognise the
    // folder.
    entryFolder = PackagePath::cleaned(QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/')));
    auto signature = std::make_unique<Signature>(folder + QStringLiteral("SignedValue.dat"));
    auto *info = new CT_SignedInfo(QString(""), QString(""));
    signature->setSignedInfo(info);
    info->setSignatureMethod(QStringLiteral("SHA1WHITRSA"));
    info->setSignatureDateTime(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ddd")));

    setCTProvider(QStringLiteral("ver1.0"), QStringLiteral("Varnel"), QStringLiteral("Varnel科技"));
    // The signed information refuses a missing part.
    info->setProvider(provider.release());
    // Needs entryFolder set above and the package's other files in their final state, because
    // their digests are taken here.
    updataSignaturedData(info);
    info->setStampAnnot(stampAnnot.release());
    setSEAL(QStringLiteral("Seal.esl"));
    info->setSeal(seal.release());
    // A throw here still frees the signature, which its unique_ptr holds until the next step.
    if (!ctSignature)
        throw InvalidValueException(QStringLiteral("Invalid Value in CT_Signature in Signatures: null pointer"));

    // The entry gets exactly one signature, the one signLastEntry reads. The release below empties
    // ctSignature, so another call needs a new setCtSign first.
    ctSignature->setSignatureList(new QVector<Signature *>{signature.release()});
    model->SignatureEntries->append(ctSignature.release());
}

void Doc_OFDConvertor::SignALLXML(Signatures *model, const QString &signPath)
{
    updataSignatures(model, signPath);
    qCDebug(lcReader) << "Sign_into_ofd finished";
}

bool Doc_OFDConvertor::writeSealEntry(Signatures *model, bool held, QString &folder, int page, const QPointF &point)
{
    // Three cases choose the folder: an existing entry shows it, a held but empty list is looked
    // up through "OFD.xml", and without a list the working folder is used unchanged.
    const int n = model->SignatureEntries->size();
    if (n > 0)
        folder = entryDocumentFolder(*model->SignatureEntries->last());
    else if (held && !listFolderOf(folder))
        return false;

    OFDWriter writer(model, folder + QLatin1Char('/'));
    // Done before SignALLXML, as the list file and "OFD.xml" are among the files it digests;
    // changing them later would make those digests stale.
    const bool prepared = held ? writer.UpdataSignaturesXML()
                               : writer.UpdataOFDXMLForSign() && writer.CreateSignatureXML();
    if (!prepared)
        return false;
    const QString signPath = writer.GetSignPath();
    // writeStampFile passes the delegate's tempPath as `folder`, so this assignment also changes
    // where packageFolder starts its search for the package root during SignALLXML.
    folder = PackagePath::cleaned(signPath);
    setCT_StampAnnot(held ? kLaterAnnotId : kFirstAnnotId, point, page);
    SignALLXML(model, signPath);
    // n was taken before the append: the third entry gets "/Sign_2/Signature.xml", matching the
    // folder that updataSignatures chose for its "SignedValue.dat".
    model->SignatureEntries->last()->setBaseLoc(signPath + QStringLiteral("/Signs/temp"), entryLocation(n));
    return writer.CreateSignsXML(n);
}

long Doc_OFDConvertor::signLastEntry(SealDo &seal, const Signatures &model, CT_SealData &record)
{
    // Requires a non-empty list whose last entry has a signature, which holds once writeSealEntry
    // has returned true.
    const Signature *signature = model.SignatureEntries->last()->SignatureList->first();
    record.setSignedInfo(signature->SignedInfo);
    const long result = seal.SignDatas(signature->SignedValue.absolutePath, &record);
    // On failure certStatus is not judged; the caller gets the engine's result unchanged.
    if (result != 0)
        return result;
    // The signature value carries the PKCS#12's certificates: its issuers are at hand.
    record.certStatus = SealDo::VerifySignerCertificate(QString::fromLatin1(record.signCert),
                                                        QByteArray::fromBase64(record.signCert), 0);
    return 0;
}
