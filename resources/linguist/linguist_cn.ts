<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>DocDataDelegate</name>
    <message>
        <source>The path of the seal picture is too long.</source>
        <translation>印章图片的路径过长。</translation>
    </message>
    <message>
        <source>The PDF signer could not be started.</source>
        <translation>无法启动PDF签名。</translation>
    </message>
    <message>
        <source>The PDF could not be signed: %1</source>
        <translation>PDF签名失败：%1</translation>
    </message>
</context>
<context>
    <name>PassageMainWindow</name>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>打开文件</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Save as</source>
        <translation>另存为</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>打印</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>意见反馈</translation>
    </message>
    <message>
        <source>Insert seal</source>
        <translation>盖章</translation>
    </message>
    <message>
        <source>Seal setting</source>
        <translation>签章设置</translation>
    </message>
    <message>
        <source>Version update</source>
        <translation>软件升级</translation>
    </message>
    <message>
        <source>No new version detected</source>
        <translation>未检测到新版本</translation>
    </message>
    <message>
        <source>Choose an ofd/pdf document file!</source>
        <translation>请选择OFD/PDF文档！</translation>
    </message>
    <message>
        <source>Save the passage content as a ofd file</source>
        <translation>将段落内容另存为ofd文件</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a document file that can be opened.</source>
        <translation>“%1”不是可以打开的文档文件。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be opened as a PDF document.</source>
        <translation>无法以PDF文档打开“%1”。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be opened: %2</source>
        <translation>“%1”无法打开：%2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is shown incomplete: %2</source>
        <translation>“%1”显示不完整：%2</translation>
    </message>
</context>
<context>
    <name>RdCenterWidget</name>
    <message>
        <source>This document is unsigned and the publisher is unknown</source>
        <translation>此文档未签名，发布者未知</translation>
    </message>
    <message>
        <source>At least one signature is invalid</source>
        <translation>至少一个签名是无效</translation>
    </message>
    <message>
        <source>Signed and all signatures are valid</source>
        <translation>已签名且所有签名都有效</translation>
    </message>
    <message>
        <source>The seal could not be placed (error code %1).</source>
        <translation>盖章失败（错误码 %1）。</translation>
    </message>
    <message>
        <source>The working folder of this document is incomplete; the file was not saved.</source>
        <translation>此文档的工作文件夹不完整，文件未保存。</translation>
    </message>
    <message>
        <source>The file could not be saved; it was left as it was.</source>
        <translation>文件保存失败，原文件未作改动。</translation>
    </message>
    <message>
        <source>A PDF document cannot be saved as an OFD file.</source>
        <translation>PDF文档不能另存为OFD文件。</translation>
    </message>
</context>
<context>
    <name>RdProgressWidget</name>
    <message>
        <source>File is loading</source>
        <translation>文件正在加载</translation>
    </message>
</context>
<context>
    <name>RdLoadFileDialog</name>
    <message>
        <source>File is loading</source>
        <translation>文件正在加载</translation>
    </message>
</context>
<context>
    <name>RdVersionUpdateDialog</name>
    <message>
        <source>This is the latest version</source>
        <translation>当前已是最新版本</translation>
    </message>
    <message>
        <source>Latest version:</source>
        <translation>最新版本:</translation>
    </message>
    <message>
        <source>Latest version: %1</source>
        <translation>最新版本:%1</translation>
    </message>
    <message>
        <source>Current version: %1</source>
        <translation>当前版本:%1</translation>
    </message>
    <message>
        <source>Close</source>
        <comment>关闭</comment>
        <translation>关闭</translation>
    </message>
    <message>
        <source>New version</source>
        <comment>有新版本了</comment>
        <translation>有新版本了</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
