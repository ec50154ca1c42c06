/*
 * Answers translation lookups from a table in memory that has to be filled beforehand. Storing and
 * looking up build their key with the same function, so an entry is found only when context,
 * source and disambiguation all agree. A miss gives a null string, which Qt takes as no
 * translation, going on to other translators and at last to the source text.
 */
#include "TestTranslator.h"

namespace {
QString key(const char* context, const char* source, const char* disambiguation)
{
    // A null disambiguation counts as an empty one, so entries added with the default are found by
    // lookups that pass null.
    return QString("%1\n%2\n%3").arg(context, source, disambiguation ? disambiguation : "");
}
}

void TestTranslator::add(const char* context, const char* source, const QString& translation,
                         const char* disambiguation)
{
    m_table.insert(key(context, source, disambiguation), translation);
}

void TestTranslator::addSignatureUi()
{
    const char* panel = "RdLeftToolWidget";
    add(panel, "Thumbnail", "缩略图");
    add(panel, "Signature", "签名");
    add(panel, "Signed by %1", "由%1签名");
    add(panel, "Invalid signaturet", "签名无效");
    add(panel, "Valid verified document", "有效的已验证文档");
    add(panel, "Signature details", "签名的详细信息");
    add(panel, "Last inspection time %1", "上一次检查时间：%1");
    add(panel, "Area:S%1 is on the %2 page", "域：S%1位于第%2页");
    add(panel, "The document has been changed since it was signed", "文档签名后已被更改");
    add(panel, "The document has not been modified since this signature was applied", "文档自验证后未被更改");
    add(panel, "Signer's identity has not been verified", "签名者的身份尚未被验证");
    add(panel, "Signer's identity is valid", "签名者的身份有效");
    add(panel, "Signer time comes from the clock on the signer's local computer",
        "签名时间来着签名者本地计算机上的时钟");
    add(panel, "Certificate details", "证书详细信息");

    add("RdSignaturePage", "Skip to signature field", "跳至签名域");
    add("RdSignaturePage", "Verify signature", "验证签名");
    add("RdSignaturePage", "View signature properties", "查看签名属性");

    // The fourth argument is part of the key, so a lookup of this text without that disambiguation
    // misses.
    add("RdSignTipsWidget", "Show Signature", "查看签名", "查看签名");
}

QString TestTranslator::translate(const char* context, const char* source, const char* disambiguation,
                                  int) const
{
    return m_table.value(key(context, source, disambiguation));
}

bool TestTranslator::isEmpty() const
{
    return m_table.isEmpty();
}
