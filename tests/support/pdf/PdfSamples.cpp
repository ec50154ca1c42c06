/*
 * Returns tiny PDFs as byte strings, each shaped for one failure. None has a cross-reference table
 * or a startxref entry, so a reader has to find the objects by scanning the file.
 */
#include "PdfSamples.h"

namespace PdfSamples {

QByteArray brokenSecondPage()
{
    return "%PDF-1.4\n"
           "1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n"
           "2 0 obj <</Type /Pages /Kids [3 0 R] /Count 2>> endobj\n"
           "3 0 obj <</Type /Page /Parent 2 0 R /MediaBox [0 0 200 100]>> endobj\n"
           "trailer <</Root 1 0 R>>\n%%EOF\n";
}

QByteArray noPages()
{
    return "%PDF-1.4\n"
           "1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n"
           "2 0 obj <</Type /Pages /Kids [] /Count 0>> endobj\n"
           "trailer <</Root 1 0 R>>\n%%EOF\n";
}

// The page tree itself is consistent, one kid and a count of 1; what sets this file apart is the
// /Encrypt entry in the trailer, which names object 4.
QByteArray certificateEncrypted()
{
    return "%PDF-1.6\n"
           "1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n"
           "2 0 obj <</Type /Pages /Kids [3 0 R] /Count 1>> endobj\n"
           "3 0 obj <</Type /Page /Parent 2 0 R /MediaBox [0 0 200 100]>> endobj\n"
           "4 0 obj <</Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V 4 /R 4 /Length 128"
           " /Recipients [<3003020100>]>> endobj\n"
           "trailer <</Root 1 0 R /Encrypt 4 0 R"
           " /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]>>\n%%EOF\n";
}

} // namespace PdfSamples