</context>
<context>
    <name>RdBaseDialog</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cnacel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>RdAgreementDialog</name>
    <message>
        <source>Agreement</source>
        <comment>许可协议</comment>
        <translation>许可协议</translation>
    </message>
    <message>
        <source>Agreement</source>
        <translation>许可协议</translation>
    </message>
    <message>
        <source>Please read the following information before use</source>
        <comment>使用前请阅读下面信息</comment>
        <translation>使用前请阅读下面信息</translation>
    </message>
    <message>
        <source>Please read the following license agreement carefully. You must agree to the terms of these agreements before using the software</source>
        <comment>请仔细阅读下列许可协议。您在使用软件之前必须同意这些协议条款</comment>
        <translation>请仔细阅读下列许可协议。您在使用软件之前必须同意这些协议条款</translation>
    </message>
    <message>
        <source>&amp;Agree</source>
        <translation>同意(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Disagree</source>
        <translation>不同意(&amp;D)</translation>
    </message>
</context>
<context>
    <name>RdFeedBackDialog</name>
    <message>
        <source>Feedback</source>
        <translation>意见反馈</translation>
    </message>
    <message>
        <source>Feedback type:</source>
        <translation>反馈类型：</translation>
    </message>
    <message>
        <source>Bug</source>
        <translation>问题</translation>
    </message>
    <message>
        <source>Suggest</source>
        <translation>建议</translation>
    </message>
    <message>
        <source>Please describe in detail the problems and phenomena you encountered, which will help us quickly locate and solve the problems. How did this problem arise? What is the phenomenon?</source>
        <comment>请详细描述您遇到的问题和现象，有助于我们快速定位和解决问题。如这个问题是如何产生的，有什么现象</comment>
        <translation>请详细描述您遇到的问题和现象，有助于我们快速定位和解决问题。如这个问题是如何产生的，有什么现象</translation>
    </message>
    <message>
        <source>Contact information</source>
        <translation>联系方式</translation>
    </message>
    <message>
        <source>You can get QQ, email or phone if you leave, so that we can contact you</source>
        <translation>留下您的QQ、邮箱或电话，方便我们联系您</translation>
    </message>
    <message>
        <source>Commit</source>
        <translation>提交</translation>
    </message>
    <message>
        <source>Forum &gt;&gt;</source>
        <translation>论坛 &gt;&gt;</translation>
    </message>
</context>
<context>
    <name>RdAboutDialog</name>
    <message>
        <source>Copyright (C) Fennick. All rights reserved.</source>
        <translation>版权所有 (C) Fennick，保留所有权利。</translation>
    </message>
    <message>
        <source>&lt;p style=&quot;color:rgb(120, 120, 120);font-size:14px;&quot;&gt;Reader &lt;b style=&quot;color:rgb(59, 183, 120);font-size:16px;&quot;&gt;%1&lt;/b&gt;&lt;/p&gt;</source>
        <translation>&lt;p style=&quot;color:rgb(120, 120, 120);font-size:14px;&quot;&gt;Fennick &lt;b style=&quot;color:rgb(59, 183, 120);font-size:16px;&quot;&gt;%1&lt;/b&gt;&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>RdLeftToolWidget</name>
    <message>
        <source>Thumbnail</source>
        <translation>缩略图</translation>
    </message>
    <message>
        <source>Signature</source>
        <translation>签名</translation>
    </message>
    <message>
        <source>Signed by %1</source>
        <translation>由%1签名</translation>
    </message>
    <message>
        <source>Invalid signaturet</source>
        <translation>签名无效</translation>
    </message>
    <message>
        <source>Valid verified document</source>
        <translation>有效的已验证文档</translation>
    </message>
    <message>
        <source>Signature details</source>
        <translation>签名的详细信息</translation>
    </message>
    <message>
        <source>Last inspection time %1</source>
        <translation>上一次检查时间：%1</translation>
    </message>
    <message>
        <source>Area:S%1 is on the %2 page</source>
        <translation>域：S%1位于第%2页</translation>
    </message>
    <message>
        <source>The document has been changed since it was signed</source>
        <translation>文档签名后已被更改</translation>
    </message>
    <message>
        <source>The document has not been modified since this signature was applied</source>
        <translation>文档自验证后未被更改</translation>
    </message>
    <message>
        <source>Signer's identity has not been verified</source>
        <translation>签名者的身份尚未被验证</translation>
    </message>
    <message>
        <source>Signer's identity is valid</source>
        <translation>签名者的身份有效</translation>
    </message>
    <message>
        <source>Signer time comes from the clock on the signer's local computer</source>
        <translation>签名时间来着签名者本地计算机上的时钟</translation>
    </message>
    <message>
        <source>Certificate details</source>
        <translation>证书详细信息</translation>
    </message>
</context>
<context>
    <name>RdSignaturePage</name>
    <message>
        <source>Skip to signature field</source>
        <translation>跳至签名域</translation>
    </message>
    <message>
        <source>Verify signature</source>
        <translation>验证签名</translation>
    </message>
    <message>
        <source>View signature properties</source>
        <translation>查看签名属性</translation>
    </message>
</context>
<context>
    <name>RdAttributeDialog</name>
    <message>
        <source>Show seal certificate</source>
        <translation>显示签章证书</translation>
    </message>
</context>
<context>
    <name>RdCertificateDialog</name>
    <message>
        <source>Certificate information</source>
        <translation>证书信息</translation>
    </message>
    <message>
        <source>Common</source>
        <translation>常规</translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>详细信息</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>The identity of the signer is unknown</source>
        <translation>签名者的身份未知</translation>
    </message>
    <message>
        <source>Signer's identity is valid</source>
        <translation>签名者的身份有效</translation>
    </message>
    <message>
        <source>Issued to</source>
        <translation>颁发给</translation>
    </message>
    <message>
        <source>common name</source>
        <translation>通用名</translation>
    </message>
    <message>
        <source>organization</source>
        <translation>组织</translation>
    </message>
    <message>
        <source>Organizational Unit</source>
        <translation>组织单位</translation>
    </message>
    <message>
        <source>serial</source>
        <translation>序列号</translation>
    </message>
    <message>
        <source>Issuer</source>
        <translation>颁发者</translation>
    </message>
    <message>
        <source>Expiration date</source>
        <translation>有效期</translation>
    </message>
    <message>
        <source>Issue date</source>
        <translation>颁发日期</translation>
    </message>
    <message>
        <source>deadline</source>
        <translation>截止日期</translation>
    </message>
    <message>
        <source>Fingerprint</source>
        <translation>指纹</translation>
    </message>
    <message>
        <source>SM3 Fingerprint</source>
        <translation>SM3指纹</translation>
    </message>
    <message>
        <source>SHA-1 Fingerprint</source>
        <translation>SHA-1指纹</translation>
    </message>
    <message>
        <source>Structure</source>
        <translation>证书结构</translation>
    </message>
    <message>
        <source>Field value</source>
        <translation>字段值</translation>
    </message>
    <message>
        <source>Certificate</source>
        <translation>证书</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>序列号</translation>
    </message>
    <message>
        <source>Certificate algorithm</source>
        <translation>证书签名算法</translation>
    </message>
    <message>
        <source>Effective date</source>
        <translation>生效时间</translation>
    </message>
    <message>
        <source>Expire date</source>
        <translation>过期时间</translation>
    </message>
    <message>
        <source>User</source>
        <translation>使用者</translation>
    </message>
    <message>
        <source>User public key</source>
        <translation>使用者公钥</translation>
    </message>
    <message>
        <source>User public key algorithm</source>
        <translation>使用者公钥算法</translation>
    </message>
    <message>
        <source>National Secret Algorithm%1 (256 Bits)</source>
        <translation>国密算法%1 (256 Bits)</translation>
    </message>
    <message>
        <source>Expand</source>
        <translation>扩展</translation>
    </message>
    <message>
        <source>Usage</source>
        <translation>证书秘钥用法</translation>
    </message>
    <message>
        <source>Extended key usage</source>
        <translation>扩展密钥用法</translation>
    </message>
    <message>
        <source>Certificate basic constraints</source>
        <translation>证书基本约束</translation>
    </message>
    <message>
        <source>User Identifier</source>
        <translation>使用者秘钥标识符</translation>
    </message>
    <message>
        <source>Issuer Identifier</source>
        <translation>颁发机构秘钥标识符</translation>
    </message>
    <message>
        <source>Issuer information access</source>
        <translation>颁发机构信息访问</translation>
    </message>
    <message>
        <source>CRL</source>
        <translation>CRL分发点</translation>
    </message>
    <message>
        <source>Certificate strategy</source>
        <translation>证书策略</translation>
    </message>
    <message>
        <source>Certificate value</source>
        <translation>证书签名值</translation>
    </message>
    <message>
        <source>Server auth</source>
        <translation>服务器身份认证</translation>
    </message>
    <message>
        <source>Client auth</source>
        <translation>客户端身份认证</translation>
    </message>
    <message>
        <source>Code sign</source>
        <translation>代码签名</translation>
    </message>
    <message>
        <source>Secure email</source>
        <translation>安全电子邮件</translation>
    </message>
    <message>
        <source>Timestamp</source>
        <translation>时间戳</translation>
    </message>
    <message>
        <source>OCSP sign</source>
        <translation>OCSP签名</translation>
    </message>
</context>
<context>
    <name>RdSignTipsWidget</name>
    <message>
        <source>Show Signature</source>
        <comment>查看签名</comment>
        <translation>查看签名</translation>
    </message>
</context>
<context>
    <name>RdAddSignature</name>
    <message>
        <source>Signature</source>
        <translation>签名</translation>
    </message>
    <message>
        <source>Signature Verify</source>
        <translation>签名验证</translation>
    </message>
</context>
<context>
    <name>RdSignatureWidget</name>
    <message>
        <source>Certificate:</source>
        <translation>证书：</translation>
    </message>
    <message>
        <source>Stamp:</source>
        <translation>图章：</translation>
    </message>
</context>
<context>
    <name>RdMonitorPost</name>
    <message>
        <source>Network error, sending failed</source>
        <translation>网络错误，发送失败</translation>
    </message>
    <message>
        <source>Sent successfully</source>
        <translation>发送成功</translation>
    </message>
</context>
</TS>
